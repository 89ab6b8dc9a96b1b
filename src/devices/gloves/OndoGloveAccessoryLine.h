#pragma once

#include <array>
#include <cstddef>
#include <optional>

/**
    The 2025 glove's serial-accessory lines, as the glove's wrist unit relays
    them: a 56-byte line of eight flex values, or a 2-byte button line. Plain
    C++ with no framework, as it reads bytes from outside.
*/
namespace OndoGloveAccessoryLine
{
constexpr std::size_t flexLineLength = 56;
constexpr std::size_t buttonLineLength = 2;
constexpr std::size_t numFlexSensors = 8;

/**
    The eight flex values of a flex line, in sensor order (the line carries
    the sensors 0, 2, 4, 6, 1, 3, 5, 7 in turn, separated by commas). Empty
    when the line is not 56 bytes, has other than eight parts, or any part is
    a number that no finite float holds: a value such as "inf", "nan" or
    "1e39" must never reach a calibration. A part that is no number reads as 0.
*/
std::optional<std::array<float, numFlexSensors>> parseFlexLine (const char* text, std::size_t length) noexcept;

/** Whether a button line reports the button pressed ("1" first); empty for a line of any other length. */
std::optional<bool> parseButtonLine (const char* text, std::size_t length) noexcept;

/**
    One part: a decimal number (after optional spaces, tabs, carriage returns
    or line feeds, and ending where the number does), read as a double and
    stored as a float; 0 for a part that is no number. Empty for a number that
    no finite float holds.
*/
std::optional<float> parseFlexValue (const char* begin, const char* end) noexcept;
} // namespace OndoGloveAccessoryLine
