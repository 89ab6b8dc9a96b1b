#include "core/DeviceThread.h"
#include "core/SafeDeleter.h"
#include "core/Singleton.h"
#include "model/ArrangementManager.h"
#include "model/ProcessorFactory.h"
#include "model/SoloManager.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "support/SceneTest.h"

#include <gtest/gtest.h>

namespace
{
/** Scenes and singletons at the end of the program: the lifetime is opened again before the fixture cleans up. */
class ShutdownTest : public SceneTest
{
protected:
    void TearDown() override
    {
        EngineLifetime::reopenForTests();
        SceneTest::TearDown();
    }

    /** A scene with two music tools, whose journal tells when they are released and deleted. */
    std::unique_ptr<Scene> makeScene()
    {
        auto list = sceneTree.getOrCreateChildWithName (IDs::INSTRUMENTLIST, nullptr);
        list.appendChild (makeInstrumentNode ("a"), nullptr);
        list.appendChild (makeInstrumentNode ("b"), nullptr);
        return std::make_unique<Scene> (sceneTree);
    }

    juce::ValueTree sceneTree { IDs::SCENE };
};

/** One engine singleton, by what a test needs of it. */
struct SingletonCase
{
    const char* name;
    std::function<bool()> make;     // getInstance() gave an object
    std::function<bool()> exists;   // getInstanceWithoutCreating() gives one
    std::function<void()> deleteIt; // deleteInstance()
};

template <typename Type>
SingletonCase singleton (const char* name)
{
    return { name, [] { return Type::getInstance() != nullptr; },
             [] { return Type::getInstanceWithoutCreating() != nullptr; }, [] { Type::deleteInstance(); } };
}
} // namespace

TEST_F (ShutdownTest, AfterShutdownBeganADeletedSingletonIsNotMadeAgainAndNoDeviceThreadStarts)
{
    DeviceManager::setStartsDeviceThread (true);

    const SingletonCase cases[] = {
        singleton<DeviceManager> ("DeviceManager"),
        singleton<SafeDeleter> ("SafeDeleter"),
        singleton<ArrangementManager> ("ArrangementManager"),
        singleton<SoloManager> ("SoloManager"),
        singleton<UndoController> ("UndoController"),
        singleton<ProcessorFactory> ("ProcessorFactory"),
        singleton<MidiOutputManager> ("MidiOutputManager"),
        singleton<OscDestinationManager> ("OscDestinationManager"),
    };

    for (auto& c : cases)
        c.deleteIt();

    ASSERT_EQ (DeviceThread::getCurrent(), nullptr);
    EngineLifetime::beginShutdown();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (c.make());
        EXPECT_FALSE (c.exists());
    }

    EXPECT_EQ (DeviceThread::getCurrent(), nullptr);
    EXPECT_EQ (UndoController::getUndoManager(), nullptr) << "an edit then is simply not undoable";

    // The lifetime opened again, each is made on demand once more, the device manager with its thread.
    EngineLifetime::reopenForTests();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.make());
    }

    ASSERT_NE (DeviceThread::getCurrent(), nullptr);
    EXPECT_TRUE (DeviceThread::getCurrent()->isRunning());

    // One that still lives when shutdown begins is still given out.
    EngineLifetime::beginShutdown();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (c.make());
    }

    EngineLifetime::reopenForTests();

    for (auto& c : cases)
        c.deleteIt();

    DeviceManager::setStartsDeviceThread (false);
}

// A scene destroyed after the device thread has gone: its nodes are released
// at once, on this thread, and the deleter deletes them; nothing brings back
// a device manager or its thread.
TEST_F (ShutdownTest, ASceneDestroyedAfterTheDeviceThreadStoppedIsReleasedAtOnceAndDeletedByTheDeleter)
{
    auto scene = makeScene();
    SafeDeleter::getInstance();
    DeviceManager::deleteInstance();
    ASSERT_EQ (DeviceThread::getCurrent(), nullptr);

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released");
    EXPECT_EQ (DeviceManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (DeviceThread::getCurrent(), nullptr);

    SafeDeleter::deleteInstance();
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_EQ (DeviceManager::getInstanceWithoutCreating(), nullptr);
}

TEST_F (ShutdownTest, AfterShutdownWithTheDeleterGoneAScenesNodesAreReleasedAndDeletedAtOnce)
{
    auto scene = makeScene();
    EngineLifetime::beginShutdown();
    DeviceManager::deleteInstance();
    SafeDeleter::deleteInstance();

    scene = nullptr;
    EXPECT_EQ (journal->get().joinIntoString (","), "a released,b released,a deleted,b deleted");
    EXPECT_EQ (SafeDeleter::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (DeviceManager::getInstanceWithoutCreating(), nullptr);
    EXPECT_EQ (DeviceThread::getCurrent(), nullptr);
}
