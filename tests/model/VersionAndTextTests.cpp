/*
 * Feeds tables of texts to the version parser, the version comparison and the checks for IPv4
 * addresses, integers and decimals, each row holding the expected answer. The text is streamed
 * into the failure message, so a failing row can be told from the others.
 */
#include "core/TextValidation.h"
#include "core/VersionNumber.h"

#include <gtest/gtest.h>

TEST (VersionNumber, ParsesThreeNumbersWithAnOptionalLowerCaseV)
{
    struct Case
    {
        const char* text;
        bool valid;
        int major, minor, patch;
    };

    for (auto c : std::vector<Case> {
             { "v2.0.5", true, 2, 0, 5 },
             { "v1.10.3", true, 1, 10, 3 },
             { "2..0.5", true, 2, 0, 5 },
             { ".1.2.3.", true, 1, 2, 3 },
             { "2.0", false, 0, 0, 0 },
             { "2.0.5.1", false, 0, 0, 0 },
             { "V2.0.5", false, 0, 0, 0 },
             { "2.0.5-beta", false, 0, 0, 0 },
             { " 2.0.5", false, 0, 0, 0 },
             { "v", false, 0, 0, 0 },
             { "", false, 0, 0, 0 },
         })
    {
        const auto v = parseVersionString (c.text);
        EXPECT_EQ (v.valid, c.valid) << c.text;

        // The zeros in the rows of invalid texts only fill the struct; nothing is expected of the
        // components there.
        if (c.valid)
        {
            EXPECT_EQ (v.major, c.major) << c.text;
            EXPECT_EQ (v.minor, c.minor) << c.text;
            EXPECT_EQ (v.patch, c.patch) << c.text;
        }
    }
}

TEST (VersionNumber, AtLeastComparesComponentsInOrderAndIsEmptyForUnparsableTexts)
{
    struct Case
    {
        const char *first, *second;
        std::optional<bool> expected;
    };

    // Components compare as numbers from major to patch: 1.10.3 is above 1.9.9 because 10 > 9,
    // though as plain text it would sort below. The first difference decides, so 2.0.0 beats
    // 1.99.99. Equal versions count as "at least", and one unparsable side is enough for an empty
    // result.
    for (auto c : std::vector<Case> {
             { "1.10.3", "1.9.9", true },
             { "1.2.3", "1.2.3", true },
             { "1.2.3", "1.3.0", false },
             { "2.0.0", "1.99.99", true },
             { "1.2.3", "1.2.4", false },
             { "v1.5.1", "1.5.0", true },
             { "x", "1.0.0", std::nullopt },
             { "1.0.0", "1.0", std::nullopt },
         })
        EXPECT_EQ (isVersionAtLeast (c.first, c.second), c.expected) << c.first << " vs " << c.second;
}

TEST (TextValidation, IPv4Addresses)
{
    // Four parts from 0 to 255, none of them empty or signed. Leading zeros are accepted, so
    // "0000000010" passes as 10. The part of twenty digits does not fit a 64-bit integer and must
    // be refused, not wrapped into a value that happens to be in range.
    for (auto [text, valid] : std::vector<std::pair<const char*, bool>> {
             { "192.168.1.255", true },
             { "0.0.0.0", true },
             { "010.001.1.1", true },
             { "0000000010.1.1.1", true },
             { "192.168.1.256", false },
             { "192.168..1", false },
             { "1.2.3.4.", false },
             { "1.2.3", false },
             { "1.2.3.4.5", false },
             { "1.2.3.-4", false },
             { " 1.2.3.4", false },
             { "99999999999999999999.1.1.1", false },
             { "", false },
         })
        EXPECT_EQ (isValidIPv4Address (text), valid) << text;
}

TEST (TextValidation, IntegerAndDecimalTexts)
{
    // An empty text passes as an integer, unlike in the decimal table below. A minus may stand
    // only in front and needs a digit after it; a plus is refused.
    for (auto [text, valid] : std::vector<std::pair<const char*, bool>> { { "-12", true },
                                                                          { "12", true },
                                                                          { "", true },
                                                                          { "12-", false },
                                                                          { "-", false },
                                                                          { "+5", false },
                                                                          { "--5", false },
                                                                          { "1.0", false },
                                                                          { " 5", false } })
        EXPECT_EQ (isIntegerString (text), valid) << "integer " << text;

    // Exactly one point is required, so "5" is refused while ".5" and "5." pass: digits on one
    // side of it are enough.
    for (auto [text, valid] : std::vector<std::pair<const char*, bool>> { { "1.5", true },
                                                                          { "-0.25", true },
                                                                          { ".5", true },
                                                                          { "5.", true },
                                                                          { "5", false },
                                                                          { "1.2.3", false },
                                                                          { "1.-5", false },
                                                                          { "--1.5", false },
                                                                          { "1,5", false },
                                                                          { "", false } })
        EXPECT_EQ (isDecimalString (text), valid) << "decimal " << text;
}
