#pragma once

#include <juce_core/juce_core.h>

/** The figures a connection analyser keeps a history of. */
enum class ConnectionMetricId : int
{
    packetRate = 0,
    packetIntervalJitter = 1,
    packetSequenceDivergence = 2
};

/** How the connection graphs present one metric. */
struct ConnectionMetricInfo
{
    bool hasStreamValues = false; // one history per stream
    bool hasTotalValue = false;   // an overall history
    float minimumScale = 0.0f;    // the graphs' vertical axis reaches at least this far
    juce::String name;
    juce::String unit;
};
