#pragma once

#include "outputs/OscMessage.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class PseudoTerminal;

/**
    A 2019 glove's board in software, for tests and for trying Korvel by hand.

    Over Wi-Fi it listens for "/ahoy" broadcasts and answers them to the
    asking address's answer port, takes commands on its command port,
    acknowledges "/wifi/send/ip", "/wifi/send/port", "/unmute" and "/apply" by
    echoing them, answers the identity queries and "/glove/left", and streams
    its data to the address it was told, on the port the receive-port rule
    gives its own address. Over USB it does the same as SLIP-framed OSC on a
    pseudo-terminal. Like the board, it echoes the settings that the network
    set-up writes and tells the network it broadcasts ("/wifi/ap/ssid"). It
    records every command it gets.
*/
class SimulatedDuverGlove
{
public:
    struct Options
    {
        bool usb = false; // a pseudo-terminal instead of UDP
        std::string name = "Ondo Glove (Right) - AB12CD34";
        std::string address = "127.0.0.1"; // the address it reports; its last byte picks its stream port
        int ahoyPort = 24936;              // where it hears "/ahoy"
        int answerPort = 28537;            // where it answers "/ahoy"
        int commandPort = 0;               // where it listens for commands (0: any free one)
        int secondPort = 9000;             // the other port its "/ahoy" answer carries
        int receivePortBase = 8000;        // its stream goes to this plus its last address byte
        bool left = false;
        std::map<std::string, std::string> identity = {
            { "/name", "Ondo Glove (Right)" }, { "/serialnumber", "AB12CD34" },
            { "/firmware", "2.4.1" },          { "/hardware", "3" },
            { "/bootloader", "1.1" },          { "/wifi/firmware", "19.6.1" },
            { "/glove/firmware", "1.7" }
        };
        double streamRateHz = 0;   // frames per second streamed by itself; 0: only what is sent by hand
        int streamButtonEvery = 0; // the stream also presses or releases the button every so many frames; 0: never
        std::string accessPointSsid = "Ondo Glove AB12CD34"; // the network it broadcasts as a host
        std::optional<OscMessage> accessPointReply;          // answered to "/wifi/ap/ssid" instead, when set

        /** The serial number it tells, in its name, its identity and the network it broadcasts. */
        void setSerialNumber (const std::string& serial);

        /**
            A glove of that hand as a glove of its own: the left one with its own
            serial number and its own address (127.0.0.2; the right keeps
            127.0.0.1), so that both hands run side by side on one machine,
            each streaming to a port of its own, as two real gloves do.
        */
        void setHand (bool leftHand);
    };

    explicit SimulatedDuverGlove (Options options);
    ~SimulatedDuverGlove();

    /** Whether its sockets or pseudo-terminal are open. */
    bool isRunning() const noexcept { return running; }

    int getCommandPort() const noexcept;

    /** The name of the pseudo-terminal the program opens (USB). */
    std::string getPortName() const;

    /** Waits until nothing holds its pseudo-terminal open (USB); false when the time ran out. */
    bool waitUntilPortReleased (int timeoutMs = 5000) const;

    //==============================================================================
    // What the board sends
    void sendQuaternion (float w, float x, float y, float z);
    void sendSensors (const std::vector<float>& nine);
    void sendBend (const std::vector<float>& values);
    void sendButton (bool pressed);
    void sendBattery (float percentage, float minutes, float voltage, float current, const std::string& state);
    void send (const OscMessage& message);

    //==============================================================================
    // What it got, and how it answers
    std::vector<OscMessage> getReceived() const;

    /** A message as "address arg arg ...", for comparing what a board received; strings are quoted. */
    static std::string describe (const OscMessage& message);
    int countReceived (const std::string& address) const;

    /** Waits until that many messages of the address came; false when the time ran out. */
    bool waitForReceived (const std::string& address, int count, int timeoutMs = 5000) const;

    /** While held, commands are taken in but answered only once released. */
    void holdAnswers();
    void releaseAnswers();

    /** Answers nothing more of that address (for time-outs). */
    void ignore (const std::string& address);

    /** The address and port its stream and answers go to (Wi-Fi); empty before any command came. */
    juce::String getStreamTarget() const;

private:
    void runUdp();
    void runUsb();
    void runStream();
    void handle (const OscMessage& message, const juce::String& senderAddress);
    void answer (const OscMessage& message);
    void transmit (const OscMessage& message);

    Options options;
    std::atomic<bool> running { false }, stopping { false };

    std::unique_ptr<juce::DatagramSocket> ahoySocket, commandSocket, sendSocket;
    std::unique_ptr<PseudoTerminal> terminal;

    std::mutex sendLock; // the socket keeps the last target it looked up
    mutable std::mutex lock;
    mutable std::condition_variable receivedSignal;
    std::vector<OscMessage> received;
    std::vector<std::string> ignored;
    bool holding = false;
    std::vector<OscMessage> heldAnswers;
    juce::String targetAddress;
    int targetPort = 0;

    std::thread receiveThread, streamThread;
};
