#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sensorlink_test
{
/**
    A sensor module played in software: it speaks the line protocol in text or
    binary over TCP, UDP or a pseudo-terminal, streams data messages at a
    chosen rate, answers JSON commands (echoing each command's key) and pings
    with its identity. Tests drive it; sensorlink-sim runs it for a person.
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
    };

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

    /** Data messages sent so far. */
    std::uint64_t messagesSent() const noexcept { return sent; }

    /** Pulls the plug: a pseudo-terminal's device disappears, a TCP module drops its host. */
    void unplug();

    /** Encodes one data message line in the binary form with its escapes. */
    static std::vector<std::uint8_t> binaryLine (std::uint8_t identifier, std::uint64_t timestamp,
                                                 const std::vector<float>& values);

private:
    Options options;
    std::uint16_t port = 0;
    std::string portName;
    int listenFd = -1; // TCP
    int ioFd = -1;     // the connected TCP client, the UDP socket or the terminal's master side
    std::atomic<bool> stopping { false };
    std::atomic<bool> unplugRequested { false };
    std::atomic<std::uint64_t> sent { 0 };
    mutable std::mutex lock;
    mutable std::condition_variable linesChanged;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> pendingLine;
    std::vector<std::string> lines;
    std::optional<std::vector<std::uint8_t>> udpPeer;
    std::thread thread;

    void run();
    void handleInput (const std::uint8_t* bytes, std::size_t count);
    void answer (const std::string& line);
    void write (const std::vector<std::uint8_t>& bytes);
    void streamOnce (std::uint64_t timestamp);

    SimulatedModule (const SimulatedModule&) = delete;
    SimulatedModule& operator= (const SimulatedModule&) = delete;
};
} // namespace sensorlink_test
