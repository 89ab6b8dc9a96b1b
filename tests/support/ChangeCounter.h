#pragma once

#include <juce_events/juce_events.h>

/** Counts the change messages a broadcaster delivers to it. */
struct ChangeCounter final : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
