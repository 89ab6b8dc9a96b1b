/*
 * Checks how parseCommandMessage turns a text into either a CommandMessage or a ReceiveError.
 * Accepted texts go through parsed(), which unwraps the result; rejected ones stand in a table
 * beside the error they must give. Results are compared as exact strings, so a change in spacing,
 * escaping or member order shows.
 */
#include "sensorlink/command_message.h"

#include <gtest/gtest.h>

using namespace sensorlib;

namespace
{
CommandMessage parsed (std::string_view text)
{
    auto result = parseCommandMessage (text);
    EXPECT_TRUE (std::holds_alternative<CommandMessage> (result)) << text;
    // On failure an empty message comes back, since std::get would throw; the test reports the
    // text and goes on.
    return std::holds_alternative<CommandMessage> (result) ? std::get<CommandMessage> (result) : CommandMessage {};
}
} // namespace

TEST (CommandMessage, CompactFormOfCommands)
{
    const auto ping = parsed (" { \"ping\" : null } \n");
    EXPECT_EQ (ping.json, "{\"ping\":null}");
    EXPECT_EQ (ping.key, "ping");
    EXPECT_EQ (ping.value, "null");
    EXPECT_FALSE (ping.error);

    const auto nested = parsed ("{\"cfg\": {\"b\": [1, 2.5, true], \"a\": \"x\\u0001\\/\u00e9\"}}");
    EXPECT_EQ (nested.value, "{\"a\":\"x\\u0001/\u00e9\",\"b\":[1,2.5,true]}");
    EXPECT_EQ (nested.json, "{\"cfg\":" + nested.value + "}");

    const auto text = parsed ("{\"name\":\"Glove \\\"L\\\"\"}");
    EXPECT_EQ (text.value, "\"Glove \\\"L\\\"\"");
    EXPECT_EQ (text.value.front(), '"');
    EXPECT_EQ (text.value.back(), '"');

    // A repeated key counts as one member and the last value wins.
    EXPECT_EQ (parsed ("{\"k\":1,\"k\":2}").value, "2");
}

TEST (CommandMessage, ErrorTextOnlyFromAStringMember)
{
    EXPECT_EQ (parsed ("{\"rate\":{\"error\":\"out of \\\"range\\\"\"}}").error, "out of \"range\"");
    EXPECT_FALSE (parsed ("{\"rate\":{\"error\":3}}").error);
    EXPECT_FALSE (parsed ("{\"rate\":\"error\"}").error);
}

TEST (CommandMessage, Failures)
{
    // Valid JSON of the wrong shape has its own errors; text after a complete object makes it
    // invalid.
    const std::pair<std::string_view, ReceiveError> table[] = {
        { "[1,2]\n", ReceiveError::JsonNotAnObject },      { "\"x\"", ReceiveError::JsonNotAnObject },
        { "{}", ReceiveError::JsonNotSingleKeyValue },     { "{\"a\":1,\"b\":2}", ReceiveError::JsonNotSingleKeyValue },
        { "{\"a\":1} {", ReceiveError::InvalidJson },      { "{a:1}", ReceiveError::InvalidJson },
        { "{\"a\":\"\xff\"}", ReceiveError::InvalidJson }, { "", ReceiveError::InvalidJson },
    };

    for (auto [text, error] : table)
    {
        auto result = parseCommandMessage (text);
        ASSERT_TRUE (std::holds_alternative<ReceiveError> (result)) << text;
        EXPECT_EQ (std::get<ReceiveError> (result), error) << text;
    }
}
