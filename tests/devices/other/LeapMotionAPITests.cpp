/*
 * Runs the engine's hand-tracking service against a simulated runtime and checks what its
 * listeners hear and which runtime calls it makes. The simulated runtime is handed to the engine
 * before the engine is built; a test then queues events on it, the service's own thread fetches
 * and dispatches them, and a listener writes them down as text. Most tests wait for the simulation
 * to settle before comparing that text, since calls arrive on another thread. The later tests
 * build engines of their own to cover starting, a missing runtime, a free-running stream and
 * listeners that come and go, and the last one covers closing while a listener is busy.
 */
#include "devices/DeviceIDs.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/LeapMotionAPI.h"
#include "engine/KorvelEngine.h"
#include "support/EngineTest.h"
#include "support/SimulatedLeapRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iomanip>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** Every value of a hand that a hand-tracker device uses, as text, in one order. */
std::string describe (std::uint32_t kind, float pinch, float grab, const float* numbers, int count)
{
    std::ostringstream text;
    // Nine significant digits are enough to tell any two different floats apart, so equal text
    // means equal values.
    text << std::setprecision (9) << "kind " << kind << " pinch " << pinch << " grab " << grab << ":";

    for (int i = 0; i < count; ++i)
        text << " " << numbers[i];

    return text.str();
}

// Each gives the palm's position, velocity and orientation, then each digit's five points from the wrist out.
std::string describe (const leapsim::HandPose& pose)
{
    // The order has to match the overload for leap::Hand below, number for number, since the two
    // texts are compared. The palm gives ten numbers and each digit 5 x 3 = 15 more.
    std::vector<float> n { pose.palm.x,        pose.palm.y,       pose.palm.z,        pose.velocity.x,
                           pose.velocity.y,    pose.velocity.z,   pose.orientation.x, pose.orientation.y,
                           pose.orientation.z, pose.orientation.w };

    for (const auto& digit : pose.joints)
        for (const auto& p : digit)
            n.insert (n.end(), { p.x, p.y, p.z });

    return describe (pose.kind, pose.pinch, pose.grab, n.data(), (int) n.size());
}

// Describes a hand as the service delivers it, so that it can be compared with the pose the
// simulation was given.
std::string describe (const leap::Hand& hand)
{
    const auto& palm = hand.palm;
    std::vector<float> n { palm.position.x,    palm.position.y,   palm.position.z,    palm.velocity.x,
                           palm.velocity.y,    palm.velocity.z,   palm.orientation.x, palm.orientation.y,
                           palm.orientation.z, palm.orientation.w };

    for (const auto& digit : hand.digits)
    {
        // Four bones make five points: the near end of the first bone, then the far end of each.
        // The near ends of the other three are not read.
        const leap::Vector points[] = { digit.bones[0].prevJoint, digit.bones[0].nextJoint, digit.bones[1].nextJoint,
                                        digit.bones[2].nextJoint, digit.bones[3].nextJoint };

        for (const auto& p : points)
            n.insert (n.end(), { p.x, p.y, p.z });
    }

    return describe (hand.type, hand.pinchStrength, hand.grabStrength, n.data(), (int) n.size());
}

/** A listener that hears nothing: the tests below take only the calls they need. */
struct QuietListener : public LeapMotionAPI::Listener
{
    void connectionStateChanged (bool) override {}
    void deviceFound (const leap::DeviceInfo&) override {}
    void deviceLost() override {}
    void deviceFailure (std::uint32_t, leap::DeviceHandle) override {}
    void trackingFrameReceived (const leap::TrackingEvent*) override {}
    void logMessageReceived (std::uint32_t, std::int64_t, const char*) override {}
    void policyChanged (std::uint32_t) override {}
    void configChanged (std::uint32_t, bool) override {}
    void configResponseReceived (std::uint32_t, const leap::Variant&) override {}
    void imageReceived (const leap::ImageEvent*) override {}
    void pointMappingChanged (const leap::PointMappingChangeEvent*) override {}
    void headPoseReceived (const leap::HeadPoseEvent*) override {}
};

/** Writes down every call it gets, as text, in order. */
class RecordingRuntimeListener final : public LeapMotionAPI::Listener
{
public:
    // Keeps a reference, so the simulated runtime has to outlive the listener.
    explicit RecordingRuntimeListener (SimulatedLeapRuntime& r) : simulated (r) {}

    // Hands over the calls so far and leaves an empty list, so each comparison in a test sees only
    // what came since the one before. The lock is needed because calls are recorded on the
    // service's thread.
    std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (calls, {});
    }

    void connectionStateChanged (bool connected) override
    {
        // What the runtime had been asked by the time the listeners hear of the connection.
        record (std::string ("connection ") + (connected ? "true" : "false") + " after:\n" + simulated.getCalls());
    }
    void deviceFound (const leap::DeviceInfo& info) override
    {
        // The length counts the closing zero byte, so a length of 14 gives 13 characters. A length
        // of 0 has no zero byte to take off and gives an empty serial.
        record ("device " + std::string (info.serial, info.serialLength > 0 ? info.serialLength - 1 : 0));
    }
    void deviceLost() override { record ("lost"); }
    void deviceFailure (std::uint32_t status, leap::DeviceHandle) override
    {
        record ("failure " + std::to_string (status));
    }
    void trackingFrameReceived (const leap::TrackingEvent* frame) override
    {
        // record() locks the mutex for itself and std::mutex cannot be locked twice by one thread,
        // so this call has to come before the lock below.
        record ("frame " + std::to_string (frame->numHands));

        // What a hand-tracker device reads of each hand, copied while the record is the runtime's.
        const std::lock_guard<std::mutex> lock (mutex);
        // A frame gets its entry even if it has no hands, which keeps the entries in step with the
        // frames.
        auto& hands = frames.emplace_back();

        for (std::uint32_t i = 0; i < frame->numHands; ++i)
            hands.push_back (describe (frame->hands[i]));
    }
    void logMessageReceived (std::uint32_t severity, std::int64_t time, const char* text) override
    {
        record ("log " + std::to_string (severity) + " " + std::to_string (time) + " " + text);
    }
    void policyChanged (std::uint32_t policy) override { record ("policy " + std::to_string (policy)); }
    void configChanged (std::uint32_t id, bool ok) override
    {
        record ("config " + std::to_string (id) + (ok ? " ok" : " failed"));
    }
    void configResponseReceived (std::uint32_t id, const leap::Variant& value) override
    {
        record ("response " + std::to_string (id) + " " + std::to_string (value.intValue));
    }
    // Only the width of the first picture is noted, which is enough to recognise the image that a
    // test sent.
    void imageReceived (const leap::ImageEvent* image) override
    {
        record ("image " + std::to_string (image->images[0].properties.width));
    }
    void pointMappingChanged (const leap::PointMappingChangeEvent*) override { record ("point mapping"); }
    void headPoseReceived (const leap::HeadPoseEvent*) override { record ("head pose"); }

    /** The hands of each frame heard so far, as describe() gives them. */
    std::vector<std::vector<std::string>> takeFrames()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (frames, {});
    }

private:
    // Called on the thread that dispatches the events, while the test's thread may be in take().
    void record (std::string call)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back (std::move (call));
    }

    SimulatedLeapRuntime& simulated;
    // Guards both lists below.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::vector<std::string>> frames;
};

class LeapMotionAPITest : public EngineTest
{
protected:
    void SetUp() override
    {
        // This has to come before the base class builds the engine, which takes its runtime from
        // these seams.
        platformSeams.set<LeapRuntime> (simulated.getRuntime());
        EngineTest::SetUp();
        api = engine->find<LeapMotionAPI>();
        ASSERT_NE (api, nullptr);
        api->start();
        ASSERT_TRUE (api->isRuntimeAvailable());
        // Nothing is lost by adding the listener after the start, as this simulation sends no
        // event until a test queues one.
        api->addListener (&listener);
    }

    void TearDown() override
    {
        // Tests that take the engine down themselves set the pointer to null first, since the
        // service it points to goes with the engine.
        if (api != nullptr)
            api->removeListener (&listener);

        EngineTest::TearDown();
    }

    // Waits until the simulation has delivered what was queued. Without that, a comparison could
    // run before the service's thread has dispatched the last event.
    std::vector<std::string> settleAndTake()
    {
        EXPECT_TRUE (simulated.settle());
        return listener.take();
    }

    SimulatedLeapRuntime simulated;
    // Declared after the simulation because it is built with a reference to it; members are made
    // in order of declaration and destroyed in reverse.
    RecordingRuntimeListener listener { simulated };
    // Belongs to the engine and is valid only as long as the engine is.
    LeapMotionAPI* api = nullptr;
};
} // namespace

TEST_F (LeapMotionAPITest, OpensOneConnectionAndSetsDesktopModeAndImagesBeforeTellingOfIt)
{
    EXPECT_EQ (engine->find<LeapMotionAPI>(), api);

    // Polls that time out tell nothing.
    EXPECT_TRUE (settleAndTake().empty());
    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\n");

    // The runtime's call list only grows, and each connection entry contains it as it stood at
    // that moment. The first entry therefore shows that mode and policy were set before the
    // listeners were told, and the equal list in the second shows that losing the connection asks
    // nothing of the runtime.
    simulated.connect();
    simulated.connect (false);

    EXPECT_EQ (settleAndTake(),
               (std::vector<std::string> { "connection true after:\nLeapCreateConnection(null)\nLeapOpenConnection\n"
                                           "LeapSetTrackingMode(0)\nLeapSetPolicyFlags(2,0)\n",
                                           "connection false after:\nLeapCreateConnection(null)\nLeapOpenConnection\n"
                                           "LeapSetTrackingMode(0)\nLeapSetPolicyFlags(2,0)\n" }));
}

TEST_F (LeapMotionAPITest, EachEventReachesItsOperationAndImageCompletionsAreDropped)
{
    const std::uint32_t severities[] = { 1, 2, 3 };
    const std::int64_t times[] = { 10, 20, 30 };
    const char* texts[] = { "first", "second", "third" };

    // Six of the events queued here reach no listener: the two image request events, the device
    // status change, the dropped frame, the tracking mode and type 0x200. They stand between the
    // others to show that skipping one does not stop those after it.
    simulated.control.pushBare (leap::eventImageRequestError);
    // One event with three log lines, which the listeners hear as three separate calls.
    simulated.control.pushLogEvents (3, severities, times, texts);
    simulated.control.pushBare (leap::eventImageComplete);
    simulated.control.pushLog (2, 99, "one");
    simulated.control.pushPolicy (2);
    simulated.control.pushDeviceLost();
    simulated.control.pushDeviceFailure (7);
    simulated.control.pushConfigChange (4, 1);
    simulated.control.pushConfigResponse (5, 42);
    simulated.control.pushBare (leap::eventDeviceStatusChange);
    simulated.control.pushBare (leap::eventDroppedFrame);
    simulated.control.pushBare (leap::eventTrackingMode);
    simulated.control.pushBare (leap::eventPointMappingChange);
    simulated.control.pushBare (leap::eventHeadPose);
    simulated.control.pushBare (0x200);
    simulated.sendHands ({ synthetic_hands::makeHand (leap::leftHand, {}), synthetic_hands::makeHand (1, {}) });
    // Six bytes make a picture of 3 x 2, and the width of 3 is what the listener notes.
    const std::uint8_t pixels[6] {};
    simulated.control.pushImage (1, 3, 2, pixels, pixels);

    EXPECT_EQ (settleAndTake(),
               (std::vector<std::string> { "log 1 10 first", "log 2 20 second", "log 3 30 third", "log 2 99 one",
                                           "policy 2", "lost", "failure 7", "config 4 ok", "response 5 42",
                                           "point mapping", "head pose", "frame 2", "image 3" }));
}

TEST_F (LeapMotionAPITest, AFrameOfTwoHandsReachesTheListenersWithEveryValueInPlace)
{
    // Every number different, so that one read from a neighbour's place shows; the second hand's record starts at an
    // odd distance from the first's.
    std::vector<leapsim::HandPose> hands (2);
    float next = 0.0f;
    // Gives 0.5, 1, 1.5 and so on, which a float holds exactly. Inside braces the calls run from
    // left to right, so the first palm is (0.5, 1, 1.5) and its velocity begins at 2.
    const auto number = [&] { return next += 0.5f; };

    for (auto& hand : hands)
    {
        hand.palm = { number(), number(), number() };
        hand.velocity = { number(), number(), number() };
        hand.orientation = { number(), number(), number(), number() };

        for (auto& digit : hand.joints)
            for (auto& point : digit)
                point = { number(), number(), number() };
    }

    hands[0].kind = leap::rightHand;
    hands[0].pinch = 0.25f;
    hands[0].grab = 0.75f;
    hands[1].kind = leap::leftHand;
    hands[1].pinch = 0.625f;
    hands[1].grab = 0.125f;

    simulated.sendHands (hands);
    EXPECT_EQ (settleAndTake(), std::vector<std::string> { "frame 2" });
    // One frame with both hands in the order sent, the right hand first.
    EXPECT_EQ (listener.takeFrames(),
               (std::vector<std::vector<std::string>> { { describe (hands[0]), describe (hands[1]) } }));
}

TEST_F (LeapMotionAPITest, ADeviceIsReadWithTheSerialBufferGrownOnce)
{
    // The service first asks with room for one character, learns the length it needs and asks
    // again with that. The device is opened for this reading only and closed after it.
    simulated.control.pushDevice (9);

    const std::string serial = simulated.control.serial();
    EXPECT_EQ (settleAndTake(), (std::vector<std::string> { "device " + serial }));

    // One more than the serial's characters, for its closing zero byte.
    const auto needed = std::to_string (serial.size() + 1);
    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\nLeapOpenDevice(9)\n"
                                     "LeapGetDeviceInfo(44,1)\nLeapGetDeviceInfo(44," +
                                         needed + ")\nLeapCloseDevice\n");
}

TEST_F (LeapMotionAPITest, ADeviceThatCannotBeOpenedOrReadIsDropped)
{
    // Opening fails here, so the device's details must not be asked for. This has to be checked
    // before the second part, as the call list is never emptied and would then contain such a
    // request.
    simulated.control.setDeviceFailures (1, 0);
    simulated.control.pushDevice (1);
    EXPECT_TRUE (settleAndTake().empty());
    EXPECT_EQ (simulated.getCalls().find ("LeapGetDeviceInfo"), std::string::npos);

    // Now opening works and the reading fails, even with the grown buffer of 13 + 1 = 14. The
    // listener hears nothing, but the device that was opened is still closed.
    simulated.control.setDeviceFailures (0, 1);
    simulated.control.pushDevice (1);
    EXPECT_TRUE (settleAndTake().empty());
    EXPECT_NE (simulated.getCalls().find ("LeapGetDeviceInfo(44,1)\nLeapGetDeviceInfo(44,14)\nLeapCloseDevice\n"),
               std::string::npos);
}

TEST_F (LeapMotionAPITest, ARemovedListenerHearsNothingMore)
{
    api->removeListener (&listener);
    // The event is still queued and dispatched, so silence here comes from the removal and not
    // from a lack of news.
    simulated.connect();
    EXPECT_TRUE (settleAndTake().empty());
}

TEST_F (LeapMotionAPITest, TheEngineClosesAndDestroysTheConnectionWhenItGoes)
{
    // The fixture's own clean-up is done by hand here because the engine goes in the middle of the
    // test, and the calls made as it goes are what is compared.
    api->removeListener (&listener);
    api = nullptr;
    EngineTest::TearDown();

    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\nLeapCloseConnection\n"
                                     "LeapDestroyConnection(handle)\n");

    // The fixture's TearDown() will take an engine down once more, so it needs a new one. Only the
    // base class is set up again: the service pointer stays null and TearDown() then skips
    // removing the listener.
    EngineTest::SetUp();
}

TEST_F (LeapMotionAPITest, ADeviceOutlivingTheConnectionMakesNoNewOne)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
    // Making the device asks for the service, which the fixture has already started; the list
    // below still has a single open.
    auto device = LeapMotion::create (engine->devices(), node);

    api->removeListener (&listener);
    api = nullptr;
    EngineTest::TearDown();

    // The engine and its connection are gone by now. The call list must end with the destroyed
    // connection, which shows that the device did not reach for the runtime on its way out.
    device.reset();
    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\nLeapCloseConnection\n"
                                     "LeapDestroyConnection(handle)\n");

    EngineTest::SetUp();
    // The new engine has no hand tracker that would start its service, so the service has not
    // started.
    EXPECT_FALSE (engine->service<LeapMotionAPI>().isStarted());
}

TEST (LeapMotionAPIStartTest, MadeItConnectsToNothingUntilStartedOnce)
{
    SimulatedLeapRuntime simulated;
    KorvelEngine engine (Engine::Options { .runsDeviceThread = false },
                         PlatformSeams().set<LeapRuntime> (simulated.getRuntime()));
    auto* api = engine.find<LeapMotionAPI>();
    ASSERT_NE (api, nullptr);
    // Building the engine makes the service but no call to the runtime; only start() does that.
    EXPECT_EQ (simulated.getCalls(), "");
    EXPECT_FALSE (api->isServiceConnected());

    api->start();
    // No connection event was queued, so this turns true as soon as the connection has been
    // opened, without waiting for the runtime to report one.
    EXPECT_TRUE (api->isServiceConnected());
    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\n");

    // A connection closed since stays closed: starting again opens nothing.
    api->closeConnection();
    // start() works once for a service. Opening again after a close takes openConnection(), as the
    // test of the unscripted runtime does.
    api->start();
    EXPECT_FALSE (api->isServiceConnected());
    EXPECT_EQ (simulated.getCalls(), "LeapCreateConnection(null)\nLeapOpenConnection\nLeapCloseConnection\n");
}

TEST (LeapMotionAPIWithoutRuntimeTest, RunsWithoutTheRuntimeAndSaysSo)
{
    // With a real runtime present the service would find it, and the case under test could not
    // arise.
    if (LeapRuntime::openSystemRuntime() != nullptr)
        GTEST_SKIP() << "The vendor's runtime is installed here";

    KorvelEngine engine (Engine::Options { .runsDeviceThread = false });
    auto* api = engine.find<LeapMotionAPI>();
    ASSERT_NE (api, nullptr);
    api->start();
    EXPECT_FALSE (api->isRuntimeAvailable());
    // Without a runtime there is nothing to poll, so start() must not leave a thread behind.
    EXPECT_FALSE (api->isThreadRunning());
}

TEST (LeapMotionAPIUnscriptedTest, WithoutAScriptTheSimulatedRuntimeStreamsASyntheticHandAndImages)
{
    SimulatedLeapRuntime simulated;
    // After this the simulation sends events of its own accord, unlike in the fixture, where a
    // test queues each one.
    simulated.control.reset (0);
    KorvelEngine engine (Engine::Options { .runsDeviceThread = false },
                         PlatformSeams().set<LeapRuntime> (simulated.getRuntime()));
    auto* api = engine.find<LeapMotionAPI>();
    ASSERT_NE (api, nullptr);
    api->start();

    // The service opened its connection when started, before a listener could hear its first events: opened again
    // with the listener in place, it hears them all.
    RecordingRuntimeListener listener { simulated };
    // The listener is added between closing and opening, so the new connection's first events
    // cannot slip past it.
    api->closeConnection();
    api->addListener (&listener);
    api->openConnection();

    std::vector<std::string> heard;
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    const auto has = [&] (const std::string& prefix)
    { return std::any_of (heard.begin(), heard.end(), [&] (auto& call) { return call.rfind (prefix, 0) == 0; }); };

    // As a person running the program on it sees: a connection, a device, then hands and pictures.
    for (int i = 0; i < 500 && ! (has ("frame 1") && has ("image 320")); ++i)
    {
        juce::Thread::sleep (10);
        for (auto& call : listener.take())
            heard.push_back (call);
    }

    api->removeListener (&listener);

    // Log lines and policy changes may come at any point, and the close's own news may still be on its way when
    // the listener is added: what a person sees is the order of the rest.
    std::vector<std::string> seen;

    for (auto& call : heard)
        if (call.rfind ("log ", 0) != 0 && call.rfind ("policy ", 0) != 0)
            seen.push_back (call);

    // Reports of the close made above, if they reached the listener, come before the new
    // connection and are taken off the front.
    while (! seen.empty() && seen.front().rfind ("connection false", 0) == 0)
        seen.erase (seen.begin());

    // An ASSERT, because the next lines read the first two entries and must not run without them.
    ASSERT_GE (seen.size(), 2u);
    EXPECT_EQ (seen[0].rfind ("connection true", 0), 0u) << seen[0];
    EXPECT_EQ (seen[1], "device " + std::string (simulated.control.serial()));
    EXPECT_TRUE (has ("frame 1"));
    EXPECT_TRUE (has ("image 320"));
}

TEST (LeapMotionAPIUnscriptedTest, ListenersComeAndGoWhileFramesAreDispatchedAndARemovedOneHearsNoMore)
{
    // Hears frames until removed; a frame after that is counted against the connection.
    struct ComingAndGoing final : public QuietListener
    {
        // The counter is shared by the listeners of the test, so one check at the end covers them
        // all.
        explicit ComingAndGoing (std::atomic<int>& late) : lateCalls (late) {}

        void trackingFrameReceived (const leap::TrackingEvent*) override
        {
            // The flag is set only after removeListener() has returned, so a frame that finds it
            // set was dispatched to a listener already removed.
            if (removed.load())
                lateCalls.fetch_add (1);

            heard.signal();
        }


        std::atomic<int>& lateCalls;
        std::atomic<bool> removed { false };
        juce::WaitableEvent heard;
    };

    SimulatedLeapRuntime simulated;
    simulated.control.reset (0); // streams hands of its own
    KorvelEngine engine (Engine::Options { .runsDeviceThread = false },
                         PlatformSeams().set<LeapRuntime> (simulated.getRuntime()));
    auto* api = engine.find<LeapMotionAPI>();
    ASSERT_NE (api, nullptr);
    api->start();

    std::atomic<int> lateCalls { 0 };
    // Removed listeners are kept until the end of the test, so that a late call would find a
    // living object and be counted. The pointers also keep each one at its address while the
    // vector grows.
    std::vector<std::unique_ptr<ComingAndGoing>> listeners;
    bool allHeard = true;

    // Stops at the first listener that hears nothing, so a failure costs one wait of ten seconds
    // instead of twenty.
    for (int i = 0; i < 20 && allHeard; ++i)
    {
        auto& listener = *listeners.emplace_back (std::make_unique<ComingAndGoing> (lateCalls));
        api->addListener (&listener);
        // Waiting for a frame proves that the listener really was being called, so the removal
        // happens while frames keep coming.
        allHeard = listener.heard.wait (10000);
        api->removeListener (&listener);
        listener.removed = true;
    }

    EXPECT_TRUE (allHeard) << "a listener added while frames are dispatched hears them";
    EXPECT_EQ (lateCalls.load(), 0);
}

namespace
{
/** A listener that holds the runtime's thread in its first call until the test lets it go. */
struct HoldingListener final : public QuietListener
{
    // The first tells the test that the call has begun, the second lets the call go on. A promise
    // can be set only once and gives out its future only once, so the listener is good for a
    // single connection change.
    std::promise<void> entered, gate;

    void connectionStateChanged (bool) override
    {
        entered.set_value();
        gate.get_future().wait();
    }

};
} // namespace

TEST_F (LeapMotionAPITest, ClosingWaitsForTheThreadHoweverLongAListenerHoldsIt)
{
    // A busy machine may keep the thread in a call longer than any limit: it is waited for, never killed.
    HoldingListener holding;
    api->addListener (&holding);
    simulated.connect();
    // The service's thread must be inside the listener before the close begins; otherwise the
    // close could finish before the call and would have nothing to wait for.
    holding.entered.get_future().wait();

    std::atomic<bool> closed { false };
    // The close blocks until the listener returns, and this thread has to stay free to let it go;
    // closing from here would wait for ever.
    std::thread closer (
        [&]
        {
            api->closeConnection();
            closed = true;
        });

    std::this_thread::sleep_for (std::chrono::milliseconds (1500)); // past the poll's own time-out of a second
    // A close that gave up on the thread after the one-second poll would have returned by now.
    EXPECT_FALSE (closed.load());
    // Lets the listener return, after which the close can end and the join below comes back.
    holding.gate.set_value();
    closer.join();

    EXPECT_FALSE (api->isServiceConnected());
    // The listener lives on this function's stack, so it has to leave the service before the
    // function ends.
    api->removeListener (&holding);
}
