/*
 * Plays a phone on one background thread that both sends and receives. Each pass of run()
 * announces if due, sends a frame if due, then waits up to 2 ms for datagrams, which receive()
 * splits into messages for handle() to answer or record. Commands and frame stamps reach the
 * test's threads under the lock, while the flags and the sequence number they share are atomic.
 */
#include "support/SimulatedPhoneApp.h"

#include "support/PeerOscCodec.h"

#include <chrono>
#include <cmath>
#include <utility>

SimulatedPhoneApp::SimulatedPhoneApp (Options o) : options (std::move (o))
{
    // If the port cannot be bound, no thread starts and isRunning() stays false.
    running = socket.bindToPort (options.port);

    if (running)
        thread = std::thread ([this] { run(); });
}

SimulatedPhoneApp::~SimulatedPhoneApp()
{
    // The loop checks this flag once a pass. The join must finish before the members that the
    // thread uses are destroyed.
    stopping = true;

    if (thread.joinable())
        thread.join();
}

std::vector<OscMessage> SimulatedPhoneApp::getCommands() const
{
    const std::lock_guard<std::mutex> l (lock);
    return commands;
}

bool SimulatedPhoneApp::waitForCommand (const std::string& address, int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // Polls a fresh copy, so the lock is free between looks and the thread can add to the list. A
    // command that arrived before the call counts too, as the list is never emptied.
    while (juce::Time::getMillisecondCounter() < end)
    {
        for (auto& c : getCommands())
            if (c.getAddress() == address)
                return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return false;
}

std::vector<std::int64_t> SimulatedPhoneApp::takeFrameStamps()
{
    const std::lock_guard<std::mutex> l (lock);
    // Leaves an empty list behind, so each stamp is handed out once.
    return std::exchange (frameStamps, {});
}

void SimulatedPhoneApp::receive()
{
    // Larger than any UDP payload, so no datagram is cut short.
    std::uint8_t buffer[65536];

    // Every datagram waiting: a message, or a bundle of them.
    while (socket.waitUntilReady (true, 0) == 1)
    {
        const auto size = socket.read (buffer, (int) sizeof (buffer), false);

        if (size <= 0)
            return;

        PeerOscCodec::forEachMessage (buffer, (std::size_t) size, [this] (const OscMessage& m) { handle (m); });
    }
}

void SimulatedPhoneApp::handle (const OscMessage& message)
{
    // A call-out is answered but not recorded, so waitForCommand() never finds this address.
    if (message.getAddress() == "/whos/there")
    {
        announce();
        return;
    }

    // Set before the command is recorded, so a test that has waited for "/send/me/data" finds
    // isStreaming() true.
    if (message.getAddress() == "/send/me/data")
        streaming = true;

    const std::lock_guard<std::mutex> l (lock);
    commands.push_back (message);
}

void SimulatedPhoneApp::announce()
{
    OscMessage info ("/phone/info");
    info.addString (options.id);
    info.addString (options.korvelHost);
    info.addString (options.name);
    sendToKorvel (info);
}

OscMessage SimulatedPhoneApp::makeData (const std::string& address)
{
    OscMessage m (address);
    m.addString (options.id);
    OscArgument tag;
    // The first tag is 1. All addresses draw on the same counter, so the four messages of a first
    // frame carry 1 to 4 if nothing else calls makeData().
    tag.setTimeTag (++sequence);
    m.addArgument (tag);
    return m;
}

void SimulatedPhoneApp::sendToKorvel (const OscMessage& message)
{
    juce::DatagramSocket udp (false);
    send (udp, message);
}

void SimulatedPhoneApp::send (juce::DatagramSocket& from, const OscMessage& message)
{
    const auto bytes = PeerOscCodec::encode (message);
    from.write (options.korvelHost, options.korvelPort, bytes.data(), (int) bytes.size());
}

void SimulatedPhoneApp::run()
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    // Set an hour back, so the first announcement is due on the first pass.
    auto lastAnnouncement = start - hours (1);
    // Rates below 1 count as 1, which also avoids dividing by zero: 50 gives 0.02 s, 0 gives 1 s.
    const auto frame = duration<double> (1.0 / std::max (1.0, options.rateHz));
    auto nextFrame = start;
    juce::DatagramSocket frames (false); // one socket for every frame, so that a stamp times the sending alone
    const auto sendFrame = [&] (const OscMessage& m) { send (frames, m); };

    while (! stopping)
    {
        const auto now = steady_clock::now();

        if (options.announceIntervalMs > 0 && now - lastAnnouncement >= milliseconds (options.announceIntervalMs))
        {
            announce();
            lastAnnouncement = now;
        }

        if (streaming && now >= nextFrame)
        {
            // The phone tilts back and forth once every 4 seconds; slider 1 follows; pad 1 is held every other second.
            const auto t = duration<double> (now - start).count();
            // At 1 s the sine is 1, giving a pitch of pi/2 and a slider of 1; at 3 s it is -1,
            // giving -pi/2 and 0.
            const auto tilt = (float) std::sin (t * juce::MathConstants<double>::twoPi / 4.0);

            auto pitch = makeData ("/pitch");
            pitch.addFloat32 (tilt * juce::MathConstants<float>::halfPi);
            // Read before the send but stored after it, so waiting for the lock does not enter
            // into the stamp.
            const auto sent = steady_clock::now();
            sendFrame (pitch);

            if (options.stampFrames)
            {
                const std::lock_guard<std::mutex> l (lock);
                frameStamps.push_back (duration_cast<nanoseconds> (sent.time_since_epoch()).count());
            }

            auto yaw = makeData ("/yaw");
            yaw.addFloat32 (0.0f);
            sendFrame (yaw);

            auto slider = makeData ("/slider");
            slider.addInt32 (0);
            slider.addFloat32 ((tilt + 1.0f) * 0.5f);
            sendFrame (slider);

            auto pad = makeData ("/pad");
            pad.addInt32 (0);
            pad.addFloat32 (((int) t % 2) == 0 ? 1.0f : 0.0f);
            sendFrame (pad);

            // Asked for data long after it started, or held up, it goes on from now rather than catching up in a
            // burst of frames.
            if (now - nextFrame > frame)
                nextFrame = now;

            // Counts from the time the frame was due, not from now, so small delays do not add up:
            // at 50 Hz, a frame due at 100 ms and sent at 102 ms leaves the next one due at 120
            // ms.
            nextFrame += duration_cast<steady_clock::duration> (frame);
        }

        // Waits for Korvel's messages between frames.
        if (socket.waitUntilReady (true, 2) == 1)
            receive();
    }
}
