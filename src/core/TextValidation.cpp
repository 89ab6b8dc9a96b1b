#include "core/TextValidation.h"

#include <cstring>

bool isValidIPv4Address (const juce::String& text)
{
    if (! text.containsOnly ("0123456789."))
        return false;

    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    if (pieces.size() != 4)
        return false;

    for (auto& piece : pieces)
    {
        if (piece.isEmpty())
            return false;

        // Leading zeros are allowed at any length; what remains must fit in a byte.
        const auto digits = piece.trimCharactersAtStart ("0");

        if (digits.length() > 3 || digits.getIntValue() > 255)
            return false;
    }

    return true;
}

bool isIntegerString (const juce::String& text)
{
    if (text.containsOnly ("0123456789"))
        return true;

    return text.startsWithChar ('-') && text.length() > 1 && text.substring (1).containsOnly ("0123456789");
}

bool isDecimalString (const juce::String& text)
{
    if (! text.containsOnly ("0123456789.-"))
        return false;

    const auto dots = text.length() - text.removeCharacters (".").length();
    const auto minuses = text.length() - text.removeCharacters ("-").length();

    return dots == 1 && (minuses == 0 || (minuses == 1 && text.startsWithChar ('-')));
}

std::optional<juce::int64> readStrictInteger (const juce::var& stored)
{
    if (stored.isInt() || stored.isInt64())
        return (juce::int64) stored;

    if (! stored.isString())
        return std::nullopt;

    const auto text = stored.toString();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // Nineteen digits always fit; a number of more would not.
    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return std::nullopt;

    return text.getLargeIntValue();
}

namespace
{
/**
    The length of the UTF-8 character at data, of at most available bytes;
    for bytes that are no character, the negated number of them that make
    one stretch to replace: those that begin a character and could go on
    (Unicode's maximal subpart), else the first byte alone.
*/
int utf8CharacterLength (const juce::uint8* data, size_t available) noexcept
{
    const auto lead = data[0];

    if (lead < 0x80)
        return 1;

    // The second byte's range is what rules out overlong forms, encoded surrogates and what lies past U+10FFFF.
    int length = 0;
    juce::uint8 low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
    else
        return -1;

    for (int i = 1; i < length; ++i)
    {
        if ((size_t) i >= available || data[i] < (i == 1 ? low : 0x80) || data[i] > (i == 1 ? high : 0xbf))
            return -i;
    }

    return length;
}

constexpr juce::uint8 replacementCharacter[] = { 0xef, 0xbf, 0xbd }; // U+FFFD in UTF-8

/** Where the first byte that is not UTF-8 is; numBytes when every one is. */
size_t findByteThatIsNotUtf8 (const juce::uint8* data, size_t numBytes) noexcept
{
    size_t i = 0;

    for (int length; i < numBytes && (length = utf8CharacterLength (data + i, numBytes - i)) > 0;)
        i += (size_t) length;

    return i;
}

DecodedText decodeUtf8 (const juce::uint8* data, size_t numBytes)
{
    DecodedText decoded;
    auto i = findByteThatIsNotUtf8 (data, numBytes);

    // Nothing (a byte-order mark alone, say): the framework would read a byte of it all the same.
    if (numBytes == 0)
        return decoded;

    // Most files are UTF-8 throughout: taken as they are.
    if (i == numBytes)
    {
        const auto* text = reinterpret_cast<const char*> (data);
        decoded.text = juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes));
        return decoded;
    }

    juce::MemoryOutputStream text (numBytes + 16);
    size_t copiedTo = 0;

    // Runs of whole characters are copied at once.
    while (i < numBytes)
    {
        const auto length = utf8CharacterLength (data + i, numBytes - i);

        if (length > 0)
        {
            i += (size_t) length;
            continue;
        }

        text.write (data + copiedTo, i - copiedTo);
        text.write (replacementCharacter, sizeof (replacementCharacter));
        decoded.replacedBytes += (size_t) -length;
        i += (size_t) -length;
        copiedTo = i;
    }

    text.write (data + copiedTo, numBytes - copiedTo);
    decoded.text = text.toUTF8();
    return decoded;
}

DecodedText decodeUtf16 (const juce::uint8* data, size_t numBytes, bool bigEndian)
{
    DecodedText decoded;
    juce::MemoryOutputStream text (numBytes + 1);
    const auto unitAt = [&] (size_t i)
    { return (juce::uint32) (bigEndian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8)); };

    size_t i = 0;

    for (; i + 1 < numBytes; i += 2)
    {
        auto unit = unitAt (i);

        if (unit >= 0xd800 && unit <= 0xdbff && i + 3 < numBytes)
        {
            if (const auto low = unitAt (i + 2); low >= 0xdc00 && low <= 0xdfff)
            {
                text.appendUTF8Char ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                i += 2;
                continue;
            }
        }

        // Half of a pair, alone.
        if (unit >= 0xd800 && unit <= 0xdfff)
        {
            unit = 0xfffd;
            decoded.replacedBytes += 2;
        }

        text.appendUTF8Char ((juce::juce_wchar) unit);
    }

    // An odd byte at the end.
    if (i < numBytes)
    {
        text.write (replacementCharacter, sizeof (replacementCharacter));
        decoded.replacedBytes += 1;
    }

    decoded.text = text.toUTF8();
    return decoded;
}
} // namespace

DecodedText decodeTextBytes (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (bytes == nullptr || numBytes == 0)
        return {};

    if (numBytes >= 2 && ((bytes[0] == 0xfe && bytes[1] == 0xff) || (bytes[0] == 0xff && bytes[1] == 0xfe)))
        return decodeUtf16 (bytes + 2, numBytes - 2, bytes[0] == 0xfe);

    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return decodeUtf8 (bytes + 3, numBytes - 3);

    return decodeUtf8 (bytes, numBytes);
}

juce::String withCharactersXmlCanHold (const juce::String& text)
{
    // A text may hold bytes that are not UTF-8 (a file's name, as the file system gave it), which the framework's
    // own count of its bytes would stop at: they are read as any file's are.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
    const auto numBytes = std::strlen (text.toRawUTF8());

    // Most texts are held as they are: they are given back themselves.
    if (findByteThatIsNotUtf8 (bytes, numBytes) == numBytes)
        return text;

    return decodeUtf8 (bytes, numBytes).text;
}

juce::String cutToUtf8Bytes (const juce::String& text, size_t maxBytes)
{
    const auto* raw = text.toRawUTF8();
    const auto numBytes = std::strlen (raw);

    if (numBytes <= maxBytes)
        return text;

    // Back to the first byte of the character the limit falls in.
    auto cut = maxBytes;

    while (cut > 0 && (static_cast<juce::uint8> (raw[cut]) & 0xc0) == 0x80)
        --cut;

    return juce::String::fromUTF8 (raw, (int) cut);
}
