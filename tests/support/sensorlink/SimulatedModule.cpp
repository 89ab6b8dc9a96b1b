/*
 * Plays a sensor module on one background thread. The constructor opens a TCP listener, a UDP
 * socket or a pseudo-terminal and then starts run, which accepts a host, reads its bytes,
 * announces the module and streams data at the set rate. Input passes from run through handleInput
 * to answer, and whatever goes to the host, from any thread, passes through write. The mutex lock
 * guards the link, the input and the streamed values; write takes it itself, so no caller may hold
 * it. Where flexSendLock is needed too, it is taken first.
 */
#include "SimulatedModule.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace sensorlink_test
{
namespace
{
// Opens a non-blocking socket on loopback and reports through bound the port it really has. With
// wanted 0 the system picks a free port, known only once getsockname is asked after the bind; for
// 9001 it is 9001 again. The caller owns the descriptor.
int makeSocket (int type, std::uint16_t wanted, std::uint16_t& bound)
{
    const int fd = ::socket (AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (wanted);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        throw std::runtime_error (std::string ("simulated module cannot bind: ") + std::strerror (errno));

    // run serves one host at a time, so further ones stay in this queue until the present one is
    // gone.
    if (type == SOCK_STREAM)
        ::listen (fd, 4);

    socklen_t length = sizeof (address);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    bound = ntohs (address.sin_port);
    return fd;
}
} // namespace

// Opens the medium before the thread starts, since run uses the descriptors from its first pass.
// For TCP ioFd stays -1 until run accepts a host; for the other two it is usable at once.
SimulatedModule::SimulatedModule (Options o) : options (std::move (o))
{
    switch (options.medium)
    {
        case Medium::Tcp: listenFd = makeSocket (SOCK_STREAM, options.port, port); break;
        case Medium::Udp: ioFd = makeSocket (SOCK_DGRAM, options.port, port); break;
        case Medium::PseudoTerminal:
        {
            // The module holds the master side and a host opens the other by name, which is
            // refused until grantpt and unlockpt have succeeded. O_NOCTTY keeps it from becoming
            // this process's controlling terminal.
            ioFd = ::posix_openpt (O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);

            if (ioFd < 0 || ::grantpt (ioFd) != 0 || ::unlockpt (ioFd) != 0)
                throw std::runtime_error ("simulated module cannot make a pseudo-terminal");

            portName = ::ptsname (ioFd);
            // Raw from the start: no echo, no line editing, whatever the host does with its side.
            termios settings {};
            ::tcgetattr (ioFd, &settings);
            ::cfmakeraw (&settings);
            ::tcsetattr (ioFd, TCSANOW, &settings);
            break;
        }
    }

    if (options.announcePort != 0)
        announceFd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);

    thread = std::thread ([this] { run(); });
}

// Joins the thread before closing anything, so that run cannot use a descriptor number the system
// has already handed out again. stopping is seen at the top of a pass, so a callback in Options
// that does not return holds this up.
SimulatedModule::~SimulatedModule()
{
    stopping = true;
    thread.join();

    for (int fd : { listenFd, ioFd, announceFd })
        if (fd >= 0)
            ::close (fd);
}

// Blocks until run has closed ioFd and cleared the flag. It must not be called from lineReceived
// or bootloader: they run on the module's thread, which would then wait for itself. The TCP
// listener stays open, so a host can connect again.
void SimulatedModule::unplug()
{
    // The module's own thread lets go of the medium, so that nothing reads a descriptor being closed.
    unplugRequested = true;

    while (unplugRequested && thread.joinable())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

namespace
{
// Frames a message as identifier, escaped bytes and line feed. Since 0x0A ends a line, inside the
// data it becomes DB DC, and 0xDB, which starts an escape, becomes DB DD: 01 0A DB goes out as 01
// DB DC DB DD. The identifier is not escaped, so it must be neither of the two.
std::vector<std::uint8_t> escapedLine (std::uint8_t identifier, const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> line { identifier };

    for (auto b : raw)
    {
        if (b == 0x0A)
            line.insert (line.end(), { 0xDB, 0xDC });
        else if (b == 0xDB)
            line.insert (line.end(), { 0xDB, 0xDD });
        else
            line.push_back (b);
    }

    line.push_back (0x0A);
    return line;
}

// Low byte first, whatever the machine's own order: 0x0102 gives 02 01 and six zeros.
std::vector<std::uint8_t> timestampBytes (std::uint64_t timestamp)
{
    std::vector<std::uint8_t> raw;

    for (int i = 0; i < 8; ++i)
        raw.push_back (static_cast<std::uint8_t> (timestamp >> (8 * i)));

    return raw;
}
} // namespace

// Appends each value as the bits of a 32-bit float, low byte first: 1.0, bits 3F800000, becomes 00
// 00 80 3F. Escaping comes last because a timestamp or float may contain 0x0A or 0xDB, so the
// line's length varies with its values.
std::vector<std::uint8_t> SimulatedModule::binaryLine (std::uint8_t identifier, std::uint64_t timestamp,
                                                       const std::vector<float>& values)
{
    auto raw = timestampBytes (timestamp);

    for (float value : values)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);

        for (int i = 0; i < 4; ++i)
            raw.push_back (static_cast<std::uint8_t> (bits >> (8 * i)));
    }

    return escapedLine (identifier, raw);
}

// Sets the letter's top bit to make the identifier: 'N', 0x4E, goes out as 0xCE and 'S', 0x53, as
// 0xD3. The text has no length or terminator; the closing line feed ends it.
std::vector<std::uint8_t> SimulatedModule::binaryTextLine (char textIdentifier, std::uint64_t timestamp,
                                                           const std::string& text)
{
    auto raw = timestampBytes (timestamp);
    raw.insert (raw.end(), text.begin(), text.end());
    return escapedLine (static_cast<std::uint8_t> (static_cast<std::uint8_t> (textIdentifier) | 0x80u), raw);
}

// Puts back the lock that unlockpt took off in the constructor, while ioFd stays open. On other
// media, or after unplug, it does nothing.
void SimulatedModule::refuseOpens()
{
    std::lock_guard guard (lock);

    if (options.medium == Medium::PseudoTerminal && ioFd >= 0)
    {
        int locked = 1;
        (void) ::ioctl (ioFd, TIOCSPTLCK, &locked);
    }
}

void SimulatedModule::sendNotification (const std::string& text) { write (binaryTextLine ('N', 0, text)); }

void SimulatedModule::sendSerialAccessory (const std::string& text) { write (binaryTextLine ('S', 0, text)); }

void SimulatedModule::sendRaw (const std::vector<std::uint8_t>& bytes) { write (bytes); }

void SimulatedModule::setFlexValues (const std::array<float, 8>& values)
{
    std::lock_guard guard (lock);
    flex = values;
}

std::int64_t SimulatedModule::sendFlexValuesNow (const std::array<float, 8>& values)
{
    // Taken before setFlexValues and write, which each take lock for themselves. streamGlove keeps
    // the same order, so the two cannot block each other for good.
    std::lock_guard inOrder (flexSendLock);
    setFlexValues (values);
    // One reading serves both the line's timestamp and the returned time. It comes before the
    // write, so a delay measured from it includes the write.
    const auto now = std::chrono::steady_clock::now();
    const auto ts = std::chrono::duration_cast<std::chrono::microseconds> (now - created).count();
    const auto line = "S," + std::to_string (ts) + "," + flexLineText (values) + "\n";
    write (std::vector<std::uint8_t> (line.begin(), line.end()));
    return std::chrono::duration_cast<std::chrono::nanoseconds> (now.time_since_epoch()).count();
}

void SimulatedModule::setQuaternion (float w, float x, float y, float z)
{
    std::lock_guard guard (lock);
    quaternion = { w, x, y, z };
}

// Sets both copies, which start out different: streamGlove and the announcement read battery,
// streamOnce reads moduleBattery.
void SimulatedModule::setBattery (float percentage, float voltage, float chargingStatus)
{
    std::lock_guard guard (lock);
    battery = { percentage, voltage, chargingStatus };
    moduleBattery = battery;
}

// A button line has one value after the timestamp, where a flex line, also starting with S, has
// eight: a press is S,0,1 and a release S,0,0.
void SimulatedModule::setButton (bool pressed)
{
    const std::string line = std::string ("S,0,") + (pressed ? "1" : "0") + "\r\n";
    write (std::vector<std::uint8_t> (line.begin(), line.end()));
}

// The starting values 0.1 to 0.8 give 0.1000,0.3000,0.5000,0.7000,0.2000,0.4000,0.6000,0.8000.
// Eight numbers of six characters, seven commas and the carriage return make the 56 bytes; the
// caller adds the line feed.
std::string SimulatedModule::flexLineText (const std::array<float, 8>& values)
{
    static constexpr int lineOrder[8] = { 0, 2, 4, 6, 1, 3, 5, 7 };
    std::string text;
    char number[32];

    for (int i = 0; i < 8; ++i)
    {
        // Four decimals of a value below 10: six characters, so that the line has the glove's 56 bytes.
        const float v = std::clamp (values[(std::size_t) lineOrder[i]], 0.0f, 9.9999f);
        std::snprintf (number, sizeof (number), "%.4f", static_cast<double> (v));
        text += (i > 0 ? "," : "") + std::string (number);
    }

    return text + "\r";
}

std::string SimulatedModule::announcementText() const
{
    nlohmann::json announcement;
    announcement["name"] = options.name;
    announcement["sn"] = options.serialNumber;
    announcement["ip"] = "127.0.0.1";
    announcement["port"] = 0;
    announcement["send"] = options.hostPort; // where the module streams to
    announcement["receive"] = port;          // where it listens
    announcement["rssi"] = -42;
    // Only the battery needs the lock, as options and port do not change after construction. The
    // percentage is cut to a whole number, 87.5 to 87.
    std::lock_guard guard (lock);
    announcement["battery"] = static_cast<int> (battery[0]);
    announcement["status"] = 1;
    return announcement.dump();
}

void SimulatedModule::announce()
{
    if (announceFd < 0)
        return;

    const auto text = announcementText();
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (options.announcePort);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    (void) ::sendto (announceFd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
}

// Holds flexSendLock until the write is done, but lock only for the copy, as write takes lock
// itself and would otherwise wait for ever.
void SimulatedModule::streamGlove (std::uint64_t timestamp)
{
    std::lock_guard inOrder (flexSendLock);
    std::array<float, 8> f;
    std::array<float, 4> q;
    std::array<float, 3> b;

    {
        std::lock_guard guard (lock);
        f = flex;
        q = quaternion;
        b = battery;
    }

    char text[512];
    const auto ts = static_cast<unsigned long long> (timestamp);
    // One block for all four messages, so that nothing sent from another thread lands between
    // them. At timestamp 1000 the starting values give Q,1000,1,0,0,0 and B,1000,87.5,3.9,1.
    // flexLineText brings its own carriage return, so the last line adds only the line feed.
    std::snprintf (text, sizeof (text), "Q,%llu,%g,%g,%g,%g\r\nI,%llu,0,0,0,0,0,1\r\nB,%llu,%g,%g,%g\r\nS,%llu,%s\n",
                   ts, (double) q[0], (double) q[1], (double) q[2], (double) q[3], ts, ts, (double) b[0], (double) b[1],
                   (double) b[2], ts, flexLineText (f).c_str());
    const std::string line (text);
    write (std::vector<std::uint8_t> (line.begin(), line.end()));
    sent += 4;
}

void SimulatedModule::write (const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard guard (lock);

    if (ioFd < 0)
        return;

    if (options.medium == Medium::Udp)
    {
        sockaddr_in to {};

        // A fixed hostPort wins over the last sender. With neither, before a first datagram has
        // come, the message is dropped.
        if (options.hostPort != 0)
        {
            to.sin_family = AF_INET;
            to.sin_port = htons (options.hostPort);
            to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        }
        else if (udpPeer)
        {
            std::memcpy (&to, udpPeer->data(), sizeof (to));
        }
        else
        {
            return;
        }

        (void) ::sendto (ioFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
        return;
    }

    // A message the link took only in part is finished before anything else goes out, as a device's serial link
    // never interleaves two; while it cannot be finished, newer messages are dropped whole.
    const auto writeSome = [this] (std::vector<std::uint8_t>& pending)
    {
        // Bounded, so that a host that stops reading cannot hold lock for ever: each of 100 rounds
        // sends a part or waits about 1 ms for room. False means the link failed; true may still
        // leave bytes pending, which the caller must check.
        for (int tries = 0; ! pending.empty() && tries < 100; ++tries)
        {
            // MSG_NOSIGNAL makes a send to a closed connection fail with an error, where SIGPIPE
            // would by default end the process.
            const auto n = options.medium == Medium::Tcp ? ::send (ioFd, pending.data(), pending.size(), MSG_NOSIGNAL)
                                                         : ::write (ioFd, pending.data(), pending.size());

            if (n > 0)
                pending.erase (pending.begin(), pending.begin() + n);
            else if (n < 0 && errno != EAGAIN)
                return false;
            else
            {
                pollfd p { ioFd, POLLOUT, 0 };
                ::poll (&p, 1, 1);
            }
        }

        return true;
    };

    // After a link error the rest is discarded: kept, it would reach the next host as the tail of
    // a message it never saw begin.
    if (! writeSome (unfinishedOutput))
    {
        unfinishedOutput.clear();
        return;
    }

    if (! unfinishedOutput.empty())
        return;

    // What does not fit stays here for the next call: if 300 of 500 bytes go out, the other 200
    // come first next time.
    unfinishedOutput = bytes;

    if (! writeSome (unfinishedOutput))
        unfinishedOutput.clear();
}

std::vector<std::string> SimulatedModule::receivedLines() const
{
    std::lock_guard guard (lock);
    return lines;
}

std::vector<std::uint8_t> SimulatedModule::receivedBytes() const
{
    std::lock_guard guard (lock);
    return input;
}

bool SimulatedModule::waitForLines (std::size_t count, int timeoutMs) const
{
    std::unique_lock guard (lock);
    return linesChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return lines.size() >= count; });
}

bool SimulatedModule::waitForLine (const std::string& line, int timeoutMs) const
{
    std::unique_lock guard (lock);
    return linesChanged.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                  [&] { return std::find (lines.begin(), lines.end(), line) != lines.end(); });
}

// Splits the input at line feeds, however the reads cut it: "ab" and then "c\nd" gives the line
// abc and leaves d in pendingLine. A carriage return stays part of its line.
void SimulatedModule::handleInput (const std::uint8_t* bytes, std::size_t count)
{
    // Finished lines are gathered under lock and answered after it is released, because answer
    // ends in write, which takes lock again.
    std::vector<std::string> complete;

    {
        std::lock_guard guard (lock);
        input.insert (input.end(), bytes, bytes + count);

        for (std::size_t i = 0; i < count; ++i)
        {
            if (bytes[i] == '\n')
            {
                complete.emplace_back (pendingLine.begin(), pendingLine.end());
                lines.push_back (complete.back());
                pendingLine.clear();
            }
            else
            {
                pendingLine.push_back (bytes[i]);
            }
        }
    }

    // Waiters are woken before the answer is written, so a test that has seen its line may still
    // be ahead of the reply.
    linesChanged.notify_all();

    for (auto& line : complete)
    {
        if (options.lineReceived)
            options.lineReceived (line);

        answer (line);
    }
}

// Answers only a JSON object with exactly one key; for anything malformed, parse returns a
// discarded value here instead of throwing. {"led":"#FF0000"} is echoed as it came, unless
// answeredValues or the glove puts in another value.
void SimulatedModule::answer (const std::string& line)
{
    const auto command = nlohmann::json::parse (line, nullptr, false);

    if (! command.is_object() || command.size() != 1)
        return;

    const auto& key = command.begin().key();
    nlohmann::json reply;

    if (key == "ping")
    {
        if (! options.answerPing)
            return;

        reply["ping"]["interface"] = options.interface;
        reply["ping"][options.longPingNames ? "deviceName" : "name"] = options.name;
        reply["ping"][options.longPingNames ? "serialNumber" : "sn"] = options.serialNumber;
    }
    else
    {
        if (! options.answerCommands || options.unansweredKeys.count (key) != 0 || switchedOff)
            return;

        reply[key] = command.begin().value();

        // The configured text must be valid JSON, since this parse does throw.
        if (auto answered = options.answeredValues.find (key); answered != options.answeredValues.end())
            reply[key] = nlohmann::json::parse (answered->second);

        if (options.glove)
            answerAsGlove (key, command.begin().value(), reply);
    }

    // With its answer the glove restarts into its boot loader, which has the port from then on. Switched first, so
    // that whoever has the answer finds the glove switched.
    if (options.glove && key == "bootloader" && options.bootloader)
    {
        silenced = true;
        inBootloader = true;
    }

    auto text = reply.dump();
    text += '\n';
    write (std::vector<std::uint8_t> (text.begin(), text.end()));
}

// Adjusts the echo that answer has prepared, or notes what the command set; an unknown key leaves
// the echo as it is. It takes lock, so answer calls write only after it returns.
void SimulatedModule::answerAsGlove (const std::string& key, const nlohmann::json& value, nlohmann::json& reply)
{
    const std::pair<const char*, const std::string*> versions[] = {
        { "firmware_version", &options.firmwareVersion },
        { "hardware_version", &options.hardwareVersion },
        { "bootloader_version", &options.bootloaderVersion },
        { "wireless_firmware_version", &options.wirelessFirmwareVersion },
    };

    // An empty version is stated as null, as a glove without that part does.
    for (auto& [name, version] : versions)
        if (key == name)
            reply[key] = version->empty() ? nlohmann::json() : nlohmann::json (*version);

    std::lock_guard guard (lock);

    // The type checks tell a setting from a query and keep get from throwing: {"colour":null} is
    // answered with the colour led last set. In the test branch every inner pair starts with a
    // string, so nlohmann::json builds an object, not an array of arrays.
    if (key == "led" && value.is_string())
        ledColour = value.get<std::string>();
    else if (key == "colour" && value.is_null())
        reply[key] = ledColour;
    else if (key == "accessory" && value.is_string())
        accessories.push_back (value.get<std::string>());
    else if (key == "override_leds_enabled" && value.is_boolean())
        ledsOverridden = value.get<bool>();
    else if (key == "shipping_mode_enabled" && ! options.agreesToSleep)
        reply[key] = false;
    else if (key == "test" && options.answeredValues.count (key) == 0)
        reply[key] = {
            { "Battery", "Passed" }, { "EEPROM", "Passed" }, { "Inertial", "Passed" }, { "Wireless", "Passed" }
        };
    else if (key == "shutdown")
    {
        // The answer still goes out; then the glove is off.
        switchedOff = true;
        silenced = true;
    }
}

std::string SimulatedModule::getLedColour() const
{
    std::lock_guard guard (lock);
    return ledColour;
}

std::vector<std::string> SimulatedModule::accessoryTexts() const
{
    std::lock_guard guard (lock);
    return accessories;
}

// Sends one round for a module that is not a glove, all three messages with the same timestamp.
// The first inertial value is the time in seconds, 1500000 giving 1.5; the others are constant.
void SimulatedModule::streamOnce (std::uint64_t timestamp)
{
    const float t = static_cast<float> (timestamp) / 1e6f;
    std::array<float, 4> q;
    std::array<float, 3> b;

    {
        std::lock_guard guard (lock);
        q = quaternion;
        b = moduleBattery;
    }

    if (options.binary)
    {
        // 0xC9, 0xD1 and 0xC2 are the letters I, Q and B with the top bit set, the same three the
        // text branch writes.
        write (binaryLine (0xC9, timestamp, { t, 2, 3, 0, 0, 1 }));
        write (binaryLine (0xD1, timestamp, { q[0], q[1], q[2], q[3] }));
        write (binaryLine (0xC2, timestamp, { b[0], b[1], b[2] }));
    }
    else
    {
        const auto ts = std::to_string (timestamp);
        char quaternionText[128], batteryText[96];
        std::snprintf (quaternionText, sizeof (quaternionText), "%g,%g,%g,%g", (double) q[0], (double) q[1],
                       (double) q[2], (double) q[3]);
        std::snprintf (batteryText, sizeof (batteryText), "%g,%g,%g", (double) b[0], (double) b[1], (double) b[2]);
        const auto text = "I," + ts + "," + std::to_string (t) + ",2,3,0,0,1\r\nQ," + ts + "," + quaternionText +
                          "\r\nB," + ts + "," + batteryText + "\r\n";
        write (std::vector<std::uint8_t> (text.begin(), text.end()));
    }

    sent += 3;
}

// Each pass handles an unplug request, input, announcements and the stream in turn. With a quiet
// host the poll or sleep of 1 ms paces it, so the stream cannot go much beyond 1000 rounds a
// second.
void SimulatedModule::run()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto next = start;
    auto nextAnnouncement = start;
    std::uint8_t buffer[2048];

    while (! stopping)
    {
        if (unplugRequested)
        {
            // write uses ioFd under lock from other threads, so it is closed under lock too. The
            // flag is cleared last, as unplug returns once it sees that.
            std::lock_guard guard (lock);

            if (ioFd >= 0)
                ::close (ioFd);

            ioFd = -1;
            unfinishedOutput.clear();
            unplugRequested = false;
        }

        int fd;
        int listening;

        {
            std::lock_guard guard (lock);
            fd = ioFd;
            listening = listenFd;
        }

        if (options.medium == Medium::Tcp && fd < 0)
        {
            // Returns -1 at once when no host is waiting, so announcements go on before anyone
            // connects.
            const int client = ::accept4 (listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

            if (client >= 0)
            {
                std::lock_guard guard (lock);
                ioFd = client;
                fd = client;
            }
        }

        if (fd >= 0)
        {
            pollfd p { fd, POLLIN, 0 };

            if (::poll (&p, 1, 1) > 0)
            {
                sockaddr_in from {};
                socklen_t length = sizeof (from);
                const auto n = options.medium == Medium::Udp ? ::recvfrom (fd, buffer, sizeof (buffer), 0,
                                                                           reinterpret_cast<sockaddr*> (&from), &length)
                                                             : ::read (fd, buffer, sizeof (buffer));

                if (n > 0)
                {
                    if (options.medium == Medium::Udp)
                    {
                        std::lock_guard guard (lock);
                        udpPeer = std::vector<std::uint8_t> (reinterpret_cast<std::uint8_t*> (&from),
                                                             reinterpret_cast<std::uint8_t*> (&from) + sizeof (from));
                    }

                    // From then on the bytes bypass handleInput, so they do not show up in
                    // receivedBytes or receivedLines.
                    if (inBootloader)
                    {
                        const auto answer = options.bootloader (buffer, static_cast<std::size_t> (n));

                        if (! answer.empty())
                            write (answer);
                    }
                    else
                    {
                        handleInput (buffer, static_cast<std::size_t> (n));
                    }
                }
                else if (options.medium == Medium::Tcp && (n == 0 || (errno != EAGAIN && errno != EINTR)))
                {
                    // The host hung up: wait for the next one.
                    std::lock_guard guard (lock);

                    if (ioFd == fd)
                    {
                        ::close (fd);
                        ioFd = -1;
                        unfinishedOutput.clear();
                    }
                }
                else if (n <= 0)
                {
                    // A terminal whose host side is closed reports a hang-up until it is opened again.
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            }
        }
        else
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        const auto now = Clock::now();
        const bool streaming = options.rateHz > 0 &&
                               (options.seconds <= 0 || now - start < std::chrono::duration<double> (options.seconds));

        if (options.announcePort != 0 && ! silenced && now >= nextAnnouncement)
        {
            announce();
            nextAnnouncement = now + std::chrono::milliseconds (options.announceIntervalMs);
        }

        if (streaming && now >= next && silenced)
        {
            // Follows the clock while silent, so that resuming does not send a burst for the time
            // missed.
            next = now;
        }
        else if (streaming && now >= next && options.glove)
        {
            streamGlove (static_cast<std::uint64_t> (
                std::chrono::duration_cast<std::chrono::microseconds> (now - start).count()));
            // Counting from next and not from now keeps the average rate despite late passes.
            // Rounds missed altogether are skipped: at 100 Hz, a round due at 100 ms but sent at
            // 145 makes next 110, which is then moved up to 145.
            next += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (1.0 / options.rateHz));

            if (next < now)
                next = now;
        }
        else if (streaming && now >= next)
        {
            streamOnce (static_cast<std::uint64_t> (
                std::chrono::duration_cast<std::chrono::microseconds> (now - start).count()));
            next += std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (1.0 / options.rateHz));

            if (next < now)
                next = now;
        }
    }
}
} // namespace sensorlink_test
