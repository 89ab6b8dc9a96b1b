#pragma once

#include "core/Clock.h"
#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "model/SceneInstrumentKinds.h"
#include "support/MessageLoop.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace testing_support
{
/**
    What the programs of the windows make for each engine a fixture makes: a
    user interface of its own, which the fixture destroys before the engine.
    The engine's programs link no window code and leave it unset.
*/
inline std::shared_ptr<void> (*makeUserInterfaceFor) (Engine&) = nullptr;
} // namespace testing_support

/**
    Fixture for engine tests: a manual clock, an engine of the test's own
    (made in SetUp, destroyed in TearDown, in its one order) whose device
    thread the test steps by hand, the test device kind, and the music-tool
    kinds for the scenes the test makes itself (none until it adds some).
*/
class EngineTest : public ::testing::Test
{
protected:
    EngineTest() = default;

    /** The manual clock starts at this wall-clock time, in ms since 1970. */
    explicit EngineTest (juce::int64 startWallClock) : clock (1000, startWallClock) {}

    void SetUp() override;
    void TearDown() override;

    /** Hands the engine, before its services are made, what the fixture made before it: its doubles, its settings. */
    virtual void handToEngine (Engine::Handed&) {}

    DeviceManager& manager() { return engine->devices(); }

    /** Provides the object (a fixture's member) to the engine until the fixture tears down, before the engine. */
    template <typename Interface>
    void provideToEngine (Interface& object)
    {
        providedToEngine.push_back (engine->provide<Interface> (object));
    }

    /** Runs passes of the device thread's loop. */
    void runDeviceThread (int passes = 1);

    /** Runs passes until no task is queued (and one more, to deliver events). */
    void drainDeviceThread();

    /** Runs the device thread's tasks and the message loop's calls until neither has any left. */
    void settle();

    /** Moves time forward: message-thread timers fire, then queued messages run. */
    void advance (int milliseconds);

    std::shared_ptr<TestDevice> addTestDevice();

    /** The global mute and solo count of the test's engine. */
    EngineFlags& flags() { return engine->getFlags(); }

    /** What the signal displays of the test's engine show. */
    SignalMonitor& signalMonitor() { return engine->getSignalMonitor(); }

    ManualClock clock;
    SceneInstrumentKinds instrumentKinds;
    // The doubles the engine is made with (set before SetUp); one a test's body makes it hands to the engine.
    PlatformSeams platformSeams;
    std::unique_ptr<KorvelEngine> engine;
    std::vector<EngineRegistration> providedToEngine; // released as the fixture tears down, before the engine
    std::shared_ptr<void> userInterface;              // the engine's, in the programs of the windows
};

/** EngineTest with an open empty project of its engine, as the running application has one. */
class ProjectEngineTest : public EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Project> project;
};

/** Fixture for tests that need the real device thread running, in an engine of their own. */
class DeviceThreadTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Hands the engine, before its services are made, what the fixture made before it: its doubles, its settings. */
    virtual void handToEngine (Engine::Handed&) {}

    DeviceManager& manager() { return engine->devices(); }

    template <typename Interface>
    void provideToEngine (Interface& object) // as in EngineTest
    {
        providedToEngine.push_back (engine->provide<Interface> (object));
    }

    /** Returns once every task posted before the call has run on the device thread. */
    bool waitForDeviceThread (int timeoutMs = 5000);

    std::shared_ptr<TestDevice> addTestDevice();

    EngineFlags& flags() { return engine->getFlags(); }
    SignalMonitor& signalMonitor() { return engine->getSignalMonitor(); }

    SceneInstrumentKinds instrumentKinds; // for the scenes the test makes itself
    Clock* engineClock = nullptr;         // handed to the engine: a fixture's own, set before SetUp, or the system's
    PlatformSeams platformSeams;          // as in EngineTest
    std::unique_ptr<KorvelEngine> engine;
    std::vector<EngineRegistration> providedToEngine; // released as the fixture tears down, before the engine
    std::shared_ptr<void> userInterface;              // the engine's, in the programs of the windows
};

/** DeviceThreadTest whose engine runs on a manual clock that the test moves on. */
class ManualClockDeviceThreadTest : public DeviceThreadTest
{
protected:
    ManualClockDeviceThreadTest() { engineClock = &clock; }

    ManualClock clock;
};
