#include "app/EngineBinding.h"
#include "core/ApplicationSettings.h"
#include "core/DeviceThread.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SceneInstrument.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "outputs/OutputIDs.h"
#include "support/MessageLoop.h"
#include "support/RunningDeviceThreads.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestDevice.h"
#include "ui/UserInterface.h"

#include <gtest/gtest.h>

namespace
{
/** What a music tool saw of the engine when it was released and when it was deleted. */
struct ProbeRecord
{
    int released = 0, deleted = 0;
    bool releasedOnThisThread = false;
    bool deviceThreadRunningAtRelease = true;
    bool arrangementManagerGoneAtRelease = false;
    bool deviceManagerAliveAtRelease = false;
    bool arrangementManagerMadeAgainAtRelease = true;
    bool deviceManagerGoneAtDeletion = false;
};

/** A music tool that notes the state of the engine when it leaves. */
class ProbeInstrument final : public SceneInstrument
{
public:
    ProbeInstrument (juce::ValueTree& node, ProbeRecord& recordToUse, Engine& engineToProbe)
        : record (recordToUse),
          engine (engineToProbe)
    {
        declareProperty (IDs::Type, juce::String());
        declareProperty (IDs::Solo, false);
        setTree (node);
    }

    ~ProbeInstrument() override
    {
        ++record.deleted;
        record.deviceManagerGoneAtDeletion = engine.find<DeviceManager>() == nullptr;
    }

    void refreshFromTree() override {}

    void releaseOnDeviceThread() override
    {
        ++record.released;
        record.releasedOnThisThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        auto* deviceThread = engine.findProvided<DeviceThread>();
        record.deviceThreadRunningAtRelease = deviceThread != nullptr && deviceThread->isRunning();
        record.arrangementManagerGoneAtRelease = engine.find<ArrangementManager>() == nullptr;
        record.deviceManagerAliveAtRelease = engine.find<DeviceManager>() != nullptr;
        record.arrangementManagerMadeAgainAtRelease = engine.find<ArrangementManager>() != nullptr;
    }

private:
    ProbeRecord& record;
    Engine& engine;
};

class EngineShutdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestDevice::registerKind (engine->devices());
        engine->arrangements().getInstrumentKinds().add (
            IDs::NOTEMATRIX.toString(), [this] (juce::ValueTree& node, Scene*)
            { return std::make_shared<ProbeInstrument> (node, record, *engine); });
    }

    /** A project of one arrangement whose two scenes each hold a music tool, with one device. */
    static juce::ValueTree makeProjectTree()
    {
        auto root = Project::createEmptyProjectTree();
        juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Set" } });

        for (auto* title : { "Verse", "Chorus" })
        {
            juce::ValueTree scene (IDs::SCENE, { { IDs::Title, title } });
            scene.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr)
                .appendChild (juce::ValueTree (IDs::INSTRUMENT, { { IDs::Type, IDs::NOTEMATRIX.toString() } }),
                              nullptr);
            arrangement.appendChild (scene, nullptr);
        }

        root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
        root.getChildWithName (IDs::DEVICEMANGER).appendChild (TestDevice::makeNode(), nullptr);
        return root;
    }

    TemporaryUserFolders folders;
    ApplicationSettings settings { Clock::system() };
    ProbeRecord record;

    // As the program has them: the engine, with its device thread, and the user interface made after it.
    std::unique_ptr<KorvelEngine> engine = std::make_unique<KorvelEngine> (
        Engine::Options { .runsDeviceThread = true }, PlatformSeams {},
        [this] (Engine::Handed& made) { made.provide<ApplicationSettings> (&settings); });
    std::unique_ptr<UserInterface> userInterface = std::make_unique<UserInterface> (*engine);
};
} // namespace

TEST_F (EngineShutdownTest, TheDeviceThreadStopsBeforeTheArrangementsGoAndNoServiceOutlivesTheEngine)
{
    // What holds the engine, as the program keeps it: in one object that goes before the engine.
    auto project = std::make_unique<Project> (*engine);
    auto binding = std::make_unique<EngineBinding> (*project, engine->arrangements());
    project->loadProject (makeProjectTree());
    testing_support::pumpMessages();

    // The engine as the running program has it.
    ASSERT_TRUE (engine->devices().isDeviceThreadRunning());
    ASSERT_EQ (countRunningDeviceThreads (1), 1);
    ASSERT_EQ (engine->devices().getDevices().size(), 1u);
    ASSERT_EQ (engine->arrangements().getArrangement().getNumScenes(), 2);
    ASSERT_NE (engine->find<SafeDeleter>(), nullptr);
    ASSERT_NE (engine->find<SoloManager>(), nullptr);
    ASSERT_NE (engine->find<ProcessorFactory>(), nullptr);

    // As the program quits: the user interface, then what holds the engine, then the engine.
    userInterface = nullptr;
    ASSERT_EQ (UserInterface::of (*engine), nullptr) << "the engine offers its user interface no more";
    binding = nullptr;
    project = nullptr;
    engine = nullptr;

    // Both tools were released on this thread, inside the arrangement manager's
    // deletion, with the device thread already stopped and the devices still there.
    EXPECT_EQ (record.released, 2);
    EXPECT_TRUE (record.releasedOnThisThread);
    EXPECT_FALSE (record.deviceThreadRunningAtRelease);
    EXPECT_TRUE (record.arrangementManagerGoneAtRelease);
    EXPECT_TRUE (record.deviceManagerAliveAtRelease);
    EXPECT_FALSE (record.arrangementManagerMadeAgainAtRelease) << "a service that has begun to go is not found";

    // And deleted by the deferred deleter, after the devices.
    EXPECT_EQ (record.deleted, 2);
    EXPECT_TRUE (record.deviceManagerGoneAtDeletion);

    EXPECT_EQ (countRunningDeviceThreads (0), 0);
}
