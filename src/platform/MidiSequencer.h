#pragma once

namespace MidiSequencer
{
/**
    Whether the system has the MIDI sequencer through which the framework lists
    and opens MIDI ports. Without it every listing would make the ALSA library
    print an error, over and over; this says so once on standard error instead.
*/
bool isPresent();
} // namespace MidiSequencer
