/*
 * Carries messages from the hand-tracking runtime to the listeners on a thread of its own. start()
 * settles which runtime to use and calls openConnection(), which starts the thread once the
 * connection is open; run() then repeats pollOnce(), and dispatch() turns each message into
 * listener calls by its type. The runtime pointer and the connection handle are shared with the
 * thread without a lock, so the thread has to be stopped before the handle is destroyed.
 */
#include "devices/other/LeapMotionAPI.h"

#include "core/ThreadChecks.h"

#include <iostream>
#include <utility>

namespace
{
// A serial number longer than this is not believed: the event is dropped rather than the buffer grown.
constexpr std::uint32_t longestSerial = 4096;
} // namespace

LeapMotionAPI::LeapMotionAPI (Engine& engineToServe) : juce::Thread ("LeapMotionAPI"), engine (engineToServe) {}

void LeapMotionAPI::start()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    // The flag is set on the first call whatever comes of it: after a failed connection a second
    // start() still returns here, and another attempt has to go through openConnection().
    if (std::exchange (started, true))
        return;

    runtime = engine.findPlatformSeam<LeapRuntime>();

    if (runtime == nullptr)
    {
        // Only a runtime opened here is owned, by systemRuntime; one handed over by the engine is
        // just pointed to. If this gives null, runtime stays null and openConnection() returns at
        // its first test.
        systemRuntime = LeapRuntime::openSystemRuntime();
        runtime = systemRuntime.get();
    }

    openConnection();
}

LeapMotionAPI::~LeapMotionAPI()
{
    // pollOnce() uses the handle, so the thread must have ended before the handle is destroyed
    // below.
    closeConnection();

    if (runtime != nullptr)
        runtime->destroyConnection (connection);
}

leap::Connection* LeapMotionAPI::openConnection()
{
    // The address is returned on success and failure alike, so it does not tell a caller whether
    // the connection is open.
    if (isThreadRunning() || runtime == nullptr)
        return &connection;

    // closeConnection() closes the handle without destroying it, so a later opening reuses it and
    // creates no second one.
    const auto created = connection != nullptr || runtime->createConnection (nullptr, &connection) == leap::success;

    // The thread starts only after a successful opening, which is why isServiceConnected() can
    // answer by whether it runs. After a failure the handle is kept for the next attempt.
    if (created && runtime->openConnection (connection) == leap::success)
        startThread();
    else
        std::cerr << "Could not connect to the hand-tracking service: hand-tracker devices receive nothing."
                  << std::endl;

    return &connection;
}

void LeapMotionAPI::closeConnection()
{
    // openConnection() starts no thread without a runtime, so past this test the pointer is not
    // null.
    if (! isThreadRunning())
        return;

    // A poll under way returns within its time-out at the latest, and the loop then sees the request.
    signalThreadShouldExit();
    runtime->closeConnection (connection);
    // -1 waits without limit, where a finite time-out would let JUCE end the thread by force in
    // mid-event. A listener must not call this from its callback: the thread would wait for
    // itself.
    stopThread (-1);
}

void LeapMotionAPI::addListener (Listener* listener) { listeners.add (listener); }

void LeapMotionAPI::removeListener (Listener* listener)
{
    // The flag tells the list that the call comes from the polling thread, which cannot wait for
    // an event it is itself still handing out.
    listeners.remove (listener, juce::Thread::getCurrentThreadId() == getThreadId());
}

void LeapMotionAPI::run()
{
    while (! threadShouldExit())
        pollOnce();
}

void LeapMotionAPI::pollOnce()
{
    leap::ConnectionMessage message;
    message.size = (std::uint32_t) sizeof (message);

    // The result is not examined: a time-out leaves the type at none.
    runtime->pollConnection (connection, (std::uint32_t) pollTimeoutMs, &message);

    if (message.type != leap::eventNone)
        dispatch (message);
}

void LeapMotionAPI::dispatch (const leap::ConnectionMessage& message)
{
    const auto* event = message.event;
    // These three types are handled without reading the record, so they may come with a null one.
    // For the others a null record ends the call here, and the casts below can rely on a pointer.
    const auto carriesNoRecord = message.type == leap::eventConnection || message.type == leap::eventConnectionLost ||
                                 message.type == leap::eventDeviceLost;

    if (event == nullptr && ! carriesNoRecord)
        return;

    switch (message.type)
    {
        case leap::eventConnection:
            // Mode and policy are requested at each connection event, so they are set again when a
            // lost service comes back.
            runtime->setTrackingMode (connection, leap::desktopTrackingMode);
            runtime->setPolicyFlags (connection, leap::imagesPolicy, 0);
            // Stored before the listeners are called, so that one asking isServiceAnswering() in
            // its callback gets the new state.
            serviceAnswering.store (true);
            callListeners ([] (Listener& l) { l.connectionStateChanged (true); });
            break;

        case leap::eventConnectionLost:
            serviceAnswering.store (false);
            callListeners ([] (Listener& l) { l.connectionStateChanged (false); });
            break;

        case leap::eventDevice: reportDevice (*static_cast<const leap::DeviceEvent*> (event)); break;

        case leap::eventDeviceLost: callListeners ([] (Listener& l) { l.deviceLost(); }); break;

        case leap::eventDeviceFailure:
        {
            const auto& failure = *static_cast<const leap::DeviceFailureEvent*> (event);
            callListeners ([&] (Listener& l) { l.deviceFailure (failure.status, failure.device); });
            break;
        }

        case leap::eventTracking:
        {
            const auto* frame = static_cast<const leap::TrackingEvent*> (event);
            callListeners ([frame] (Listener& l) { l.trackingFrameReceived (frame); });
            break;
        }

        case leap::eventLog:
        {
            const auto& log = *static_cast<const leap::LogEvent*> (event);
            callListeners ([&] (Listener& l) { l.logMessageReceived (log.severity, log.timestamp, log.message); });
            break;
        }

        case leap::eventLogEvents:
        {
            const auto& logs = *static_cast<const leap::LogEvents*> (event);

            // Testing the array inside the condition covers a null array with a count above zero:
            // no listener is called.
            for (std::uint32_t i = 0; logs.events != nullptr && i < logs.numEvents; ++i)
            {
                const auto& log = logs.events[i];
                callListeners ([&] (Listener& l) { l.logMessageReceived (log.severity, log.timestamp, log.message); });
            }

            break;
        }

        case leap::eventPolicy:
        {
            const auto policy = static_cast<const leap::PolicyEvent*> (event)->currentPolicy;
            callListeners ([policy] (Listener& l) { l.policyChanged (policy); });
            break;
        }

        case leap::eventConfigChange:
        {
            const auto& change = *static_cast<const leap::ConfigChangeEvent*> (event);
            callListeners ([&] (Listener& l) { l.configChanged (change.requestId, change.status); });
            break;
        }

        case leap::eventConfigResponse:
        {
            const auto& response = *static_cast<const leap::ConfigResponseEvent*> (event);
            callListeners ([&] (Listener& l) { l.configResponseReceived (response.requestId, response.value); });
            break;
        }

        case leap::eventImage:
        {
            const auto* image = static_cast<const leap::ImageEvent*> (event);
            callListeners ([image] (Listener& l) { l.imageReceived (image); });
            break;
        }

        case leap::eventPointMappingChange:
        {
            const auto* change = static_cast<const leap::PointMappingChangeEvent*> (event);
            callListeners ([change] (Listener& l) { l.pointMappingChanged (change); });
            break;
        }

        case leap::eventHeadPose:
        {
            const auto* pose = static_cast<const leap::HeadPoseEvent*> (event);
            callListeners ([pose] (Listener& l) { l.headPoseReceived (pose); });
            break;
        }

        default: // image request error and image complete, and every type not handled: dropped
            break;
    }
}

void LeapMotionAPI::reportDevice (const leap::DeviceEvent& event)
{
    leap::DeviceHandle device = nullptr;

    if (runtime->openDevice (event.device, &device) != leap::success)
        return;

    // The serial number's length is not known beforehand, so the first query offers one character.
    // If that is too small, the runtime leaves the needed length in serialLength: for 12, the
    // buffer is made anew with 12 characters and the query repeated.
    juce::HeapBlock<char> serial (1, true);
    leap::DeviceInfo info;
    info.size = (std::uint32_t) sizeof (info);
    info.serial = serial.get();
    info.serialLength = 1;

    if (runtime->getDeviceInfo (device, &info) == leap::insufficientBuffer)
    {
        const auto length = info.serialLength;

        if (length == 0 || length > longestSerial)
        {
            runtime->closeDevice (device);
            return;
        }

        // calloc() frees the one-character block, so info.serial has to be pointed at the new one
        // before the second query.
        serial.calloc (length);
        info.serial = serial.get();
        info.serialLength = length;

        if (runtime->getDeviceInfo (device, &info) != leap::success)
        {
            runtime->closeDevice (device);
            return;
        }
    }

    // info.serial points into this function's buffer, so a listener that keeps the serial number
    // must copy the text.
    callListeners ([&] (Listener& l) { l.deviceFound (info); });
    runtime->closeDevice (device);
}
