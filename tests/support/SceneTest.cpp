#include "support/SceneTest.h"

#include "model/ProcessorFactory.h"

TestInstrument::TestInstrument (juce::ValueTree& node, std::shared_ptr<Journal> journalToUse)
    : journal (std::move (journalToUse))
{
    declareProperty (IDs::Name, juce::String());
    setTree (node);
    name = getName();
}

TestInstrument::~TestInstrument() { journal->note (name + " deleted"); }

void TestInstrument::registerKind (std::shared_ptr<Journal> journal)
{
    Instrument::registerKind (IDs::NOTEMATRIX.toString(), [journal] (juce::ValueTree& node, Scene*)
                              { return std::make_shared<TestInstrument> (node, journal); });
}

void TestInstrument::sceneDeactivated() { journal->note (name + " deactivated"); }

void TestInstrument::releaseOnDeviceThread() { journal->note (name + " released"); }

//==============================================================================
void SceneTest::SetUp()
{
    EngineTest::SetUp();
    TestInstrument::registerKind (journal);
    ProcessorFactory::deleteInstance();
    ProcessorFactory::getInstance()->loadProcessors();
}

void SceneTest::TearDown()
{
    Instrument::registerKind (IDs::NOTEMATRIX.toString(), nullptr);
    drainDeviceThread();
    SafeDeleter::deleteInstance();
    UndoController::deleteInstance();
    ProcessorFactory::deleteInstance();
    EngineTest::TearDown();
}

juce::ValueTree SceneTest::makeInstrumentNode (const juce::String& name, const juce::String& type)
{
    return juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, type }, { IDs::Name, name } });
}

juce::ValueTree SceneTest::makeProcessorNode (juce::int64 uniqueId, const juce::String& processorId)
{
    return juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, uniqueId }, { IDs::ProcessorId, processorId } });
}

void SceneTest::retireNow()
{
    drainDeviceThread();
    advance (SafeDeleter::sweepIntervalMs);
}
