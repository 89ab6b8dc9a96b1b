/*
 * Checks how OSC messages are turned into bytes and back, mostly against byte sequences written
 * out by hand, and how arguments are rendered as text. The table from encodingCases drives two
 * tests: one decodes each entry into a new message, the other into a single message used over and
 * over, so that leftovers of an earlier decode would show. The remaining tests cover bytes that
 * must be refused, the rules for addresses, and buffers too small for the whole message. A result
 * code of 0 means success throughout.
 */
#include "outputs/OscMessage.h"
#include "support/OscPacketBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Takes a std::string so that callers can give a length: a literal with zeros inside would
// otherwise end at the first of them.
Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }

// Wraps one argument in a message to "/a". Address and padding take four bytes, so the argument's
// tag is always the sixth byte and its data starts at the ninth.
OscMessage messageWith (void (*add) (OscArgument&))
{
    OscMessage m ("/a");
    OscArgument a;
    add (a);
    m.addArgument (a);
    return m;
}

struct EncodingCase
{
    const char* name;
    OscMessage message;
    Bytes expected;
};

// Strings end in at least one zero and are padded to a multiple of four: "/a" takes four bytes,
// but "/abc" already fills four and so takes eight. A blob's count leaves out its padding: five
// bytes are stored as count 5, the bytes and three zeros. Numbers have their highest byte first.
std::vector<EncodingCase> encodingCases()
{
    // Uses the message's own add functions instead of OscArgument. The tags ",ifsTFd" and one zero
    // make eight bytes; T and F add no data, so the whole is 4 + 8 + 4 + 4 + 4 + 8 = 32 bytes.
    OscMessage withBuilders ("/a");
    withBuilders.addInt32 (1);
    withBuilders.addFloat32 (1.0f);
    withBuilders.addString ("hi");
    withBuilders.addBool (true);
    withBuilders.addBool (false);
    withBuilders.addDouble (-2.0);

    return {
        {"no arguments", OscMessage ("/a"), {0x2f, 0x61, 0, 0, 0x2c, 0, 0, 0}},
        {"four-character address", OscMessage ("/abc"), {0x2f, 0x61, 0x62, 0x63, 0, 0, 0, 0, 0x2c, 0, 0, 0}},
        {"int",
         messageWith ([] (OscArgument& a) { a.setInt32 (-1); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0, 0xff, 0xff, 0xff, 0xff}},
        {"float",
         messageWith ([] (OscArgument& a) { a.setFloat32 (1.0f); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'f', 0, 0, 0x3f, 0x80, 0, 0}},
        {"char",
         messageWith ([] (OscArgument& a) { a.setChar ('A'); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'c', 0, 0, 0, 0, 0, 0x41}},
        {"empty string",
         messageWith ([] (OscArgument& a) { a.setString (""); }),
         {0x2f, 0x61, 0, 0, 0x2c, 's', 0, 0, 0, 0, 0, 0}},
        {"symbol",
         messageWith ([] (OscArgument& a) { a.setSymbol ("abcd"); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'S', 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0}},
        {"blob of five",
         messageWith ([] (OscArgument& a) { a.setBlob ("\x01\x02\x03\x04\x05", 5); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'b', 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 0}},
        {"int64",
         messageWith ([] (OscArgument& a) { a.setInt64 (-2); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'h', 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe}},
        {"time tag",
         messageWith ([] (OscArgument& a) { a.setTimeTag (0x0102030405060708ull); }),
         {0x2f, 0x61, 0, 0, 0x2c, 't', 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"colour",
         messageWith ([] (OscArgument& a) { a.setColour (0x11223344); }),
         {0x2f, 0x61, 0, 0, 0x2c, 'r', 0, 0, 0x11, 0x22, 0x33, 0x44}},
        {"midi",
         messageWith (
             [] (OscArgument& a) {
                 // The four bytes are port, status, data1 and data2, and go out in that order
                 // without padding.
                 a.setMidiMessage ({0, 0x90, 60, 100});
             }),
         {0x2f, 0x61, 0, 0, 0x2c, 'm', 0, 0, 0, 0x90, 60, 100}},
        {"tags without data", messageWith ([] (OscArgument& a) { a.setNil(); }), {0x2f, 0x61, 0, 0, 0x2c, 'N', 0, 0}},
        {"every builder", withBuilders, {0x2f, 0x61, 0, 0, 0x2c, 'i', 'f', 's', 'T',  'F', 'd', 0, 0, 0, 0, 1,
                                         0x3f, 0x80, 0, 0, 'h',  'i', 0,   0,   0xc0, 0,   0,   0, 0, 0, 0, 0}},
    };
}
} // namespace

TEST (OscMessage, EncodesByteExactAndDecodesBackToTheSameBytes)
{
    for (auto& c : encodingCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.message.getEncodedSize(), c.expected.size());
        EXPECT_EQ (encode (c.message), c.expected);

        OscMessage decoded;
        ASSERT_EQ (decoded.decode (c.expected.data(), c.expected.size()), 0);
        EXPECT_EQ (decoded.getAddress(), c.message.getAddress());
        EXPECT_EQ (decoded.getNumArguments(), c.message.getNumArguments());
        // Encoding the decoded message again compares the types and values of all arguments at
        // once, without a getter for each type.
        EXPECT_EQ (encode (decoded), c.expected);
    }
}

TEST (OscMessage, DecodingOverAMessageReplacesAllItHeld)
{
    // One message decoded over again and again, as a receiver reuses its storage.
    OscMessage reused;
    // The cases that follow start with none or one argument, so any of these three left behind
    // would show in the bytes encoded again.
    reused.addString ("a text too long to sit inside the string object itself");
    reused.addInt32 (7);
    reused.addInt32 (8);

    for (auto& c : encodingCases())
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (reused.decode (c.expected.data(), c.expected.size()), 0);
        EXPECT_EQ (reused.getAddress(), c.message.getAddress());
        EXPECT_EQ (encode (reused), c.expected);
    }

    // A failure past the address leaves nothing of the message before.
    const Bytes intWithoutItsData { 0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0 };
    // The tag i asks for four bytes, but the input ends with the tags. The address "/a" was
    // readable by then, yet it must not remain either.
    EXPECT_EQ (reused.decode (intWithoutItsData.data(), intWithoutItsData.size()), 17);
    EXPECT_TRUE (reused.isEmpty());
    EXPECT_FALSE (reused.isValid());
}

TEST (OscMessage, DecodesArgumentValues)
{
    // Six tags but five values, as T is its own value. The blob is count 2, aa bb and two zeros;
    // the char sits in the last of its four bytes.
    const Bytes bytes{0x2f, 0x78, 0,    0,    0x2c, 'i',  'f', 's', 'b', 'c', 'T', 0,
                      0xff, 0xff, 0xff, 0xfe, 0x3f, 0x80, 0,   0,   'o', 'k', 0,   0,
                      0,    0,    0,    2,    0xaa, 0xbb, 0,   0,   0,   0,   0,   'z'};
    const OscMessage m (bytes.data(), bytes.size());

    ASSERT_TRUE (m.isValid());
    EXPECT_EQ (m.getAddress(), "/x");
    ASSERT_EQ (m.getNumArguments(), 6);
    EXPECT_EQ (m.getArgument (0).getInt32(), -2);
    EXPECT_EQ (m.getArgument (1).getFloat32(), 1.0f);
    EXPECT_EQ (m.getArgument (2).getString(), "ok");
    EXPECT_EQ (m.getArgument (3).getBlob(), (Bytes{0xaa, 0xbb}));
    EXPECT_EQ (m.getArgument (4).getChar(), 'z');
    EXPECT_TRUE (m.getArgument (5).isTrue());
}

TEST (OscMessage, DecodingSkipsWhateverPadsTheAddressAndIgnoresTrailingBytes)
{
    // After the zero that ends "/a", reading goes on at the next multiple of four, offset 4, so
    // the x at offset 3 is never looked at. The int ends at offset 12 and the four bytes after it
    // belong to no tag.
    const Bytes bytes{0x2f, 0x61, 0, 'x', 0x2c, 'i', 0, 0, 0, 0, 0, 7, 0xde, 0xad, 0xbe, 0xef};
    const OscMessage m (bytes.data(), bytes.size());

    ASSERT_TRUE (m.isValid());
    EXPECT_EQ (m.getAddress(), "/a");
    ASSERT_EQ (m.getNumArguments(), 1);
    EXPECT_EQ (m.getArgument (0).getInt32(), 7);
}

// Seven bytes are fewer than eight as well, yet they give 2 and not 11, so the order of the checks
// is part of what is expected here.
TEST (OscMessage, MalformedBytesGiveTheirResultCode)
{
    const struct
    {
        const char* name;
        Bytes bytes;
        int code;
        // True where the input is refused before the message is changed, so that it keeps what it
        // held. From the address's terminator on, a failure leaves the message empty.
        bool untouched;
    } cases[] = {
        {"empty", {}, 5, true},
        {"seven bytes", Bytes (7, 0x2f), 2, true},
        {"below eight bytes", {0x2f, 0x61, 0x62, 0}, 11, true},
        {"no slash", bytesOf (std::string ("xa\0\0,\0\0\0", 8)), 6, true},
        {"address not terminated", bytesOf ("/abcdefg"), 13, false},
        {"no comma", bytesOf (std::string ("/a\0\0xxxx", 8)), 14, false},
        {"tags not terminated", bytesOf (std::string ("/a\0\0,iii", 8)), 16, false},
        {"missing int", {0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0}, 17, false},
        {"missing int64", bytesOf (std::string ("/a\0\0,h\0\0\0\0\0\0", 12)), 17, false},
        {"string not terminated", bytesOf (std::string ("/a\0\0,s\0\0abcd", 12)), 17, false},
        {"string padding past end", bytesOf (std::string ("/a\0\0,si\0abc\0", 12)), 17, false},
        {"negative blob count", {0x2f, 0x61, 0, 0, 0x2c, 'b', 0, 0, 0xff, 0xff, 0xff, 0xff}, 17, false},
        {"blob past end", {0x2f, 0x61, 0, 0, 0x2c, 'b', 0, 0, 0, 0, 0, 5, 1, 2, 3, 4}, 17, false},
        {"huge blob count", {0x2f, 0x61, 0, 0, 0x2c, 'b', 0, 0, 0x7f, 0xff, 0xff, 0xff}, 17, false},
        {"unknown tag", {0x2f, 0x61, 0, 0, 0x2c, 'x', 'i', 0, 0, 0, 0, 1}, 18, false},
        {"unknown tag after a good one",
         {0x2f, 0x61, 0, 0, 0x2c, 'i', 'x', 'i', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2},
         18,
         false},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OscMessage m;
        // A marker: it survives a refusal that leaves the message untouched and is gone after a
        // later failure.
        m.addInt32 (99);

        // Decoding runs on receiving threads: what it refuses is counted, never written out.
        const auto refusedBefore = OscMessage::getNumRefusedForUnknownTypeTag();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const auto code = m.decode (c.bytes.data(), c.bytes.size());
        // Both captures end before the first expectation, as a failure reported during a capture
        // would be swallowed by it.
        const auto printedOnError = testing::internal::GetCapturedStderr();
        const auto printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ (code, c.code);
        EXPECT_EQ (m.getNumArguments(), c.untouched ? 1 : 0);
        EXPECT_EQ (m.getAddress(), "");
        EXPECT_EQ (printed, "");
        EXPECT_EQ (printedOnError, "");
        // The count is shared by all messages and grows from case to case, so only the difference
        // is compared. Missing data, code 17, does not count.
        EXPECT_EQ (OscMessage::getNumRefusedForUnknownTypeTag() - refusedBefore, c.code == 18 ? 1u : 0u);

        // The constructor returns no code, so a caller learns of the failure from isValid alone.
        const OscMessage fresh (c.bytes.data(), c.bytes.size());
        EXPECT_FALSE (fresh.isValid());
        EXPECT_TRUE (fresh.isEmpty());
    }
}

TEST (OscMessage, AddressMustBeginWithSlash)
{
    OscMessage m ("abc");
    EXPECT_EQ (m.getAddress(), "");
    EXPECT_TRUE (m.isEmpty());
    EXPECT_FALSE (m.isValid());

    EXPECT_EQ (m.setAddress ("/ok"), 0);
    // A refused address leaves the earlier one in place, so the message stays valid.
    EXPECT_EQ (m.setAddress ("bad"), 6);
    EXPECT_EQ (m.getAddress(), "/ok");
    EXPECT_TRUE (m.isValid());

    // Empty and valid are separate questions: arguments without an address make a message that is
    // neither.
    OscMessage argumentsOnly;
    argumentsOnly.addInt32 (1);
    EXPECT_FALSE (argumentsOnly.isEmpty());
    EXPECT_FALSE (argumentsOnly.isValid());

    // clear drops address and arguments but keeps the time tag, so a message used again carries
    // the old one until it is set anew.
    m.timeTag = 42;
    m.addInt32 (1);
    m.clear();
    EXPECT_TRUE (m.isEmpty());
    EXPECT_EQ (m.timeTag, 42u);
}

// The message takes 16 bytes for the address, 8 for the tags, 4 for the int, 8 for the string and
// 12 for the blob, 48 in all. Each capacity from 0 to 47 is tried, so the cut falls at every place
// within and between these parts.
TEST (OscMessage, ShortBuffersGetAShortCountAndNoByteBeyondThem)
{
    OscMessage m ("/long/address");
    m.addInt32 (5);
    m.addString ("text");
    const char blob[] = "blob!";
    OscArgument b;
    b.setBlob (blob, 5);
    m.addArgument (b);

    const auto full = m.getEncodedSize();
    const auto expected = encode (m);

    for (std::size_t capacity = 0; capacity < full; ++capacity)
    {
        // Exactly sized, so that a sanitizer catches a write past the end.
        auto buffer = std::make_unique<std::uint8_t[]> (capacity + 1);
        // Starting one byte into the block keeps the buffer's end at the block's end and makes its
        // start unaligned, so encode may not rely on alignment.
        const auto written = m.encode (buffer.get() + 1, capacity);

        EXPECT_LT (written, full);
        EXPECT_LE (written, capacity);
        // What was written must be the beginning of the full encoding, not merely some bytes that
        // fit.
        EXPECT_TRUE (std::equal (buffer.get() + 1, buffer.get() + 1 + written, expected.begin()));
    }
}

TEST (OscArgument, RendersAsText)
{
    auto text = [] (void (*set) (OscArgument&))
    {
        OscArgument a;
        set (a);
        return a.toString();
    };

    EXPECT_EQ (text ([] (OscArgument& a) { a.setBool (true); }), "true");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setBool (false); }), "false");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setNil(); }), "Nil");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setInfinitum(); }), "inf");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setArrayBegin(); }), "[");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setArrayEnd(); }), "]");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setSymbol ("sym"); }), "sym");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setBlob ("\x01\xff", 2); }), "blob[0x01,0xff]");
    // A null pointer is allowed together with size 0 and gives a blob without bytes.
    EXPECT_EQ (text ([] (OscArgument& a) { a.setBlob (nullptr, 0); }), "blob[]");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setChar ('q'); }), "'q'");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setFloat32 (0.5f); }), "0.500000");
    // Written out in full, not with an exponent: a sign, 301 digits, the point and six decimals
    // make 309 characters, more than a small fixed buffer would hold.
    EXPECT_EQ (text ([] (OscArgument& a) { a.setDouble (-1e300); }).size(), 309u);
    EXPECT_EQ (text ([] (OscArgument& a) { a.setInt32 (-7); }), "-7");
    EXPECT_EQ (text ([] (OscArgument& a) { a.setInt64 (-8000000000); }), "-8000000000");
    // The largest 64-bit value, which would come out as -1 if it were treated as signed.
    EXPECT_EQ (text ([] (OscArgument& a) { a.setTimeTag (18446744073709551615ull); }), "18446744073709551615");
    EXPECT_EQ (text (
                   [] (OscArgument& a) {
                       a.setMidiMessage ({0, 144, 60, 100});
                   }),
               "midi[portID=0,status=144,data1=60,data2=100]");
    // Red is the highest byte and alpha the lowest: ff, 00, 80 and 40 are 255, 0, 128 and 64.
    EXPECT_EQ (text ([] (OscArgument& a) { a.setColour (0xff008040); }), "rgba[255,0,128,64]");
    // An argument that was never set has no type and renders as no text, unlike Nil, which has a
    // word of its own.
    EXPECT_EQ (OscArgument().toString(), "");
}
