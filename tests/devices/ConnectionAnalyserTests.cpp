/*
 * Drives the connection analyser with a test clock, so that rates, jitter and exports come out as
 * exact numbers. Tests feed packets or sequence numbers, advance the clock past the one-second
 * ticks, and read the newest history slots or the exported table. The first tick only starts the
 * measurement, which is why startTicking() lets it pass before packets are sent. Histories hold
 * 7200 seconds, with index 7199 the newest.
 */
#include "devices/ConnectionAnalyser.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/TemporaryFolder.h"

#include <regex>
#include <thread>

namespace
{
// Owns a test device and the analyser built on it, along with a temporary folder for the exports.
// The timer is not started in SetUp, because some tests look at what happens before the first tick
// or without any.
class ConnectionAnalyserTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        device = std::make_unique<TestDevice> (engine->devices(), TestDevice::makeNode());
        device->getTree().setProperty (IDs::UserDeviceName, "Ondo Glove Left", nullptr);
        analyser = std::make_unique<ConnectionAnalyser> (*device);
    }

    void TearDown() override
    {
        // The analyser was built from a reference to the device, and the device from the engine's
        // devices, so they go in the reverse order of their making.
        analyser.reset();
        device.reset();
        EngineTest::TearDown();
    }

    /** Starts the timer and lets its first tick pass at 1000 ms. */
    void startTicking()
    {
        analyser->startTimer (ConnectionAnalyser::tickIntervalMs);
        clock.advance (1000);
    }

    // Exports into the temporary folder and returns the text; the path goes to the caller only if
    // asked for. A failed export is reported but does not stop the test.
    juce::String exportText (juce::File* written = nullptr)
    {
        juce::File file;
        const auto result = analyser->exportCsv (folder.get(), &file);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        if (written != nullptr)
            *written = file;

        return file.loadFileAsString();
    }

    static juce::StringArray lines (const juce::String& text)
    {
        juce::StringArray result;
        result.addTokens (text, "\n", "");
        // Drops the empty piece that follows the final line feed, so the size is the number of
        // written lines.
        result.removeString ("");
        return result;
    }

    testing_support::TemporaryFolder folder;
    std::unique_ptr<TestDevice> device;
    std::unique_ptr<ConnectionAnalyser> analyser;
};
} // namespace

TEST_F (ConnectionAnalyserTest, RegularStreamReadsItsRateWithNoJitter)
{
    auto orientation = analyser->addStream ("Orientation", 50.0f);
    auto flex = analyser->addStream ("Flex Sensors", 50.0f);
    startTicking();

    // Moves the packets off the ticks: they arrive at 1010, 1030 and so on to 1990, so the tick at
    // 2000 counts exactly 50 and none falls on a boundary.
    clock.advance (10);
    for (int i = 0; i < 150; ++i)
    {
        orientation->packetReceived();
        flex->packetReceived();
        clock.advance (20);
    }

    EXPECT_FLOAT_EQ (orientation->getPacketRate(), 50.0f);
    EXPECT_FLOAT_EQ (orientation->getJitter(), 0.0f);
    EXPECT_FLOAT_EQ (analyser->getTotalPacketRate(), 100.0f);
    EXPECT_FLOAT_EQ (analyser->getTotalHistory (ConnectionMetricId::packetRate).getOrdered (7199), 100.0f);
    EXPECT_FLOAT_EQ (flex->getHistory (ConnectionMetricId::packetRate).getOrdered (7199), 50.0f);

    const auto csv = lines (exportText());
    ASSERT_EQ (csv.size(), 4); // the header and three seconds
    EXPECT_EQ (csv[0], "Timestamp, Packet Rate, Packet Rate (Orientation), Packet Rate (Flex Sensors), "
                       "Packet Interval Jitter (Orientation), Packet Interval Jitter (Flex Sensors), ");

    // The five numbers are the total rate, the two streams' rates and their two jitters. The last
    // value is followed by a separator too, as in the header.
    const std::regex row (
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d), 100\.00, 50\.00, 50\.00, 0\.00, 0\.00, )");
    for (int i = 1; i < csv.size(); ++i)
        EXPECT_TRUE (std::regex_match (csv[i].toStdString(), row)) << csv[i];
}

TEST_F (ConnectionAnalyserTest, PacketsBeforeTheFirstTickDoNotInflateTheFirstRate)
{
    auto s = analyser->addStream ("Orientation", 50.0f);
    analyser->startTimer (1000);

    for (int i = 0; i < 49; ++i)
    {
        clock.advance (20);
        s->packetReceived();
    }

    clock.advance (30); // the first tick at 1000 only starts the measurement
    // A timestamp of 0 marks a slot that no tick has written.
    EXPECT_EQ (analyser->getTimestamp (7199), 0);

    // These packets arrive from 1010 to 1990, so the tick at 2000 must report 50. Had the 49
    // earlier ones been kept, it would report 99.
    for (int i = 0; i < 50; ++i)
    {
        s->packetReceived();
        clock.advance (20);
    }

    EXPECT_FLOAT_EQ (s->getPacketRate(), 50.0f);
    EXPECT_NE (analyser->getTimestamp (7199), 0);
}

TEST_F (ConnectionAnalyserTest, JitterComparesTheLongestIntervalWithTheMean)
{
    auto s = analyser->addStream ("Orientation", 50.0f);

    // One interval of 40 ms among intervals of 20 ms (the promised rate stands for those not yet seen).
    for (int i = 0; i < 50; ++i)
    {
        s->packetReceived();
        clock.advance (i == 20 ? 40 : 20);
    }

    // Jitter is the longest interval divided by the mean, minus 1, over 256 intervals. One of 40
    // ms and 255 of 20 ms have a mean of 20.08 ms, which gives about 0.99.
    EXPECT_NEAR (s->getJitter(), 40.0 / ((255.0 * 20.0 + 40.0) / 256.0) - 1.0, 1.0e-4);
    EXPECT_NEAR (s->getJitter(), 0.99f, 0.005f);

    // Once the long interval has left the last 256, the stream is regular again.
    for (int i = 0; i < 300; ++i)
    {
        s->packetReceived();
        clock.advance (20);
    }

    EXPECT_FLOAT_EQ (s->getJitter(), 0.0f);
}

TEST_F (ConnectionAnalyserTest, StreamWithoutAPromisedRateIsMeasuredAsItComes)
{
    auto s = analyser->addStream ("Unknown", 0.0f);
    EXPECT_EQ (s->getExpectedRate(), 0u);
    startTicking();

    clock.advance (10);
    for (int i = 0; i < 120; ++i)
    {
        s->packetReceived();
        clock.advance (i == 60 ? 30 : 20);
    }

    // Measured once a second by the clock: last at the 101st packet, over the 100 intervals seen so far.
    EXPECT_NEAR (s->getJitter(), 30.0 / ((99.0 * 20.0 + 30.0) / 100.0) - 1.0, 1.0e-4);
    // The 30 ms interval costs part of a packet in its second, so the rate is near 50 but need not
    // reach it.
    EXPECT_GT (s->getPacketRate(), 45.0f);

    // Packets that all arrive within the same instant have no mean interval.
    auto burst = analyser->addStream ("Burst", 1.0f);
    // The 299 intervals of 0 ms outnumber the window of 256, so none of the 1000 ms intervals that
    // stand for the promised rate remains. Longest over mean would then be 0 / 0, and the jitter
    // must read 0.
    for (int i = 0; i < 300; ++i)
        burst->packetReceived();
    EXPECT_EQ (burst->getJitter(), 0.0f);
}

TEST_F (ConnectionAnalyserTest, EveryPacketIsCountedWhileTheTimerRuns)
{
    auto s = analyser->addStream ("Orientation", 50.0f);
    startTicking();

    // Small enough for a float to count single packets exactly, since it does so up to 2^24.
    constexpr int numPackets = 1000000;
    std::atomic<bool> started { false }, done { false };
    std::thread receiver (
        [&]
        {
            started = true;
            for (int i = 0; i < numPackets; ++i)
                s->packetReceived();
            done = true;
        });

    // Waits for the receiver to run, so that the ticks below compete with packets coming in.
    while (! started)
        std::this_thread::yield();

    // Each tick is one second long, so the rate it reports is the number of packets it took.
    double counted = 0.0;
    while (! done)
    {
        clock.advance (1000);
        counted += s->getPacketRate();
    }

    receiver.join();
    // Packets can arrive between the last tick in the loop and the end of the thread. This tick,
    // after the join, collects them; without it the sum could fall short.
    clock.advance (1000);
    counted += s->getPacketRate();

    EXPECT_EQ (counted, (double) numPackets);
}

TEST_F (ConnectionAnalyserTest, SequenceGapsAddTheLostPacketsToTheDivergence)
{
    startTicking();

    // After 3 the next number expected is 4, so 7 adds a divergence of 3.
    for (juce::uint64 sequence : { 1, 2, 3, 7 })
        analyser->sequenceNumberReceived (sequence);

    clock.advance (1000);
    for (juce::uint64 sequence : { 8, 9, 5 })
        analyser->sequenceNumberReceived (sequence);
    clock.advance (1000);
    // A second without any sequence numbers: its slot must be 0, since the divergence starts over
    // with each tick.
    clock.advance (1000);

    const auto& divergence = analyser->getTotalHistory (ConnectionMetricId::packetSequenceDivergence);
    EXPECT_EQ (divergence.getOrdered (7197), 3.0f);
    EXPECT_EQ (divergence.getOrdered (7198), 5.0f); // from 9 back to 5: expected 10
    EXPECT_EQ (divergence.getOrdered (7199), 0.0f);
}

TEST_F (ConnectionAnalyserTest, MetricTableDescribesTheGraphs)
{
    const auto& rate = analyser->getMetricInfo (ConnectionMetricId::packetRate);
    EXPECT_EQ (rate.name, "Packet Rate");
    EXPECT_EQ (rate.unit, "Hz");
    EXPECT_TRUE (rate.hasStreamValues && rate.hasTotalValue);

    const auto& jitter = analyser->getMetricInfo (ConnectionMetricId::packetIntervalJitter);
    EXPECT_EQ (jitter.name, "Packet Interval Jitter");
    EXPECT_EQ (jitter.minimumScale, 50.0f);
    EXPECT_FALSE (jitter.hasTotalValue);

    const auto& divergence = analyser->getMetricInfo (ConnectionMetricId::packetSequenceDivergence);
    EXPECT_EQ (divergence.name, "Packet Sequence Divergence");
    EXPECT_FALSE (divergence.hasStreamValues);

    // An id outside the table gives an entry with an empty name, so callers can tell it by that.
    const auto& unknown = analyser->getMetricInfo ((ConnectionMetricId) 7);
    EXPECT_TRUE (unknown.name.isEmpty());
    EXPECT_EQ (analyser->getStream (0), nullptr);
}

TEST_F (ConnectionAnalyserTest, ExportKeepsTheLastTwoHoursAndEndsCleanly)
{
    analyser->addStream ("Orientation", 50.0f);
    startTicking();

    // Together with the second's worth of rows that fit, this is one tick too many: 7201 rows are
    // written into 7200 slots. The 7201 lines expected below are the 7200 kept rows and the
    // header.
    for (int i = 0; i < 7201; ++i)
        clock.advance (1000);

    juce::File file;
    const auto text = exportText (&file);
    EXPECT_EQ (lines (text).size(), 7201);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), 0u);
    EXPECT_EQ (bytes[bytes.getSize() - 1], '\n');
    // Searches the whole file for a zero byte, so padding or a string terminator written along
    // with the text would be found.
    EXPECT_EQ (std::memchr (bytes.getData(), 0, bytes.getSize()), nullptr);

    // The second tick's row (the oldest of the 7201) has been overwritten.
    const auto secondTick = juce::Time (analyser->getTimestamp (0) - 1000).toISO8601 (true);
    EXPECT_FALSE (text.contains (secondTick));
    EXPECT_TRUE (text.contains (juce::Time (analyser->getTimestamp (0)).toISO8601 (true)));
}

TEST_F (ConnectionAnalyserTest, DeviceWithoutStreamsExportsTwoColumns)
{
    startTicking();
    clock.advance (2000);

    const auto text = exportText();
    EXPECT_TRUE (text.startsWith ("Timestamp, Packet Rate, \n"));
    const auto csv = lines (text);
    // The header and one row for each of the two ticks.
    ASSERT_EQ (csv.size(), 3);
    EXPECT_TRUE (csv[1].endsWith (", 0.00, "));
    EXPECT_EQ (juce::StringArray::fromTokens (csv[1], ",", "").size(), 3); // two values and the trailing field
}

TEST_F (ConnectionAnalyserTest, ExportFileIsNamedAfterTheDeviceAndReplacedWithinTheSameSecond)
{
    startTicking();
    clock.advance (1000);

    juce::File first;
    exportText (&first);
    EXPECT_TRUE (std::regex_match (first.getFileName().toStdString(),
                                   std::regex (R"(Ondo_Glove_Left_\d\d-[A-Z][a-z]{2}-\d{4}_\d\d-\d\d-\d\d\.csv)")))
        << first.getFileName();
    EXPECT_EQ (first.getParentDirectory(), folder.get());

    // The file name ends in the time to the second, so one second later the export gets a new
    // name.
    clock.advance (1000);
    juce::File second;
    exportText (&second);
    EXPECT_NE (second, first);

    // The clock stands still from here on, so the next export picks the same name and must replace
    // this text completely.
    second.replaceWithText ("stale and longer than nothing");
    juce::File again;
    const auto text = exportText (&again);
    EXPECT_EQ (again, second);
    EXPECT_TRUE (text.startsWith ("Timestamp"));
    EXPECT_FALSE (text.contains ("stale"));
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (ConnectionAnalyserTest, ExportStaysInTheChosenFolderAndCreatesIt)
{
    // The slashes, the colon and the # are dropped and the spaces become underscores. The dots may
    // stay, since without slashes they cannot lead out of the folder.
    device->getTree().setProperty (IDs::UserDeviceName, "../../Left Glove: #2", nullptr);
    const auto target = folder.getChildFile ("new/nested");

    juce::File file;
    ASSERT_TRUE (analyser->exportCsv (target, &file).wasOk());
    EXPECT_EQ (file.getParentDirectory(), target);
    EXPECT_TRUE (file.getFileName().startsWith ("....Left_Glove_2_")) << file.getFileName();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (ConnectionAnalyserTest, ExportThatCannotWriteSaysWhy)
{
    // A plain file stands where a parent folder would be needed, so the target folder cannot be
    // created.
    const auto blocker = folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    const auto result = analyser->exportCsv (blocker.getChildFile ("inside"));
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().startsWith ("The connection data could not be saved as"))
        << result.getErrorMessage();
    EXPECT_EQ (blocker.loadFileAsString(), "x");
}

TEST_F (ConnectionAnalyserTest, PacketsAllocateNothing)
{
    auto s = analyser->addStream ("Orientation", 50.0f);
    auto unpromised = analyser->addStream ("Other", 0.0f);
    // Starts after both streams exist, so only the handling of packets is counted.
    const testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < 1000; ++i)
    {
        s->packetReceived();
        unpromised->packetReceived();
        // 1000 steps of 7 ms make 7 seconds, long enough for the once-a-second jitter measurement
        // to fall within the count.
        clock.setMillisecondCounter (clock.getMillisecondCounter() + 7);
    }

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
}
