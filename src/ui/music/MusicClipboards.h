#pragma once

#include "ui/UserInterfaceSlots.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What the chord and note matrix editors' Copy buttons took last, one per user interface; in memory only. */
class MusicClipboards
{
public:
    KORVEL_DECLARE_SERVICE (MusicClipboards)

    struct Note
    {
        int noteNumber = 0;
        juce::int64 creationTimeMs = 0;
    };

    std::vector<int> chord;  // MIDI note numbers in the copied chord's order
    std::vector<Note> notes; // a melody's notes, with their creation times

private:
    MusicClipboards() = default;
};
