/*
 * Checks how one received line, in text or binary form, becomes a typed record or a ReceiveError,
 * and how records become CSV rows. Text cases go through parse and errorOf, which turn a literal
 * into bytes and call parseDataMessage for the record type the test names. Binary cases pass byte
 * vectors, built by binaryLine or written out by hand, to the same function. The length table uses
 * decodeDataLine instead, which is given no type and has to choose one from the first byte.
 */
#include "sensorlink/data_messages/data_message.h"
#include "sensorlink/receiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace sensorlib;

namespace
{
// A literal becomes a string_view up to its first zero byte, so texts passed this way can hold
// bytes such as 0xFF but no zero.
std::vector<std::uint8_t> bytesOf (std::string_view text) { return { text.begin(), text.end() }; }

template <typename Record>
DecodeResult<Record> parse (std::string_view text)
{
    const auto bytes = bytesOf (text);
    return parseDataMessage<Record> (bytes);
}

// A line that decodes is recorded as a failure, and the fallback value is one that no test here
// expects, so the caller's comparison fails too instead of std::get throwing.
template <typename Record>
ReceiveError errorOf (std::string_view text)
{
    auto result = parse<Record> (text);
    EXPECT_TRUE (std::holds_alternative<ReceiveError> (result)) << text;
    return std::holds_alternative<ReceiveError> (result) ? std::get<ReceiveError> (result)
                                                         : ReceiveError::JsonReencodingFailed;
}

// The layout is identifier, 8 timestamp bytes, 4 bytes for each float and a line feed, that is 10
// + 4 * n bytes for n floats.
std::vector<std::uint8_t> binaryLine (std::uint8_t identifier, std::uint64_t timestamp, std::vector<float> floats)
{
    std::vector<std::uint8_t> line { identifier };

    // Shifting puts the lowest byte first whatever the byte order of the host: timestamp 42
    // becomes 0x2A followed by seven zeros.
    for (int i = 0; i < 8; ++i)
        line.push_back (static_cast<std::uint8_t> (timestamp >> (8 * i)));

    for (float f : floats)
    {
        std::uint32_t bits;
        // Copying the bits avoids reading a float through an integer pointer, which the language
        // does not allow. 1.0f gives 0x3F800000 and goes out as 00 00 80 3F.
        std::memcpy (&bits, &f, 4);

        for (int i = 0; i < 4; ++i)
            line.push_back (static_cast<std::uint8_t> (bits >> (8 * i)));
    }

    line.push_back (0x0A);
    return line;
}
} // namespace

TEST (DataMessageText, InertialLineWithOptionalWhitespaceDecodes)
{
    for (std::string_view text : { "I,1000,0,0,0,0,0,1\n", "I ,1000 , 0,0,0,0,0,1\r\n" })
    {
        auto result = parse<SENSORLINK_InertialMessage> (text);
        ASSERT_TRUE (std::holds_alternative<SENSORLINK_InertialMessage> (result)) << text;
        const auto& m = std::get<SENSORLINK_InertialMessage> (result);
        EXPECT_EQ (m.timestamp, 1000u);
        EXPECT_EQ (m.accelerometer_z, 1.0f);
        EXPECT_EQ (m.gyroscope_x + m.gyroscope_y + m.gyroscope_z + m.accelerometer_x + m.accelerometer_y, 0.0f);
    }
}

TEST (DataMessageText, SignsExponentsAndExtraFields)
{
    // std::get throws when the result holds an error, so a line that fails to decode fails the
    // test here without a check of its own.
    auto t = std::get<SENSORLINK_TemperatureMessage> (parse<SENSORLINK_TemperatureMessage> ("T,+5,+2e1\n"));
    EXPECT_EQ (t.timestamp, 5u);
    EXPECT_EQ (t.temperature, 20.0f);

    // A quaternion has four values after the timestamp; the 7 and 8 behind them are ignored.
    auto q = std::get<SENSORLINK_QuaternionMessage> (parse<SENSORLINK_QuaternionMessage> ("Q,5,1,0,0,0,7,8\n"));
    EXPECT_EQ (q.w, 1.0f);

    // Digits may be missing on one side of the decimal point, but not on both: "T,5,." is rejected
    // further down.
    auto b = std::get<SENSORLINK_BatteryMessage> (parse<SENSORLINK_BatteryMessage> ("B,7,-.5,3.75,1.\n"));
    EXPECT_EQ (b.percentage, -0.5f);
    EXPECT_EQ (b.voltage, 3.75f);
    EXPECT_EQ (b.charging_status, 1.0f);

    // The timestamp is 2^64 - 1, the largest that 64 bits hold; one more is an error in the
    // malformed lines below. A value too large for a float is no error and becomes infinity.
    auto big = std::get<SENSORLINK_TemperatureMessage> (
        parse<SENSORLINK_TemperatureMessage> ("T,18446744073709551615,1e99\n"));
    EXPECT_EQ (big.timestamp, 18446744073709551615u);
    EXPECT_TRUE (std::isinf (big.temperature));
}

TEST (DataMessageText, TextDirectlyAfterANumberFailsUnlessTheNumberIsTheLast)
{
    // The last field ends where the number does: what follows is not looked at.
    for (std::string_view text : { "T,5,20x\n", "T,5,20;21\n", "T,5,20e\n", "T,5,20e+\n", "T,5,2e1x\n" })
    {
        // An exponent without digits is not part of the number, so "20e" and "20e+" stop after 20,
        // and "2e1x" reads as 2e1. All five texts therefore give the same temperature.
        auto result = parse<SENSORLINK_TemperatureMessage> (text);
        ASSERT_TRUE (std::holds_alternative<SENSORLINK_TemperatureMessage> (result)) << text;
        EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (result).timestamp, 5u) << text;
        EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (result).temperature, 20.0f) << text;
    }

    auto q = std::get<SENSORLINK_QuaternionMessage> (parse<SENSORLINK_QuaternionMessage> ("Q,5,1,0,0,0.5abc\n"));
    EXPECT_EQ (q.z, 0.5f);

    // Before any other field the comma that must come next is missing; an upper-case exponent fails anywhere.
    for (std::string_view text : { "Q,5,1x,0,0,0\n", "Q,5x,1,0,0,0\n", "Q,5,1,0,0,2E1\n", "Q,5,1E0,0,0,0\n" })
        EXPECT_EQ (errorOf<SENSORLINK_QuaternionMessage> (text), ReceiveError::InvalidTextFields) << text;
}

TEST (DataMessageText, MalformedLinesAreInvalidTextFields)
{
    // In turn: a negative timestamp, an upper-case exponent, a point without digits, a missing
    // field, a wrong separator, an empty field, a sign without digits, a timestamp of 2^64 and a
    // doubled identifier. The last still counts as an inertial line and fails only because no
    // comma follows the first I.
    for (std::string_view text : { "T,-5,20\n", "T,5,2E1\n", "T,5,.\n", "T,5\n", "T;5;20\n", "T,,20\n", "T,+,20\n",
                                   "T,18446744073709551616,1\n", "II,5,1,2,3,4,5,6\n" })
    {
        // The record type has to match the identifier, or the answer would be InvalidIdentifier,
        // as the last check of this test shows.
        if (text[0] == 'I')
            EXPECT_EQ (errorOf<SENSORLINK_InertialMessage> (text), ReceiveError::InvalidTextFields) << text;
        else
            EXPECT_EQ (errorOf<SENSORLINK_TemperatureMessage> (text), ReceiveError::InvalidTextFields) << text;
    }

    // An ASCII letter after the last number is ignored, but the byte 0xFF in the same place makes
    // the line invalid.
    EXPECT_EQ (errorOf<SENSORLINK_TemperatureMessage> ("T,5,2\xff\n"), ReceiveError::InvalidTextFields);
    EXPECT_EQ (errorOf<SENSORLINK_TemperatureMessage> ("Q,5,2\n"), ReceiveError::InvalidIdentifier);
}

TEST (DataMessageText, TextMessagesKeepCommasAndCarriageReturn)
{
    // In text form a message needs something other than whitespace after the timestamp; the binary
    // form accepts an empty text.
    EXPECT_EQ (errorOf<SENSORLINK_NotificationMessage> ("N,5,\n"), ReceiveError::InvalidTextFields);
    EXPECT_EQ (errorOf<SENSORLINK_NotificationMessage> ("N,5, \t\n"), ReceiveError::InvalidTextFields);

    // Leading spaces are skipped and only the line feed is cut off, so a, the comma, b and the
    // carriage return remain: 4 characters.
    auto n = std::get<SENSORLINK_NotificationMessage> (parse<SENSORLINK_NotificationMessage> ("N,5,  a,b\r\n"));
    EXPECT_EQ (n.timestamp, 5u);
    EXPECT_EQ (n.text_length, 4u);
    EXPECT_EQ (std::string (n.text), "a,b\r");

    // The record keeps 255 characters and a terminating zero at index 255; the other 45 are
    // dropped without an error.
    const std::string longText (300, 'x');
    auto f = std::get<SENSORLINK_ErrorMessage> (parse<SENSORLINK_ErrorMessage> ("F,1," + longText + "\n"));
    EXPECT_EQ (f.text_length, 255u);
    EXPECT_EQ (std::string (f.text), std::string (255, 'x'));
    EXPECT_EQ (f.text[255], 0);
}

TEST (DataMessageBinary, LengthsAreExact)
{
    // 1 + 8 + 6 * 4 + 1 = 34 bytes. The sixth float starts at 9 + 5 * 4 = 29, so the bytes of 1.0f
    // lie at 29 to 32, before the line feed at 33.
    auto line = binaryLine (0xC9, 42, { 0, 0, 0, 0, 0, 1.0f });
    ASSERT_EQ (line.size(), 34u);
    EXPECT_EQ (line[29], 0x00);
    EXPECT_EQ (line[31], 0x80);
    EXPECT_EQ (line[32], 0x3F);

    auto result = parseDataMessage<SENSORLINK_InertialMessage> (line);
    ASSERT_TRUE (std::holds_alternative<SENSORLINK_InertialMessage> (result));
    EXPECT_EQ (std::get<SENSORLINK_InertialMessage> (result).timestamp, 42u);
    EXPECT_EQ (std::get<SENSORLINK_InertialMessage> (result).accelerometer_z, 1.0f);

    // Both variants still end in a line feed, so only the length is wrong: 33 bytes here, 35 in
    // the longer one.
    std::vector<std::uint8_t> shorter (line.begin(), line.end() - 2);
    shorter.push_back (0x0A);
    auto longer = line;
    longer.back() = 0;
    longer.push_back (0x0A);

    for (auto* wrong : { &shorter, &longer })
        EXPECT_EQ (std::get<ReceiveError> (parseDataMessage<SENSORLINK_InertialMessage> (*wrong)),
                   ReceiveError::InvalidBinaryLength)
            << wrong->size();

    struct Case
    {
        std::uint8_t identifier;
        std::size_t length;
        // Position of the expected record type in the variant that decodeDataLine returns;
        // reordering its alternatives changes these numbers.
        std::size_t tag;
    };

    // Every numeric type accepts exactly its length through the line decoder.
    for (auto c : { Case { 0xC9, 34, 4 }, Case { 0xCD, 22, 5 }, Case { 0xD1, 26, 6 }, Case { 0xD2, 46, 7 },
                    Case { 0xC1, 22, 8 }, Case { 0xCC, 38, 9 }, Case { 0xC5, 38, 10 }, Case { 0xD5, 26, 11 },
                    Case { 0xC8, 22, 12 }, Case { 0xD4, 14, 13 }, Case { 0xC2, 22, 14 }, Case { 0xD7, 18, 15 } })
    {
        std::vector<std::uint8_t> exact (c.length, 0);
        exact[0] = c.identifier;
        exact.back() = 0x0A;
        const auto item = decodeDataLine (exact);
        EXPECT_EQ (item.index(), c.tag) << int (c.identifier);

        // One byte too many keeps the identifier valid, so the error must name the length.
        std::vector<std::uint8_t> off (c.length + 1, 0);
        off[0] = c.identifier;
        off.back() = 0x0A;
        EXPECT_EQ (std::get<ReceiveError> (decodeDataLine (off)), ReceiveError::InvalidBinaryLength);
    }
}

TEST (DataMessageBinary, TextMessagesTakeRawBytes)
{
    // Ten bytes are the shortest valid text message: identifier, timestamp and line feed with no
    // text between.
    std::vector<std::uint8_t> empty { 0xCE, 5, 0, 0, 0, 0, 0, 0, 0, 0x0A };
    auto n = std::get<SENSORLINK_NotificationMessage> (parseDataMessage<SENSORLINK_NotificationMessage> (empty));
    EXPECT_EQ (n.timestamp, 5u);
    EXPECT_EQ (n.text_length, 0u);

    // A zero byte is ordinary text here, so text_length tells where the text ends and a search for
    // the terminator would stop after the first character.
    std::vector<std::uint8_t> withZero { 0xD3, 1, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 0xFF, 0x0A };
    auto s =
        std::get<SENSORLINK_SerialAccessoryMessage> (parseDataMessage<SENSORLINK_SerialAccessoryMessage> (withZero));
    EXPECT_EQ (s.text_length, 3u);
    EXPECT_EQ (s.text[2], '\xFF');

    // With the line feed taken off, only seven bytes are left for the eight of the timestamp.
    std::vector<std::uint8_t> tooShort { 0xC6, 1, 0, 0, 0, 0, 0, 0, 0x0A };
    EXPECT_EQ (std::get<ReceiveError> (parseDataMessage<SENSORLINK_ErrorMessage> (tooShort)),
               ReceiveError::InvalidBinaryLength);

    // 255 bytes of text fit the record; of a longer text the first 255 are kept, without an error.
    for (const std::size_t length : { 255, 256, 300, 4000 })
    {
        SCOPED_TRACE (length);
        std::vector<std::uint8_t> line { 0xC6, 7, 0, 0, 0, 0, 0, 0, 0 };

        // The changing letters show which part of a long text was kept; with one repeated letter,
        // keeping the last 255 bytes would look the same as keeping the first.
        for (std::size_t i = 0; i < length; ++i)
            line.push_back (static_cast<std::uint8_t> ('a' + i % 26));

        line.push_back (0x0A);
        const auto decoded = parseDataMessage<SENSORLINK_ErrorMessage> (line);
        ASSERT_TRUE (std::holds_alternative<SENSORLINK_ErrorMessage> (decoded));
        const auto& e = std::get<SENSORLINK_ErrorMessage> (decoded);
        EXPECT_EQ (e.timestamp, 7u);
        EXPECT_EQ (e.text_length, 255u);
        EXPECT_EQ (std::string (e.text, 255), std::string (line.begin() + 9, line.begin() + 9 + 255));
        EXPECT_EQ (e.text[255], 0);
    }
}

TEST (DataMessageCsv, RowsAndHeadings)
{
    SENSORLINK_BatteryMessage battery { 5, 50.0f, 3.7f, 1.0f };
    // Floats are written with six decimals, which hides that 3.7f is not exactly 3.7.
    EXPECT_EQ (csvRowOf (battery), "5,50.000000,3.700000,1.000000\n");

    SENSORLINK_NotificationMessage note {};
    note.timestamp = 9;
    // The tab ends up as one space and the two UTF-8 bytes of the accented letter as two, so the
    // row stays plain ASCII.
    toTextField ("a\tb\xC3\xA9", note.text, note.text_length);
    EXPECT_EQ (csvRowOf (note), "9,a b  \n");

    DataMessageOf<SENSORLINK_EarthAccelerationMessage> earth ({});
    EXPECT_EQ (earth.csvFileName(), "EarthAcceleration.csv");
    EXPECT_EQ (earth.csvHeadings(), "Timestamp (us),Quaternion W,Quaternion X,Quaternion Y,Quaternion Z,"
                                    "Acceleration X (g),Acceleration Y (g),Acceleration Z (g)\n");

    // The lists are compared as a whole, so a name that is added, dropped or moved fails the test.
    const std::vector<std::string> expected { "Inertial.csv",          "Magnetometer.csv", "Quaternion.csv",
                                              "RotationMatrix.csv",    "EulerAngles.csv",  "LinearAcceleration.csv",
                                              "EarthAcceleration.csv", "AhrsStatus.csv",   "HighGAccelerometer.csv",
                                              "Temperature.csv",       "Battery.csv",      "Rssi.csv",
                                              "SerialAccessory.csv",   "Notification.csv", "Error.csv" };
    EXPECT_EQ (std::vector<std::string> (csvFileNames().begin(), csvFileNames().end()), expected);
    EXPECT_STREQ (csvHeadingsFor ("Temperature.csv"), "Timestamp (us),Temperature (degC)\n");
    EXPECT_STREQ (csvHeadingsFor ("Rssi.csv"), "Timestamp (us),Percentage (%),Power (dBm)\n");
}
