/*
 * Writes and reads OSC bundles: a padded identifier, an 8-byte time tag, then elements that each
 * follow their 4-byte size. Both ways of reading share walkBundle, which checks the frame and
 * hands out the elements. decode builds an object for each element and keeps it, while
 * forEachEncodedMessageImpl reuses one scratch message and walks the bytes twice, first to check
 * and then to deliver.
 */
#include "outputs/OscBundle.h"

#include "outputs/OscBytes.h"

#include <cstring>
#include <utility>

using namespace OscBytes;

const std::string OscBundle::identifierText{"#bundle"};
// The 7 characters of the identifier, its terminator and the 8-byte time tag make 16. It must stay
// below identifierText, which its initialiser reads.
const std::size_t OscBundle::minimumSize = identifierText.size() + 9;

OscBundle::OscBundle() : identifier (identifierText) {}

// The result code is dropped here; a failed decode shows in the emptied identifier.
OscBundle::OscBundle (const void* data, std::size_t size) : OscBundle() { decode (data, size); }

void OscBundle::clear()
{
    timeTag = 0;
    elements.clear();
    identifier = identifierText;
}

std::size_t OscBundle::getEncodedSize() const
{
    auto size = identifier.size() + 9;

    for (auto& e : elements)
        size += e->getEncodedSize() + 4;

    return size;
}

std::size_t OscBundle::encode (void* buffer, std::size_t capacity) const
{
    auto* dest = static_cast<std::uint8_t*> (buffer);
    auto pos = writePaddedString (dest, capacity, identifier);

    if (pos == 0)
        return 0;

    if (capacity - pos < 8)
        return pos;

    writeUint64 (dest + pos, timeTag);
    pos += 8;

    for (auto& e : elements)
    {
        if (capacity - pos < 4)
            break;

        // The size written does not include its own 4 bytes, which getEncodedSize adds for each
        // element.
        writeUint32 (dest + pos, (std::uint32_t) e->getEncodedSize());
        pos += 4;
        pos += e->encode (dest + pos, capacity - pos);
    }

    return pos;
}

// Drops the elements decoded before the bad one, so no partial bundle remains, and passes the code
// through for the caller to return.
int OscBundle::fail (int code)
{
    elements.clear();
    identifier.clear();
    return code;
}

namespace
{
/**
    Checks the frame of an encoded bundle and calls onElement (bytes, size) for
    each element in wire order, stopping at the first code it returns other than
    decoded. Returns a ResultCode; the time tag is read into timeTag.
*/
template <typename OnElement>
int walkBundle (const void* data, std::size_t size, std::uint64_t& timeTag, OnElement&& onElement)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);

    if (size % 4 != 0)
        return OscContent::sizeNotMultipleOf4;

    // Has to precede the reads below: an empty input passes the multiple-of-4 test but has no
    // first byte.
    if (size < OscBundle::minimumSize)
        return OscContent::bundleTooShort;

    if (bytes[0] != '#')
        return OscContent::notABundle;

    if (std::memcmp (bytes, OscBundle::identifierText.c_str(), OscBundle::identifierText.size() + 1) != 0)
        return OscContent::notBundleIdentifier;

    // Stored before the first element is visited, because the callbacks copy it into what they
    // decode.
    timeTag = readUint64 (bytes + 8);

    for (std::size_t pos = 16; pos < size;)
    {
        if (size - pos < 4)
            return OscContent::bundleElementSizeMissing;

        const auto elementSize = (std::int32_t) readUint32 (bytes + pos);
        pos += 4;

        if (elementSize <= 0)
            return OscContent::badBundleElement;

        // Comparing with the bytes left avoids an overflowing sum: at pos 20 of 36, a size of 20
        // is refused because 16 remain. The test above has already made the cast harmless.
        if ((std::size_t) elementSize > size - pos)
            return OscContent::dataPastEnd;

        if (bytes[pos] != '/' && bytes[pos] != '#')
            return OscContent::badBundleElement;

        if (const auto result = onElement (bytes + pos, (std::size_t) elementSize); result != OscContent::decoded)
            return result;

        pos += (std::size_t) elementSize;
    }

    return OscContent::decoded;
}

// Decodes every message of the bundle into scratch in turn, nested bundles in place, and hands each to deliver.
template <typename Deliver>
int walkMessages (const void* data, std::size_t size, OscMessage& scratch, Deliver& deliver)
{
    std::uint64_t timeTag = 0;

    return walkBundle (data, size, timeTag,
                       [&] (const std::uint8_t* element, std::size_t elementSize)
                       {
                           // The nested walk has its own time tag, so its messages carry that of
                           // the innermost bundle. Its error code comes back unchanged, whereas
                           // decode reports a bad nested bundle as badBundleElement.
                           if (element[0] == '#')
                               return walkMessages (element, elementSize, scratch, deliver);

                           // Bytes refused before the address leave scratch as it was: the code says so.
                           if (scratch.decode (element, elementSize) != OscContent::decoded || ! scratch.isValid())
                               return (int) OscContent::badBundleElement;

                           scratch.timeTag = timeTag;

                           // The next message overwrites scratch, so a receiver must copy what it
                           // wants to keep.
                           deliver (std::as_const (scratch));

                           return (int) OscContent::decoded;
                       });
}
} // namespace

int OscBundle::decode (const void* data, std::size_t size)
{
    const auto result = walkBundle (data, size, timeTag,
                                    [this] (const std::uint8_t* bytes, std::size_t elementSize)
                                    {
                                        std::unique_ptr<OscContent> element;

                                        // walkBundle lets only '/' and '#' through, so anything
                                        // else here is a nested bundle.
                                        if (bytes[0] == '/')
                                            element = std::make_unique<OscMessage>();
                                        else
                                            element = std::make_unique<OscBundle>();

                                        element->decode (bytes, elementSize);

                                        if (! element->isValid())
                                            return (int) badBundleElement;

                                        element->timeTag = timeTag;
                                        elements.push_back (std::move (element));
                                        return (int) decoded;
                                    });

    return result == decoded ? result : fail (result);
}

int OscBundle::forEachEncodedMessageImpl (const void* data, std::size_t size, OscMessage& scratch,
                                          void (*deliver) (void*, const OscMessage&), void* context)
{
    // Nothing is delivered unless the whole bundle decodes, as with a decoded bundle.
    auto check = [] (const OscMessage&) {};

    // The bytes must stay unchanged between the two walks, as the second relies on the first
    // having passed. On failure scratch is cleared, so no half-read message stays in it.
    if (const auto result = walkMessages (data, size, scratch, check); result != decoded)
    {
        scratch.clear();
        return result;
    }

    auto call = [deliver, context] (const OscMessage& m) { deliver (context, m); };
    return walkMessages (data, size, scratch, call);
}
