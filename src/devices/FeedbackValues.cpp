/*
 * Converts feedback values between their stored form and colours, parameters and gradients. A
 * plain colour is stored as hexadecimal text; the other two are packed into bytes and written as
 * the framework's block text, a byte count, a dot and six-bit characters. decodeBlockText reads
 * that text into a caller's fixed buffer, and the decoders differ in how strictly they take its
 * result. colourOfGradientAt then works on a decoded gradient.
 */
#include "devices/FeedbackValues.h"

#include <cmath>
#include <cstring>

namespace
{
// Three colour bytes and a four-byte float.
constexpr int colourWithParameterSize = 7;
// Two colours of three bytes, then two floats: 6 + 8.
constexpr int colourGradientSize = 14;

// The framework's block text alphabet, indexed by character - 43 (as MemoryBlock decodes it).
constexpr juce::uint8 decodingTable[] = { 63, 0,  0,  0,  0,  53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 0,
                                          0,  0,  0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                          0,  0,  0,  0,  0,  0,  27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                          37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52 };

// Declared counts above this are only ever damage; no feedback value is that long.
constexpr int largestDeclaredCount = 1 << 20;

// Writes the lowest byte first whatever the machine's byte order, as readFloat expects: 1.0f, bits
// 0x3f800000, becomes 00 00 80 3f.
void writeFloat (juce::uint8* dest, float value) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));

    for (int i = 0; i < 4; ++i)
        dest[i] = (juce::uint8) (bits >> (8 * i));
}

float readFloat (const juce::uint8* src) noexcept
{
    const auto bits = (juce::uint32) src[0] | ((juce::uint32) src[1] << 8) | ((juce::uint32) src[2] << 16) |
                      ((juce::uint32) src[3] << 24);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::String toBlockText (const juce::uint8* bytes, size_t size)
{
    return juce::MemoryBlock (bytes, size).toBase64Encoding();
}

ArgbColour opaque (juce::uint8 r, juce::uint8 g, juce::uint8 b) noexcept { return ArgbColour (r, g, b); }
} // namespace

// Returns the declared byte count, not the number of bytes decoded, or -1 without a dot. dest must
// hold capacity bytes; those the text does not reach stay zero.
int decodeBlockText (const juce::String& text, juce::uint8* dest, int capacity) noexcept
{
    std::memset (dest, 0, (size_t) capacity);

    auto p = text.getCharPointer();
    auto dot = p;

    while (! dot.isEmpty() && *dot != '.')
        ++dot;

    if (dot.isEmpty())
        return -1;

    // The count reads as the framework's getIntValue does: blanks, a sign, then digits up to the first other character.
    while (p != dot && juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (p != dot && (*p == '-' || *p == '+'))
        negative = p.getAndAdvance() == '-';

    int declared = 0;

    // Clamping at each digit keeps the next multiplication within an int, however long the number
    // is.
    while (p != dot && juce::CharacterFunctions::isDigit (*p))
        declared = juce::jmin (largestDeclaredCount, declared * 10 + (int) (p.getAndAdvance() - '0'));

    if (negative)
        declared = 0;

    // Writing is bounded by both the declared count and the buffer, while the return value still
    // tells the caller of a longer text.
    const auto usable = (size_t) juce::jmin (declared, capacity);
    size_t bit = 0;

    for (auto c = dot + 1; ! c.isEmpty() && bit < usable * 8; ++c)
    {
        const auto index = (int) *c - 43;

        // A character outside the table is skipped and uses up no bits; one inside it without a
        // value of its own counts as six zero bits.
        if (! juce::isPositiveAndBelow (index, (int) sizeof (decodingTable)))
            continue;

        const auto bits = (juce::uint32) decodingTable[index];

        // Bits fill each byte from the lowest up, so the second character gives two bits to byte 0
        // and four to byte 1. "1.A" yields the single byte 1.
        for (size_t k = 0; k < 6 && bit + k < usable * 8; ++k)
            if ((bits >> k) & 1u)
                dest[(bit + k) >> 3] = (juce::uint8) (dest[(bit + k) >> 3] | (1u << ((bit + k) & 7)));

        bit += 6;
    }

    return declared;
}

// Alpha is kept here, unlike in the packed forms, which store only red, green and blue.
juce::var encodeColour (ArgbColour colour) { return juce::String::toHexString ((int) colour.getARGB()); }

ArgbColour decodeColour (const juce::var& value) noexcept
{
    // A text value is shared, not copied; only an output never edited holds a number, read as its text.
    return ArgbColour (value.toString().getHexValue32());
}

juce::var encodeColourWithParameter (ArgbColour colour, float parameter)
{
    // The four bytes not listed start as zero and receive the parameter from offset 3.
    juce::uint8 bytes[colourWithParameterSize] { colour.getRed(), colour.getGreen(), colour.getBlue() };
    writeFloat (bytes + 3, parameter);
    return toBlockText (bytes, sizeof (bytes));
}

ColourWithParameter decodeColourWithParameter (const juce::var& value) noexcept
{
    juce::uint8 bytes[colourWithParameterSize];

    // Strict about length: a non-text value or a count other than 7, such as a gradient's 14,
    // gives black and 0. A text that declares 7 but ends early passes, its missing bytes zero.
    if (! value.isString() ||
        decodeBlockText (value.toString(), bytes, colourWithParameterSize) != colourWithParameterSize)
        return { ArgbColour (0xff000000), 0.0f };

    return { opaque (bytes[0], bytes[1], bytes[2]), readFloat (bytes + 3) };
}

juce::var encodeColourGradient (ArgbColour colour1, ArgbColour colour2, float bound1, float bound2)
{
    juce::uint8 bytes[colourGradientSize] { colour1.getRed(), colour1.getGreen(), colour1.getBlue(),
                                            colour2.getRed(), colour2.getGreen(), colour2.getBlue() };
    writeFloat (bytes + 6, bound1);
    writeFloat (bytes + 10, bound2);
    return toBlockText (bytes, sizeof (bytes));
}

ColourGradientValue decodeColourGradient (const juce::var& value) noexcept
{
    juce::uint8 bytes[colourGradientSize] {};

    // The count is ignored here, so a short text decodes as far as it goes. A non-text value
    // leaves all bytes zero, hence equal bounds, for which colourOfGradientAt returns colour1.
    if (value.isString())
        decodeBlockText (value.toString(), bytes, colourGradientSize);

    return { opaque (bytes[0], bytes[1], bytes[2]), opaque (bytes[3], bytes[4], bytes[5]), readFloat (bytes + 6),
             readFloat (bytes + 10) };
}

std::optional<ArgbColour> colourOfGradientAt (const ColourGradientValue& gradient, float x) noexcept
{
    if (std::isnan (x))
        return std::nullopt;

    // Equal bounds would make the division below one by zero.
    if (gradient.bound1 == gradient.bound2)
        return gradient.colour1;

    // The bounds may come in either order, so they are sorted for the limit; x beyond them takes
    // the nearer end's colour.
    const auto v =
        juce::jlimit (juce::jmin (gradient.bound1, gradient.bound2), juce::jmax (gradient.bound1, gradient.bound2), x);
    // The share of colour1: 1 at bound1 and 0 at bound2, in either order. With bounds 10 and 20, x
    // = 12.5 gives -7.5 / -10 = 0.75.
    const auto p = (v - gradient.bound2) / (gradient.bound1 - gradient.bound2);

    // Reached with bounds that are not finite numbers: a NaN bound or an infinite bound2 makes p
    // NaN.
    if (! std::isfinite (p))
        return std::nullopt;

    return gradient.colour2.interpolatedWith (gradient.colour1, p);
}
