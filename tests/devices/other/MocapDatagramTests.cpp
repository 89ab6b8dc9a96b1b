/*
 * Feeds hand-written byte strings to the parser and checks what is left in the datagram: which
 * parts are kept, in what order and with which four floats, and which bytes are refused with no
 * part at all.
 */
#include "devices/other/MocapDatagram.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST (MocapDatagram, ReadsThePartsItKnowsInTheOrderTheyStand)
{
    // Three parts come out of four members, since "other" is passed over. The slots "neck" gives
    // no number for read 0.
    const auto text = R"({"hands_distance": 0.5, "other": [1], "neck": {"alpha": 10, "gamma": -2.5},)"
                      R"( "left_glove": [1, 0, 0]})"s;
    MocapDatagram datagram;
    ASSERT_TRUE (datagram.parse (text.data(), text.size()));
    ASSERT_EQ (datagram.numParts, 3);
    EXPECT_EQ (datagram.parts[0].key, MocapDatagram::Key::handsDistance);
    EXPECT_FLOAT_EQ (datagram.parts[0].values[0], 0.5f);
    EXPECT_EQ (datagram.parts[1].key, MocapDatagram::Key::neck);
    EXPECT_EQ (datagram.parts[1].values, (std::array<float, 4> { 10.0f, 0.0f, -2.5f, 0.0f }));
    EXPECT_EQ (datagram.parts[2].key, MocapDatagram::Key::leftGlove);
    EXPECT_EQ (datagram.parts[2].values, (std::array<float, 4> { 1.0f, 0.0f, 0.0f, 0.0f })) << "wrong shape: identity";
}

TEST (MocapDatagram, BytesThatAreNoJsonObjectGiveNoParts)
{
    // The s suffix keeps the NUL inside the string; a plain literal would end there and the digits
    // would never reach the parser.
    const std::string datagrams[] = {
        // '[', '-', a NUL, then 22 digits: the digits once overflowed the framework's number reader.
        "[-\0"s + std::string (22, '7'),
        "{\"hands_distance\": -\0"s + "1234567890123456789012}",
        "[{\"hands_distance\": 0.9}]",
        "{\"neck\": ",
        "\xff\xfe{}",
        std::string (100000, '{'),
        "",
    };

    for (const auto& bytes : datagrams)
    {
        MocapDatagram datagram;
        EXPECT_FALSE (datagram.parse (bytes.data(), bytes.size())) << bytes.substr (0, 40);
        EXPECT_EQ (datagram.numParts, 0);
    }

    // What follows a NUL is no part of the text.
    const auto cut = "{\"hands_distance\": 2}\0{\"neck\": 1}"s;
    // Parsing succeeds here with one part, not two: the second object stands behind the NUL.
    MocapDatagram datagram;
    ASSERT_TRUE (datagram.parse (cut.data(), cut.size()));
    ASSERT_EQ (datagram.numParts, 1);
    EXPECT_FLOAT_EQ (datagram.parts[0].values[0], 2.0f);
}
