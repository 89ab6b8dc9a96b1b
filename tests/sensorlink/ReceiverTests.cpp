/*
 * Feeds raw bytes to a Receiver and checks the items its dispatcher delivers and the counters it
 * keeps. Bytes are gathered into lines ended by a line feed, and a finished line yields one item:
 * a decoded message, a command response, mux data or a ReceiveError. Delivery may happen on the
 * dispatcher's own thread, so the tests wait for a number of items before they look at them. The
 * fixture covers line splitting, length limits, datagram ends, escapes and error kinds. The last
 * two tests build their own receiver, because they check delivery across its destruction and the
 * thread on which callbacks run.
 */
#include "ItemRecorder.h"
#include "Waiting.h"
#include "sensorlink/connections/transport.h"
#include "sensorlink/receiver.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace sensorlib;
using sensorlink_test::ItemRecorder;
using sensorlink_test::tagsOf;

namespace
{
// Positions of the alternatives in the DispatchItem variant, compared with index(). Reordering the
// variant's alternatives means changing these numbers too.
constexpr std::size_t errorTag = 0, commandTag = 2, muxTag = 3, inertialTag = 4, quaternionTag = 6, temperatureTag = 13,
                      batteryTag = 14, notificationTag = 17, errorMessageTag = 18;

class ReceiverTest : public ::testing::Test
{
protected:
    // Must be declared before the recorder, which is built from this receiver's dispatcher;
    // members are destroyed in reverse, so the recorder goes first.
    Receiver receiver;
    ItemRecorder recorder { receiver.getDispatcher() };

    void feed (std::string_view text) { feed (std::vector<std::uint8_t> (text.begin(), text.end())); }
    // Braced byte lists choose this overload. Bytes go in without a terminator or an added line
    // feed, so a test decides itself where a line ends.
    void feed (const std::vector<std::uint8_t>& bytes) { receiver.processBytes (bytes.data(), bytes.size()); }

    // The count is a total since the start of the test, not the number of further items. A
    // time-out is recorded as a failure but does not stop the test, so fewer items may come back.
    std::vector<DispatchItem> waitItems (std::size_t count)
    {
        EXPECT_TRUE (recorder.waitForItems (count));
        return recorder.items();
    }

    // Waits for index + 1 items because the index starts at 0. A missing item or one that is no
    // error throws, which fails the test.
    ReceiveError errorAt (std::size_t index)
    {
        auto items = waitItems (index + 1);
        return std::get<ReceiveError> (items.at (index));
    }
};
} // namespace

TEST_F (ReceiverTest, LinesMayArriveInAnyChunks)
{
    feed ("T,1,2");
    // Completes the temperature begun in the first chunk, "2" and "0.5" making 20.5, and brings
    // two whole lines with it. The chunks are 5 and 21 bytes long, line feeds included.
    feed ("0.5\nB,2,1,2,3\nN,3,hi\n");
    const auto items = waitItems (3);
    EXPECT_EQ (tagsOf (items), (std::vector<std::size_t> { temperatureTag, batteryTag, notificationTag }));
    EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (items[0]).temperature, 20.5f);
    EXPECT_EQ (receiver.getStatistics().dataTotal, 5u + 21u);
    EXPECT_EQ (receiver.getStatistics().messageTotal, 3u);
    EXPECT_EQ (receiver.getStatistics().errorTotal, 0u);
}

TEST_F (ReceiverTest, PartialLineOnlyCountsBytes)
{
    feed ("0123456789");
    EXPECT_EQ (receiver.getStatistics().dataTotal, 10u);
    EXPECT_EQ (receiver.getStatistics().messageTotal + receiver.getStatistics().errorTotal, 0u);
    // Only the line feed turns the ten waiting digits into a line, which is then refused because
    // '0' starts no known kind of line.
    feed ("\n");
    EXPECT_EQ (errorAt (0), ReceiveError::InvalidIdentifier);
}

TEST_F (ReceiverTest, FailedLinesAreCountedAndReported)
{
    feed ("\n");                          // empty line
    feed ("^\n");                         // mux line too short
    feed ({ 'T', 0xDB, 0x41, '\n' });     // bad escape
    feed ({ 'T', ',', '1', 0xDB, '\n' }); // escape byte before the newline
    feed ("{\"a\":1\n");
    feed ("[1]\n"); // not a data identifier
    feed ("{\"a\":1,\"b\":2}\n");
    // The leading brace sends this to the JSON check, hence InvalidJson, whereas "[1]" above is
    // already refused by its first character.
    feed ("{[1]\n");
    const auto items = waitItems (8);
    const std::vector<ReceiveError> expected { ReceiveError::InvalidIdentifier,     ReceiveError::MuxLineTooShort,
                                               ReceiveError::InvalidEscape,         ReceiveError::InvalidEscape,
                                               ReceiveError::InvalidJson,           ReceiveError::InvalidIdentifier,
                                               ReceiveError::JsonNotSingleKeyValue, ReceiveError::InvalidJson };

    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (std::get<ReceiveError> (items[i]), expected[i]) << i;

    EXPECT_EQ (receiver.getStatistics().errorTotal, 8u);
    EXPECT_EQ (receiver.getStatistics().messageTotal, 0u);
}

TEST_F (ReceiverTest, LongestLineAndOverruns)
{
    // A notification line of exactly 4095 bytes, newline included, decodes.
    std::string longest = "N,1," + std::string (4095 - 5, 'a') + "\n";
    ASSERT_EQ (longest.size(), 4095u);
    feed (longest);
    auto items = waitItems (1);
    ASSERT_EQ (items[0].index(), notificationTag);
    // The line holds 4090 letters of text, but the message keeps only the first 255.
    EXPECT_EQ (std::get<SENSORLINK_NotificationMessage> (items[0]).text_length, 255u);

    // One more byte: the newline lands in the 4096th place and is lost with its line.
    std::string tooLong = "N,1," + std::string (4096 - 5, 'a') + "\n";
    feed (tooLong);
    EXPECT_EQ (errorAt (1), ReceiveError::LineTooLong);
    // Shows that the overrun leaves nothing behind: the very next line decodes normally.
    feed ("T,1,1\n");
    items = waitItems (3);
    EXPECT_EQ (items[2].index(), temperatureTag);

    // 5000 bytes: one overrun, then the last 904 bytes form a line of their own.
    std::string overrun (4096, 'x');
    // The error is raised once 4096 bytes are gathered without a line feed, and gathering starts
    // afresh there. The rest is 4 + 899 + 1 = 904 bytes, a complete notification.
    overrun += "N,2," + std::string (904 - 5, 'b') + "\n";
    ASSERT_EQ (overrun.size(), 5000u);
    feed (overrun);
    items = waitItems (5);
    EXPECT_EQ (std::get<ReceiveError> (items[3]), ReceiveError::LineTooLong);
    ASSERT_EQ (items[4].index(), notificationTag);
    EXPECT_EQ (std::get<SENSORLINK_NotificationMessage> (items[4]).timestamp, 2u);
    EXPECT_EQ (receiver.getStatistics().errorTotal, 2u);
}

TEST_F (ReceiverTest, ADatagramsEndEndsItsLineAndOneCutShortLosesIt)
{
    struct Datagram
    {
        std::string bytes;
        // Passed to endDatagram: true when the datagram was longer than what was received of it.
        bool cut;
    };

    const Datagram datagrams[] = {
        { "T,1,20\nT,2,", false }, // the last line ends with the datagram
        { "T,3,21\n", false },
        { "T,4,22\nN,5,partly rece", true }, // cut short: the line it was cut in is lost
        { "ived\nT,6,23", false },
        { "", false },                      // an empty datagram ends nothing
        { "T,7,24\n", true },               // cut just after a line: what followed it is lost all the same
        { std::string (4095, 'x'), false }, // its line feed would be a line's 4096th byte: too long
        { "T,8,25\n", false },
    };

    for (const auto& d : datagrams)
    {
        feed (d.bytes);
        // Has to follow the datagram's bytes, since it acts on whatever unfinished line they left.
        // Uncut, "T,2," is ended here and fails for its missing value; cut, "N,5,partly rece" is
        // dropped with LineTooLong, so that "ived" cannot be joined to it and is refused as a line
        // of its own.
        receiver.endDatagram (d.cut);
    }

    const auto items = waitItems (11);
    using Expected = std::variant<std::uint64_t, ReceiveError>; // a temperature's timestamp, or an error
    const std::vector<Expected> expected {
        1u,
        ReceiveError::InvalidTextFields,
        3u,
        4u,
        ReceiveError::LineTooLong,
        ReceiveError::InvalidIdentifier,
        6u,
        7u,
        ReceiveError::LineTooLong,
        ReceiveError::LineTooLong,
        8u,
    };
    ASSERT_EQ (items.size(), expected.size());

    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        if (const auto* timestamp = std::get_if<std::uint64_t> (&expected[i]))
        {
            // Checked before std::get, which would throw on another alternative and hide which
            // item was wrong.
            ASSERT_EQ (items[i].index(), temperatureTag) << i;
            EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (items[i]).timestamp, *timestamp) << i;
        }
        else
        {
            ASSERT_EQ (items[i].index(), errorTag) << i;
            EXPECT_EQ (std::get<ReceiveError> (items[i]), std::get<ReceiveError> (expected[i])) << i;
        }
    }

    EXPECT_EQ (receiver.getStatistics().messageTotal, 6u);
    EXPECT_EQ (receiver.getStatistics().errorTotal, 5u);
}

TEST_F (ReceiverTest, EscapesAreRemovedFromDataLinesOnly)
{
    // A binary quaternion whose w is 0x0A 0xDB 0x00 0x00 on the wire as escapes.
    std::vector<std::uint8_t> line { 0xD1, 7, 0, 0, 0, 0, 0, 0, 0, 0xDB, 0xDC, 0xDB, 0xDD, 0, 0 };
    line.insert (line.end(), 12, 0);
    line.push_back (0x0A);
    feed (line);
    auto items = waitItems (1);
    ASSERT_EQ (items[0].index(), quaternionTag);
    const auto w = std::get<SENSORLINK_QuaternionMessage> (items[0]).w;
    std::uint32_t bits;
    // Compares the bits rather than the float, as the value is a tiny denormal. The bytes 0A DB 00
    // 00 read as 0x0000DB0A in little-endian order.
    std::memcpy (&bits, &w, 4);
    EXPECT_EQ (bits, 0x0000DB0Au);

    // A text line gets a line feed in its text.
    feed ({ 'N', ',', '1', ',', 'a', 0xDB, 0xDC, 'b', '\n' });
    // A command line is passed on untouched: 0xDB is no valid JSON.
    feed ({ '{', '"', 'a', '"', ':', 0xDB, '}', '\n' });
    // A mux line keeps its escapes for the channel's own receiver.
    feed ({ '^', 3, 0xDB, 0xDC, '\n' });
    items = waitItems (4);
    // The unescaped line feed ends the text, so the 'b' after it is not part of the message.
    EXPECT_EQ (std::string (std::get<SENSORLINK_NotificationMessage> (items[1]).text), "a");
    EXPECT_EQ (std::get<ReceiveError> (items[2]), ReceiveError::InvalidJson);
    EXPECT_EQ (std::get<MuxData> (items[3]).payload, (std::vector<std::uint8_t> { 0xDB, 0xDC, '\n' }));
}

TEST_F (ReceiverTest, MuxAndCommandLines)
{
    // The shortest mux line accepted: marker, channel and line feed. The payload keeps the line
    // feed, so it is never empty here.
    feed ({ '^', 7, '\n' });
    feed ({ '^', 3, 'a', 'b', 'c', '\n' });
    // Spaces inside and around the object are accepted, and the delivered json is the compact form
    // without them.
    feed ("{ \"ping\" : null } \n");
    feed ("{\"ping\":{\"name\":\"x\"}}\r\n");
    const auto items = waitItems (4);
    EXPECT_EQ (tagsOf (items), (std::vector<std::size_t> { muxTag, muxTag, commandTag, commandTag }));
    EXPECT_EQ (std::get<MuxData> (items[0]).channel, 7);
    EXPECT_EQ (std::get<MuxData> (items[0]).payload, (std::vector<std::uint8_t> { '\n' }));
    EXPECT_EQ (std::get<MuxData> (items[1]).payload, (std::vector<std::uint8_t> { 'a', 'b', 'c', '\n' }));
    EXPECT_EQ (std::get<CommandMessage> (items[2]).json, "{\"ping\":null}");
    EXPECT_EQ (std::get<CommandMessage> (items[3]).value, "{\"name\":\"x\"}");
}

TEST_F (ReceiverTest, CrLfNumericLinesAndBinaryErrors)
{
    feed ("I,1000,0,0,0,0,0,1\r\n");
    // Zeros contain neither a line feed nor an escape byte, so the line reaches the length check
    // whole, with all 33 bytes.
    std::vector<std::uint8_t> shortInertial (33, 0);
    shortInertial[0] = 0xC9;
    shortInertial.back() = '\n';
    feed (shortInertial);
    // A well-formed line that carries an error text counts as a message with its own tag, unlike a
    // ReceiveError, which reports a line that could not be decoded.
    feed ("F,5,bad\n");
    const auto items = waitItems (3);
    EXPECT_EQ (tagsOf (items), (std::vector<std::size_t> { inertialTag, errorTag, errorMessageTag }));
    EXPECT_EQ (std::get<ReceiveError> (items[1]), ReceiveError::InvalidBinaryLength);
}

TEST (ReceiverLifetime, ItemsQueuedBeforeDestructionAreDelivered)
{
    // Held by pointer because it can only be built once the receiver exists, yet has to outlive it
    // to collect what is delivered during destruction.
    std::unique_ptr<ItemRecorder> recorder;
    {
        Receiver receiver;
        recorder = std::make_unique<ItemRecorder> (receiver.getDispatcher());

        for (int i = 0; i < 200; ++i)
        {
            const auto line = "T," + std::to_string (i) + ",1\n";
            receiver.processBytes (reinterpret_cast<const std::uint8_t*> (line.data()), line.size());
        }
    }
    ASSERT_TRUE (recorder->waitForItems (200));
    const auto items = recorder->items();

    // The timestamps were numbered from 0 as the lines were fed, so this checks order as well as
    // completeness.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (items[i]).timestamp, i);
}

TEST (ReceiverOnReceivingThread, DataMessagesAreHandledWhileTheChunkIsFedInOrderAndTheRestOnTheDispatcherThread)
{
    // Each mode gets a new cell, so the counters and the recorded calls start from nothing.
    for (const bool onReceivingThread : { false, true })
    {
        SCOPED_TRACE (onReceivingThread ? "data on the receiving thread" : "everything on the dispatcher thread");
        ReceiverCell cell;
        auto& dispatcher = cell.receiver.getDispatcher();

        if (onReceivingThread)
            dispatcher.deliverDataOnReceivingThread();

        // Guards both lists: in the second mode data callbacks run on this thread while the
        // response callback runs on the dispatcher's.
        std::mutex lock;
        std::vector<std::pair<std::uint64_t, std::thread::id>> data;
        std::vector<std::thread::id> responses;
        const auto note = [&] (std::uint64_t timestamp)
        {
            std::lock_guard guard (lock);
            data.emplace_back (timestamp, std::this_thread::get_id());
        };
        dispatcher.addQuaternionCallback ([&] (auto& m) { note (m.timestamp); });
        dispatcher.addInertialCallback ([&] (auto& m) { note (m.timestamp); });
        dispatcher.addRecordCallback<SENSORLINK_TemperatureMessage> ([&] (auto& m) { note (m.timestamp); });
        dispatcher.addCommandResponseCallback (
            [&] (CommandMessage)
            {
                std::lock_guard guard (lock);
                responses.push_back (std::this_thread::get_id());
            });

        // Three data lines around a command response and a bad line, then one that ends in the next chunk.
        const std::string first = "Q,1,1,0,0,0\n{\"ping\":null}\nI,2,0,0,0,0,0,1\r\n\nQ,3,1,0,0,0\nT,4,2";
        feedReceiver (cell, reinterpret_cast<const std::uint8_t*> (first.data()), first.size());
        // Turns the waiting "T,4,2" into "T,4,20". The length 2 leaves out the literal's
        // terminating zero.
        feedReceiver (cell, reinterpret_cast<const std::uint8_t*> ("0\n"), 2);

        const auto here = std::this_thread::get_id();
        const auto dataSeen = [&]
        {
            std::lock_guard guard (lock);
            return data.size() == 4 && responses.size() == 1;
        };
        // Needed in both modes, since the command response comes from the dispatcher thread even
        // when the data has been handled already.
        ASSERT_TRUE (sensorlink_test::eventually (dataSeen));
        std::lock_guard guard (lock);

        for (std::size_t i = 0; i < data.size(); ++i)
        {
            EXPECT_EQ (data[i].first, i + 1);
            // Compares two truths: with delivery on the receiving thread every data callback ran
            // here, without it none did.
            EXPECT_EQ (data[i].second == here, onReceivingThread) << i;
        }

        EXPECT_NE (responses[0], here);
        EXPECT_EQ (cell.receiver.getStatistics().dataTotal, first.size() + 2);
        // Four data messages and the command response; the one error is the empty line after the
        // inertial line.
        EXPECT_EQ (cell.receiver.getStatistics().messageTotal, 5u);
        EXPECT_EQ (cell.receiver.getStatistics().errorTotal, 1u);
    }
}
