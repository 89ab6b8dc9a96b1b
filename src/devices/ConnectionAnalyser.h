#pragma once

#include "core/Clock.h"
#include "devices/StreamAnalyser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class Device;

/**
    The connection statistics of one device: its declared data streams, their
    packet rates and jitter, the total rate and the packet-sequence divergence,
    sampled once a second into two-hour histories that the connection views
    draw and that can be exported as a CSV file.

    The owner adds its streams, then starts the timer at 1000 ms. The timer,
    the queries and the export belong to the message thread.
*/
class ConnectionAnalyser : public ClockTimer
{
public:
    static constexpr int historySize = StreamAnalyser::historySize;
    static constexpr int tickIntervalMs = 1000;

    explicit ConnectionAnalyser (Device& owner);
    ~ConnectionAnalyser() override;

    /** Declares a stream; an expected rate below 1 means the device promises no rate. */
    std::shared_ptr<StreamAnalyser> addStream (std::string name, float expectedRate);

    /** Feeds the sequence number of a received packet; a gap of n lost packets adds n to the divergence. */
    void sequenceNumberReceived (juce::uint64 sequence) noexcept;

    int getNumStreams() const noexcept { return (int) streams.size(); }
    std::shared_ptr<StreamAnalyser> getStream (int index) const;
    float getTotalPacketRate() const noexcept { return totalRate.load (std::memory_order_relaxed); }

    /** The metric's presentation; an id outside the table gets an empty entry. */
    const ConnectionMetricInfo& getMetricInfo (ConnectionMetricId id);

    /** The divergence history for packetSequenceDivergence, the total-rate history for anything else. */
    const CircularBuffer<float, historySize>& getTotalHistory (ConnectionMetricId id) const noexcept;

    /** The wall-clock time (ms since 1970) of the tick at a position of the histories, 0 oldest; 0 when none. */
    juce::int64 getTimestamp (int k) const noexcept;

    /**
        Writes the histories as "<device name>_<local time>.csv" into the
        directory, replacing a file of that name; returns the file, or a failure
        that says why nothing could be written.
    */
    juce::Result exportCsv (const juce::File& directory, juce::File* writtenFile = nullptr) const;

    /** The file name an export made now would use. */
    juce::String getExportFileName() const;

    void timerCallback() override;

private:
    Device& device;
    std::vector<std::shared_ptr<StreamAnalyser>> streams;
    std::map<ConnectionMetricId, ConnectionMetricInfo> metrics;

    CircularBuffer<juce::int64, historySize> timestamps;
    bool ticked = false;
    double lastTick = 0.0; // milliseconds on the steady clock

    CircularBuffer<float, historySize> totalRateHistory;
    CircularBuffer<float, historySize> divergenceHistory;
    std::atomic<float> totalRate { 0.0f };

    // Written by the one thread that feeds sequence numbers.
    juce::uint64 lastSequence = 0; // 0 until the first number
    std::atomic<int> divergence { 0 };

    JUCE_DECLARE_NON_COPYABLE (ConnectionAnalyser)
};
