/*
 * Feeds text to a JSON reader and checks the juce::var it gives: an object or array when the text
 * is accepted, void when it is refused. The cases fix what is taken beyond strict JSON, which type
 * a number gets, how bad escapes and bad UTF-8 are met, where the text ends and how deep it may
 * nest. Void is the sole sign of refusal, so a caller has to test for it before using the result.
 */
#include "core/OutsideJson.h"
#include "core/TextValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace std::string_literals;

TEST (OutsideJson, ReadsObjectsAndArraysOfEveryKindOfValue)
{
    const auto v =
        parseOutsideJson (R"( {"s": "a\"b\\c\/d\n\u00e9\ud83c\udfb9", "q": 'it\'s', "n": null, "t": true, "f": false,)"
                          R"( "a": [1, -2.5, [], {}], "o": {"x": {"y": [0]}}} trailing text is not read)");

    ASSERT_TRUE (v.isObject());
    EXPECT_EQ (v["s"].toString(), juce::String::fromUTF8 ("a\"b\\c/d\n\xc3\xa9\xf0\x9f\x8e\xb9"));
    EXPECT_EQ (v["q"].toString(), "it's");
    EXPECT_TRUE (v["n"].isVoid());
    EXPECT_TRUE (v["t"].isBool() && (bool) v["t"]);
    EXPECT_TRUE (v["f"].isBool() && ! (bool) v["f"]);
    ASSERT_TRUE (v["a"].isArray());
    EXPECT_EQ (v["a"].size(), 4);
    EXPECT_EQ ((int) v["a"][0], 1);
    EXPECT_DOUBLE_EQ ((double) v["a"][1], -2.5);
    EXPECT_TRUE (v["a"][2].isArray());
    EXPECT_TRUE (v["a"][3].isObject());
    EXPECT_EQ ((int) v["o"]["x"]["y"][0], 0);

    EXPECT_TRUE (parseOutsideJson ("[1, 2, 3]").isArray());
    EXPECT_TRUE (parseOutsideJson (R"({"a": 1,})").isObject()) << "a closing comma, as the framework's reader takes";
}

// The type follows the size: int first, then int64, then double once 64 bits are too few. The
// lowest int, -2147483648, comes as an int64 although an int could hold it. Exponents too large
// give infinity, and those too small give zero, rather than a refusal.
TEST (OutsideJson, NumbersKeepTheirSizeWhateverTheirDigits)
{
    const struct
    {
        std::string text;
        juce::var expected;
    } cases[] = {
        { "2147483647", juce::var (2147483647) },
        { "-2147483647", juce::var (-2147483647) },
        { "2147483648", juce::var ((juce::int64) 2147483648LL) },
        { "-2147483648", juce::var ((juce::int64) -2147483648LL) },
        { "9223372036854775807", juce::var (std::numeric_limits<juce::int64>::max()) },
        { "-9223372036854775808", juce::var (std::numeric_limits<juce::int64>::min()) },
        { "9223372036854775808", juce::var (9223372036854775808.0) },
        { "1234567890123456789012", juce::var (1.234567890123456789012e21) },
        { "007", juce::var (7) },
        { "1.", juce::var (1.0) },
        { "1.5E-308", juce::var (1.5e-308) },
        { "-0.25e+2", juce::var (-25.0) },
        { "1e400", juce::var (std::numeric_limits<double>::infinity()) },
        { "-2e+1234567890", juce::var (-std::numeric_limits<double>::infinity()) },
        { "1000e-1234567890", juce::var (0.0) },
        { "0.0000001e-400", juce::var (0.0) },
        { std::string (400, '9') + ".5", juce::var (std::numeric_limits<double>::infinity()) },
    };

    for (const auto& c : cases)
    {
        // A bare number is refused as a document, so each one is read as the single element of an
        // array.
        const auto v = parseOutsideJson ("[" + c.text + "]");
        ASSERT_TRUE (v.isArray()) << c.text;
        const auto& read = v[0];
        // The type is checked apart from the value, because an int and an int64 of the same value
        // compare equal as juce::var.
        EXPECT_EQ (read.isInt(), c.expected.isInt()) << c.text;
        EXPECT_EQ (read.isInt64(), c.expected.isInt64()) << c.text;
        EXPECT_EQ (read.isDouble(), c.expected.isDouble()) << c.text;

        if (c.expected.isDouble())
            EXPECT_EQ ((double) read, (double) c.expected) << c.text;
        else
            EXPECT_EQ ((juce::int64) read, (juce::int64) c.expected) << c.text;
    }
}

TEST (OutsideJson, TextThatIsNoDocumentGivesVoid)
{
    // Some of these are near what is accepted: a lone number or string is valid JSON but no object
    // or array, single quotes may enclose a value but not a name, and leading zeros pass only
    // before further digits, so "007" is read and "01x" is not.
    const std::string refused[] = {
        "",
        "   ",
        "42",
        "\"text\"",
        "[-",
        "[-]",
        "[- 1]",
        "[.5]",
        "[1e]",
        "[1e+]",
        "[01x]",
        "[1 2]",
        "[1,,2]",
        "{\"a\" 1}",
        "{'a': 1}",
        "{\"\": 1}",
        "{\"a\": 1",
        "[\"open",
        "[\"bad \\q escape\"]",
        "[\"\\u12\"]",
        "[\"\\u0000\"]",
        "[tru]",
        "[nul]",
        "[\"\xff\"]",
        "[\"\xc0\xaf\"]",         // an overlong '/'
        "[\"\xed\xa0\x80\"]",     // a UTF-16 half written as UTF-8
        "[\"\xf4\x90\x80\x80\"]", // beyond Unicode
        "[\"\xe2\x82\"]",         // cut short
        "[\x80]",
    };

    for (const auto& text : refused)
        EXPECT_TRUE (parseOutsideJson (text).isVoid()) << text;
}

TEST (OutsideJson, TheTextEndsAtItsFirstNul)
{
    // A number after a NUL once walked the framework's reader past the guard and into an overflow.
    EXPECT_TRUE (parseOutsideJson ("[-\0"s + std::string (22, '9')).isVoid());
    // The s suffix keeps the NUL inside the std::string. The text then ends within the quotes, so
    // the string counts as unclosed although a closing quote follows.
    EXPECT_TRUE (parseOutsideJson ("[\"a\0\"]"s).isVoid());

    // The object is complete before the NUL, so the broken "{{{" behind it does no harm.
    const auto cut = parseOutsideJson (R"({"a": 1})"s + '\0' + "{{{");
    ASSERT_TRUE (cut.isObject());
    EXPECT_EQ ((int) cut["a"], 1);
}

TEST (OutsideJson, NestingDeeperThanTheLimitIsRefusedWithoutRecursingIntoIt)
{
    // Builds balanced brackets: a depth of 2 gives "[[]]".
    const auto nested = [] (int depth, char open, char close)
    { return std::string ((std::size_t) depth, open) + std::string ((std::size_t) depth, close); };

    EXPECT_TRUE (parseOutsideJson (nested (maxOutsideNestingDepth, '[', ']')).isArray());
    EXPECT_TRUE (parseOutsideJson (nested (maxOutsideNestingDepth + 1, '[', ']')).isVoid());

    std::string objects;

    for (int i = 0; i < maxOutsideNestingDepth; ++i)
        objects += "{\"a\":";

    // The objects alone fill the limit. An empty array inside them is one level more and is
    // refused, while a number adds no level.
    EXPECT_TRUE (parseOutsideJson (objects + "[]" + std::string ((std::size_t) maxOutsideNestingDepth, '}')).isVoid());
    EXPECT_TRUE (parseOutsideJson (objects + "1" + std::string ((std::size_t) maxOutsideNestingDepth, '}')).isObject());

    // Far deeper than any stack holds: refused at the limit, not after it.
    EXPECT_TRUE (parseOutsideJson (std::string (1000000, '[')).isVoid());
}
