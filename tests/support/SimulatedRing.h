#pragma once

#include "support/FakeBleStack.h"

#include <array>
#include <mutex>
#include <vector>

/**
    A Halo ring on the Bluetooth LE stack's double: a peripheral with the
    ring's API service and characteristic that frames its messages with COBS
    and notifies them cut to the link's payload size. It answers battery (id
    2) and device-information (id 3) requests, streams data-stream (id 1) and
    button (id 4) records when told to, and keeps every message the host sent
    it, Set Forwards (id 7) and LED display (id 8) among them.

    Its framing is written here from the byte-stuffing rule, apart from the
    program's own, so that a fault in one is not hidden by the same fault in
    the other.
*/
class SimulatedRing
{
public:
    static const juce::Uuid apiService, apiCharacteristic;

    struct Setup
    {
        std::uint64_t address = 0x0123456789ab;
        juce::String name = "Halo 7F";
        std::array<std::uint8_t, 3> firmware { 1, 7, 5 };
        float batteryPercentage = 87.0f;
        bool charging = false;
        int maxPduSize = 23;
        /** False: out of reach, its link never comes up. */
        bool connectable = true;
    };

    explicit SimulatedRing (FakeBleStack& stack);
    SimulatedRing (FakeBleStack& stack, Setup setup);
    ~SimulatedRing();

    /** The address as the adapter's tree writes it. */
    juce::String getAddressText() const;

    /** One advertisement with the ring's name. */
    void advertise();

    /** A data-stream record (id 1) with the angles in radians and the tap. */
    void streamData (float roll, float pitch, float yaw, bool tapped = false, float tapValue = 0.0f);

    /** A button record (id 4). */
    void sendButton (int button, int action);

    /** Frames the message and notifies it in pieces of the link's payload size. */
    void notifyMessage (const std::vector<std::uint8_t>& message);

    /** Notifies the bytes as they are, in one notification. */
    void notifyBytes (std::vector<std::uint8_t> bytes);

    /** The link is lost. */
    void dropLink();

    /** The link's ATT MTU changes: the payload size becomes 3 less. */
    void setMaxPduSize (int size);

    /** Every message the host sent, decoded, in order. */
    std::vector<std::vector<std::uint8_t>> getMessages() const;

    /** Those with the message id (byte 1). */
    std::vector<std::vector<std::uint8_t>> getMessages (std::uint8_t id) const;

    /** Each chunk the host wrote, as written. */
    std::vector<std::vector<std::uint8_t>> getChunks() const;

    static std::vector<std::uint8_t> encode (const std::vector<std::uint8_t>& message);
    static std::vector<std::uint8_t> decode (const std::vector<std::uint8_t>& frame);

private:
    void written (const FakeBleStack::Write& write);
    void answer (const std::vector<std::uint8_t>& request);

    FakeBleStack& stack;
    const Setup setup;
    std::atomic<int> payloadSize;

    mutable std::mutex mutex;
    std::vector<std::uint8_t> pending;
    std::vector<std::vector<std::uint8_t>> messages, chunks;
};
