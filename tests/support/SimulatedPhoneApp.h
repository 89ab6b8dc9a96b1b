#pragma once

#include "outputs/OscMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/**
    The Sondi phone app in software, on this machine, for tests and for trying
    Korvel by hand. It answers "/whos/there" with "/phone/info" (and, since a
    call-out on loopback never reaches it, can also announce itself to
    Korvel's answer port on its own), streams its orientation, a moving slider
    and a pad to the address that sent "/send/me/data", and records the
    commands it receives ("/vibrate", "/colour", "/setForwards"). It speaks
    OSC through the peers' own codec, not the program's; OscMessage only holds
    what is sent and received.
*/
class SimulatedPhoneApp
{
public:
    struct Options
    {
        std::string id = "sim-phone-1";
        std::string name = "Simulated Phone";
        int port = 24990; // where it listens (0: any free one)
        std::string korvelHost = "127.0.0.1";
        int korvelPort = 24991;     // where its answers and data go
        int announceIntervalMs = 0; // 0: it answers call-outs only
        double rateHz = 50;         // frames a second once asked for data
        bool stampFrames = false;   // keeps when each frame left, for takeFrameStamps()
    };

    /** An app on a free port of its own that announces itself to that port of this machine every 100 ms. */
    static Options announcingTo (int korvelPort)
    {
        Options options;
        options.port = 0;
        options.korvelPort = korvelPort;
        options.announceIntervalMs = 100;
        return options;
    }

    explicit SimulatedPhoneApp (Options options);
    ~SimulatedPhoneApp();

    bool isRunning() const noexcept { return running; }
    int getPort() const { return socket.getBoundPort(); }
    bool isStreaming() const noexcept { return streaming.load(); }

    /** The commands received so far, in order. Any thread. */
    std::vector<OscMessage> getCommands() const;

    /** Waits until a command with that address has arrived, at most the time-out. */
    bool waitForCommand (const std::string& address, int timeoutMs = 5000) const;

    /**
        When each frame sent since the last call left (the steady clock's
        nanoseconds, the system-wide monotonic clock), oldest first; kept only
        with stampFrames set. Any thread.
    */
    std::vector<std::int64_t> takeFrameStamps();

    /** A data message with the app's id and the next sequence number, the values to be added. */
    OscMessage makeData (const std::string& address);
    void sendToKorvel (const OscMessage& message);

private:
    void run();
    void receive();
    void handle (const OscMessage& message);
    void announce();
    void send (juce::DatagramSocket& from, const OscMessage& message);

    Options options;
    juce::DatagramSocket socket { false }; // where Korvel's call-outs and commands arrive
    bool running = false;
    std::atomic<bool> streaming { false }, stopping { false };
    std::atomic<std::uint64_t> sequence { 0 };
    mutable std::mutex lock;
    std::vector<OscMessage> commands;
    std::vector<std::int64_t> frameStamps;
    std::thread thread;
};
