#include "core/OutsideJson.h"

#include <gtest/gtest.h>

TEST (OutsideJson, NumbersTheReaderWouldOverflowOnAreRefused)
{
    const struct
    {
        const char* text;
        bool parsed;
    } cases[] = {
        { R"({"a": 1e400})", true },
        { R"({"a": 1.5E-308})", true },
        { R"({"a": 2e+123456789})", true },
        { R"({"a": 2e+1234567890})", false },
        { R"({"a": 2.e-1234567890})", false },
        { R"({"a": 123456789012345678})", true },
        { R"({"a": 1234567890123456789})", false },
        { R"({"a": "2e1234567890 and 1234567890123456789"})", true },
        { R"({"a": '1234567890123456789\' 1'})", true },
        { R"([1, 2, 3])", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (! parseOutsideJson (c.text).isVoid(), c.parsed) << c.text;

    EXPECT_EQ (parseOutsideJson (R"({"a": "2e1234567890"})")["a"].toString(), "2e1234567890");
}
