#pragma once

#include "outputs/OscMessage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/**
    The first-generation glove's OSC I/O board in software, on this machine
    only: it listens on a UDP port of 127.0.0.1 (the glove's send port),
    answers "/ping" with its address, records every other message the program
    sends it (LED colour, pulse widths, "/osc/remote/ip"), and sends analogue,
    digital, battery and serial-blob packets to the program's receive port on
    127.0.0.1. Whatever address the program tells it to send to, it never
    sends anywhere else. osc-board-sim runs one by hand.
*/
class LoopbackOscBoard
{
public:
    struct Options
    {
        int listenPort = 0;                     // 0: any free port
        int hostPort = 0;                       // the program's receive port
        std::string bindAddress = "127.0.0.1";  // "0.0.0.0" also hears broadcast pings
        std::string replyAddress = "127.0.0.1"; // the address the ping reply carries
        bool answerPings = true;
        bool replyWithIntAddress = false; // a damaged reply: an int where the address belongs
    };

    explicit LoopbackOscBoard (Options options);
    LoopbackOscBoard() : LoopbackOscBoard (Options {}) {}
    ~LoopbackOscBoard();

    bool isListening() const { return listening; }
    int getListenPort() const { return socket.getBoundPort(); }
    void setHostPort (int port) { hostPort.store (port); }
    int getHostPort() const { return hostPort.load(); }

    bool send (const OscMessage& message);
    bool sendAnalogue (const std::array<float, 16>& values);
    bool sendDigital (const std::array<int, 16>& values);
    bool sendBattery (float volts);
    bool sendSerial (const std::vector<std::uint8_t>& bytes);

    /** Messages received other than pings, in order. */
    std::vector<OscMessage> getReceived() const;
    std::vector<OscMessage> takeReceived();
    int getNumPings() const { return pings.load(); }

    /** Waits until `count` messages with the address have come; false after the time-out. */
    bool waitForAddress (const std::string& address, int count = 1, int timeoutMs = 5000) const;
    bool waitForPings (int count, int timeoutMs = 5000) const;

    /** Bytes of the inertial board's quaternion packet for the four values (each × 10000, rounded). */
    static std::vector<std::uint8_t> quaternionPacket (float w, float x, float y, float z);

    /** Bytes of its sensor packet: three values × 10, then six × 1000, rounded. */
    static std::vector<std::uint8_t> sensorPacket (const std::array<float, 9>& values);

    /** A UDP port of 127.0.0.1 that was free a moment ago. */
    static int findFreeUdpPort();

private:
    void run();

    Options options;
    std::atomic<int> hostPort;
    juce::DatagramSocket socket;
    bool listening = false;
    std::atomic<bool> stopping { false };
    std::atomic<int> pings { 0 };

    std::mutex sendLock; // the board's thread answers pings while a test sends its data
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<OscMessage> received;
    std::thread thread;
};
