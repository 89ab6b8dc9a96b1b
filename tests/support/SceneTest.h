#pragma once

#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "model/Arrangement.h"
#include "model/MappingInput.h"
#include "model/MappingOutput.h"
#include "model/Scene.h"
#include "model/SceneInstrument.h"
#include "model/SignalProcessor.h"
#include "model/UndoController.h"
#include "support/EndNode.h"
#include "support/EngineTest.h"
#include "support/TemporaryUserFolders.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
    A music tool for tests: registered for the NOTEMATRIX kind, it notes in a
    shared journal when its scene deactivates it and when it is released and
    deleted, under the Name of its node.
*/
class TestInstrument final : public SceneInstrument
{
public:
    struct Journal
    {
        void note (const juce::String& what)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            entries.add (what);
        }

        juce::StringArray get()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return entries;
        }

        std::mutex mutex;
        juce::StringArray entries;
    };

    TestInstrument (juce::ValueTree& node, std::shared_ptr<Journal> journalToUse, Scene* scene = nullptr);
    ~TestInstrument() override;

    /** Makes scenes of these kinds create TestInstrument for the NOTEMATRIX kind. */
    static void registerKind (SceneInstrumentKinds& kinds, std::shared_ptr<Journal> journal);

    void refreshFromTree() override {}
    void sceneDeactivated() override;
    void releaseOnDeviceThread() override;

    juce::String getName() const { return tree[IDs::Name].toString(); }

private:
    std::shared_ptr<Journal> journal;
    juce::String name;
};

/**
    Fixture for scenes and arrangements: the engine test with the built-in
    processors registered (and no plug-ins of the user's), the deleter and
    the undo controller cleaned up; the test's own scenes make the test kind.
*/
class SceneTest : public ProjectEngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::UndoManager* undo() { return UndoController::getUndoManager (*engine); }

    /** An INSTRUMENT node of the test kind (or another Type), named for the journal. */
    static juce::ValueTree makeInstrumentNode (const juce::String& name, const juce::String& type = "NOTEMATRIX");

    /** Adds the music tools, playing through the engine's MIDI ports, to the kinds; they replace the test kind. */
    void addMusicTools (SceneInstrumentKinds& kinds);

    /** Runs the device thread's tasks and the deleter's sweep, so retired objects are deleted. */
    void retireNow();

    /** A device of the project whose feedback outputs record what reaches them. */
    std::shared_ptr<TestDevice> addProjectDevice();

    /**
        A MAPPINGOUTPUT node holding one feedback output to the device, named
        by the identifier, so the device's record shows which output sent what.
    */
    static juce::ValueTree makeFeedbackOutputNode (const std::shared_ptr<TestDevice>& device,
                                                   const juce::String& identifier, double outputValue,
                                                   bool initialiser = false, bool exitMessage = false);

    /** What reached the device since the last call, as "identifier=value" after running the device thread. */
    juce::String takeFeedback (const std::shared_ptr<TestDevice>& device);

    /** A SIGNALPROCESSOR node of a built-in processor, with its UniqueId given. */
    static juce::ValueTree makeProcessorNode (juce::int64 uniqueId, const juce::String& processorId = "invert");

    TemporaryUserFolders folders;
    size_t feedbackSeen = 0;
    std::shared_ptr<TestInstrument::Journal> journal = std::make_shared<TestInstrument::Journal>();
};
