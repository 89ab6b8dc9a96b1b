#include "outputs/OscBundle.h"

#include "outputs/OscBytes.h"

#include <cstring>

using namespace OscBytes;

const std::string OscBundle::identifierText{"#bundle"};
const std::size_t OscBundle::minimumSize = identifierText.size() + 9;

OscBundle::OscBundle() : identifier (identifierText) {}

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

        writeUint32 (dest + pos, (std::uint32_t) e->getEncodedSize());
        pos += 4;
        pos += e->encode (dest + pos, capacity - pos);
    }

    return pos;
}

int OscBundle::fail (int code)
{
    elements.clear();
    identifier.clear();
    return code;
}

int OscBundle::decode (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);

    if (size % 4 != 0)
        return fail (sizeNotMultipleOf4);

    if (size < minimumSize)
        return fail (bundleTooShort);

    if (bytes[0] != '#')
        return fail (notABundle);

    if (std::memcmp (bytes, identifierText.c_str(), identifierText.size() + 1) != 0)
        return fail (notBundleIdentifier);

    timeTag = readUint64 (bytes + 8);

    for (std::size_t pos = 16; pos < size;)
    {
        if (size - pos < 4)
            return fail (bundleElementSizeMissing);

        const auto elementSize = (std::int32_t) readUint32 (bytes + pos);
        pos += 4;

        if (elementSize <= 0)
            return fail (badBundleElement);

        if ((std::size_t) elementSize > size - pos)
            return fail (dataPastEnd);

        std::unique_ptr<OscContent> element;

        if (bytes[pos] == '/')
            element = std::make_unique<OscMessage>();
        else if (bytes[pos] == '#')
            element = std::make_unique<OscBundle>();
        else
            return fail (badBundleElement);

        element->decode (bytes + pos, (std::size_t) elementSize);

        if (!element->isValid())
            return fail (badBundleElement);

        element->timeTag = timeTag;
        elements.push_back (std::move (element));
        pos += (std::size_t) elementSize;
    }

    return decoded;
}
