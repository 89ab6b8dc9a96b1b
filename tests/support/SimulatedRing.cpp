/*
 * Plays a Bluetooth LE peripheral that exchanges framed messages over one characteristic. Host
 * writes arrive in written(), which gathers bytes until a zero, decodes and stores the message,
 * then hands it to answer(). Everything the ring sends as a message passes through
 * notifyMessage(), which frames it and cuts it to the payload size. The mutex guards the stored
 * messages, the chunks and the unfinished frame.
 */
#include "support/SimulatedRing.h"

#include <algorithm>
#include <bit>
#include <cstring>

const juce::Uuid SimulatedRing::apiService ("65e9296c-8dfb-11ea-bc55-0242ac130003");
const juce::Uuid SimulatedRing::apiCharacteristic ("65e92bb1-8dfb-11ea-bc55-0242ac130003");

namespace
{
void putFloat (std::vector<std::uint8_t>& record, size_t offset, float value)
{
    // Shifting the bits puts the lowest byte first whatever the machine's byte order: 1.0f is
    // 0x3f800000 and is stored as 00 00 80 3f.
    const auto bits = std::bit_cast<std::uint32_t> (value);

    for (size_t i = 0; i < 4; ++i)
        record[offset + i] = (std::uint8_t) (bits >> (8 * i));
}

std::vector<std::uint8_t> message (std::uint8_t id, std::vector<std::uint8_t> payload)
{
    // Four header bytes come before the payload, the last two being its length, low byte first. A
    // 105-byte payload with id 1 starts 2, 1, 105, 0 and makes 109 bytes.
    std::vector<std::uint8_t> m (4 + payload.size());
    m[0] = 2;
    m[1] = id;
    m[2] = (std::uint8_t) (payload.size() & 0xff);
    m[3] = (std::uint8_t) (payload.size() >> 8);
    std::copy (payload.begin(), payload.end(), m.begin() + 4);
    return m;
}
} // namespace

SimulatedRing::SimulatedRing (FakeBleStack& s) : SimulatedRing (s, Setup {}) {}

// The header declares setup before payloadSize, so setup is already filled when the payload size
// is worked out from it: 23 gives 20.
SimulatedRing::SimulatedRing (FakeBleStack& s, Setup setupToUse)
    : stack (s),
      setup (std::move (setupToUse)),
      payloadSize (setup.maxPduSize - 3)
{
    FakeBleStack::PeripheralSetup peripheral;
    peripheral.address = setup.address;
    peripheral.name = setup.name;
    peripheral.maxPduSize = setup.maxPduSize;
    peripheral.connectable = setup.connectable;
    peripheral.services = { { juce::Uuid ("0000180f-0000-1000-8000-00805f9b34fb"), {} },
                            { apiService,
                              { { apiCharacteristic, BleStack::CharacteristicProperty::write |
                                                         BleStack::CharacteristicProperty::notify } } } };
    stack.addPeripheral (peripheral);
    stack.setWriteObserver (setup.address, [this] (const FakeBleStack::Write& write) { written (write); });
}

SimulatedRing::~SimulatedRing()
{
    // The observer holds a pointer to this object, so it is removed first, and then the stack is
    // left to finish its work before the members go.
    stack.setWriteObserver (setup.address, {});
    stack.waitUntilIdle();
}

juce::String SimulatedRing::getAddressText() const
{
    juce::String text;

    // Writes the lowest byte first: 0x0123456789ab becomes ab-89-67-45-23-01.
    for (int i = 0; i < 6; ++i)
        text << (i > 0 ? "-" : "")
             << juce::String::toHexString ((int) ((setup.address >> (8 * i)) & 0xff)).paddedLeft ('0', 2);

    return text;
}

void SimulatedRing::advertise() { stack.advertise ({ setup.address, -55, setup.name, {} }); }

void SimulatedRing::streamData (float roll, float pitch, float yaw, bool tapped, float tapValue)
{
    // Offsets count from the start of the payload, so roll at 68 is at byte 72 of the whole
    // message. Bytes not set here stay zero.
    std::vector<std::uint8_t> record (105, 0);
    putFloat (record, 68, roll);
    putFloat (record, 72, pitch);
    putFloat (record, 76, yaw);
    record[92] = tapped ? 1 : 0;
    putFloat (record, 93, tapValue);
    notifyMessage (message (1, record));
}

void SimulatedRing::sendButton (int button, int action)
{
    std::vector<std::uint8_t> record (8, 0);
    record[0] = (std::uint8_t) button;
    record[1] = (std::uint8_t) action;
    notifyMessage (message (4, record));
}

void SimulatedRing::notifyMessage (const std::vector<std::uint8_t>& m)
{
    const auto frame = encode (m);
    // Read once, so a change of size during the loop cannot shift the cuts. The minimum of 1 keeps
    // the loop advancing. A 109-byte message without long zero-free runs is framed as 111 bytes,
    // which at 20 a piece makes five full pieces and one of 11.
    const auto piece = (size_t) std::max (1, payloadSize.load());

    for (size_t start = 0; start < frame.size(); start += piece)
        notifyBytes ({ frame.begin() + (long) start, frame.begin() + (long) std::min (frame.size(), start + piece) });
}

void SimulatedRing::notifyBytes (std::vector<std::uint8_t> bytes)
{
    stack.notify (setup.address, apiCharacteristic, std::move (bytes));
}

void SimulatedRing::dropLink() { stack.setConnected (setup.address, false); }

void SimulatedRing::setMaxPduSize (int size)
{
    payloadSize = size - 3;
    stack.setMaxPduSize (setup.address, size);
}

std::vector<std::vector<std::uint8_t>> SimulatedRing::getMessages() const
{
    std::lock_guard lock (mutex);
    return messages;
}

std::vector<std::vector<std::uint8_t>> SimulatedRing::getMessages (std::uint8_t id) const
{
    std::vector<std::vector<std::uint8_t>> found;

    for (auto& m : getMessages())
        if (m.size() >= 2 && m[1] == id)
            found.push_back (m);

    return found;
}

std::vector<std::vector<std::uint8_t>> SimulatedRing::getChunks() const
{
    std::lock_guard lock (mutex);
    return chunks;
}

void SimulatedRing::written (const FakeBleStack::Write& write)
{
    if (write.characteristic != apiCharacteristic)
        return;

    // Requests are collected under the mutex and answered after it is released, so it is not held
    // while answer() calls into the stack.
    std::vector<std::vector<std::uint8_t>> requests;

    {
        std::lock_guard lock (mutex);
        chunks.push_back (write.bytes);

        for (auto byte : write.bytes)
        {
            // A zero occurs only as the end of a frame. Since pending outlives the call, a message
            // may span several writes, and one write may complete several messages.
            if (byte != 0)
            {
                pending.push_back (byte);
                continue;
            }

            // Two zeros in a row leave an empty frame, which decodes to nothing and is dropped.
            if (auto decoded = decode (pending); ! decoded.empty())
            {
                messages.push_back (decoded);
                requests.push_back (decoded);
            }

            pending.clear();
        }
    }

    for (auto& request : requests)
        answer (request);
}

void SimulatedRing::answer (const std::vector<std::uint8_t>& request)
{
    // A message shorter than its header stays in the record but gets no answer, and neither do ids
    // other than 2 and 3.
    if (request.size() < 4)
        return;

    if (request[1] == 2)
    {
        std::vector<std::uint8_t> record (12, 0);
        putFloat (record, 4, setup.batteryPercentage);
        record[8] = setup.charging ? 1 : 0;
        notifyMessage (message (2, record));
    }
    else if (request[1] == 3)
    {
        std::vector<std::uint8_t> record (35, 0);
        std::memcpy (record.data(), setup.firmware.data(), 3);
        notifyMessage (message (3, record));
    }
}

//==============================================================================
std::vector<std::uint8_t> SimulatedRing::encode (const std::vector<std::uint8_t>& m)
{
    // Groups of a code byte and up to 254 non-zero bytes; a zero closes a group, a full group closes itself.
    std::vector<std::uint8_t> out { 0 };
    // Index of the open group's code byte, which holds 0 until the group's length is known. The
    // message 5 0 7 becomes 2 5 2 7 0.
    size_t codeAt = 0;

    for (auto byte : m)
    {
        if (byte != 0)
            out.push_back (byte);

        // The difference counts the code byte too, so 255 means 254 data bytes.
        if (byte == 0 || out.size() - codeAt == 255)
        {
            out[codeAt] = (std::uint8_t) (out.size() - codeAt);
            codeAt = out.size();
            out.push_back (0);
        }
    }

    out[codeAt] = (std::uint8_t) (out.size() - codeAt);
    out.push_back (0);
    return out;
}

std::vector<std::uint8_t> SimulatedRing::decode (const std::vector<std::uint8_t>& frame)
{
    std::vector<std::uint8_t> out;

    for (size_t i = 0; i < frame.size();)
    {
        const auto code = frame[i++];

        // The code counts itself, so code 2 is followed by one byte. A frame cut short yields the
        // bytes it has.
        for (int k = 1; k < code && i < frame.size(); ++k)
            out.push_back (frame[i++]);

        // A group implies a zero after it unless it was full or is the last one: 2 5 2 7 gives 5 0
        // 7. The closing zero must already be removed.
        if (i < frame.size() && code != 0xff)
            out.push_back (0);
    }

    return out;
}
