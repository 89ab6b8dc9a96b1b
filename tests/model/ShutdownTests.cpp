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
    std::function<bool()> make;   // asking the engine for it gave an object
    std::function<bool()> exists; // finding it in the engine gives one
};

template <typename Type>
ServiceCase service (Engine& engine, const char* name)
{
    return { name, [&engine] { return engine.get<Type>() != nullptr; },
             [&engine] { return engine.find<Type>() != nullptr; } };
}

bool aDeviceThreadRuns() { return DeviceThread::getNumRunning() > 0; }

std::vector<ServiceCase> engineServices (Engine& engine)
{
    return {
        service<DeviceManager> (engine, "DeviceManager"),
        service<SafeDeleter> (engine, "SafeDeleter"),
        service<ArrangementManager> (engine, "ArrangementManager"),
        service<SoloManager> (engine, "SoloManager"),
        service<UndoController> (engine, "UndoController"),
        service<ProcessorFactory> (engine, "ProcessorFactory"),
        service<MidiOutputManager> (engine, "MidiOutputManager"),
        service<OscDestinationManager> (engine, "OscDestinationManager"),
    };
}
} // namespace

TEST_F (ShutdownTest, OnceTheEngineQuitsNoServiceIsMadeAgainAndNoDeviceThreadStarts)
{
    ASSERT_FALSE (aDeviceThreadRuns()) << "the test's engine steps its loop by hand";

    {
        Engine quitting (Engine::Options { .runsDeviceThread = true });
        quitting.closeToNewServices();

        for (auto& c : engineServices (quitting))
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

    for (auto& c : engineServices (running))
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.make());
    }

    EXPECT_TRUE (aDeviceThreadRuns());
    running.closeToNewServices();

    for (auto& c : engineServices (running))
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
    engine->get<SafeDeleter>();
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
    ASSERT_EQ (engine->find<SafeDeleter>(), nullptr);
    engine->closeToNewServices();
    manager().shutdownTaskQueue();

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_EQ (engine->find<SafeDeleter>(), nullptr);
    EXPECT_FALSE (aDeviceThreadRuns());
}
