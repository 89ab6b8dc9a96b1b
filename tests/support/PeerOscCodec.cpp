/*
 * Turns OscMessage objects into OSC bytes and back, and wraps bytes in SLIP frames or unwraps
 * them. Encoding appends big-endian values and zero-padded strings to one growing vector, while
 * decoding moves a bounds-checked Reader over borrowed bytes and gives an empty message at the
 * first thing that does not fit. Bundles are walked recursively down to their single messages. The
 * SLIP reader keeps its state between calls, so a stream may be cut anywhere.
 */
#include "support/PeerOscCodec.h"

#include <cstring>

namespace PeerOscCodec
{
namespace
{
constexpr std::uint8_t slipEnd = 0xC0, slipEsc = 0xDB, slipEscEnd = 0xDC, slipEscEsc = 0xDD;

// The padding is measured on the whole buffer, so it is right only while each earlier part ended
// on a multiple of four. "/ab" gets one zero, "/abc" gets four.
void putString (std::vector<std::uint8_t>& out, const std::string& text)
{
    // The text, at least one zero byte, and zeros up to a multiple of four.
    out.insert (out.end(), text.begin(), text.end());

    do
        out.push_back (0);
    while (out.size() % 4 != 0);
}

// Writes the lowest given number of bytes of the value, highest first: for 4 bytes the shifts are
// 24, 16, 8 and 0.
void putBigEndian (std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back ((std::uint8_t) (value >> shift));
}

// A cursor over bytes it does not own, which must outlive it. A read that fails returns false and
// leaves the position where it was.
struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;

    bool string (std::string& text)
    {
        const auto* start = data + position;
        // The search ends with the data, so a string without its zero fails instead of being read
        // beyond the buffer.
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (start, 0, size - position));

        if (zero == nullptr)
            return false;

        text.assign (reinterpret_cast<const char*> (start), (std::size_t) (zero - start));
        // The length with its terminator, rounded up to four: 3 characters take 4 bytes, 4 or 5
        // take 8. The padding bytes after the first zero are not checked.
        const auto padded = (text.size() / 4 + 1) * 4;

        if (position + padded > size)
            return false;

        position += padded;
        return true;
    }

    bool bigEndian (std::uint64_t& value, int bytes)
    {
        if (position + (std::size_t) bytes > size)
            return false;

        value = 0;

        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data[position++];

        return true;
    }
};
} // namespace

std::vector<std::uint8_t> encode (const OscMessage& message)
{
    std::vector<std::uint8_t> out;
    std::string tags = ",";

    // The tags stand before all values on the wire, so the arguments are gone through twice, in
    // the same order.
    for (const auto& argument : message.getArguments())
        tags += argument.getTypeTag();

    putString (out, message.getAddress());
    putString (out, tags);

    for (const auto& argument : message.getArguments())
    {
        switch (argument.getTypeTag())
        {
            // Goes through the unsigned type of the same width, so -1 becomes FF FF FF FF.
            case 'i': putBigEndian (out, (std::uint32_t) argument.getInt32(), 4); break;
            case 'f':
            {
                std::uint32_t bits;
                const auto value = argument.getFloat32();
                // Copies the bit pattern instead of converting the number: 1.0 becomes 3F 80 00
                // 00.
                std::memcpy (&bits, &value, 4);
                putBigEndian (out, bits, 4);
                break;
            }
            case 'h': putBigEndian (out, (std::uint64_t) argument.getInt64(), 8); break;
            case 't': putBigEndian (out, argument.getTimeTag(), 8); break;
            case 'd':
            {
                std::uint64_t bits;
                const auto value = argument.getDouble();
                std::memcpy (&bits, &value, 8);
                putBigEndian (out, bits, 8);
                break;
            }
            case 's': putString (out, argument.getString()); break;
            case 'b':
            {
                const auto& blob = argument.getBlob();
                // The size leaves the padding out: a blob of 5 bytes writes 5, the bytes, then
                // three zeros.
                putBigEndian (out, blob.size(), 4);
                out.insert (out.end(), blob.begin(), blob.end());

                while (out.size() % 4 != 0)
                    out.push_back (0);

                break;
            }
            case 'T':
            case 'F':
            case 'N':
            case 'I': break; // no bytes of their own
            default: return {};
        }
    }

    return out;
}

OscMessage decode (const std::uint8_t* data, std::size_t size)
{
    Reader reader { data, size };
    std::string address, tags;

    // OSC pads each part to four bytes, so any other total size cannot be a message, and an
    // address has to begin with a slash.
    if (size % 4 != 0 || ! reader.string (address) || address.empty() || address[0] != '/')
        return {};

    OscMessage message (address);

    // A message without a type tag string is read as one without arguments, as OSC 1.0 allows older senders.
    if (reader.position == size)
        return message;

    if (! reader.string (tags) || tags.empty() || tags[0] != ',')
        return {};

    // Starts at 1 to pass over the comma. Each tag takes its value from where the one before
    // ended.
    for (std::size_t i = 1; i < tags.size(); ++i)
    {
        std::uint64_t raw = 0;
        OscArgument argument;

        switch (tags[i])
        {
            case 'i':
                if (! reader.bigEndian (raw, 4))
                    return {};
                message.addInt32 ((std::int32_t) (std::uint32_t) raw);
                break;
            case 'f':
            {
                if (! reader.bigEndian (raw, 4))
                    return {};
                const auto bits = (std::uint32_t) raw;
                float value;
                std::memcpy (&value, &bits, 4);
                message.addFloat32 (value);
                break;
            }
            case 'h':
                if (! reader.bigEndian (raw, 8))
                    return {};
                argument.setInt64 ((std::int64_t) raw);
                message.addArgument (argument);
                break;
            case 't':
                if (! reader.bigEndian (raw, 8))
                    return {};
                argument.setTimeTag (raw);
                message.addArgument (argument);
                break;
            case 'd':
            {
                if (! reader.bigEndian (raw, 8))
                    return {};
                double value;
                std::memcpy (&value, &raw, 8);
                message.addDouble (value);
                break;
            }
            case 's':
            {
                std::string text;
                if (! reader.string (text))
                    return {};
                message.addString (text);
                break;
            }
            case 'b':
            {
                // The size is compared as 64 bits with what is left, before it is used, so a huge
                // one cannot wrap the position round.
                if (! reader.bigEndian (raw, 4) || raw > size - reader.position)
                    return {};
                argument.setBlob (data + reader.position, (std::size_t) raw);
                // Steps over the padding as well: a size of 5 moves on by 8.
                reader.position += ((std::size_t) raw + 3) / 4 * 4;
                if (reader.position > size)
                    return {};
                message.addArgument (argument);
                break;
            }
            case 'T': message.addBool (true); break;
            case 'F': message.addBool (false); break;
            case 'N':
                argument.setNil();
                message.addArgument (argument);
                break;
            case 'I':
                argument.setInfinitum();
                message.addArgument (argument);
                break;
            default: return {};
        }
    }

    // Bytes left over after the last tag's value make the whole message invalid.
    return reader.position == size ? message : OscMessage();
}

void forEachMessage (const std::uint8_t* data, std::size_t size, const std::function<void (const OscMessage&)>& handle)
{
    static constexpr std::uint8_t bundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', 0 };

    // A bundle has at least its 8-byte tag and 8-byte time tag, and the size test keeps the
    // comparison inside the data. Anything else is tried as a single message and dropped silently
    // if it is none.
    if (size < 16 || std::memcmp (data, bundleTag, 8) != 0)
    {
        const auto message = decode (data, size);

        if (message.isValid())
            handle (message);

        return;
    }

    // After the tag and the 8-byte time tag: elements of a 4-byte size and that many bytes each.
    Reader reader { data, size, 16 };
    std::uint64_t length = 0;

    // Stops at the first element whose size is cut off or larger than the rest; messages handed on
    // before that stay delivered. The subtraction cannot go below zero, as the position never
    // passes the size.
    while (reader.position < size && reader.bigEndian (length, 4) && length <= size - reader.position)
    {
        // An element may itself be a bundle, so its messages come out at their place in the order.
        forEachMessage (data + reader.position, (std::size_t) length, handle);
        reader.position += (std::size_t) length;
    }
}

std::vector<std::uint8_t> slipFrame (const std::vector<std::uint8_t>& bytes)
{
    // After escaping, END occurs only as the last byte: 01 C0 02 becomes 01 DB DC 02 C0.
    std::vector<std::uint8_t> frame;

    for (const auto b : bytes)
    {
        if (b == slipEnd)
            frame.insert (frame.end(), { slipEsc, slipEscEnd });
        else if (b == slipEsc)
            frame.insert (frame.end(), { slipEsc, slipEscEsc });
        else
            frame.push_back (b);
    }

    frame.push_back (slipEnd);
    return frame;
}

// The partial frame and both flags are members, so an escape pair split between two calls is still
// joined.
void SlipReader::feed (const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
    {
        const auto b = bytes[i];

        if (b == slipEnd)
        {
            // An END straight after ESC drops the frame as a bad escape would. Skipping empty
            // frames lets a sender also put an END in front of each frame.
            if (! broken && ! escaped && ! frame.empty())
                handler (frame);

            // The handler was given a reference to this buffer, so it has to copy what it wants to
            // keep.
            frame.clear();
            escaped = broken = false;
        }
        else if (escaped)
        {
            // Any byte but the two escape codes marks the frame as broken; what follows is still
            // gathered, then thrown away at the next END.
            escaped = false;

            if (b == slipEscEnd)
                frame.push_back (slipEnd);
            else if (b == slipEscEsc)
                frame.push_back (slipEsc);
            else
                broken = true;
        }
        else if (b == slipEsc)
        {
            escaped = true;
        }
        else
        {
            frame.push_back (b);
        }
    }
}
} // namespace PeerOscCodec
