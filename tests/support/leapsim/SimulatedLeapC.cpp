// The simulated hand-tracking runtime: the runtime library's C calls over a
// queue of events that tests push, or over a synthetic hand that moves by
// itself when nothing is scripted. Built as libLeapC.so, so that the program
// loads it as it would load the vendor's.
//
// Two settings of the environment, for tests that time the synthetic stream:
// KORVEL_LEAPSIM_FRAME_RATE, its frames a second (60 when unset), and
// KORVEL_LEAPSIM_STAMPS, a file where a thread of the runtime's own writes
// "sent NS" for each hand frame handed to the program, NS being when on the
// steady clock (the system-wide monotonic clock).

#include "SimulatedLeapControl.h"
#include "SyntheticHands.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define KORVEL_LEAP_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
constexpr leap::Result timeoutResult = (leap::Result) 0xE2010004u;
constexpr leap::Result notAvailable = (leap::Result) 0xE2010001u;
constexpr const char* serialNumber = "LP-SIM-000123";
constexpr std::uint32_t imageOffset = 16;

/** One event with the storage its record points into, valid until the next poll. */
struct PendingEvent
{
    std::uint32_t type = leap::eventNone;
    std::vector<leap::Hand> hands;
    leap::TrackingEvent tracking;
    std::vector<std::uint8_t> pixels[2];
    leap::ImageEvent image;
    std::vector<std::string> texts;
    std::vector<leap::LogEvent> logs;
    leap::LogEvents logEvents;
    leap::DeviceEvent device;
    leap::DeviceFailureEvent failure;
    leap::PolicyEvent policy;
    leap::ConfigChangeEvent configChange;
    leap::ConfigResponseEvent configResponse;
    std::uint8_t bare[64] {};

    const void* record()
    {
        switch (type)
        {
            case leap::eventTracking:
                tracking.hands = hands.data();
                tracking.numHands = (std::uint32_t) hands.size();
                return &tracking;
            case leap::eventImage:
                for (int c = 0; c < 2; ++c)
                    image.images[c].data = pixels[c].data();
                return &image;
            case leap::eventLog: logs[0].message = texts[0].c_str(); return logs.data();
            case leap::eventLogEvents:
                for (size_t i = 0; i < logs.size(); ++i)
                    logs[i].message = texts[i].c_str();
                logEvents.events = logs.data();
                logEvents.numEvents = (std::uint32_t) logs.size();
                return &logEvents;
            case leap::eventDevice:
            case leap::eventDeviceLost: return &device;
            case leap::eventDeviceFailure: return &failure;
            case leap::eventPolicy: return &policy;
            case leap::eventConfigChange: return &configChange;
            case leap::eventConfigResponse: return &configResponse;
            default: return bare;
        }
    }
};

/** Writes the frames' stamps to a file from a thread of its own, so that the program's poll never waits on the file. */
class FrameStampWriter
{
public:
    explicit FrameStampWriter (const char* path) : file (std::fopen (path, "w"))
    {
        if (file != nullptr)
            writer = std::thread ([this] { run(); });
    }

    ~FrameStampWriter()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        wake.notify_all();

        if (writer.joinable())
            writer.join();

        if (file != nullptr)
            std::fclose (file);
    }

    void add (std::chrono::steady_clock::time_point sent)
    {
        if (file == nullptr)
            return;

        {
            const std::lock_guard<std::mutex> guard (lock);
            pending.push_back (std::chrono::duration_cast<std::chrono::nanoseconds> (sent.time_since_epoch()).count());
        }

        wake.notify_all();
    }

private:
    void run()
    {
        std::vector<std::int64_t> taken;
        std::unique_lock<std::mutex> guard (lock);

        for (;;)
        {
            wake.wait (guard, [this] { return stopping || ! pending.empty(); });
            taken.swap (pending);
            const auto stop = stopping;
            guard.unlock();

            for (const auto sent : taken)
                std::fprintf (file, "sent %lld\n", (long long) sent);

            std::fflush (file);
            taken.clear();
            guard.lock();

            if (stop && pending.empty())
                return;
        }
    }

    std::FILE* file;
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::int64_t> pending;
    bool stopping = false;
    std::thread writer;
};

/** A positive number from the environment, or the fallback. */
double leapSimSetting (const char* name, double fallback)
{
    const auto* text = std::getenv (name);
    const auto value = text != nullptr ? std::atof (text) : 0.0;
    return value > 0.0 ? value : fallback;
}

struct Simulation
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<PendingEvent>> queue;
    std::unique_ptr<PendingEvent> current;
    std::vector<std::string> calls;
    std::string callText;
    bool scripted = false, created = false, open = false, closed = false, polling = false;
    bool openFails = false, secondReadFails = false;
    int infoReads = 0;
    std::int64_t frame = 0;
    const double frameRate = leapSimSetting ("KORVEL_LEAPSIM_FRAME_RATE", 60.0);
    std::unique_ptr<FrameStampWriter> stamps =
        std::getenv ("KORVEL_LEAPSIM_STAMPS") != nullptr
            ? std::make_unique<FrameStampWriter> (std::getenv ("KORVEL_LEAPSIM_STAMPS"))
            : nullptr;

    void log (std::string call)
    {
        const std::lock_guard<std::mutex> guard (lock);
        calls.push_back (std::move (call));
    }

    void push (std::unique_ptr<PendingEvent> event)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (event));
        }

        changed.notify_all();
    }

    static std::unique_ptr<PendingEvent> makeEvent (std::uint32_t type)
    {
        auto event = std::make_unique<PendingEvent>();
        event->type = type;
        return event;
    }

    /** The unscripted stream: a right hand circling above the tracker, pinching and bending slowly. */
    std::unique_ptr<PendingEvent> nextSyntheticEvent()
    {
        const auto t = (float) ((double) frame++ / frameRate);

        if (frame % 6 == 0)
        {
            constexpr std::uint32_t w = 320, h = 120;
            auto event = makeEvent (leap::eventImage);

            for (int c = 0; c < 2; ++c)
            {
                auto& bytes = event->pixels[c];
                bytes.assign (imageOffset + w * h, 0);
                const auto cx = (float) w * (0.5f + 0.3f * std::sin (t)) + (c == 0 ? -10.0f : 10.0f);
                const auto cy = (float) h * (0.5f + 0.3f * std::cos (t));

                for (std::uint32_t y = 0; y < h; ++y)
                    for (std::uint32_t x = 0; x < w; ++x)
                    {
                        const auto d = std::hypot ((float) x - cx, (float) y - cy);
                        bytes[imageOffset + y * w + x] = (std::uint8_t) (d < 25.0f ? 230 : 30 + (y * 40) / h);
                    }

                event->image.images[c] = { 1, w, h, nullptr, imageOffset };
            }

            return event;
        }

        auto event = makeEvent (leap::eventTracking);
        const leap::Vector palm { 150.0f * std::sin (t), 200.0f + 100.0f * std::sin (t * 0.5f), 150.0f * std::cos (t) };
        const leap::Vector velocity { 150.0f * std::cos (t) / 60.0f * 60.0f, 50.0f * std::cos (t * 0.5f),
                                      -150.0f * std::sin (t) };
        const auto wave = 0.5f + 0.5f * std::sin (t * 0.7f);
        event->hands.push_back (
            synthetic_hands::makeHand (leap::rightHand, palm, wave * 1.2f, velocity, wave, wave > 0.8f ? 1.0f : 0.0f));
        event->tracking.frameId = frame;
        return event;
    }
};

Simulation& sim()
{
    static Simulation simulation;
    return simulation;
}

std::string hex (std::uint64_t value) { return std::to_string (value); }
} // namespace

//==============================================================================
// The runtime's calls

KORVEL_LEAP_EXPORT leap::Result LeapCreateConnection (const void* config, leap::Connection* connection)
{
    auto& s = sim();
    s.log (std::string ("LeapCreateConnection(") + (config == nullptr ? "null" : "config") + ")");

    if (connection == nullptr)
        return notAvailable;

    const std::lock_guard<std::mutex> guard (s.lock);
    s.created = true;
    s.closed = false;
    *connection = &s;
    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapOpenConnection (leap::Connection connection)
{
    auto& s = sim();
    s.log ("LeapOpenConnection");

    if (connection != &s)
        return notAvailable;

    bool scripted;
    {
        const std::lock_guard<std::mutex> guard (s.lock);
        s.open = true;
        s.closed = false;
        scripted = s.scripted;
    }

    if (! scripted)
    {
        s.push (Simulation::makeEvent (leap::eventConnection));
        auto device = Simulation::makeEvent (leap::eventDevice);
        device->device.device = { &s, 1 };
        s.push (std::move (device));
    }

    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapPollConnection (leap::Connection connection, std::uint32_t timeoutMs,
                                                    leap::ConnectionMessage* message)
{
    auto& s = sim();

    if (connection != &s || message == nullptr)
        return notAvailable;

    std::unique_lock<std::mutex> guard (s.lock);
    s.current.reset();
    s.polling = true;
    s.changed.notify_all();

    // The unscripted stream runs at its frame rate.
    const auto wait = std::chrono::milliseconds (s.scripted ? (int) timeoutMs
                                                            : std::min ((int) timeoutMs, (int) (1000.0 / s.frameRate)));
    s.changed.wait_for (guard, wait, [&] { return ! s.queue.empty() || s.closed; });
    s.polling = false;

    *message = {};
    message->size = sizeof (leap::ConnectionMessage);

    if (s.closed || ! s.open)
        return timeoutResult;

    if (s.queue.empty())
    {
        if (s.scripted)
            return timeoutResult;

        s.queue.push_back (s.nextSyntheticEvent());
    }

    s.current = std::move (s.queue.front());
    s.queue.pop_front();
    message->type = s.current->type;
    message->event = s.current->record();

    if (s.stamps != nullptr && message->type == leap::eventTracking)
        s.stamps->add (std::chrono::steady_clock::now());

    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapSetTrackingMode (leap::Connection, std::uint32_t mode)
{
    sim().log ("LeapSetTrackingMode(" + std::to_string (mode) + ")");
    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapSetPolicyFlags (leap::Connection, std::uint64_t set, std::uint64_t clear)
{
    sim().log ("LeapSetPolicyFlags(" + hex (set) + "," + hex (clear) + ")");
    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapOpenDevice (leap::DeviceRef device, leap::DeviceHandle* handle)
{
    auto& s = sim();
    s.log ("LeapOpenDevice(" + std::to_string (device.id) + ")");

    const std::lock_guard<std::mutex> guard (s.lock);

    if (s.openFails || handle == nullptr)
        return notAvailable;

    s.infoReads = 0;
    *handle = &s;
    return leap::success;
}

KORVEL_LEAP_EXPORT leap::Result LeapGetDeviceInfo (leap::DeviceHandle, leap::DeviceInfo* info)
{
    auto& s = sim();

    if (info == nullptr)
        return notAvailable;

    s.log ("LeapGetDeviceInfo(" + std::to_string (info->size) + "," + std::to_string (info->serialLength) + ")");

    const std::lock_guard<std::mutex> guard (s.lock);
    const auto needed = (std::uint32_t) std::strlen (serialNumber) + 1;

    if (++s.infoReads > 1 && s.secondReadFails)
        return notAvailable;

    info->status = 1;
    info->pid = 0x1201;
    info->baseline = 40;
    info->horizontalFov = 2.44f;
    info->verticalFov = 2.44f;
    info->range = 800;

    if (info->serial == nullptr || info->serialLength < needed)
    {
        info->serialLength = needed;
        return leap::insufficientBuffer;
    }

    std::memcpy (info->serial, serialNumber, needed);
    info->serialLength = needed;
    return leap::success;
}

KORVEL_LEAP_EXPORT void LeapCloseDevice (leap::DeviceHandle) { sim().log ("LeapCloseDevice"); }

KORVEL_LEAP_EXPORT void LeapCloseConnection (leap::Connection)
{
    auto& s = sim();
    s.log ("LeapCloseConnection");

    {
        const std::lock_guard<std::mutex> guard (s.lock);
        s.closed = true;
        s.open = false;
    }

    s.changed.notify_all();
}

KORVEL_LEAP_EXPORT void LeapDestroyConnection (leap::Connection connection)
{
    auto& s = sim();
    s.log (std::string ("LeapDestroyConnection(") + (connection == nullptr ? "null" : "handle") + ")");

    const std::lock_guard<std::mutex> guard (s.lock);
    s.created = false;
}

//==============================================================================
// What the tests drive

KORVEL_LEAP_EXPORT void KorvelLeapSim_reset (int scripted)
{
    auto& s = sim();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.queue.clear();
    s.calls.clear();
    s.scripted = scripted != 0;
    s.openFails = s.secondReadFails = false;
    s.frame = 0;
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConnection (int connected)
{
    sim().push (Simulation::makeEvent (connected != 0 ? leap::eventConnection : leap::eventConnectionLost));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDevice (std::uint32_t deviceId)
{
    auto event = Simulation::makeEvent (leap::eventDevice);
    event->device.device = { &sim(), deviceId };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDeviceLost()
{
    auto event = Simulation::makeEvent (leap::eventDeviceLost);
    event->device.device = { &sim(), 1 };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDeviceFailure (std::uint32_t status)
{
    auto event = Simulation::makeEvent (leap::eventDeviceFailure);
    event->failure = { status, &sim() };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushTracking (const leap::Hand* hands, std::uint32_t numHands)
{
    auto event = Simulation::makeEvent (leap::eventTracking);

    if (hands != nullptr)
        event->hands.assign (hands, hands + numHands);

    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushImage (std::uint32_t bytesPerPixel, std::uint32_t width, std::uint32_t height,
                                                 const std::uint8_t* camera0, const std::uint8_t* camera1)
{
    auto event = Simulation::makeEvent (leap::eventImage);
    const auto size = (size_t) bytesPerPixel * width * height;
    const std::uint8_t* cameras[] = { camera0, camera1 };

    for (int c = 0; c < 2; ++c)
    {
        // Bytes before the image that the offset skips.
        event->pixels[c].assign (imageOffset + size, 0xEE);

        if (cameras[c] != nullptr)
            std::memcpy (event->pixels[c].data() + imageOffset, cameras[c], size);

        event->image.images[c] = { bytesPerPixel, width, height, nullptr, imageOffset };
    }

    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushLog (std::uint32_t severity, std::int64_t timestamp, const char* text)
{
    auto event = Simulation::makeEvent (leap::eventLog);
    event->texts.emplace_back (text != nullptr ? text : "");
    event->logs.push_back ({ severity, timestamp, nullptr });
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushLogEvents (std::uint32_t count, const std::uint32_t* severities,
                                                     const std::int64_t* timestamps, const char* const* texts)
{
    auto event = Simulation::makeEvent (leap::eventLogEvents);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        event->texts.emplace_back (texts[i]);
        event->logs.push_back ({ severities[i], timestamps[i], nullptr });
    }

    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushPolicy (std::uint32_t policy)
{
    auto event = Simulation::makeEvent (leap::eventPolicy);
    event->policy.currentPolicy = policy;
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConfigChange (std::uint32_t requestId, int status)
{
    auto event = Simulation::makeEvent (leap::eventConfigChange);
    event->configChange = { requestId, status != 0 };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConfigResponse (std::uint32_t requestId, std::int32_t value)
{
    auto event = Simulation::makeEvent (leap::eventConfigResponse);
    event->configResponse.requestId = requestId;
    event->configResponse.value.type = 2;
    event->configResponse.value.intValue = value;
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushBare (std::uint32_t type) { sim().push (Simulation::makeEvent (type)); }

KORVEL_LEAP_EXPORT void KorvelLeapSim_setDeviceFailures (int openFails, int secondReadFails)
{
    auto& s = sim();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.openFails = openFails != 0;
    s.secondReadFails = secondReadFails != 0;
}

KORVEL_LEAP_EXPORT int KorvelLeapSim_waitIdle (int timeoutMs)
{
    auto& s = sim();
    std::unique_lock<std::mutex> guard (s.lock);
    return s.changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                               [&] { return s.queue.empty() && s.polling; })
               ? 1
               : 0;
}

KORVEL_LEAP_EXPORT const char* KorvelLeapSim_callLog()
{
    auto& s = sim();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.callText.clear();

    for (auto& call : s.calls)
        s.callText += call + "\n";

    return s.callText.c_str();
}

KORVEL_LEAP_EXPORT const char* KorvelLeapSim_serial() { return serialNumber; }
