/*
 * Converts messages to and from the OSC wire form: a padded address, a padded tag string that
 * begins with a comma, then the argument data. Encoding takes the tags from the arguments
 * themselves, and decoding uses the tags to tell each argument how to read its bytes. Decoding
 * writes over the arguments already held, so one message object can serve a stream of datagrams.
 */
#include "outputs/OscMessage.h"

#include "outputs/OscBytes.h"
#include "platform/LiveTally.h"

#include <cstring>

using namespace OscBytes;

namespace
{
// Counted, never printed: the decoder runs on receiving threads, which a sender could otherwise keep writing.
LiveTally unknownTypeTags { "OSC messages with an unknown type tag were refused" };
} // namespace

std::uint64_t OscMessage::getNumRefusedForUnknownTypeTag() noexcept { return unknownTypeTags.getTotal(); }

OscMessage::OscMessage (const std::string& newAddress) { setAddress (newAddress); }

OscMessage::OscMessage (const void* data, std::size_t size) { decode (data, size); }

int OscMessage::setAddress (const std::string& newAddress)
{
    if (newAddress.empty() || newAddress[0] != '/')
        return notAMessage;

    address = newAddress;
    return decoded;
}

void OscMessage::addInt32 (std::int32_t v) { arguments.emplace_back().setInt32 (v); }

void OscMessage::addFloat32 (float v) { arguments.emplace_back().setFloat32 (v); }

void OscMessage::addString (std::string text) { arguments.emplace_back().setString (std::move (text)); }

void OscMessage::addBool (bool v) { arguments.emplace_back().setBool (v); }

void OscMessage::addDouble (double v) { arguments.emplace_back().setDouble (v); }

void OscMessage::clear()
{
    address.clear();
    arguments.clear();
}

std::size_t OscMessage::getEncodedSize() const
{
    // The 1 is the address's terminator, the 2 the comma and the tags' terminator. "/address" with
    // one argument takes 12 + 4 bytes before the argument data.
    auto size = roundUpTo4 (address.size() + 1) + roundUpTo4 (arguments.size() + 2);

    for (auto& a : arguments)
        size += a.getEncodedSize();

    return size;
}

std::size_t OscMessage::encode (void* buffer, std::size_t capacity) const
{
    auto* dest = static_cast<std::uint8_t*> (buffer);
    auto pos = writePaddedString (dest, capacity, address);

    if (pos == 0)
        return 0;

    const auto tagsSize = roundUpTo4 (arguments.size() + 2);

    // A buffer that is too small cuts the message short and the length written so far is returned,
    // here the address alone. Compare the result with getEncodedSize() to know that the message is
    // whole.
    if (tagsSize > capacity - pos)
        return pos;

    dest[pos] = ',';

    for (std::size_t i = 0; i < arguments.size(); ++i)
        dest[pos + 1 + i] = (std::uint8_t) arguments[i].getTypeTag();

    // Zeroes the terminator and the padding: with one argument tagsSize is 4, so 2 bytes follow
    // the comma and the tag.
    std::memset (dest + pos + 1 + arguments.size(), 0, tagsSize - 1 - arguments.size());
    pos += tagsSize;

    std::size_t dataSize = 0;

    for (auto& a : arguments)
        dataSize += a.getEncodedSize();

    if (dataSize > capacity - pos)
        return pos;

    for (auto& a : arguments)
    {
        const auto written = a.encode (dest + pos, capacity - pos);

        if (written != a.getEncodedSize())
            return pos;

        pos += written;
    }

    return pos;
}

int OscMessage::decode (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);

    if (size == 0)
        return noData;

    if (size % 4 != 0)
        return sizeNotMultipleOf4;

    if (size < 8)
        return messageTooShort;

    if (bytes[0] != '/')
        return notAMessage;

    // From here on a failure empties the message, since its old contents may be partly
    // overwritten. The checks above return before anything is touched and leave the message as it
    // was.
    auto fail = [this] (int code)
    {
        clear();
        return code;
    };

    auto* addressEnd = static_cast<const std::uint8_t*> (std::memchr (bytes, 0, size));

    if (addressEnd == nullptr)
        return fail (addressNotTerminated);

    address.assign ((const char*) bytes, (std::size_t) (addressEnd - bytes));

    auto pos = (std::size_t) (addressEnd - bytes) + 1;
    auto* comma = static_cast<const std::uint8_t*> (std::memchr (bytes + pos, ',', size - pos));

    if (comma == nullptr)
        return fail (typeTagsMissing);

    pos = (std::size_t) (comma - bytes) + 1;
    auto* tagsEnd = static_cast<const std::uint8_t*> (std::memchr (bytes + pos, 0, size - pos));

    if (tagsEnd == nullptr)
        return fail (typeTagsNotTerminated);

    const auto* tags = (const char*) bytes + pos;
    const auto numTags = (std::size_t) ((const char*) tagsEnd - tags);
    // Argument data starts at the next multiple of 4 after the tags' terminator. For "/address"
    // with one tag, the comma is at 12 and the terminator at 14, so 15 rounds up to 16.
    pos = roundUpTo4 ((std::size_t) (tagsEnd - bytes) + 1);

    if (pos > size)
        return fail (dataPastEnd);

    // The arguments already here are decoded over, keeping their storage.
    if (arguments.size() < numTags)
        arguments.resize (numTags);

    for (std::size_t i = 0; i < numTags; ++i)
    {
        // Without knowing a tag's size, nothing after it can be read reliably.
        if (!OscArgument::isKnownTypeTag (tags[i]))
        {
            unknownTypeTags.add();
            return fail (unknownTypeTag);
        }

        if (! arguments[i].decode (tags[i], bytes, size, pos))
            return fail (dataPastEnd);
    }

    // Drops what a longer earlier message left behind; until now the surplus arguments were still
    // in the vector.
    arguments.resize (numTags);
    return decoded;
}
