#include "core/DeviceThread.h"
#include "core/Engine.h"
#include "core/SafeDeleter.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "model/UndoController.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "support/RunningDeviceThreads.h"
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

/** One service of the engine, by whether it can be found. */
struct ServiceCase
{
    const char* name;
    std::function<bool()> exists;
};

template <typename Type>
ServiceCase service (Engine& engine, const char* name)
{
    return { name, [&engine] { return engine.find<Type>() != nullptr; } };
}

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

TEST_F (ShutdownTest, AnEngineHasEveryServiceFromTheStartAndItsDeviceThreadEndsWithIt)
{
    ASSERT_EQ (countRunningDeviceThreads (0), 0) << "the test's engine steps its loop by hand";

    {
        // The core alone has no service and starts no thread: nothing is made on request.
        Engine core (Engine::Options { .runsDeviceThread = true });

        for (auto& c : engineServices (core))
        {
            SCOPED_TRACE (c.name);
            EXPECT_FALSE (c.exists());
        }

        EXPECT_EQ (countRunningDeviceThreads (0), 0);
        EXPECT_EQ (UndoController::getUndoManager (core), nullptr) << "an edit then is simply not undoable";
    }

    {
        KorvelEngine running (Engine::Options { .runsDeviceThread = true });

        for (auto& c : engineServices (running))
        {
            SCOPED_TRACE (c.name);
            EXPECT_TRUE (c.exists());
        }

        EXPECT_EQ (countRunningDeviceThreads (1), 1);
    }

    EXPECT_EQ (countRunningDeviceThreads (0), 0);
}

// A scene destroyed after the device thread has gone: its nodes are released
// at once, on this thread, and the deleter deletes them when the engine goes;
// nothing brings back a device thread.
TEST_F (ShutdownTest, ASceneDestroyedAfterTheDeviceThreadStoppedIsReleasedAtOnceAndDeletedByTheDeleter)
{
    auto scene = makeScene();
    manager().shutdownTaskQueue(); // as the engine does first when it goes

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released");
    EXPECT_EQ (countRunningDeviceThreads (0), 0);

    project = nullptr; // the project goes before the engine, as in the program
    engine = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_EQ (countRunningDeviceThreads (0), 0);
}
