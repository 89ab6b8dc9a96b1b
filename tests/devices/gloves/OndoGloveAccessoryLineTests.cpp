/*
 * Checks how the text lines of a glove's accessory are parsed: a flex line of eight
 * comma-separated numbers and a one-character button line. Most flex tests build a line with
 * flexLine, pass it through parse and get back eight floats or nothing. Single parts also go
 * straight to parseFlexValue, where the line's length rule does not apply and the result can be
 * compared bit by bit.
 */
#include "devices/gloves/OndoGloveAccessoryLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace OndoGloveAccessoryLine;

namespace
{
/** A 56-byte flex line: eight 6-character parts in the line's order, separated by commas, and a carriage return. */
std::string flexLine (const std::array<std::string, 8>& parts)
{
    std::string line;

    // Callers must pass parts of exactly six characters: 8 x 6, seven commas and the carriage
    // return make the 56 bytes.
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i > 0 ? "," : "") + parts[i];

    return line + "\r";
}

std::optional<std::array<float, 8>> parse (const std::string& line) { return parseFlexLine (line.data(), line.size()); }
} // namespace

TEST (OndoGloveAccessoryLine, FlexLineCarriesTheSensorsInItsOwnOrder)
{
    // The line carries sensors 0, 2, 4, 6 and then 1, 3, 5, 7. Its second part, 0.3000, must
    // therefore land at index 2, where the loop expects 0.1 x 3.
    const auto line = flexLine ({ "0.1000", "0.3000", "0.5000", "0.7000", "0.2000", "0.4000", "0.6000", "0.8000" });
    ASSERT_EQ (line.size(), 56u);
    const auto values = parse (line);
    ASSERT_TRUE (values);

    for (int sensor = 0; sensor < 8; ++sensor)
        EXPECT_FLOAT_EQ ((*values)[(std::size_t) sensor], 0.1f * (float) (sensor + 1)) << sensor;
}

TEST (OndoGloveAccessoryLine, APartNoFloatHoldsDropsTheLineAndAPartThatIsNoNumberReadsAsZero)
{
    const std::string good = "0.5000";
    struct Case
    {
        const char* part; // six characters, in the line's first place
        std::optional<float> value;
    };

    const std::optional<float> dropped;

    // 1.0e39 is beyond the largest float, about 3.4e38, while 1.0e38 still fits. Text after a
    // number is ignored, so "0.5abc" gives 0.5.
    for (const auto& c :
         { Case { "1.0e39", dropped }, Case { "-1e+39", dropped }, Case { "inf   ", dropped },
           Case { "  -inf", dropped }, Case { "nan   ", dropped }, Case { "NAN(1)", dropped },
           Case { "1e-999", dropped }, Case { "1.0e38", 1.0e38f }, Case { " -0.25", -0.25f }, Case { "+0.250", 0.25f },
           Case { "2.5e-1", 0.25f }, Case { ".25   ", 0.25f }, Case { "0.5abc", 0.5f }, Case { "      ", 0.0f },
           Case { "x     ", 0.0f }, Case { "+-0.50", 0.0f }, Case { "in    ", 0.0f } })
    {
        const auto values = parse (flexLine ({ c.part, good, good, good, good, good, good, good }));
        // Equal has_value results are what make it valid to dereference c.value below once values
        // is known to be set.
        ASSERT_EQ (values.has_value(), c.value.has_value()) << c.part;

        if (values)
        {
            EXPECT_FLOAT_EQ ((*values)[0], *c.value) << c.part;
            // Index 2 is filled from the second part of the line, so a part read as zero must not
            // disturb its neighbour.
            EXPECT_FLOAT_EQ ((*values)[2], 0.5f) << c.part;
        }
    }
}

// The values a glove sends are read as the C library reads decimals, to the last bit of the float.
TEST (OndoGloveAccessoryLine, APartIsReadAsTheLibraryReadsTheDecimal)
{
    for (const auto* text : { "0.0079", "0.9921", "-0.0000", "0.0000", "1.0000", "12.3456", "-0.3333", "0.1", "7",
                              "0.30000000000001", "123456789012345", "1234567890123456", "0.1234567890123456789",
                              "99999999999999.9", "0.000000000000001", "00000000000000000000.5" })
    {
        const auto value = parseFlexValue (text, text + std::strlen (text));
        ASSERT_TRUE (value) << text;
        const auto expected = (float) std::strtod (text, nullptr);
        // Comparing the bytes tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ (std::memcmp (&*value, &expected, sizeof (float)), 0) << text << ": " << *value << " " << expected;
    }
}

TEST (OndoGloveAccessoryLine, OnlyLinesOfTheirLengthAndPartsCount)
{
    // Seven parts of seven characters, six commas and the carriage return also make 56, so the
    // count of parts alone must reject this line.
    const std::string sevenParts = "0.10000,0.20000,0.30000,0.40000,0.50000,0.60000,0.70000\r";
    ASSERT_EQ (sevenParts.size(), 56u);
    EXPECT_FALSE (parse (sevenParts));

    const std::string nineParts = "0.1000,0.2000,0.3000,0.4000,0.5000,0.6000,0.7000,0.8,.9\r";
    ASSERT_EQ (nineParts.size(), 56u);
    EXPECT_FALSE (parse (nineParts));

    EXPECT_FALSE (parse ("0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8\r")); // eight parts, but not 56 bytes
    EXPECT_FALSE (parseFlexLine (nullptr, 56));

    EXPECT_EQ (parseButtonLine ("1\r", 2), std::optional<bool> (true));
    EXPECT_EQ (parseButtonLine ("0\r", 2), std::optional<bool> (false));
    EXPECT_EQ (parseButtonLine ("x\r", 2), std::optional<bool> (false));
    EXPECT_FALSE (parseButtonLine ("1\r\n", 3));
}
