#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sensorlink_test
{
/**
    A sensor module played in software: it speaks the line protocol in text or
    binary over TCP, UDP or a pseudo-terminal, streams data messages at a
    chosen rate, answers JSON commands (echoing each command's key) and pings
    with its identity. Tests drive it; sensorlink-sim runs it for a person.

    As a 2025 glove it also streams the glove's 56-byte flex lines and sends a
    button line whenever the button changes, and it can announce itself on
    the network as modules do (a JSON datagram to UDP port 10000 on loopback,
    twice a second).
*/
class SimulatedModule
{
public:
    enum class Medium
    {
        Tcp,
        Udp,
        PseudoTerminal,
    };

    struct Options
    {
        Medium medium = Medium::Tcp;
        std::uint16_t port = 0;     // TCP: the listening port; UDP: the module's own port (0: any free one)
        std::uint16_t hostPort = 0; // UDP: where the stream goes (0: to whoever last sent a datagram)
        bool binary = false;
        double rateHz = 0;  // data messages per second of each streamed type; 0 streams nothing
        double seconds = 0; // how long to stream; 0 for as long as the module lives
        std::string interface = "USB";
        std::string name = "Sensor Module";
        std::string serialNumber = "0123-4567";
        bool answerCommands = true;
        bool answerPing = true;
        // Ping answers use "deviceName" and "serialNumber" instead of "name" and "sn".
        bool longPingNames = false;
        bool glove = false;             // streams flex and button lines besides quaternion, inertial and battery
        std::uint16_t announcePort = 0; // announces itself to 127.0.0.1 on this port (0: not at all)
        int announceIntervalMs = 500;

        // As a glove: the versions it states (null when empty), whether it agrees to sleep.
        std::string firmwareVersion = "v1.3.2";
        std::string hardwareVersion = "v1.5.1";
        std::string bootloaderVersion = "v1.0.3";
        std::string wirelessFirmwareVersion = "1610.2.8.1.0.20";
        bool agreesToSleep = true;

        // Commands with these keys get no answer, as from older firmware.
        std::set<std::string> unansweredKeys;

        // Commands with these keys are answered with this JSON value instead of the one sent (as a glove, in place of
        // its own self-test verdicts too).
        std::map<std::string, std::string> answeredValues;

        // As a glove: what it becomes once it has answered {"bootloader":null}, as a glove restarting into its
        // serial boot loader on the same port. From then on it streams and answers nothing of its own: every
        // byte the host sends goes to this function, on the module's thread, and what it returns goes back.
        // Unset, the glove only answers the command.
        std::function<std::vector<std::uint8_t> (const std::uint8_t* bytes, std::size_t count)> bootloader;

        // Told each line the host sends (without its line feed) as it arrives, on the module's thread, before the
        // module answers it; it must not wait, or the stream waits with it.
        std::function<void (const std::string& line)> lineReceived;
    };

    /** The glove's flex sensors in sensor order, 0 to 1; sent in the line's order 0, 2, 4, 6, 1, 3, 5, 7. */
    void setFlexValues (const std::array<float, 8>& values);

    /**
        Sets the flex values and sends a flex line with them at once, between
        the stream's lines; returns when the line went out, on the steady clock
        in nanoseconds.
    */
    std::int64_t sendFlexValuesNow (const std::array<float, 8>& values);
    void setQuaternion (float w, float x, float y, float z);
    void setBattery (float percentage, float voltage, float chargingStatus);

    /** Sends a button line ("1" or "0" and a carriage return) at once. */
    void setButton (bool pressed);

    /**
        Sends a notification or a serial-accessory message at once, in the
        binary form, which carries any bytes of the text (a module's accessory
        line keeps its CR LF).
    */
    void sendNotification (const std::string& text);
    void sendSerialAccessory (const std::string& text);

    /** As a glove: whether it was told to switch off ("shutdown"), after which it streams no more. */
    bool isSwitchedOff() const noexcept { return switchedOff; }

    /** As a glove with a boot loader: whether it has restarted into it. */
    bool isInBootloader() const noexcept { return inBootloader; }

    /** As a glove: the LED colour last set ("led"), and whether the program overrides the status LEDs. */
    std::string getLedColour() const;
    bool areStatusLedsOverridden() const noexcept { return ledsOverridden; }

    /** As a glove: the accessory texts it received (the haptic driver's lines), in order. */
    std::vector<std::string> accessoryTexts() const;

    /**
        On a pseudo-terminal: from now on nobody can open the module's port, as
        when it is unplugged. Unlike closing the module, this keeps the
        terminal's number, so no other test's terminal can be given it and
        opened in its place.
    */
    void refuseOpens();

    /** Stops or resumes the stream and the announcements, as a glove switched off and on again. */
    void setSilent (bool silent) noexcept { silenced = silent; }

    /** The flex line's text for these values in sensor order (56 bytes, its carriage return included). */
    static std::string flexLineText (const std::array<float, 8>& values);

    /** The announcement datagram the module sends. */
    std::string announcementText() const;

    explicit SimulatedModule (Options options);
    ~SimulatedModule();

    /** The TCP or UDP port the module uses, once started. */
    std::uint16_t getPort() const noexcept { return port; }

    /** The terminal a host opens, for a pseudo-terminal module. */
    const std::string& getPortName() const noexcept { return portName; }

    /** Bytes as they are, to the host. */
    void sendRaw (const std::vector<std::uint8_t>& bytes);

    /** Every line the host sent, in order, without its line feed. */
    std::vector<std::string> receivedLines() const;

    /** Every byte the host sent. */
    std::vector<std::uint8_t> receivedBytes() const;

    /** Waits until the host has sent at least this many lines; false when it did not within the time-out. */
    bool waitForLines (std::size_t count, int timeoutMs = 10000) const;

    /**
        Waits until the host has sent this line, among any others (its pings
        come whenever they are due, and again when an answer came late); false
        when it did not within the time-out.
    */
    bool waitForLine (const std::string& line, int timeoutMs = 10000) const;

    /** Data messages sent so far. */
    std::uint64_t messagesSent() const noexcept { return sent; }

    /** Pulls the plug: a pseudo-terminal's device disappears, a TCP module drops its host. */
    void unplug();

    /** Encodes one data message line in the binary form with its escapes. */
    static std::vector<std::uint8_t> binaryLine (std::uint8_t identifier, std::uint64_t timestamp,
                                                 const std::vector<float>& values);

    /** Encodes one text message line (notification 'N', serial accessory 'S', error 'E') in the binary form. */
    static std::vector<std::uint8_t> binaryTextLine (char textIdentifier, std::uint64_t timestamp,
                                                     const std::string& text);

private:
    Options options;
    std::uint16_t port = 0;
    std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
    std::string portName;
    int listenFd = -1; // TCP
    int ioFd = -1;     // the connected TCP client, the UDP socket or the terminal's master side
    std::atomic<bool> stopping { false };
    std::atomic<bool> unplugRequested { false };
    std::atomic<std::uint64_t> sent { 0 };
    std::atomic<bool> silenced { false };
    std::atomic<bool> switchedOff { false };
    std::atomic<bool> ledsOverridden { false };
    std::atomic<bool> inBootloader { false };
    std::string ledColour = "#000000";
    std::vector<std::string> accessories;
    std::array<float, 8> flex { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    std::array<float, 4> quaternion { 1.0f, 0.0f, 0.0f, 0.0f };
    std::array<float, 3> battery { 87.5f, 3.9f, 1.0f };
    std::array<float, 3> moduleBattery { 80.0f, 3.9f, 0.0f }; // what a module that is not a glove reports
    int announceFd = -1;
    mutable std::mutex lock;
    // Held from taking the flex values to sending them, so that a streamed line can never carry older
    // values after a line sent at once: a receiver would hear the finger jump back.
    std::mutex flexSendLock;
    mutable std::condition_variable linesChanged;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> pendingLine;
    std::vector<std::uint8_t> unfinishedOutput; // the rest of a message the link took only in part
    std::vector<std::string> lines;
    std::optional<std::vector<std::uint8_t>> udpPeer;
    std::thread thread;

    void run();
    void handleInput (const std::uint8_t* bytes, std::size_t count);
    void answer (const std::string& line);
    void answerAsGlove (const std::string& key, const nlohmann::json& value, nlohmann::json& reply);
    void write (const std::vector<std::uint8_t>& bytes);
    void streamOnce (std::uint64_t timestamp);
    void streamGlove (std::uint64_t timestamp);
    void announce();

    SimulatedModule (const SimulatedModule&) = delete;
    SimulatedModule& operator= (const SimulatedModule&) = delete;
};
} // namespace sensorlink_test
