/*
 * Plays the board on one UDP socket. The constructor binds it and starts a thread that decodes
 * datagrams, answers and counts pings and records the other messages, while the test sends input
 * packets through the same socket. The record and the ping count change under `lock` and are
 * announced on `changed`, where the wait functions sleep. Sending takes `sendLock` instead, so a
 * slow send holds up nobody who reads the record.
 */
#include "support/LoopbackOscBoard.h"

#include "support/PeerOscCodec.h"

#include <cmath>

namespace
{
// Appends the XOR of all bytes so far, type letter and zero byte included, so the XOR over a
// finished packet is 0. It must therefore come last.
std::vector<std::uint8_t> withChecksum (std::vector<std::uint8_t> bytes)
{
    std::uint8_t sum = 0;

    for (auto b : bytes)
        sum ^= b;

    bytes.push_back (sum);
    return bytes;
}

void appendValue (std::vector<std::uint8_t>& bytes, double value)
{
    // Clamped before the cast, so a value out of range sticks at the limit instead of wrapping.
    // The high byte goes first: -10000 becomes D8 F0.
    const auto v = (std::int16_t) std::lround (std::clamp (value, -32768.0, 32767.0));
    bytes.push_back ((std::uint8_t) ((std::uint16_t) v >> 8));
    bytes.push_back ((std::uint8_t) v);
}
} // namespace

LoopbackOscBoard::LoopbackOscBoard (Options o) : options (std::move (o)), hostPort (options.hostPort), socket (true)
{
    // Settled before the bind: with reuse on, two sockets could hold the same port and the
    // datagrams might reach the other one.
    socket.setEnablePortReuse (false);
    listening = socket.bindToPort (options.listenPort, options.bindAddress);

    // Started only on a bound socket, and after every member is constructed, since run() uses them
    // at once. When the bind fails there is no thread, hence the joinable() test in the
    // destructor.
    if (listening)
        thread = std::thread ([this] { run(); });
}

LoopbackOscBoard::~LoopbackOscBoard()
{
    // The thread looks at the flag every 50 ms; the socket is closed only once it has gone, since a
    // reply it may be sending uses it.
    stopping.store (true);

    if (thread.joinable())
        thread.join();

    socket.shutdown();
}

void LoopbackOscBoard::run()
{
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<std::uint8_t> buffer (65536);

    while (! stopping.load())
    {
        // A time-out (0) and an error (-1) both lead back to the stop flag, so the destructor
        // waits about 50 ms at most for an idle thread.
        if (socket.waitUntilReady (true, 50) != 1)
            continue;

        const auto size = socket.read (buffer.data(), (int) buffer.size(), false);

        if (size <= 0)
            continue;

        // Read with the board's own decoder, not the program's.
        const auto message = PeerOscCodec::decode (buffer.data(), (std::size_t) size);

        if (! message.isValid())
            continue;

        if (message.getAddress() == "/ping")
        {
            {
                // The count is atomic, yet it is raised under the lock: otherwise waitForPings()
                // could find it too low, miss the notification and sleep on. The lock is released
                // before the reply is sent.
                const std::lock_guard<std::mutex> l (lock);
                pings.fetch_add (1);
            }

            if (options.answerPings)
            {
                OscMessage reply ("/ping");

                if (options.replyWithIntAddress)
                    reply.addInt32 (1);
                else
                    reply.addString (options.replyAddress);

                send (reply);
            }
        }
        else
        {
            const std::lock_guard<std::mutex> l (lock);
            received.push_back (message);
        }

        changed.notify_all();
    }
}

bool LoopbackOscBoard::send (const OscMessage& message)
{
    // Read once, as a test may change it while the thread replies. With the default of 0 nothing
    // is sent: pings are counted but go unanswered.
    const auto port = hostPort.load();

    if (port <= 0)
        return false;

    // Written with the board's own encoder, not the program's.
    const auto bytes = PeerOscCodec::encode (message);

    if (bytes.empty())
        return false;

    // Only ever to this machine, whatever the program asked for.
    const std::lock_guard<std::mutex> l (sendLock);
    // True means the socket took the whole datagram, not that the program received it.
    return socket.write ("127.0.0.1", port, bytes.data(), (int) bytes.size()) == (int) bytes.size();
}

bool LoopbackOscBoard::sendAnalogue (const std::array<float, 16>& values)
{
    OscMessage m ("/inputs/analogue");

    for (auto v : values)
        m.addFloat32 (v);

    return send (m);
}

bool LoopbackOscBoard::sendDigital (const std::array<int, 16>& values)
{
    OscMessage m ("/inputs/digital");

    for (auto v : values)
        m.addInt32 (v);

    return send (m);
}

bool LoopbackOscBoard::sendBattery (float volts)
{
    OscMessage m ("/battery");
    m.addFloat32 (volts);
    return send (m);
}

bool LoopbackOscBoard::sendSerial (const std::vector<std::uint8_t>& bytes)
{
    OscMessage m ("/inputs/serial/1");
    OscArgument blob;
    blob.setBlob (bytes.data(), bytes.size());
    m.addArgument (blob);
    return send (m);
}

std::vector<OscMessage> LoopbackOscBoard::getReceived() const
{
    const std::lock_guard<std::mutex> l (lock);
    return received;
}

std::vector<OscMessage> LoopbackOscBoard::takeReceived()
{
    const std::lock_guard<std::mutex> l (lock);
    // Copying and emptying under one lock leaves no gap in which a new message could be lost.
    return std::exchange (received, {});
}

bool LoopbackOscBoard::waitForAddress (const std::string& address, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    // Counts the whole record, so messages that came before the call satisfy it at once, while
    // those removed by takeReceived() no longer count. Pings are not in the record; waitForPings()
    // is for them.
    return changed.wait_for (l, std::chrono::milliseconds (timeoutMs),
                             [&]
                             {
                                 return std::count_if (received.begin(), received.end(),
                                                       [&] (const OscMessage& m)
                                                       { return m.getAddress() == address; }) >= count;
                             });
}

bool LoopbackOscBoard::waitForPings (int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l (lock);
    return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return pings.load() >= count; });
}

// Eleven bytes: the letter, four 16-bit values, a zero and the checksum. For 1, 0, 0, 0 they are
// 51 27 10, seven zeros and the checksum 66 (51 ^ 27 ^ 10, in hex).
std::vector<std::uint8_t> LoopbackOscBoard::quaternionPacket (float w, float x, float y, float z)
{
    std::vector<std::uint8_t> bytes { 'Q' };

    for (auto v : { w, x, y, z })
        appendValue (bytes, v * 10000.0);

    bytes.push_back (0);
    return withChecksum (bytes);
}

// Twenty-one bytes, laid out alike. The scales bound what fits: ±3276.7 for the first three
// values, ±32.767 for the other six.
std::vector<std::uint8_t> LoopbackOscBoard::sensorPacket (const std::array<float, 9>& values)
{
    std::vector<std::uint8_t> bytes { 'S' };

    for (std::size_t i = 0; i < values.size(); ++i)
        appendValue (bytes, values[i] * (i < 3 ? 10.0 : 1000.0));

    bytes.push_back (0);
    return withChecksum (bytes);
}

int LoopbackOscBoard::findFreeUdpPort()
{
    juce::DatagramSocket probe (false);
    probe.setEnablePortReuse (false);
    // The port is read before the probe is destroyed, which frees it; another program may take it
    // before the caller binds. -1 means the bind failed.
    return probe.bindToPort (0, "127.0.0.1") ? probe.getBoundPort() : -1;
}
