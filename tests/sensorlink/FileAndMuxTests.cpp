/*
 * Runs whole connections, first over a replayed file and then over mux channels that share one TCP
 * link to a simulated module. An ItemRecorder attached to a connection's dispatcher collects what
 * it receives, and statisticsOf gives the bytes it counted. A mux channel is a connection built on
 * its parent's cell: what it sends goes out through the parent behind a ^ and a channel byte, and
 * lines coming in are sorted by that byte.
 */
#include "ConnectionProbes.h"
#include "ItemRecorder.h"
#include "SimulatedModule.h"
#include "TemporaryFolder.h"
#include "Waiting.h"
#include "sensorlink/connection.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
Dispatcher& dispatcherOf (Connection& c) { return c.getCell()->transport->getReceiver()->receiver.getDispatcher(); }

std::vector<std::uint8_t> bytes (std::string_view text) { return { text.begin(), text.end() }; }
} // namespace

TEST (FileReplay, ReplaysEveryByteThenOneEndOfFile)
{
    TemporaryFolder folder;
    const auto path = (folder / "capture.bin").string();
    std::string content;

    for (int i = 0; i < 1000; ++i)
        content += "T," + std::to_string (i) + ",21.5\n";

    std::ofstream (path, std::ios::binary) << content;

    Connection connection (FileConfig { path });
    // Attached before the connection opens, so the first items of the replay cannot be missed.
    ItemRecorder recorder (dispatcherOf (connection));
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    // 1000 lines plus the EndOfFile that closes the replay.
    ASSERT_TRUE (recorder.waitForItems (1001));
    const auto items = recorder.items();
    ASSERT_EQ (items.size(), 1001u);

    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ (std::get<SENSORLINK_TemperatureMessage> (items[i]).timestamp, i);

    EXPECT_TRUE (std::holds_alternative<EndOfFile> (items.back()));
    EXPECT_EQ (statisticsOf (connection).dataTotal, content.size());
    // The connection closes by itself after the end of the file, possibly a little later than the
    // last item, hence the wait.
    EXPECT_TRUE (eventually ([&] { return ! connection.isOpen(); }));
    EXPECT_FALSE (connection.ping());

    // A second open replays from the start.
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    // The recorder still holds the first 1001 items, and the byte count also carries on over the
    // second open.
    ASSERT_TRUE (recorder.waitForItems (2002));
    EXPECT_EQ (statisticsOf (connection).dataTotal, 2 * content.size());
}

TEST (FileReplay, EmptyAndMissingFiles)
{
    TemporaryFolder folder;
    // The unnamed stream creates the file and closes it at once, leaving it with no bytes.
    std::ofstream (folder / "empty.bin");
    Connection empty (FileConfig { (folder / "empty.bin").string() });
    ItemRecorder recorder (dispatcherOf (empty));
    ASSERT_EQ (empty.open(), SENSORLINK_ResultOk);
    ASSERT_TRUE (recorder.waitForItems (1));
    EXPECT_TRUE (std::holds_alternative<EndOfFile> (recorder.items()[0]));

    Connection missing (FileConfig { (folder / "missing.bin").string() });
    EXPECT_EQ (missing.open(), SENSORLINK_ResultNotFound);
    Connection folderPath (FileConfig { folder.get().string() });
    EXPECT_EQ (folderPath.open(), SENSORLINK_ResultIsADirectory);
}

TEST (MuxChannel, FramesOutgoingAndSortsIncomingByChannel)
{
    SimulatedModule module ({});
    Connection parent (TcpConfig { loopback, module.getPort() });
    Connection channel3 (MuxConfig { 3, parent.getCell() });
    Connection channel4 (MuxConfig { 4, parent.getCell() });
    EXPECT_EQ (channel3.getType(), 6);
    EXPECT_EQ (displayText (channel3.getConfig()), "Mux 0x03, TCP 127.0.0.1:" + std::to_string (module.getPort()));

    // A child opens while its parent has never been opened.
    ASSERT_EQ (channel3.open(), SENSORLINK_ResultOk);
    ASSERT_EQ (channel4.open(), SENSORLINK_ResultOk);
    ASSERT_EQ (parent.open(), SENSORLINK_ResultOk);
    ItemRecorder parentItems (dispatcherOf (parent));
    ItemRecorder items3 (dispatcherOf (channel3));
    ItemRecorder items4 (dispatcherOf (channel4));

    auto sender = channel3.getCell()->transport->getWriteSender();
    ASSERT_TRUE (sender);
    (*sender)->send (bytes ("X\n"));
    // Four bytes are expected: 0x5E, which is ^, the channel number 3, and then the X and line
    // feed that were sent.
    ASSERT_TRUE (eventually ([&] { return module.receivedBytes().size() >= 4; }));
    EXPECT_EQ (module.receivedBytes(), (std::vector<std::uint8_t> { 0x5E, 0x03, 0x58, 0x0A }));

    // The channel is handed "abc" and a line feed, and no message type has the identifier a.
    module.sendRaw ({ 0x5E, 0x03, 0x61, 0x62, 0x63, 0x0A });
    // T is not a hexadecimal digit, so the escape for the channel byte ends before it.
    module.sendRaw (bytes ("^\x03T,9,1\n"));
    ASSERT_TRUE (items3.waitForItems (2));
    EXPECT_EQ (std::get<ReceiveError> (items3.items()[0]), ReceiveError::InvalidIdentifier);
    EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (items3.items()[1]).timestamp, 9u);
    // The two bytes in front of each line are not counted: "abc" and "T,9,1" with their line feeds
    // make 4 and 6.
    EXPECT_EQ (statisticsOf (channel3).dataTotal, 4u + 6u);
    EXPECT_EQ (statisticsOf (channel4).dataTotal, 0u);

    // Channel 10 is a line feed: the parent's line ends at the channel byte.
    module.sendRaw ({ 0x5E, 0x0A, 0x61, 0x0A });
    ASSERT_TRUE (parentItems.waitUntil (
        [] (auto& all)
        {
            for (auto& item : all)
                if (auto* e = std::get_if<ReceiveError> (&item); e && *e == ReceiveError::MuxLineTooShort)
                    return true;
            return false;
        }));

    // Once closed, the channel hears nothing more.
    channel3.close();
    ASSERT_TRUE (eventually ([&] { return ! channel3.isOpen(); }));
    module.sendRaw (bytes ("^\x03T,10,1\n"));
    // Sent after the line for channel 3 on the same link: once channel 4 has this one, the earlier
    // line has passed, so the unchanged count of 2 shows that the closed channel did not get it.
    module.sendRaw (bytes ("^\x04T,11,1\n"));
    ASSERT_TRUE (items4.waitForItems (1));
    EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (items4.items()[0]).timestamp, 11u);
    EXPECT_EQ (items3.items().size(), 2u);
}

TEST (MuxChannel, DisplayTextNamesTheParent)
{
    Connection parent (UsbConfig { "COM3" });
    // The channel is shown as two hexadecimal digits, followed by the parent's own text. No
    // connection is opened for this, and a parent that is itself a channel adds its prefix in the
    // same way.
    EXPECT_EQ (displayText (MuxConfig { 10, parent.getCell() }), "Mux 0x0A, USB COM3");
    Connection child (MuxConfig { 0, parent.getCell() });
    EXPECT_EQ (displayText (MuxConfig { 255, child.getCell() }), "Mux 0xFF, Mux 0x00, USB COM3");
}
