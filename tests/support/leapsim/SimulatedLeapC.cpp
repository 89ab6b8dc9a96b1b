// The simulated hand-tracking runtime: the runtime library's C calls over a
// queue of events that tests push, or over a synthetic hand that moves by
// itself when nothing is scripted. Built as libLeapC.so, so that the program
// loads it as it would load the vendor's. Its records are its own
// (LeapCRecords.h), laid out from the runtime's field tables apart from the
// program's, and fields the program does not read hold values of their own,
// so that a field read from the wrong place shows.
//
// Two settings of the environment, for tests that time the synthetic stream:
// KORVEL_LEAPSIM_FRAME_RATE, its frames a second (60 when unset), and
// KORVEL_LEAPSIM_STAMPS, a file where a thread of the runtime's own writes
// "sent NS" for each hand frame handed to the program, NS being when on the
// steady clock (the system-wide monotonic clock).

#include "LeapCRecords.h"
#include "SimulatedLeapControl.h"
#include "SyntheticHands.h"

#include <algorithm>
#include <atomic>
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

// The C linkage keeps the names unmangled, so they can be looked up by name in the loaded library,
// and the visibility exports them even when the build hides symbols by default.
#define KORVEL_LEAP_EXPORT extern "C" __attribute__ ((visibility ("default")))

namespace
{
using namespace leapc;

constexpr const char* serialNumber = "LP-SIM-000123";
// Not zero, so that a reader who ignores the image's offset gets filler bytes instead of the first
// pixels.
constexpr std::uint32_t imageOffset = 16;
constexpr std::uint32_t deviceId = 1;

LEAP_VECTOR vector (leapsim::Point p) { return { p.x, p.y, p.z }; }

// Gives values near a real point yet different from it, for fields that must not be mistaken for
// that point.
LEAP_VECTOR shifted (leapsim::Point p, float dx, float dy, float dz) { return { p.x + dx, p.y + dy, p.z + dz }; }

/** The hand in the runtime's record; what the program does not read is filled with likely values of its own. */
LEAP_HAND layOut (const leapsim::HandPose& pose, std::uint32_t id)
{
    // Value-initialised, so a field not set below, such as flags, is zero.
    LEAP_HAND hand {};
    hand.id = id;
    hand.type = pose.kind;
    hand.confidence = 0.9f;
    // Larger than 32 bits can hold, and different for each hand.
    hand.visible_time = 1234567890123ull + id;
    // From 30 with the fingers apart (pinch 0) to 5 at a full pinch (pinch 1), so distance and
    // strength move in opposite directions.
    hand.pinch_distance = 30.0f - 25.0f * pose.pinch;
    hand.grab_angle = 3.0f * pose.grab;
    hand.pinch_strength = pose.pinch;
    hand.grab_strength = pose.grab;

    auto& palm = hand.palm;
    palm.position = vector (pose.palm);
    // Beside the true position in the record, and off by a different amount on each axis, so
    // reading this field in its place gives wrong coordinates.
    palm.stabilized_position = shifted (pose.palm, 1.5f, -2.5f, 3.5f);
    palm.velocity = vector (pose.velocity);
    palm.normal = { 0.0f, -1.0f, 0.0f };
    palm.width = 85.0f;
    palm.direction = { 0.0f, 0.0f, -1.0f };
    palm.orientation = { pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w };

    for (int d = 0; d < 5; ++d)
    {
        auto& digit = hand.digits[d];
        // Hand 1 has the fingers 10 to 14 and hand 2 has 20 to 24, so the ids stay apart between
        // hands.
        digit.finger_id = (std::int32_t) (id * 10 + (std::uint32_t) d);
        digit.is_extended = 1;

        // Four bones need five joints: bone b runs from joint b to joint b + 1, so neighbouring
        // bones meet exactly.
        for (int b = 0; b < 4; ++b)
        {
            auto& bone = digit.bones[b];
            bone.prev_joint = vector (pose.joints[d][b]);
            bone.next_joint = vector (pose.joints[d][b + 1]);
            bone.width = 18.0f - (float) b;
            bone.rotation = { 0.0f, 0.0f, 0.0f, 1.0f };
        }
    }

    // The arm runs toward the palm: its far end is 280 behind the palm in z, its near end 40.
    hand.arm.prev_joint = shifted (pose.palm, 0.0f, -20.0f, 280.0f);
    hand.arm.next_joint = shifted (pose.palm, 0.0f, -10.0f, 40.0f);
    hand.arm.width = 60.0f;
    hand.arm.rotation = { 0.0f, 0.0f, 0.0f, 1.0f };
    return hand;
}

/** One event with the storage its record points into, valid until the next poll. */
struct PendingEvent
{
    // Selects which of the members below record() hands out; the others stay at their defaults.
    std::uint32_t type = eLeapEventType_None;
    std::vector<LEAP_HAND> hands;
    LEAP_TRACKING_EVENT tracking {};
    std::vector<std::uint8_t> pixels[2];
    LEAP_IMAGE_EVENT image {};
    std::vector<std::string> texts;
    std::vector<LEAP_LOG_EVENT> logs;
    LEAP_LOG_EVENTS logEvents {};
    LEAP_DEVICE_EVENT device {};
    LEAP_DEVICE_FAILURE_EVENT failure {};
    LEAP_POLICY_EVENT policy {};
    LEAP_CONFIG_CHANGE_EVENT configChange {};
    LEAP_CONFIG_RESPONSE_EVENT configResponse {};
    // Stands in as the record of event types that have no member here, so that the message's
    // pointer is never null for them.
    std::uint8_t bare[64] {};

    // Fills in the inner pointers and counts just before the event is handed out. While an event
    // is being built its vectors may still grow and move their contents, so a pointer stored
    // earlier could dangle. Once the event is queued nothing changes its storage, and moving the
    // unique_ptr leaves the event itself in place.
    const void* record()
    {
        switch (type)
        {
            case eLeapEventType_Tracking:
                tracking.pHands = hands.data();
                tracking.nHands = (std::uint32_t) hands.size();
                return &tracking;
            case eLeapEventType_Image:
                for (int c = 0; c < 2; ++c)
                    image.image[c].data = pixels[c].data();
                return &image;
            // Needs one entry in both logs and texts, which KorvelLeapSim_pushLog adds.
            case eLeapEventType_LogEvent: logs[0].message = texts[0].c_str(); return logs.data();
            case eLeapEventType_LogEvents:
                // logs and texts run in parallel: entry i of one belongs to entry i of the other.
                for (size_t i = 0; i < logs.size(); ++i)
                    logs[i].message = texts[i].c_str();
                logEvents.events = logs.data();
                logEvents.nEvents = (std::uint32_t) logs.size();
                return &logEvents;
            case eLeapEventType_Device:
            case eLeapEventType_DeviceLost: return &device;
            case eLeapEventType_DeviceFailure: return &failure;
            case eLeapEventType_Policy: return &policy;
            case eLeapEventType_ConfigChange: return &configChange;
            case eLeapEventType_ConfigResponse: return &configResponse;
            default: return bare;
        }
    }

    /** Frames and images come from the device; the rest are the service's own (0). */
    std::uint32_t messageDeviceId() const
    {
        return type == eLeapEventType_Tracking || type == eLeapEventType_Image ? deviceId : 0;
    }
};

/** Writes the frames' stamps to a file from a thread of its own, so that the program's poll never waits on the file. */
class FrameStampWriter
{
public:
    // When the file cannot be opened no thread is started, and add() then drops its stamps. The
    // thread starts in the constructor's body, after the lock and the queue it uses have been
    // built.
    explicit FrameStampWriter (const char* path) : file (std::fopen (path, "w"))
    {
        if (file != nullptr)
            writer = std::thread ([this] { run(); });
    }

    // The order matters: raise the flag, wake the thread, join it, and close the file last, since
    // the thread writes what is still pending before it ends.
    ~FrameStampWriter()
    {
        {
            // Set under the lock, so that the writer cannot test its condition, miss the change
            // and then sleep through the notification.
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        wake.notify_all();

        if (writer.joinable())
            writer.join();

        if (file != nullptr)
            std::fclose (file);
    }

    // Called from the program's poll: it holds the lock for one push_back and leaves formatting
    // and writing to the thread.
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
            // Takes the whole batch in one step and leaves pending empty, with the storage of the
            // previous batch to reuse.
            taken.swap (pending);
            const auto stop = stopping;
            // The file is written without the lock, so a slow disk does not hold up add().
            guard.unlock();

            for (const auto sent : taken)
                std::fprintf (file, "sent %lld\n", (long long) sent);

            // Flushed after each batch, so that another process can read the stamps while the
            // simulator still runs.
            std::fflush (file);
            taken.clear();
            guard.lock();

            // Stamps added during the writing are not lost: with pending not empty the loop goes
            // round again. A stop raised after the copy was taken is seen by the next wait, which
            // then returns at once.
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
    // std::atof gives 0 for text that is no number, so "abc", "0" and "-5" all lead to the
    // fallback, while "90" gives 90.
    const auto* text = std::getenv (name);
    const auto value = text != nullptr ? std::atof (text) : 0.0;
    return value > 0.0 ? value : fallback;
}

// The state shared by the program's threads, which make the runtime's calls, and the tests, which
// push events and read the log. The lock guards it, apart from the atomic frame number and what is
// fixed at construction. The condition variable serves both sides: a poll waits on it for events
// or a close, and KorvelLeapSim_waitIdle waits on it for the poll.
struct Simulation
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<PendingEvent>> queue;
    // The event handed out last. It is kept here because the program still reads through the
    // message's pointer after the poll has returned.
    std::unique_ptr<PendingEvent> current;
    std::vector<std::string> calls;
    // Owns the text whose pointer KorvelLeapSim_callLog returns.
    std::string callText;
    // scripted turns the synthetic stream off, so that polls deliver pushed events alone. polling
    // is true while a poll waits for an event, which is how a test can tell that the program has
    // come back for more.
    bool scripted = false, created = false, open = false, closed = false, polling = false;
    bool openFails = false, secondReadFails = false;
    int infoReads = 0;
    // Atomic because KorvelLeapSim_pushTracking numbers its frames without the lock, while a poll
    // may be numbering synthetic ones under it.
    std::atomic<std::int64_t> frame { 0 }; // the last frame's number
    int imageCountdown = 0;
    // The environment is read once, when the simulation is built by the first call into the
    // library, so both variables must be set before that.
    const double frameRate = leapSimSetting ("KORVEL_LEAPSIM_FRAME_RATE", 60.0);
    std::unique_ptr<FrameStampWriter> stamps =
        std::getenv ("KORVEL_LEAPSIM_STAMPS") != nullptr
            ? std::make_unique<FrameStampWriter> (std::getenv ("KORVEL_LEAPSIM_STAMPS"))
            : nullptr;

    // Takes the lock itself, and std::mutex is not recursive: calling this or push() with the lock
    // held would deadlock. The exported calls therefore log first and lock afterwards.
    void log (std::string call)
    {
        const std::lock_guard<std::mutex> guard (lock);
        calls.push_back (std::move (call));
    }

    // Notifies after the lock is released, so that the woken poll does not run straight into a
    // held lock.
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

    /** A frame of these hands, numbered on from the last. */
    std::unique_ptr<PendingEvent> makeTracking (const leapsim::HandPose* poses, std::uint32_t count)
    {
        auto event = makeEvent (eLeapEventType_Tracking);

        // A null pointer gives a frame without hands, whatever the count. Hand ids start at 1 and
        // follow the order of the poses.
        for (std::uint32_t i = 0; poses != nullptr && i < count; ++i)
            event->hands.push_back (layOut (poses[i], i + 1));

        // Incremented first, so the first frame after a reset is number 1. The timestamp follows
        // from the number and not from a clock: frame 3 is stamped 1000000 + 3 × 16667 = 1050001.
        const auto number = ++frame;
        event->tracking.info.frame_id = number;
        event->tracking.info.timestamp = 1000000 + number * 16667;
        event->tracking.tracking_frame_id = number;
        event->tracking.framerate = (float) frameRate;
        return event;
    }

    /** Both cameras' pictures of w × h pixels of the size given, each behind the image offset in its bytes. */
    static std::unique_ptr<PendingEvent> makeImage (std::uint32_t bytesPerPixel, std::uint32_t w, std::uint32_t h)
    {
        auto event = makeEvent (eLeapEventType_Image);

        // One picture of 320 × 120 at one byte a pixel takes 16 + 38400 = 38416 bytes, all filled
        // with 0xEE until a caller writes the pixels.
        for (int c = 0; c < 2; ++c)
        {
            // Bytes before the image that the offset skips.
            event->pixels[c].assign (imageOffset + (size_t) bytesPerPixel * w * h, 0xEE);

            auto& image = event->image.image[c];
            image.properties = { 1, 0x317249, bytesPerPixel, w, h, 1.0f, 1.0f, 0.0f, 0.0f };
            image.matrix_version = 7;
            image.offset = imageOffset;
        }

        return event;
    }

    /** The unscripted stream: a right hand circling above the tracker, pinching and bending slowly. */
    std::unique_ptr<PendingEvent> nextSyntheticEvent()
    {
        // Time comes from the frame number, so a given frame shows the same pose however late the
        // program polls: at 60 frames a second, frame 120 is t = 2 s. Images do not advance it.
        const auto t = (float) ((double) frame.load() / frameRate);

        // Five hand frames, then one image: each sixth synthetic event is a picture.
        if (++imageCountdown == 6)
        {
            imageCountdown = 0;
            constexpr std::uint32_t w = 320, h = 120;
            auto event = makeImage (1, w, h);

            for (int c = 0; c < 2; ++c)
            {
                auto* pixels = event->pixels[c].data() + imageOffset;
                // The two cameras see the disc 20 pixels apart, like a stereo pair. At t = 0 its
                // centre is at x = 150 in the first picture and 170 in the second, both at y = 96.
                const auto cx = (float) w * (0.5f + 0.3f * std::sin (t)) + (c == 0 ? -10.0f : 10.0f);
                const auto cy = (float) h * (0.5f + 0.3f * std::cos (t));

                for (std::uint32_t y = 0; y < h; ++y)
                    for (std::uint32_t x = 0; x < w; ++x)
                    {
                        const auto d = std::hypot ((float) x - cx, (float) y - cy);
                        // A bright disc of radius 25 on a background that brightens down the
                        // picture, from 30 in the top row to 69 in the last (119 × 40 / 120 is 39
                        // in whole numbers).
                        pixels[y * w + x] = (std::uint8_t) (d < 25.0f ? 230 : 30 + (y * 40) / h);
                    }
            }

            return event;
        }

        const leapsim::Point palm { 150.0f * std::sin (t), 200.0f + 100.0f * std::sin (t * 0.5f),
                                    150.0f * std::cos (t) };
        // The derivative of the palm's position, so that velocity and movement agree: 100 sin (t /
        // 2) in y gives 50 cos (t / 2). Change both together.
        const leapsim::Point velocity { 150.0f * std::cos (t), 50.0f * std::cos (t * 0.5f), -150.0f * std::sin (t) };
        // Swings between 0 and 1, once in about 9 s (2π / 0.7). The last argument switches to 1
        // while it is above 0.8.
        const auto wave = 0.5f + 0.5f * std::sin (t * 0.7f);
        const auto hand = synthetic_hands::makeHand (1, palm, wave * 1.2f, velocity, wave, wave > 0.8f ? 1.0f : 0.0f);
        return makeTracking (&hand, 1);
    }
};

// Built on the first call, which the language makes thread-safe for a static in a function. Its
// address also serves as the connection and device handle, so the calls can recognise their own
// handle.
Simulation& sim()
{
    static Simulation simulation;
    return simulation;
}
} // namespace

//==============================================================================
// The runtime's calls, as the runtime's published signatures give them: every
// result a 32-bit code, handles opaque pointers.

KORVEL_LEAP_EXPORT std::uint32_t LeapCreateConnection (const void* config, void** connection)
{
    auto& s = sim();
    // Logged before the arguments are checked, so a refused call shows in the log as well.
    s.log (std::string ("LeapCreateConnection(") + (config == nullptr ? "null" : "config") + ")");

    if (connection == nullptr)
        return eLeapRS_InvalidArgument;

    const std::lock_guard<std::mutex> guard (s.lock);
    s.created = true;
    // Lets a connection be made again after an earlier one was closed.
    s.closed = false;
    *connection = &s;
    return eLeapRS_Success;
}

KORVEL_LEAP_EXPORT std::uint32_t LeapOpenConnection (void* connection)
{
    auto& s = sim();
    s.log ("LeapOpenConnection");

    if (connection != &s)
        return eLeapRS_InvalidArgument;

    // Copied under the lock and used after it, because push() below takes the lock itself.
    bool scripted;
    {
        const std::lock_guard<std::mutex> guard (s.lock);
        s.open = true;
        s.closed = false;
        scripted = s.scripted;
    }

    if (! scripted)
    {
        // Without a script the runtime announces itself: the connection first, then the one
        // device. In a scripted run nothing is queued here and the test pushes these events
        // itself.
        s.push (Simulation::makeEvent (eLeapEventType_Connection));
        auto device = Simulation::makeEvent (eLeapEventType_Device);
        device->device.device = { &s, deviceId };
        device->device.status = 1; // streaming
        s.push (std::move (device));
    }

    return eLeapRS_Success;
}

KORVEL_LEAP_EXPORT std::uint32_t LeapPollConnection (void* connection, std::uint32_t timeoutMs,
                                                     LEAP_CONNECTION_MESSAGE* message)
{
    // Polls are left out of the call log, unlike the other calls of the runtime.
    auto& s = sim();

    if (connection != &s || message == nullptr)
        return eLeapRS_InvalidArgument;

    std::unique_lock<std::mutex> guard (s.lock);
    // Ends the life of the previous event's record, even if this poll then times out: the program
    // must have finished with the old pointer before it polls again.
    s.current.reset();
    s.polling = true;
    // Wakes a test in KorvelLeapSim_waitIdle. It cannot look at the state until the wait below
    // releases the lock.
    s.changed.notify_all();

    // The unscripted stream runs at its frame rate.
    const auto wait = std::chrono::milliseconds (s.scripted ? (int) timeoutMs
                                                            : std::min ((int) timeoutMs, (int) (1000.0 / s.frameRate)));
    // The lock is released during the wait, so tests can push. In the unscripted stream the wait
    // is also what paces it: at 60 frames a second it lasts at most 16 ms, or the caller's
    // time-out if that is shorter, and then an event is made.
    s.changed.wait_for (guard, wait, [&] { return ! s.queue.empty() || s.closed; });
    // Cleared with the lock held again, so that waitIdle does not take the program for idle while
    // an event is being handed over.
    s.polling = false;

    // All twenty bytes are written, as the runtime does: a caller's record of the older, shorter kind is overrun.
    *message = {};
    // Set on time-outs too; type and pointer then stay at zero.
    message->size = (std::uint32_t) sizeof (LEAP_CONNECTION_MESSAGE);

    // Checked before the queue: after a close the poll times out even if events are still waiting.
    if (s.closed || ! s.open)
        return eLeapRS_Timeout;

    if (s.queue.empty())
    {
        if (s.scripted)
            return eLeapRS_Timeout;

        // Queued and taken out again below, so that synthetic and pushed events share one way out.
        s.queue.push_back (s.nextSyntheticEvent());
    }

    // Moved into current before record() takes its addresses, so that the event outlives this
    // call.
    s.current = std::move (s.queue.front());
    s.queue.pop_front();
    message->type = s.current->type;
    message->pointer = s.current->record();
    message->device_id = s.current->messageDeviceId();

    // Stamped as the last thing before returning, so the time is close to when the program gets
    // the frame. Images and other events are not stamped.
    if (s.stamps != nullptr && message->type == eLeapEventType_Tracking)
        s.stamps->add (std::chrono::steady_clock::now());

    return eLeapRS_Success;
}

// The handle is ignored and the call succeeds; the log tells a test which mode was asked for.
KORVEL_LEAP_EXPORT std::uint32_t LeapSetTrackingMode (void*, std::uint32_t mode)
{
    sim().log ("LeapSetTrackingMode(" + std::to_string (mode) + ")");
    return eLeapRS_Success;
}

KORVEL_LEAP_EXPORT std::uint32_t LeapSetPolicyFlags (void*, std::uint64_t set, std::uint64_t clear)
{
    sim().log ("LeapSetPolicyFlags(" + std::to_string (set) + "," + std::to_string (clear) + ")");
    return eLeapRS_Success;
}

// The runtime takes the 12-byte device reference by value, which x86-64 passes as its two fields in two registers:
// declared here as those two arguments, so that a caller passing anything else shows.
KORVEL_LEAP_EXPORT std::uint32_t LeapOpenDevice (void* referenceHandle, std::uint32_t referenceId, void** device)
{
    auto& s = sim();
    // A wrong handle shows in the log alone; it does not change the result.
    s.log (referenceHandle == &s ? "LeapOpenDevice(" + std::to_string (referenceId) + ")"
                                 : std::string ("LeapOpenDevice(wrong handle)"));

    const std::lock_guard<std::mutex> guard (s.lock);

    if (s.openFails || device == nullptr)
        return eLeapRS_NotAvailable;

    // Counted afresh for each opened device, so that "the second read" means the second since this
    // open.
    s.infoReads = 0;
    *device = &s;
    return eLeapRS_Success;
}

KORVEL_LEAP_EXPORT std::uint32_t LeapGetDeviceInfo (void*, LEAP_DEVICE_INFO* info)
{
    auto& s = sim();

    if (info == nullptr)
        return eLeapRS_InvalidArgument;

    // Logged before serial_length is overwritten below, so the log shows the sizes as the caller
    // passed them.
    s.log ("LeapGetDeviceInfo(" + std::to_string (info->size) + "," + std::to_string (info->serial_length) + ")");

    const std::lock_guard<std::mutex> guard (s.lock);
    // With the terminating null: 13 characters and 1 make 14.
    const auto needed = (std::uint32_t) std::strlen (serialNumber) + 1;

    // The count goes up first, whether or not the failure is set. The read that asks for the
    // length still succeeds in its way, and the one meant to fetch the serial number fails.
    if (++s.infoReads > 1 && s.secondReadFails)
        return eLeapRS_NotAvailable;

    info->status = 1;
    info->caps = 0;
    info->pid = 0x1201;
    info->baseline = 40000;
    info->h_fov = 2.44f;
    info->v_fov = 2.25f;
    info->range = 800000;

    // The call is made twice: without a buffer, or with one under 14 bytes, the caller gets the
    // length needed and this code, with the other fields already filled in. A second call with
    // enough room gets the text.
    if (info->serial == nullptr || info->serial_length < needed)
    {
        info->serial_length = needed;
        return eLeapRS_InsufficientBuffer;
    }

    std::memcpy (info->serial, serialNumber, needed);
    info->serial_length = needed;
    return eLeapRS_Success;
}

KORVEL_LEAP_EXPORT void LeapCloseDevice (void*) { sim().log ("LeapCloseDevice"); }

KORVEL_LEAP_EXPORT void LeapCloseConnection (void*)
{
    auto& s = sim();
    s.log ("LeapCloseConnection");

    {
        const std::lock_guard<std::mutex> guard (s.lock);
        // A poll that is waiting wakes on this flag and returns a time-out, so a thread blocked in
        // it can be joined. Queued events are kept.
        s.closed = true;
        s.open = false;
    }

    s.changed.notify_all();
}

KORVEL_LEAP_EXPORT void LeapDestroyConnection (void* connection)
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
    // Clears the script, the log, the faults and the counters, but leaves the connection's state
    // and the event handed out last, whose pointers the program may still be reading.
    auto& s = sim();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.queue.clear();
    s.calls.clear();
    s.scripted = scripted != 0;
    s.openFails = s.secondReadFails = false;
    s.frame = 0;
    s.imageCountdown = 0;
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConnection (int connected)
{
    sim().push (Simulation::makeEvent (connected != 0 ? eLeapEventType_Connection : eLeapEventType_ConnectionLost));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDevice (std::uint32_t id)
{
    auto event = Simulation::makeEvent (eLeapEventType_Device);
    // The id is the test's choice, so a device other than the built-in one can be announced.
    event->device.device = { &sim(), id };
    event->device.status = 1;
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDeviceLost()
{
    auto event = Simulation::makeEvent (eLeapEventType_DeviceLost);
    event->device.device = { &sim(), deviceId };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushDeviceFailure (std::uint32_t status)
{
    auto event = Simulation::makeEvent (eLeapEventType_DeviceFailure);
    event->failure = { status, &sim() };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushTracking (const leapsim::HandPose* hands, std::uint32_t numHands)
{
    // The poses are copied into the event, so the caller's array need not outlive the call.
    // makeTracking runs without the lock, and push() takes it.
    sim().push (sim().makeTracking (hands, numHands));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushImage (std::uint32_t bytesPerPixel, std::uint32_t width, std::uint32_t height,
                                                 const std::uint8_t* camera0, const std::uint8_t* camera1)
{
    auto event = Simulation::makeImage (bytesPerPixel, width, height);
    const std::uint8_t* cameras[] = { camera0, camera1 };

    // A null camera keeps the 0xEE filler. A given one must hold bytesPerPixel × width × height
    // bytes, and they land behind the offset.
    for (int c = 0; c < 2; ++c)
        if (cameras[c] != nullptr)
            std::memcpy (event->pixels[c].data() + imageOffset, cameras[c], (size_t) bytesPerPixel * width * height);

    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushLog (std::uint32_t severity, std::int64_t timestamp, const char* text)
{
    auto event = Simulation::makeEvent (eLeapEventType_LogEvent);
    // The text is copied, and a null one becomes empty. The message pointer stays null until
    // record() sets it.
    event->texts.emplace_back (text != nullptr ? text : "");
    event->logs.push_back ({ severity, timestamp, nullptr });
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushLogEvents (std::uint32_t count, const std::uint32_t* severities,
                                                     const std::int64_t* timestamps, const char* const* texts)
{
    auto event = Simulation::makeEvent (eLeapEventType_LogEvents);

    // The three arrays must each hold count entries and, unlike in KorvelLeapSim_pushLog, no text
    // may be null.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        event->texts.emplace_back (texts[i]);
        event->logs.push_back ({ severities[i], timestamps[i], nullptr });
    }

    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushPolicy (std::uint32_t policy)
{
    auto event = Simulation::makeEvent (eLeapEventType_Policy);
    event->policy = { 0x5A5A5A5A, policy }; // the reserved field holds something the program must not take
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConfigChange (std::uint32_t requestId, int status)
{
    auto event = Simulation::makeEvent (eLeapEventType_ConfigChange);
    event->configChange = { requestId, status != 0 };
    sim().push (std::move (event));
}

KORVEL_LEAP_EXPORT void KorvelLeapSim_pushConfigResponse (std::uint32_t requestId, std::int32_t value)
{
    auto event = Simulation::makeEvent (eLeapEventType_ConfigResponse);
    event->configResponse.requestID = requestId;
    event->configResponse.value.type = 2; // Int32
    event->configResponse.value.iValue = value;
    sim().push (std::move (event));
}

// Queues an event of the given type with no contents set; a type without a member of its own
// points to 64 zero bytes.
KORVEL_LEAP_EXPORT void KorvelLeapSim_pushBare (std::uint32_t type) { sim().push (Simulation::makeEvent (type)); }

// The faults last until they are changed here or cleared by KorvelLeapSim_reset.
KORVEL_LEAP_EXPORT void KorvelLeapSim_setDeviceFailures (int openFails, int secondReadFails)
{
    auto& s = sim();
    const std::lock_guard<std::mutex> guard (s.lock);
    s.openFails = openFails != 0;
    s.secondReadFails = secondReadFails != 0;
}

// Returns 1 once the queue is empty and the program is waiting in a poll again, which means it has
// come back from handling the last event; an empty queue alone would not show that. Returns 0 if
// that does not happen within the time given.
KORVEL_LEAP_EXPORT int KorvelLeapSim_waitIdle (int timeoutMs)
{
    auto& s = sim();
    std::unique_lock<std::mutex> guard (s.lock);
    return s.changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                               [&] { return s.queue.empty() && s.polling; })
               ? 1
               : 0;
}

// One call to a line, in the order made. The text belongs to the simulation and is rebuilt here,
// so the pointer holds until the next call of this function.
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
