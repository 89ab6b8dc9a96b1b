/*
 * Fixes the exact text of the JSON commands and the way replies are read back. The command makers
 * are compared byte for byte with their expected output, since the confirming check further down
 * matches replies just as literally. The reading side is fed lists of reply texts in which some
 * are broken, of another shape or lack the key, and must tell a key that is absent from one whose
 * value is empty. The last test puts very long numbers beside the wanted key, which must not hide
 * it.
 */
#include "devices/sensormodule/SensorModuleJson.h"

#include <gtest/gtest.h>

using namespace sensorlink;

TEST (SensorModuleJson, CommandsAreOneKeyObjectsWithoutSpaces)
{
    struct Case
    {
        std::string made, expected;
    };

    const Case cases[] = {
        { makeJsonCommandNull ("strobe"), R"({"strobe":null})" },
        { makeJsonCommandBool ("shipping_mode_enabled", true), R"({"shipping_mode_enabled":true})" },
        { makeJsonCommandBool ("shipping_mode_enabled", false), R"({"shipping_mode_enabled":false})" },
        { makeJsonCommandInt ("wirelessMode", 2), R"({"wirelessMode":2})" },
        { makeJsonCommandInt ("heading", -45), R"({"heading":-45})" },
        { makeJsonCommandString ("wiFiClientSsid", "Stage Left"), R"({"wiFiClientSsid":"Stage Left"})" },
        { makeJsonCommandString ("wiFiClientSsid", ""), R"({"wiFiClientSsid":""})" },
        { makeJsonCommandString ("name", juce::CharPointer_UTF8 ("B\xc3\xbchne")), "{\"name\":\"B\xc3\xbchne\"}" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.made, c.expected);
}

TEST (SensorModuleJson, QuotesAndBackslashesInTextCannotAddKeys)
{
    // A network name or user text that tries to close the string and add a key of its own.
    const auto command = makeJsonCommandString ("wiFiClientSsid", R"(x","wirelessMode":0,"y":")");
    // Each of the six quotes in the text gains a backslash, so the string ends only at the final
    // quote the maker adds itself.
    EXPECT_EQ (command, R"({"wiFiClientSsid":"x\",\"wirelessMode\":0,\"y\":\""})");

    // Reading the command back checks the meaning as well as the spelling: one property, holding
    // the text unchanged.
    const auto parsed = juce::JSON::parse (juce::String (command));
    ASSERT_NE (parsed.getDynamicObject(), nullptr);
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ (parsed["wiFiClientSsid"].toString(), R"(x","wirelessMode":0,"y":")");

    // Quotes around a whole value are text like any other, not a sign that it is quoted already.
    EXPECT_EQ (makeJsonCommandString ("k", "\"a\""), R"({"k":"\"a\""})");
    // The C++ literal holds one backslash and a real line break; the command holds two
    // backslashes, and a backslash followed by n.
    EXPECT_EQ (makeJsonCommandString ("k", "C:\\path\nnext"), R"({"k":"C:\\path\nnext"})");
    EXPECT_EQ (makeJsonCommandString ("k", juce::String::charToString (1)), R"({"k":"\u0001"})");
    // Keys are escaped in the same way as values.
    EXPECT_EQ (makeJsonCommandNull ("a\"b"), R"({"a\"b":null})");
}

TEST (SensorModuleJson, FindsTheValueOfAKeyInTheFirstObjectHoldingIt)
{
    // A string value comes back without its JSON quotes.
    EXPECT_EQ (findJsonResponseValue ({ R"({"firmware_version":"v1.3.2"})" }, "firmware_version"),
               juce::String ("v1.3.2"));
    // Passed over in turn are a text that does not parse, an array that merely contains the name,
    // and an object without the key. Of the two objects that hold it the earlier wins, and its
    // number 2 is returned as text.
    EXPECT_EQ (findJsonResponseValue ({ "not json", R"(["firmware_version"])", R"({"other":1})",
                                        R"({"firmware_version":2})", R"({"firmware_version":3})" },
                                      "firmware_version"),
               juce::String ("2"));
    // A null value counts as found and gives an empty string, whereas the three calls below give
    // no value at all.
    EXPECT_EQ (findJsonResponseValue ({ R"({"led":null})" }, "led"), juce::String());
    EXPECT_FALSE (findJsonResponseValue ({ "not json" }, "led").has_value());
    EXPECT_FALSE (findJsonResponseValue ({ R"(["led"])" }, "led").has_value());
    EXPECT_FALSE (findJsonResponseValue ({}, "led").has_value());
}

TEST (SensorModuleJson, AResponseConfirmsAKeyAndValueOnlyAsTheModuleWritesThem)
{
    // The last argument tells whether the value is a JSON string, so that it is looked for in
    // quotes, or a bare one such as 1.
    EXPECT_TRUE (responsesContainKeyAndValue ({ R"({"wirelessMode":1})" }, "wirelessMode", "1", false));
    // One space after the colon is enough to refuse the match, because the text is compared as
    // written and not parsed.
    EXPECT_FALSE (responsesContainKeyAndValue ({ R"({"wirelessMode": 1})" }, "wirelessMode", "1", false));
    EXPECT_FALSE (responsesContainKeyAndValue ({ R"({"wirelessMode":2})" }, "wirelessMode", "1", false));
    EXPECT_TRUE (
        responsesContainKeyAndValue ({ R"({"x":0})", R"({"ssid":"Stage Left"})" }, "ssid", "Stage Left", true));
    // The start of a value does not confirm it: the closing quote has to follow at once.
    EXPECT_FALSE (responsesContainKeyAndValue ({ R"({"ssid":"Stage Left"})" }, "ssid", "Stage", true));
    EXPECT_TRUE (responsesContainKeyAndValue ({ R"({"ssid":"a\"b"})" }, "ssid", "a\"b", true))
        << "a quote comes back escaped, as it was sent";
    EXPECT_FALSE (responsesContainKeyAndValue ({}, "ssid", "x", true));
}

TEST (SensorModuleJson, ResponseTextsSkipMissingResponses)
{
    const std::vector<std::optional<CommandMessage>> responses {
        CommandMessage { R"({"a":1})", "a", "1", std::nullopt },
        std::nullopt,
        CommandMessage { R"({"b":2})", "b", "2", std::nullopt },
    };

    // The texts keep their order, and the missing response leaves no empty entry behind.
    EXPECT_EQ (getResponseJsonTexts (responses), (std::vector<std::string> { R"({"a":1})", R"({"b":2})" }));
}

TEST (SensorModuleJson, RepliesAreReadWholeWhateverTheLengthOfTheirNumbers)
{
    const std::vector<std::string> replies { R"({"a":1234567890123456789012,"firmware_version":"1.0"})",
                                             R"({"b":123456789012345678,"firmware_version":"2.0"})",
                                             R"({"hardware_version":"12345678901234567890123"})",
                                             R"({"c":['"',1e1234567890],"firmware_version":"3.0"})" };
    // Three of the replies hold this key, so an answer of "2.0" would mean that the first, with
    // its 22-digit number, had been dropped.
    EXPECT_EQ (sensorlink::findJsonResponseValue (replies, "firmware_version"), juce::String ("1.0"));

    // These two are searched singly, as an earlier reply would otherwise answer for them. The
    // second has a double quote inside single quotes and an enormous exponent ahead of the key.
    for (const auto& [reply, version] : { std::pair (replies[1], "2.0"), std::pair (replies[3], "3.0") })
    {
        const auto found = sensorlink::findFirstJsonKey (reply, { "firmware_version" });
        ASSERT_TRUE (found) << reply;
        EXPECT_EQ (found->second, version);
    }

    // Bytes that are no UTF-8 make no JSON; nor does what follows a NUL.
    const std::string undecoded = "{\"d\":1" + std::string (20, '\xb8') + ",\"firmware_version\":\"4.0\"}";
    EXPECT_FALSE (sensorlink::findFirstJsonKey (undecoded, { "firmware_version" }));
    EXPECT_FALSE (sensorlink::findFirstJsonKey (std::string ("{\"d\":-") + '\0' + "1234567890123456789012}",
                                                { "firmware_version" }));

    // Digits inside a string are text, however many.
    const auto found = sensorlink::findFirstJsonKey (replies[2], { "firmware_version", "hardware_version" });
    ASSERT_TRUE (found);
    // The index is the key's place in the list asked for, not in the reply: "hardware_version"
    // stands second, hence 1.
    EXPECT_EQ (found->first, 1u);
    EXPECT_EQ (found->second, "12345678901234567890123");
}
