#pragma once

#include "devices/gloves/OscOlla.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/**
    The first-generation glove's OSC I/O board: a Wi-Fi board that reports its
    analogue and digital inputs, the bytes of its serial port and its battery
    voltage as OSC over UDP, and drives an RGB LED and pulse-width outputs.

    It finds the board through its OscOlla, then receives on a thread of its
    own and hands what arrives to its listeners there, one call at a time.
    Once it knows the board's numeric address it takes no datagram from
    anyone else, so that no other machine can play the glove.
    Output messages are sent from the calling thread without allocating.
*/
class OscBoard : private OscReceiver::Listener,
                 private ClockTimer,
                 private OscOlla::Listener
{
public:
    static constexpr int numAnalogueInputs = 16;
    static constexpr int numDigitalInputs = 16;
    static constexpr int numImuValues = 9;
    static constexpr int rgbOutput = 5;
    static constexpr int numPulseWidthOutputs = 16;
    static constexpr std::int32_t pulseWidth = 250;
    static constexpr int rateIntervalMs = 1000;

    /** The data operations are called on the receive thread, the others on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void analogueInputsReceived (OscBoard& board, const std::array<float, numAnalogueInputs>& values) = 0;
        virtual void digitalInputsReceived (OscBoard& board, const std::array<bool, numDigitalInputs>& values) = 0;
        virtual void imuDataReceived (OscBoard& board, const std::array<float, numImuValues>& values) = 0;
        virtual void serialDataReceived (OscBoard& board, int serialPort, const std::vector<std::uint8_t>& bytes) = 0;
        virtual void boardConnected (OscBoard& board, const juce::String& address) = 0;
        virtual void batteryVoltageReceived (OscBoard& board, float volts) = 0;
        virtual void connectionAttemptFailed (OscBoard& board) = 0;
    };

    /** Finds its board on the engine's network adapters, looks its host name up with the engine's resolver and
        times its rates and timeouts by the engine's clock. */
    explicit OscBoard (Engine& engine);
    ~OscBoard() override;

    /** Drops the connection and pings for the board; the outcome comes as boardConnected or connectionAttemptFailed. */
    void searchForBoard (int sendPort, int receivePort);

    /** Sends to the board at the address and listens on the receive port; false (and disconnected) when either fails.
     */
    bool connect (const juce::String& address, int sendPort, int receivePort);
    void disconnect();

    /** Sends the red, green and blue of an ARGB colour to the LED while connected. */
    void setRgbOutput (juce::uint32 argb) noexcept;

    /** Sends one pulse to a pulse-width output (1 to 16) while connected. */
    void setPulseWidthOutput (int output) noexcept;

    /** True: the board's address is taken from its ping reply; false: the address set here is kept. */
    void setUseDiscoveredAddress (bool shouldUse) noexcept { useDiscoveredAddress.store (shouldUse); }
    void setBoardAddress (const juce::String& address);
    juce::String getBoardAddress() const;

    bool isConnected() const noexcept { return connected.load(); }
    int getBoundReceivePort() const { return receiver.getBoundPort(); }
    OscOlla& getBoardFinder() noexcept { return boardFinder; }

    /** Messages per second over the last rate period: all, "/inputs/analogue" and "/inputs/serial/1". */
    float getMessageRate() const noexcept { return messageRate.load(); }
    float getAnalogueRate() const noexcept { return analogueRate.load(); }
    float getSerialRate() const noexcept { return serialRate.load(); }

    /** Computes the rates from the counts since the last call; the rate timer calls it. */
    void rateTimerCallback();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Handles one message from the board; the receive thread calls it. */
    void oscMessageReceived (const OscMessage& message) override;

    /** Datagrams dropped because they came from another address than the board's. */
    int getNumRejectedDatagrams() const noexcept { return rejectedDatagrams.load(); }

private:
    Clock& clock;

    /** Takes only the board's datagrams once its numeric address is known. */
    void oscMessageReceivedFrom (const OscMessage& message, const juce::String& senderAddress) override;

    void timerCallback() override { rateTimerCallback(); }
    void boardFound (const juce::String& address) override;
    void noReplyToPing() override;

    template <typename Call>
    void callListeners (Call&& call);

    juce::CriticalSection listenerLock;
    std::vector<Listener*> listeners;

    OscUdpSender sender;
    OscReceiver receiver;
    std::atomic<bool> connected { false };
    std::atomic<std::uint64_t> expectedSender { 0 }; // the board's IPv4 address plus one bit above it; 0: anyone
    std::atomic<int> rejectedDatagrams { 0 };
    std::atomic<bool> useDiscoveredAddress { true };
    mutable juce::CriticalSection addressLock;
    juce::String boardAddress;
    int sendPort = 0, receivePort = 0;
    OscOlla boardFinder;

    // Made once, so that sending allocates nothing; the LED's blob is rewritten under its lock.
    juce::SpinLock rgbLock;
    OscMessage rgbMessage;
    std::array<OscMessage, numPulseWidthOutputs + 1> pulseMessages;

    std::atomic<float> messageCount { 0.0f }, analogueCount { 0.0f }, serialCount { 0.0f };
    std::atomic<float> messageRate { 0.0f }, analogueRate { 0.0f }, serialRate { 0.0f };
    double lastRateTime = 0.0;

    JUCE_DECLARE_NON_COPYABLE (OscBoard)
};
