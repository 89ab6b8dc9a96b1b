#include "core/DeviceThread.h"
#include "core/Engine.h"
#include "core/SafeDeleter.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "support/SceneTest.h"

#include <gtest/gtest.h>

namespace
{
/** Scenes and the engine's services at the end of the program. */
class ShutdownTest : public SceneTest
{
protected:
    /** A scene with two music tools, whose journal tells when they are released and deleted. */
    std::unique_ptr<Scene> makeScene()
    {
        auto list = sceneTree.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr);
        list.appendChild (makeInstrumentNode ("a"), nullptr);
        list.appendChild (makeInstrumentNode ("b"), nullptr);
        return std::make_unique<Scene> (sceneTree, *engine, instrumentKinds);
    }

    juce::ValueTree sceneTree { IDs::SCENE };
};

/** One service of the engine, by what a test needs of it. */
struct ServiceCase
{
    const char* name;
    std::function<bool()> make;   // getInstance() gave an object
    std::function<bool()> exists; // getInstanceWithoutCreating() gives one
};

template <typename Type>
ServiceCase service (const char* name)
{
    return { name, [] { return Type::getInstance() != nullptr; },
             [] { return Type::getInstanceWithoutCreating() != nullptr; } };
}

bool aDeviceThreadRuns() { return DeviceThread::getNumRunning() > 0; }

std::vector<ServiceCase> engineServices()
{
    return {
        service<DeviceManager> ("DeviceManager"),           service<SafeDeleter> ("SafeDeleter"),
        service<ArrangementManager> ("ArrangementManager"), service<SoloManager> ("SoloManager"),
        service<UndoController> ("UndoController"),         service<ProcessorFactory> ("ProcessorFactory"),
        service<MidiOutputManager> ("MidiOutputManager"),   service<OscDestinationManager> ("OscDestinationManager"),
    };
}
} // namespace

TEST_F (ShutdownTest, OnceTheEngineQuitsNoServiceIsMadeAgainAndNoDeviceThreadStarts)
{
    ASSERT_FALSE (aDeviceThreadRuns()) << "the test's engine steps its loop by hand";

    {
        Engine quitting (Engine::Options { .runsDeviceThread = true });
        quitting.closeToNewServices();

        for (auto& c : engineServices())
        {
            SCOPED_TRACE (c.name);
            EXPECT_FALSE (c.make());
            EXPECT_FALSE (c.exists());
        }

        EXPECT_FALSE (aDeviceThreadRuns());
        EXPECT_EQ (UndoController::getUndoManager (quitting), nullptr) << "an edit then is simply not undoable";
    }

    // In a running engine each is made on demand, the device manager with its thread; once the engine
    // quits, those that live are still given out.
    Engine running (Engine::Options { .runsDeviceThread = true });

    for (auto& c : engineServices())
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.make());
    }

    EXPECT_TRUE (aDeviceThreadRuns());
    running.closeToNewServices();

    for (auto& c : engineServices())
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.make());
    }
}

// A scene destroyed after the device thread has gone: its nodes are released
// at once, on this thread, and the deleter deletes them when the engine goes;
// nothing brings back a device thread.
TEST_F (ShutdownTest, ASceneDestroyedAfterTheDeviceThreadStoppedIsReleasedAtOnceAndDeletedByTheDeleter)
{
    auto scene = makeScene();
    SafeDeleter::getInstance();
    engine->closeToNewServices();
    manager().shutdownTaskQueue(); // as the engine does first when it goes

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released");
    EXPECT_FALSE (aDeviceThreadRuns());

    engine = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_FALSE (aDeviceThreadRuns());
}

TEST_F (ShutdownTest, WhenTheQuittingEngineHasNoDeleterAScenesNodesAreReleasedAndDeletedAtOnce)
{
    auto scene = makeScene();
    ASSERT_EQ (SafeDeleter::getInstanceWithoutCreating(), nullptr);
    engine->closeToNewServices();
    manager().shutdownTaskQueue();

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_EQ (SafeDeleter::getInstanceWithoutCreating(), nullptr);
    EXPECT_FALSE (aDeviceThreadRuns());
}
