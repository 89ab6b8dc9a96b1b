/*
 * Supplies an instrument that notes its deactivation, release and deletion in a journal, and a
 * fixture that registers it as an instrument kind before each test. The fixture also builds the
 * nodes tests put into scenes, adds test devices and collects the feedback they received. Since
 * that feedback depends on the device thread, the thread is drained before results are read.
 */
#include "support/SceneTest.h"

#include "devices/DeviceIDs.h"
#include "model/SoloManager.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"

TestInstrument::TestInstrument (juce::ValueTree& node, std::shared_ptr<Journal> journalToUse, Scene* scene)
    : journal (std::move (journalToUse))
{
    if (scene != nullptr)
        leaveSoloCounterOutOfConforming (scene->getEngineFlags());

    declareProperty (IDs::Type, juce::String());
    declareProperty (IDs::Solo, false);
    declareProperty (IDs::Name, juce::String());
    setTree (node);
    // Read once the node is attached, and kept so that the later notes, the destructor's included,
    // need not go back to the node.
    name = getName();
}

// The instrument shares ownership of the journal, so it can still write here when it outlives the
// other holders.
TestInstrument::~TestInstrument() { journal->note (name + " deleted"); }

void TestInstrument::registerKind (SceneInstrumentKinds& kinds, std::shared_ptr<Journal> journal)
{
    // The factory holds its own share of the journal and passes one to each instrument it makes
    // for a node of this type.
    kinds.add (IDs::NOTEMATRIX.toString(), [journal] (juce::ValueTree& node, Scene* scene)
               { return std::make_shared<TestInstrument> (node, journal, scene); });
}

void TestInstrument::sceneDeactivated() { journal->note (name + " deactivated"); }

void TestInstrument::releaseOnDeviceThread() { journal->note (name + " released"); }

//==============================================================================
void SceneTest::SetUp()
{
    ProjectEngineTest::SetUp();
    TestInstrument::registerKind (instrumentKinds, journal);
}

void SceneTest::TearDown()
{
    // The draining needs the engine, so it comes before the base class's tear-down.
    if (engine != nullptr) // a test may have ended it already
        drainDeviceThread();
    ProjectEngineTest::TearDown();
}

juce::ValueTree SceneTest::makeInstrumentNode (const juce::String& name, const juce::String& type)
{
    return juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, type }, { IDs::Name, name } });
}

std::shared_ptr<TestDevice> SceneTest::addProjectDevice()
{
    // The result is null when the device added is not a TestDevice.
    return std::dynamic_pointer_cast<TestDevice> (manager().addNewDevice (TestDevice::type.toString(), 3));
}

juce::ValueTree SceneTest::makeFeedbackOutputNode (const std::shared_ptr<TestDevice>& device,
                                                   const juce::String& identifier, double outputValue, bool initialiser,
                                                   bool exitMessage)
{
    juce::ValueTree feedback (IDs::DEVICEFEEDBACKOUTPUT, { { IDs::DeviceUniqueId, device->getUniqueId() },
                                                           { IDs::OutputIdentifier, identifier } });
    juce::ValueTree output (
        IDs::MAPPINGOUTPUT,
        { { IDs::OutputValue, outputValue }, { IDs::Initialiser, initialiser }, { IDs::ExitMessage, exitMessage } });
    // The feedback node, which names the device by its unique id, goes inside the mapping output,
    // which carries the value and both flags.
    output.appendChild (feedback, nullptr);
    return output;
}

juce::String SceneTest::takeFeedback (const std::shared_ptr<TestDevice>& device)
{
    drainDeviceThread();
    const auto values = device->getFeedbackValues();
    juce::StringArray taken;

    // Returns only what came since the last call: with 2 values seen and 5 recorded, it takes
    // indexes 2 to 4 and then remembers 5. The fixture keeps this one count for whichever device
    // is passed, so calls should stay with the same device.
    for (auto i = feedbackSeen; i < values.size(); ++i)
        taken.add (values[i].output.toString() + "=" + juce::String (values[i].x));

    feedbackSeen = values.size();
    return taken.joinIntoString (",");
}

juce::ValueTree SceneTest::makeProcessorNode (juce::int64 uniqueId, const juce::String& processorId)
{
    return juce::ValueTree (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, uniqueId }, { IDs::ProcessorId, processorId } });
}

// The engine must still exist here, as its MIDI outputs are passed on.
void SceneTest::addMusicTools (SceneInstrumentKinds& kinds) { registerInstrumentKinds (kinds, engine->midiOutputs()); }

void SceneTest::retireNow()
{
    // Draining comes first, so that what the device thread lets go of is already waiting when the
    // time moves on by one sweep interval.
    drainDeviceThread();
    advance (SafeDeleter::sweepIntervalMs);
}
