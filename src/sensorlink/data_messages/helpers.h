#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace sensorlib
{
/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8 (std::span<const std::uint8_t> bytes) noexcept;

/**
    Fills a 256-byte text array and its length from a string: at most 255
    bytes are kept, the rest of the array is zero.
*/
void toTextField (std::string_view text, char (&field)[256], std::uint64_t& length) noexcept;

/** Reads the fields of a text line left to right, by the rules of the line protocol. */
class TextLineReader
{
public:
    explicit TextLineReader (std::span<const std::uint8_t> line) noexcept : line (line) {}

    /** The identifier field: exactly one character, up to the next comma or whitespace. */
    bool readIdentifier() noexcept;

    /** Skips whitespace and one comma; false when the comma is missing. */
    bool readComma() noexcept;

    /** An optional sign and decimal digits, as an unsigned 64-bit value; a minus sign fails. */
    std::optional<std::uint64_t> readTimestamp() noexcept;

    /**
        A decimal float with optional sign, fraction and lower-case exponent,
        rounded to the nearest float. It ends at the first character that does
        not fit, which the caller reads next (text after the last field is
        ignored); only an upper-case "E" right after it fails the field.
    */
    std::optional<float> readFloat() noexcept;

    /** The rest of the line up to its first line feed, after leading whitespace; empty fails. */
    std::optional<std::string_view> readText() noexcept;

private:
    std::span<const std::uint8_t> line;
    std::size_t pos = 0;

    void skipWhitespace() noexcept;
    bool atDigit() const noexcept;
    std::size_t skipDigits() noexcept;
};
} // namespace sensorlib
