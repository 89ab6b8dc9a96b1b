#include "platform/MidiSequencer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <iostream>

bool MidiSequencer::isPresent()
{
    static std::atomic<bool> reportedMissing { false };

    if (juce::File ("/dev/snd/seq").exists())
        return true;

    if (! reportedMissing.exchange (true))
        std::cerr << "Korvel: there is no ALSA sequencer (/dev/snd/seq), so no MIDI ports can be listed." << std::endl;

    return false;
}
