/*
 * Checks and scans the text form of data message lines. A TextLineReader keeps one position into
 * the line that moves only forward, so its read methods must be called in field order, with
 * readComma between fields. A failed read may leave the position part-way through a field, and the
 * decoder gives up on the line at that point.
 */
#include "sensorlink/data_messages/helpers.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace sensorlib
{
// The lead byte gives the number of continuation bytes and the smallest value that length may
// encode; the value is then rebuilt six bits at a time and range-checked.
bool isValidUtf8 (std::span<const std::uint8_t> bytes) noexcept
{
    std::size_t i = 0;

    while (i < bytes.size())
    {
        const auto b = bytes[i];

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;

        if ((b & 0xE0) == 0xC0)
        {
            extra = 1;
            value = b & 0x1Fu;
            minimum = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            extra = 2;
            value = b & 0x0Fu;
            minimum = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            extra = 3;
            value = b & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return false;
        }

        // Needs the lead byte plus extra more. With 2 bytes left and extra = 2, 2 <= 2 fails the
        // check before the loop could read past the end.
        if (bytes.size() - i <= extra)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            const auto c = bytes[i + k];

            if ((c & 0xC0) != 0x80)
                return false;

            value = (value << 6) | (c & 0x3Fu);
        }

        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is rejected.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}

void toTextField (std::string_view text, char (&field)[256], std::uint64_t& length) noexcept
{
    const auto n = std::min<std::size_t> (text.size(), 255);
    // Clearing all 256 bytes first leaves a terminating zero even after a full 255-byte copy.
    std::memset (field, 0, sizeof (field));
    std::memcpy (field, text.data(), n);
    length = n;
}

namespace
{
bool isLineWhitespace (std::uint8_t b) noexcept { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// The locale is created once, on first use, and kept for the life of the process.
locale_t cLocale() noexcept
{
    // Decimal points are always dots on the wire, whatever locale the host program set.
    static const locale_t locale = newlocale (LC_ALL_MASK, "C", static_cast<locale_t> (nullptr));
    return locale;
}
} // namespace

void TextLineReader::skipWhitespace() noexcept
{
    while (pos < line.size() && isLineWhitespace (line[pos]))
        ++pos;
}

bool TextLineReader::atDigit() const noexcept { return pos < line.size() && line[pos] >= '0' && line[pos] <= '9'; }

std::size_t TextLineReader::skipDigits() noexcept
{
    const auto start = pos;

    while (atDigit())
        ++pos;

    return pos - start;
}

bool TextLineReader::readIdentifier() noexcept
{
    skipWhitespace();
    const auto start = pos;

    while (pos < line.size() && line[pos] != ',' && ! isLineWhitespace (line[pos]))
        ++pos;

    // Comparing the length with 1 rejects both an empty field and a longer one such as "IX".
    return pos - start == 1;
}

bool TextLineReader::readComma() noexcept
{
    skipWhitespace();

    if (pos >= line.size() || line[pos] != ',')
        return false;

    ++pos;
    return true;
}

std::optional<std::uint64_t> TextLineReader::readTimestamp() noexcept
{
    skipWhitespace();

    if (pos < line.size() && line[pos] == '-')
        return std::nullopt;

    if (pos < line.size() && line[pos] == '+')
        ++pos;

    if (! atDigit())
        return std::nullopt;

    std::uint64_t value = 0;
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();

    while (atDigit())
    {
        const auto digit = static_cast<std::uint64_t> (line[pos] - '0');

        // Tests before multiplying, so the value cannot wrap. With value 1844674407370955161,
        // digit 5 passes and gives the 64-bit maximum, while digit 6 lowers the limit to
        // 1844674407370955160 and fails.
        if (value > (max - digit) / 10)
            return std::nullopt;

        value = value * 10 + digit;
        ++pos;
    }

    return value;
}

std::optional<float> TextLineReader::readFloat() noexcept
{
    skipWhitespace();
    const auto start = pos;

    if (pos < line.size() && (line[pos] == '+' || line[pos] == '-'))
        ++pos;

    // Digits on either side of the point count together, so "5." and ".5" pass but "." or a lone
    // sign fails.
    auto digits = skipDigits();

    if (pos < line.size() && line[pos] == '.')
    {
        ++pos;
        digits += skipDigits();
    }

    if (digits == 0)
        return std::nullopt;

    // An exponent counts only with its digits; a bare "e" ends the field before it.
    if (pos < line.size() && line[pos] == 'e')
    {
        // Looks ahead without moving pos, so "2e+" is read as 2 and leaves pos on the "e".
        auto look = pos + 1;

        if (look < line.size() && (line[look] == '+' || line[look] == '-'))
            ++look;

        if (look < line.size() && line[look] >= '0' && line[look] <= '9')
        {
            pos = look;
            skipDigits();
        }
    }

    // The field ends here. Whatever follows is the next field's business (a comma, or for the last field
    // anything), except an upper-case exponent: "2E1" is not the number 2 followed by other text.
    if (pos < line.size() && line[pos] == 'E')
        return std::nullopt;

    // The line has no terminating zero, which strtof_l needs, so the scanned characters are copied
    // out. Up to 63 fit the stack buffer with their terminator; longer numbers go to the string.
    const auto length = pos - start;
    char small[64];
    std::string large;
    char* text = small;

    if (length < sizeof (small))
    {
        std::memcpy (small, line.data() + start, length);
        small[length] = 0;
    }
    else
    {
        // The string must outlive the conversion, because text points into it.
        large.assign (reinterpret_cast<const char*> (line.data() + start), length);
        text = large.data();
    }

    // strtof rounds to the nearest float and overflows to infinity, as the protocol wants.
    return strtof_l (text, nullptr, cLocale());
}

std::optional<std::string_view> TextLineReader::readText() noexcept
{
    skipWhitespace();
    const auto start = pos;

    while (pos < line.size() && line[pos] != '\n')
        ++pos;

    if (pos == start)
        return std::nullopt;

    // The view points into the line's own bytes and is valid only as long as they are.
    return std::string_view (reinterpret_cast<const char*> (line.data() + start), pos - start);
}
} // namespace sensorlib
