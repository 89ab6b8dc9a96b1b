/*
 * Checks decoding, walking and encoding of OSC bundles against packets put together byte by byte.
 * The helpers build a header and append elements with their sizes. A packet then goes either
 * through OscBundle, which builds a tree and visits its messages, or through
 * forEachEncodedMessage, which walks the bytes with one reused message. Both ways have to deliver
 * the same messages and time tags and return the same codes.
 */
#include "outputs/OscBundle.h"
#include "outputs/OscBytes.h"
#include "support/OscPacketBytes.h"

#include <gtest/gtest.h>

namespace
{
// An OSC bundle starts with 16 bytes: the identifier with its closing zero, then the time tag in
// bytes 8 to 15.
Bytes bundleHeader (std::uint64_t timeTag)
{
    Bytes b{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    OscBytes::writeUint64 (b.data() + 8, timeTag);
    return b;
}

// Each element is led by its size in four bytes, which does not count those four. An element may
// be a message or a whole bundle.
void appendElement (Bytes& bundle, const Bytes& element)
{
    std::uint8_t size[4];
    OscBytes::writeUint32 (size, (std::uint32_t) element.size());
    bundle.insert (bundle.end(), size, size + 4);
    bundle.insert (bundle.end(), element.begin(), element.end());
}

Bytes messageBytes (const std::string& address, int value)
{
    OscMessage m (address);
    m.addInt32 (value);
    return encode (m);
}

// Keeps a copy of the address, because a walk may use the same message object again for the next
// element.
struct Delivered
{
    std::string address;
    std::uint64_t timeTag;
};

std::vector<Delivered> flatten (const OscBundle& bundle)
{
    std::vector<Delivered> result;
    bundle.forEachMessage ([&] (const OscMessage& m) { result.push_back ({m.getAddress(), m.timeTag}); });
    return result;
}

// As a receiver walks the bytes: one message's storage, reused for each.
std::vector<Delivered> flattenEncoded (const Bytes& bytes, int& code)
{
    std::vector<Delivered> result;
    // Starts with old contents, so an address that the walk fails to replace would show up in the
    // result.
    OscMessage scratch ("/left/over/from/before");
    scratch.addString ("and its argument");
    code = OscBundle::forEachEncodedMessage (bytes.data(), bytes.size(), scratch,
                                             [&] (const OscMessage& m) {
                                                 result.push_back ({ m.getAddress(), m.timeTag });
                                             });
    return result;
}

bool operator== (const Delivered& a, const Delivered& b) { return a.address == b.address && a.timeTag == b.timeTag; }
} // namespace

TEST (OscBundle, HeaderAloneIsAValidEmptyBundle)
{
    const auto bytes = bundleHeader (77);
    const OscBundle b (bytes.data(), bytes.size());

    EXPECT_TRUE (b.isValid());
    EXPECT_TRUE (b.isEmpty());
    EXPECT_EQ (b.timeTag, 77u);
    EXPECT_TRUE (flatten (b).empty());
    EXPECT_EQ (OscBundle::minimumSize, 16u);
}

TEST (OscBundle, NestedBundlesFlattenDepthFirstOuterMessageFirst)
{
    auto nested = bundleHeader (2);
    appendElement (nested, messageBytes ("/two", 2));
    appendElement (nested, messageBytes ("/three", 3));

    auto outer = bundleHeader (1);
    appendElement (outer, messageBytes ("/one", 1));
    appendElement (outer, nested);
    appendElement (outer, messageBytes ("/four", 4));

    OscBundle b;
    ASSERT_EQ (b.decode (outer.data(), outer.size()), 0);
    ASSERT_EQ (b.getNumElements(), 3);

    const auto delivered = flatten (b);
    ASSERT_EQ (delivered.size(), 4u);

    // Walking the bytes without building the bundle delivers the same.
    int code = -1;
    EXPECT_TRUE (flattenEncoded (outer, code) == delivered);
    EXPECT_EQ (code, 0);
    EXPECT_EQ (delivered[0].address, "/one");
    EXPECT_EQ (delivered[1].address, "/two");
    EXPECT_EQ (delivered[2].address, "/three");
    EXPECT_EQ (delivered[3].address, "/four");

    // Each element carries the time tag of the bundle that directly holds it.
    EXPECT_EQ (delivered[0].timeTag, 1u);
    EXPECT_EQ (delivered[1].timeTag, 2u);
    EXPECT_EQ (delivered[2].timeTag, 2u);
    // Element 1 is the nested bundle. Decoding gave it the outer tag 1, although its messages were
    // delivered with 2.
    EXPECT_EQ (b.getElement (1).timeTag, 1u);

    // Re-encoding gives back the same bytes apart from the nested bundle's
    // time tag, which took its container's.
    auto expected = outer;
    // Outer header 16, size 4, first message 16, nested size 4 and identifier 8: the tag starts at
    // byte 48.
    const auto nestedTimeTagAt = 16 + 4 + messageBytes ("/one", 1).size() + 4 + 8;
    OscBytes::writeUint64 (expected.data() + nestedTimeTagAt, 1);
    EXPECT_EQ (encode (b), expected);
}

TEST (OscBundle, BuiltBundleEncodesInTheBundleLayout)
{
    OscBundle b;
    b.timeTag = 0x0102030405060708ull;
    b.addElement (std::make_unique<OscMessage> ("/a"));

    const Bytes expected{'#', 'b', 'u', 'n', 'd', 'l', 'e',  0,    1, 2, 3,    4, 5, 6,
                         7,   8,   0,   0,   0,   8,   0x2f, 0x61, 0, 0, 0x2c, 0, 0, 0};
    EXPECT_EQ (b.getEncodedSize(), expected.size());
    EXPECT_EQ (encode (b), expected);

    for (std::size_t capacity = 0; capacity < expected.size(); ++capacity)
    {
        // The encoder gets exactly capacity bytes that end where the allocation ends, so a write
        // too far leaves the buffer. The offset of 1 also gives it an odd address.
        auto buffer = std::make_unique<std::uint8_t[]> (capacity + 1);
        EXPECT_LE (b.encode (buffer.get() + 1, capacity), capacity);
    }
}

TEST (OscBundle, MalformedBundlesFailWholeWithTheirCode)
{
    auto withElement = [] (const Bytes& element)
    {
        auto b = bundleHeader (0);
        appendElement (b, element);
        return b;
    };

    auto secondTruncated = bundleHeader (0);
    appendElement (secondTruncated, messageBytes ("/first", 1));
    // The type tag announces an int32 but no bytes follow. The valid message before it must not be
    // delivered either.
    appendElement (secondTruncated, {0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0});

    auto failingNested = bundleHeader (0);
    appendElement (failingNested, withElement ({0x2f, 0x61, 0, 0, 0x2c, 'x', 0, 0}));

    auto sizeSaysEight = bundleHeader (0);
    sizeSaysEight.insert (sizeSaysEight.end(), {0, 0, 0, 8});

    auto negativeSize = bundleHeader (0);
    // 0xfffffffc is -4 when read as a signed 32-bit size.
    negativeSize.insert (negativeSize.end(), {0xff, 0xff, 0xff, 0xfc, 0x2f, 0x61, 0, 0});

    auto notMultipleOf4 = bundleHeader (0);
    notMultipleOf4.push_back (0);

    auto twelveBytes = bundleHeader (0);
    twelveBytes.resize (12);

    auto badIdentifier = bundleHeader (0);
    badIdentifier[6] = 'E';

    auto notHash = bundleHeader (0);
    notHash[0] = '/';

    // Errors in the bundle's own frame have their own codes, while an element that cannot be
    // decoded, or whose size is zero or negative, gives 26, even when the cause lies in a nested
    // bundle.
    const struct
    {
        const char* name;
        Bytes bytes;
        int code;
    } cases[] = {
        {"twelve bytes", twelveBytes, 22},
        {"not a multiple of 4", notMultipleOf4, 2},
        {"first byte not #", notHash, 24},
        {"identifier wrong", badIdentifier, 25},
        {"element runs past the end", sizeSaysEight, 17},
        {"element size 0", withElement ({}), 26},
        {"negative element size", negativeSize, 26},
        {"element neither message nor bundle", withElement ({'x', 0, 0, 0}), 26},
        {"element too short for a message", withElement ({0x2f, 0x61, 0x62, 0}), 26},
        {"second message truncated", secondTruncated, 26},
        {"nested bundle fails", failingNested, 26},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OscBundle b;
        testing::internal::CaptureStdout();
        const auto code = b.decode (c.bytes.data(), c.bytes.size());
        // Ends the capture and discards the text. GoogleTest allows one stdout capture at a time,
        // so this has to come before the next one starts.
        testing::internal::GetCapturedStdout();

        EXPECT_EQ (code, c.code);
        EXPECT_FALSE (b.isValid());
        EXPECT_TRUE (b.isEmpty());
        EXPECT_TRUE (flatten (b).empty());

        int walkCode = -1;
        testing::internal::CaptureStdout();
        // Even with a valid first message the walk delivers nothing, so the packet has to be
        // checked to its end before the first call.
        EXPECT_TRUE (flattenEncoded (c.bytes, walkCode).empty());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ (walkCode, c.code);

        // A failed decode leaves the bundle empty but invalid, and clear makes it valid again.
        b.clear();
        EXPECT_TRUE (b.isValid());
    }
}

TEST (OscBundle, NestingAsDeepAsALargestDatagramAllowsDecodesAndFlattens)
{
    // Each level costs 20 bytes: 65535 bytes hold over 3000 levels.
    auto packet = bundleHeader (9);
    appendElement (packet, messageBytes ("/deep", 1));

    // The innermost bundle has 36 bytes. Adding 20 per level gives 3274 rounds and 65516 bytes;
    // one more would make 65536.
    while (packet.size() + 20 <= 65535)
    {
        auto outer = bundleHeader (9);
        appendElement (outer, packet);
        packet = std::move (outer);
    }

    const OscBundle b (packet.data(), packet.size());
    ASSERT_TRUE (b.isValid());

    const auto delivered = flatten (b);
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].address, "/deep");
    // All levels have tag 9, so taking over the container's tag changes nothing and the bytes
    // match exactly.
    EXPECT_EQ (encode (b), packet);
}
