/*
 * Samples one device's packet flow at each timer tick and writes the samples out as CSV. The
 * streams count their own packets, while sequenceNumberReceived adds up sequence gaps in an atomic
 * counter. timerCallback turns both into figures and pushes them, with the wall-clock time, into
 * rings of equal length. Position k therefore means the same tick in the total, divergence and
 * time rings, and exportCsv builds its rows on that. The first tick only sets the starting point,
 * so the histories begin with the second.
 */
#include "devices/ConnectionAnalyser.h"

#include "devices/Device.h"

#include <cstdlib>

ConnectionAnalyser::ConnectionAnalyser (Device& owner) : ClockTimer (owner.getClock()), device (owner)
{
    // The two flags tell where a history exists: the rate has one per stream and a total, the
    // jitter only per stream, the divergence only for the whole device.
    metrics[ConnectionMetricId::packetRate] = { true, true, 0.0f, "Packet Rate", "Hz" };
    metrics[ConnectionMetricId::packetIntervalJitter] = { true, false, 50.0f, "Packet Interval Jitter", "" };
    metrics[ConnectionMetricId::packetSequenceDivergence] = { false, true, 0.0f, "Packet Sequence Divergence", "" };
}

// Stopped before the members go, since a late tick would walk the streams and rings being
// destroyed.
ConnectionAnalyser::~ConnectionAnalyser() { stopTimer(); }

std::shared_ptr<StreamAnalyser> ConnectionAnalyser::addStream (std::string name, float expectedRate)
{
    std::shared_ptr<StreamAnalyser> stream (new StreamAnalyser (device.getClock(), juce::String (name), expectedRate));
    streams.push_back (stream);
    return stream;
}

std::shared_ptr<StreamAnalyser> ConnectionAnalyser::getStream (int index) const
{
    return juce::isPositiveAndBelow (index, getNumStreams()) ? streams[(size_t) index] : nullptr;
}

const ConnectionMetricInfo& ConnectionAnalyser::getMetricInfo (ConnectionMetricId id) { return metrics[id]; }

const CircularBuffer<float, ConnectionAnalyser::historySize>&
ConnectionAnalyser::getTotalHistory (ConnectionMetricId id) const noexcept
{
    return id == ConnectionMetricId::packetSequenceDivergence ? divergenceHistory : totalRateHistory;
}

juce::int64 ConnectionAnalyser::getTimestamp (int k) const noexcept { return timestamps.getOrdered (k); }

void ConnectionAnalyser::sequenceNumberReceived (juce::uint64 sequence) noexcept
{
    // The first number sets the start and adds nothing. After 10, a 14 was expected to be 11, so 3
    // is added; a repeated 10 adds 1. Cutting the difference to 32 bits lets a 32-bit counter
    // wrap: 0 after 4294967295 gives a difference of 0.
    const auto expected = lastSequence == 0 ? sequence : lastSequence + 1;
    lastSequence = sequence;
    const auto difference = (juce::int64) (juce::int32) (sequence - expected);
    divergence.fetch_add ((int) std::llabs (difference), std::memory_order_relaxed);
}

void ConnectionAnalyser::timerCallback()
{
    const auto now = device.getClock().getMillisecondCounterHiRes();

    if (ticked)
    {
        // The measured gap is used, as ticks may come late: 1250 ms between two gives 1.25.
        const auto elapsedSeconds = (float) ((now - lastTick) / 1000.0);
        float sum = 0.0f;

        for (auto& stream : streams)
            sum += stream->tick (elapsedSeconds);

        totalRate.store (sum, std::memory_order_relaxed);
        // Reading and clearing in one step keeps a gap reported at this very moment for the next
        // tick instead of losing it.
        divergenceHistory.push ((float) divergence.exchange (0, std::memory_order_relaxed));
        totalRateHistory.push (sum);
        timestamps.push (device.getClock().currentTimeMillis());
    }
    else
    {
        // Packets before the first tick fall into no measured second; counting them would inflate the first rate.
        for (auto& stream : streams)
            stream->packetCount.exchange (0, std::memory_order_relaxed);
    }

    ticked = true;
    lastTick = now;
}

juce::String ConnectionAnalyser::getExportFileName() const
{
    const auto time = juce::Time (device.getClock().currentTimeMillis()).formatted ("%d-%b-%Y %H-%M-%S");
    // The space between date and time becomes an underscore too, and the time has dashes because
    // colons are not legal in file names everywhere.
    const auto name = device.getProperty (IDs::UserDeviceName).toString() + "_" + time + ".csv";

    // The device name is the user's text: it must not lead the file out of the chosen folder.
    return juce::File::createLegalFileName (name.replaceCharacter (' ', '_'));
}

juce::Result ConnectionAnalyser::exportCsv (const juce::File& directory, juce::File* writtenFile) const
{
    const auto file = directory.getChildFile (getExportFileName());
    const auto failure = [&file] (const juce::String& reason)
    {
        return juce::Result::fail ("The connection data could not be saved as \"" + file.getFullPathName() +
                                   "\": " + reason);
    };

    if (const auto created = directory.createDirectory(); created.failed())
        return failure (created.getErrorMessage());

    if (file.exists() && ! file.deleteFile())
        return failure ("the file that is already there could not be replaced.");

    juce::FileOutputStream out (file, 16384);

    if (out.failedToOpen())
        return failure (out.getStatus().getErrorMessage());

    // FileOutputStream appends to a file that exists, so one that appeared since the deletion is
    // emptied here.
    out.setPosition (0);
    out.truncate();

    const auto& rateName = metrics.at (ConnectionMetricId::packetRate).name;
    const auto& jitterName = metrics.at (ConnectionMetricId::packetIntervalJitter).name;
    const auto number = [] (float value) { return juce::String ((double) value, 2); };

    // For streams A and B the columns are time, total rate, rate A, rate B, jitter A, jitter B.
    // The rows below must keep this order.
    juce::String header ("Timestamp, " + rateName + ", ");

    for (auto& stream : streams)
        header << rateName << " (" << stream->getName() << "), ";

    for (auto& stream : streams)
        header << jitterName << " (" << stream->getName() << "), ";

    out.writeText (header + "\n", false, false, nullptr);

    for (int k = 0; k < historySize; ++k)
    {
        const auto t = getTimestamp (k);

        // Slots no tick has filled yet still hold 0 and get no row.
        if (t <= 0)
            continue;

        juce::String row (juce::Time (t).toISO8601 (true));
        row << ", " << number (totalRateHistory.getOrdered (k)) << ", ";

        for (auto& stream : streams)
            row << number (stream->getHistory (ConnectionMetricId::packetRate).getOrdered (k)) << ", ";

        for (auto& stream : streams)
            row << number (stream->getHistory (ConnectionMetricId::packetIntervalJitter).getOrdered (k)) << ", ";

        // Written without the terminating zero byte that writeString would add.
        out.writeText (row + "\n", false, false, nullptr);
    }

    // The stream buffers its writes, so a full disk may show only after this.
    out.flush();

    if (out.getStatus().failed())
        return failure (out.getStatus().getErrorMessage());

    if (writtenFile != nullptr)
        *writtenFile = file;

    return juce::Result::ok();
}
