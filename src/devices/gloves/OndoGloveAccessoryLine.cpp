#include "devices/gloves/OndoGloveAccessoryLine.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace OndoGloveAccessoryLine
{
namespace
{
constexpr std::size_t lineOrder[numFlexSensors] = { 0, 2, 4, 6, 1, 3, 5, 7 };

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isDigitOrPoint (char c) noexcept { return (c >= '0' && c <= '9') || c == '.'; }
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
