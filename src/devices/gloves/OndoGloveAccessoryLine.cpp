#include "devices/gloves/OndoGloveAccessoryLine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace OndoGloveAccessoryLine
{
namespace
{
constexpr std::size_t lineOrder[numFlexSensors] = { 0, 2, 4, 6, 1, 3, 5, 7 };

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDigitOrPoint (char c) noexcept { return (c >= '0' && c <= '9') || c == '.'; }

/**
    The form a glove sends ("0.1234", "-0.5"): digits, a point and digits, at
    most fifteen digits in all. Both the digits and the power of ten are exact
    in a double, so their quotient is the decimal correctly rounded, the value
    from_chars gives, at a fraction of its cost on every line. Nothing for any
    other text, which from_chars reads.
*/
std::optional<double> readPlainDecimal (const char* begin, const char* end) noexcept
{
    static constexpr double powersOfTen[] = { 1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    static constexpr int maxDigits = 15;

    const bool negative = begin < end && *begin == '-';
    const char* c = negative ? begin + 1 : begin;
    std::uint64_t digits = 0;
    int numDigits = 0;
    int numFractionDigits = 0;

    const auto readDigits = [&]
    {
        const auto* first = c;

        for (; c < end && *c >= '0' && *c <= '9' && numDigits < maxDigits; ++c, ++numDigits)
            digits = digits * 10 + (std::uint64_t) (*c - '0');

        return (int) (c - first);
    };

    if (readDigits() == 0)
        return std::nullopt;

    if (c < end && *c == '.')
    {
        ++c;

        if ((numFractionDigits = readDigits()) == 0)
            return std::nullopt;
    }

    if (c != end)
        return std::nullopt;

    const auto magnitude = (double) digits / powersOfTen[numFractionDigits];
    return negative ? -magnitude : magnitude;
}
} // namespace

std::optional<float> parseFlexValue (const char* begin, const char* end) noexcept
{
    while (begin < end && isBlank (*begin))
        ++begin;

    while (end > begin && isBlank (end[-1]))
        --end;

    // from_chars takes no "+" of its own.
    if (end - begin > 1 && *begin == '+' && isDigitOrPoint (begin[1]))
        ++begin;

    if (const auto plain = readPlainDecimal (begin, end))
        return (float) *plain;

    double value = 0.0;
    const auto error = std::from_chars (begin, end, value, std::chars_format::general).ec;

    // Text that is no number reads as 0. What is read as infinite, not a number or beyond a float ("inf",
    // "nan", "1e39") is no reading at all and must never reach a calibration.
    if (error == std::errc::invalid_argument)
        return 0.0f;

    if (error != std::errc() || ! std::isfinite (value) ||
        std::abs (value) > (double) std::numeric_limits<float>::max())
        return std::nullopt;

    return (float) value;
}

std::optional<std::array<float, numFlexSensors>> parseFlexLine (const char* text, std::size_t length) noexcept
{
    if (text == nullptr || length != flexLineLength)
        return std::nullopt;

    std::array<float, numFlexSensors> values {};
    const char* partBegin = text;
    const char* end = text + length;
    std::size_t part = 0;

    for (const char* c = text; c <= end; ++c)
    {
        if (c != end && *c != ',')
            continue;

        if (part == numFlexSensors)
            return std::nullopt; // more than eight parts

        const auto value = parseFlexValue (partBegin, c);

        if (! value)
            return std::nullopt;

        values[lineOrder[part++]] = *value;
        partBegin = c + 1;
    }

    if (part != numFlexSensors)
        return std::nullopt;

    return values;
}

std::optional<bool> parseButtonLine (const char* text, std::size_t length) noexcept
{
    if (text == nullptr || length != buttonLineLength)
        return std::nullopt;

    return text[0] == '1';
}
} // namespace OndoGloveAccessoryLine
