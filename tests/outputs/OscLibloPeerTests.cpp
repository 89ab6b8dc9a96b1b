// liblo, another OSC implementation, proves the wire format: its oscsend
// encodes and sends, its oscdump receives and prints.

#include "outputs/OscReceiver.h"
#include "outputs/OscUdpSender.h"
#include "support/OscRecorder.h"
#include "support/Oscdump.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

namespace
{
// The string is sized by getEncodedSize and then cut to the count encode returns, so a short write
// shows as a difference in length instead of hiding behind trailing zeros.
std::string encodedText (const OscMessage& m)
{
    std::string bytes (m.getEncodedSize(), '\0');
    bytes.resize (m.encode (bytes.data(), bytes.size()));
    return bytes;
}
} // namespace

// Each case is proved both ways: our encoding must equal what oscsend writes out, and those same
// bytes, decoded and encoded again by us, must come back unchanged.
TEST (OscLibloPeer, EncodingIsByteForByteLiblos)
{
    const struct
    {
        // The type tags as one word, then a word for each value. T, F and N carry no data, so "TF"
        // stands alone and "mN" is followed by one value.
        std::vector<std::string> oscsendArguments;
        void (*add) (OscMessage&);
    } cases[] = {
        {{}, [] (OscMessage&) {}},
        {{"i", "-1"}, [] (OscMessage& m) { m.addInt32 (-1); }},
        {{"f", "1.0"}, [] (OscMessage& m) { m.addFloat32 (1.0f); }},
        {{"s", ""}, [] (OscMessage& m) { m.addString (""); }},
        {{"s", "abc"}, [] (OscMessage& m) { m.addString ("abc"); }},
        {{"s", "abcd"}, [] (OscMessage& m) { m.addString ("abcd"); }},
        {{"d", "-2.5"}, [] (OscMessage& m) { m.addDouble (-2.5); }},
        {{"TF"}, [] (OscMessage& m) { m.addBool (true), m.addBool (false); }},
        {{"hSc", "-8000000000", "sym", "A"},
         [] (OscMessage& m)
         {
             // -8000000000 does not fit in 32 bits, so a value cut to an int32 on the way would
             // give other bytes.
             OscArgument h, sym, c;
             h.setInt64 (-8000000000);
             sym.setSymbol ("sym");
             c.setChar ('A');
             m.addArgument (h), m.addArgument (sym), m.addArgument (c);
         }},
        {{"mN", "0090407f"},
         [] (OscMessage& m)
         {
             // The hex word 0090407f is the same four bytes in the same order: 00, 90, 40, 7f. Nil
             // adds its tag and nothing after it.
             OscArgument midi, nil;
             midi.setMidiMessage ({0x00, 0x90, 0x40, 0x7f});
             nil.setNil();
             m.addArgument (midi), m.addArgument (nil);
         }},
        {{"ifs", "2", "0.25", "hello"},
         [] (OscMessage& m) { m.addInt32 (2), m.addFloat32 (0.25f), m.addString ("hello"); }},
    };

    for (auto& c : cases)
    {
        std::vector<std::string> command{"oscsend", "-", "/synth/filter"};
        command.insert (command.end(), c.oscsendArguments.begin(), c.oscsendArguments.end());
        std::string trace;
        for (auto& a : c.oscsendArguments)
            trace += a + " ";
        SCOPED_TRACE (trace);

        const auto liblo = PeerProcess::run (command);
        ASSERT_TRUE (liblo.has_value()) << "liblo's oscsend is needed (scripts/setup installs liblo-tools)";

        OscMessage ours ("/synth/filter");
        c.add (ours);
        EXPECT_EQ (encodedText (ours), *liblo);

        OscMessage decoded;
        EXPECT_EQ (decoded.decode (liblo->data(), liblo->size()), 0);
        EXPECT_EQ (encodedText (decoded), *liblo);
    }
}

TEST (OscLibloPeer, MessagesSentByLibloArriveDecoded)
{
    // Declared before the receiver, so it is destroyed after it: the receiver holds a pointer to
    // this listener.
    OscRecorder recorder;
    OscReceiver receiver;
    receiver.addListener (&recorder);
    // Port 0 lets the system pick a free port, so parallel runs do not collide; getBoundPort then
    // tells oscsend where to send.
    ASSERT_TRUE (receiver.connectToPort (0));

    // Nine tags but seven values, as T and F take none: x belongs to c and 01903c64 to m.
    const auto sent =
        PeerProcess::run ({"oscsend", "127.0.0.1", std::to_string (receiver.getBoundPort()), "/from/liblo", "ifsdhTFcm",
                           "42", "0.5", "text", "1.25", "-5", "x", "01903c64"});
    ASSERT_TRUE (sent.has_value()) << "liblo's oscsend is needed (scripts/setup installs liblo-tools)";
    // That oscsend has ended does not mean its datagram has been received and decoded, so the
    // recorder is waited on before it is read.
    ASSERT_TRUE (recorder.waitForAddress ("/from/liblo"));

    const auto m = recorder.getMessages().front();
    ASSERT_EQ (m.getNumArguments(), 9);
    EXPECT_EQ (m.getArgument (0).getInt32(), 42);
    EXPECT_EQ (m.getArgument (1).getFloat32(), 0.5f);
    EXPECT_EQ (m.getArgument (2).getString(), "text");
    EXPECT_EQ (m.getArgument (3).getDouble(), 1.25);
    EXPECT_EQ (m.getArgument (4).getInt64(), -5);
    EXPECT_TRUE (m.getArgument (5).isTrue());
    EXPECT_TRUE (m.getArgument (6).isBool());
    EXPECT_FALSE (m.getArgument (6).isTrue());
    EXPECT_EQ (m.getArgument (7).getChar(), 'x');
    // 01903c64 byte by byte: 0x01 is port 1, 0x90 is 144, 0x3c is 60 and 0x64 is 100.
    EXPECT_EQ (m.getArgument (8).toString(), "midi[portID=1,status=144,data1=60,data2=100]");
}

TEST (OscLibloPeer, OscdumpPrintsWhatWeSend)
{
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    OscMessage m ("/a");
    m.addInt32 (1);
    m.addFloat32 (2.5f);
    m.addInt32 (-3);
    m.addString ("hello");
    m.addBool (true);
    m.addDouble (0.125);
    ASSERT_TRUE (dump.sender.sendTo (m, "127.0.0.1", dump.port));
    // The tag list shows the order of the arguments and the quotes the string; T has no data, so
    // it is printed as #T.
    EXPECT_EQ (dump.nextMessage(), "/a ifisTd 1 2.500000 -3 \"hello\" #T 0.125000");

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/in/bundle"));
    ASSERT_TRUE (dump.sender.sendTo (bundle, "127.0.0.1", dump.port));
    // The element is printed like a message sent alone. Without arguments, the line still ends in
    // the space after the address.
    EXPECT_EQ (dump.nextMessage(), "/in/bundle ");
}
