/*
 * Sets up and takes down an engine for each test, and gives the test control over its two sources
 * of work: the device thread's tasks and the message loop. In EngineTest no device thread runs, so
 * tasks are carried out on the test's own thread when it steps the manager. DeviceThreadTest
 * starts the real thread and has to wait for it instead. Both release the registrations first,
 * then the user interface, then the engine.
 */
#include "support/EngineTest.h"
#include "engine/KorvelEngine.h"

void EngineTest::SetUp()
{
    engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = false, .clock = &clock },
                                             platformSeams, [this] (Engine::Handed& made) { handToEngine (made); });
    TestDevice::registerKind (engine->devices());

    if (testing_support::makeUserInterfaceFor != nullptr)
        userInterface = testing_support::makeUserInterfaceFor (*engine);
}

void EngineTest::TearDown()
{
    // A double the test's body handed to the engine has gone with the body: the engine ends on the fixture's.
    if (engine != nullptr)
        engine->changePlatformSeams() = platformSeams;

    // Messages still waiting are handled while the engine and its user interface exist; the second
    // pumping below handles what their destruction posted.
    testing_support::pumpMessages();
    providedToEngine.clear();
    userInterface = nullptr;
    engine = nullptr;
    testing_support::pumpMessages();
}

void EngineTest::runDeviceThread (int passes)
{
    for (int i = 0; i < passes; ++i)
        manager().runOnePass();
}

void EngineTest::drainDeviceThread()
{
    // The count is read again after each pass because a task may queue another. A task that keeps
    // queueing itself would keep this loop from ending.
    while (manager().getNumQueuedTasks() > 0)
        manager().runOnePass();

    manager().runOnePass();
}

void EngineTest::settle()
{
    // Either side can make work for the other. If a task posts a message whose handler queues a
    // task, the first round ends with work left and a second one follows.
    do
        drainDeviceThread();
    while (testing_support::pumpMessages() > 0 || manager().getNumQueuedTasks() > 0);
}

void EngineTest::advance (int milliseconds)
{
    clock.advance (milliseconds);
    testing_support::pumpMessages();
}

std::shared_ptr<TestDevice> EngineTest::addTestDevice()
{
    return std::dynamic_pointer_cast<TestDevice> (manager().createDevice (TestDevice::makeNode()));
}

//==============================================================================
void ProjectEngineTest::SetUp()
{
    EngineTest::SetUp();
    project = std::make_unique<Project> (*engine);
    project->loadProject (Project::createEmptyProjectTree());
}

void ProjectEngineTest::TearDown()
{
    // The project was made on the engine, so it goes first.
    project = nullptr;
    EngineTest::TearDown();
}

//==============================================================================
void DeviceThreadTest::SetUp()
{
    engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true, .clock = engineClock },
                                             platformSeams, [this] (Engine::Handed& made) { handToEngine (made); });
    TestDevice::registerKind (engine->devices());

    if (testing_support::makeUserInterfaceFor != nullptr)
        userInterface = testing_support::makeUserInterfaceFor (*engine);
}

void DeviceThreadTest::TearDown()
{
    if (engine != nullptr) // as in EngineTest
        engine->changePlatformSeams() = platformSeams;

    providedToEngine.clear();
    userInterface = nullptr;
    engine = nullptr;
    testing_support::pumpMessages();
}

bool DeviceThreadTest::waitForDeviceThread (int timeoutMs)
{
    // Two hops: the second task runs in the pass after the first, so the events
    // queued before this call have been delivered by then.
    auto done = std::make_shared<juce::WaitableEvent>();
    // The event is shared with the tasks, so it still exists for them if the wait times out and
    // they run later.
    auto* devices = &manager();
    devices->callOnDeviceThread ([done, devices] { devices->callOnDeviceThread ([done] { done->signal(); }); });
    return done->wait (timeoutMs);
}

std::shared_ptr<TestDevice> DeviceThreadTest::addTestDevice()
{
    return std::dynamic_pointer_cast<TestDevice> (manager().createDevice (TestDevice::makeNode()));
}
