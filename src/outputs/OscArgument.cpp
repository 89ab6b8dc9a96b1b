/*
 * Holds one OSC argument as a type tag plus its payload and converts it to and from message bytes
 * and to readable text. Numeric tags share one 64-bit word, strings and symbols share a text, and
 * blobs have their own bytes. A setter leaves the other stores alone, so only the tag says which
 * one counts. Encoding works out the size first and then writes; decoding checks the bounds before
 * it changes the argument or the position.
 */
#include "outputs/OscArgument.h"

#include "outputs/OscBytes.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

using namespace OscBytes;

namespace
{
// "%f" of a large double runs to hundreds of digits.
std::string formatFixed (double v)
{
    // The first call only measures, leaving out the terminator; the second writes into a text one
    // byte longer, which resize then trims. For 1.5 it measures 8, for "1.500000", and allocates
    // 9.
    const auto length = std::snprintf (nullptr, 0, "%f", v);
    std::string text ((std::size_t) length + 1, '\0');
    std::snprintf (text.data(), text.size(), "%f", v);
    text.resize ((std::size_t) length);
    return text;
}
} // namespace

void OscArgument::setInt32 (std::int32_t v) noexcept
{
    typeTag = 'i';
    // Going through the unsigned type keeps the upper half zero: -1 is stored as 0xffffffff, and
    // getInt32 turns it back.
    value = (std::uint32_t) v;
}

void OscArgument::setFloat32 (float v) noexcept
{
    typeTag = 'f';
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    value = bits;
}

void OscArgument::setString (std::string text)
{
    typeTag = 's';
    stringValue = std::move (text);
}

void OscArgument::setSymbol (std::string text)
{
    typeTag = 'S';
    stringValue = std::move (text);
}

void OscArgument::setBlob (const void* data, std::size_t numBytes)
{
    typeTag = 'b';
    auto* bytes = static_cast<const std::uint8_t*> (data);
    // A null pointer gives an empty blob, whatever numBytes says.
    blobValue.assign (bytes, bytes + (bytes != nullptr ? numBytes : 0));
}

void OscArgument::setInt64 (std::int64_t v) noexcept
{
    typeTag = 'h';
    value = (std::uint64_t) v;
}

void OscArgument::setTimeTag (std::uint64_t v) noexcept
{
    typeTag = 't';
    value = v;
}

void OscArgument::setDouble (double v) noexcept
{
    typeTag = 'd';
    std::memcpy (&value, &v, 8);
}

void OscArgument::setChar (char c) noexcept
{
    typeTag = 'c';
    value = (std::uint8_t) c;
}

void OscArgument::setColour (std::uint32_t rgba) noexcept
{
    typeTag = 'r';
    value = rgba;
}

void OscArgument::setMidiMessage (const std::uint8_t (&bytes)[4]) noexcept
{
    typeTag = 'm';
    value = readUint32 (bytes);
}

void OscArgument::setBool (bool v) noexcept { typeTag = v ? 'T' : 'F'; }

float OscArgument::getFloat32() const noexcept
{
    const auto bits = (std::uint32_t) value;
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

double OscArgument::getDouble() const noexcept
{
    double d;
    std::memcpy (&d, &value, 8);
    return d;
}

bool OscArgument::isKnownTypeTag (char tag) noexcept
{
    // strchr also finds the terminator of its list, so a zero tag, that of an argument not set
    // yet, must be ruled out first.
    return tag != 0 && std::strchr ("ifsSbhtdcrmTFNI[]", tag) != nullptr;
}

std::size_t OscArgument::getEncodedSize() const noexcept
{
    switch (typeTag)
    {
        case 'i':
        case 'f':
        case 'c':
        case 'r':
        case 'm': return 4;
        case 'h':
        case 't':
        case 'd': return 8;
        case 's':
        // The terminator counts before padding: "abc" takes 4 bytes, "abcd" takes 8.
        case 'S': return roundUpTo4 (stringValue.size() + 1);
        // A 4-byte count comes before the padded data: 5 bytes of data take 4 + 8 = 12.
        case 'b': return 4 + roundUpTo4 (blobValue.size());
        default: return 0;
    }
}

std::size_t OscArgument::encode (std::uint8_t* dest, std::size_t capacity) const noexcept
{
    const auto size = getEncodedSize();

    if (size > capacity)
        return 0;

    switch (typeTag)
    {
        case 'i':
        case 'f':
        case 'r':
        case 'm': writeUint32 (dest, (std::uint32_t) value); break;
        // Only the last of the four bytes is written; the first three rely on the buffer being
        // zero-filled.
        case 'c': dest[3] = (std::uint8_t) value; break;
        case 'h':
        case 't':
        case 'd': writeUint64 (dest, value); break;
        case 's':
        case 'S': writePaddedString (dest, capacity, stringValue); break;
        case 'b':
            writeUint32 (dest, (std::uint32_t) blobValue.size());
            // An empty vector may hand out a null pointer, which memcpy must not be given even for
            // zero bytes.
            if (!blobValue.empty())
                std::memcpy (dest + 4, blobValue.data(), blobValue.size());
            break;
        default: break;
    }

    return size;
}

bool OscArgument::decode (char tag, const std::uint8_t* data, std::size_t size, std::size_t& pos)
{
    // pos must not lie past size, or this unsigned difference wraps round.
    const auto remaining = size - pos;
    const auto* p = data + pos;

    switch (tag)
    {
        case 's':
        case 'S':
        {
            // The search stops at the last byte given, so text without a terminator is refused
            // rather than read past the end.
            auto* end = static_cast<const std::uint8_t*> (std::memchr (p, 0, remaining));

            if (end == nullptr)
                return false;

            const auto length = (std::size_t) (end - p);

            // The padding must be present too: "abcd" with only 6 bytes left is refused, as it
            // needs 8.
            if (roundUpTo4 (length + 1) > remaining)
                return false;

            // Into the storage this argument already has: a receiver reusing its message allocates nothing.
            typeTag = tag;
            stringValue.assign ((const char*) p, length);
            pos += roundUpTo4 (length + 1);
            return true;
        }

        case 'b':
        {
            if (remaining < 4)
                return false;

            const auto count = (std::int32_t) readUint32 (p);

            // The sign is tested first, because a negative count cast to an unsigned size would
            // become huge.
            if (count < 0 || 4 + roundUpTo4 ((std::size_t) count) > remaining)
                return false;

            setBlob (p + 4, (std::size_t) count);
            pos += 4 + roundUpTo4 ((std::size_t) count);
            return true;
        }

        case 'i':
        case 'f':
        case 'c':
        case 'r':
        case 'm':
            if (remaining < 4)
                return false;

            typeTag = tag;
            value = tag == 'c' ? p[3] : readUint32 (p);
            pos += 4;
            return true;

        case 'h':
        case 't':
        case 'd':
            if (remaining < 8)
                return false;

            typeTag = tag;
            value = readUint64 (p);
            pos += 8;
            return true;

        // Tags without data end here and take no bytes. An unknown tag is accepted as well, so it
        // has to be ruled out before the call.
        default: typeTag = tag; return true;
    }
}

std::string OscArgument::toString() const
{
    char text[64];

    switch (typeTag)
    {
        case 'T': return "true";
        case 'F': return "false";
        case 'N': return "Nil";
        case 'I': return "inf";
        case '[': return "[";
        case ']': return "]";
        case 's':
        case 'S': return stringValue;
        case 'c': return std::string ("'") + getChar() + "'";
        case 'f': return formatFixed (getFloat32());
        case 'd': return formatFixed (getDouble());
        case 'i': return std::to_string (getInt32());
        case 'h': return std::to_string (getInt64());
        case 't': return std::to_string (getTimeTag());

        case 'b':
        {
            std::string result = "blob[";

            for (std::size_t i = 0; i < blobValue.size(); ++i)
            {
                std::snprintf (text, sizeof (text), i == 0 ? "0x%02x" : ",0x%02x", blobValue[i]);
                result += text;
            }

            return result + "]";
        }

        case 'm':
        {
            const auto m = getMidiMessage();
            // With every field at 255 the text has 47 characters, so it fits the 64 available.
            std::snprintf (text, sizeof (text), "midi[portID=%u,status=%u,data1=%u,data2=%u]", m >> 24,
                           (m >> 16) & 0xff, (m >> 8) & 0xff, m & 0xff);
            return text;
        }

        case 'r':
        {
            const auto c = getColour();
            std::snprintf (text, sizeof (text), "rgba[%u,%u,%u,%u]", c >> 24, (c >> 16) & 0xff, (c >> 8) & 0xff,
                           c & 0xff);
            return text;
        }

        default: return {};
    }
}
