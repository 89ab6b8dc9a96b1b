/*
 * Finds out whether the ALSA sequencer's device node can be opened and puts the answer into words.
 * getStatus probes the node and sorts the error code into a state, and describe turns such a
 * status into text. isPresent joins the two: it asks afresh at each call but prints the reason
 * only once.
 */
#include "platform/MidiSequencer.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <unistd.h>

namespace
{
class SystemMidiSequencer final : public MidiSequencer
{
public:
    Status getStatus() override
    {
        // The ALSA library opens the node for reading and writing; a check of the same access says what it would.
        if (::access (deviceNode, R_OK | W_OK) == 0)
            return {};

        // Saved at once, because a later library call may overwrite errno.
        const auto error = errno;

        // ENOTDIR means that a part of the path is not a folder, so the node is just as absent as
        // with ENOENT.
        if (error == ENOENT || error == ENOTDIR)
            return { State::notLoaded, error };

        if (error == EACCES || error == EPERM)
            return { State::notPermitted, error };

        return { State::unusable, error };
    }
};
} // namespace

MidiSequencer& MidiSequencer::system() noexcept
{
    static SystemMidiSequencer systemOwn;
    return systemOwn;
}

juce::String MidiSequencer::describe (const Status& status)
{
    const juce::String node (deviceNode);

    switch (status.state)
    {
        case State::available: return "the ALSA sequencer (" + node + ") can be used";
        case State::notLoaded: return "there is no ALSA sequencer (" + node + ")";
        case State::notPermitted: return "this user may not use the ALSA sequencer (" + node + ")";
        // Leaves the switch for the line after it, the one text that spells out the error code.
        case State::unusable: break;
    }

    return "the ALSA sequencer (" + node + ") cannot be opened: " + juce::String (std::strerror (status.error));
}

bool MidiSequencer::isPresent()
{
    static std::atomic<bool> reportedMissing { false }; // process-wide: the machine's sequencer, reported once
    const auto status = getStatus();

    if (status.state == State::available)
        return true;

    // The exchange returns the old value, so of several threads that find the sequencer missing
    // just one prints. The flag is shared by all sequencer objects and is never reset.
    if (! reportedMissing.exchange (true))
        std::cerr << "Korvel: " << describe (status) << ", so no MIDI ports can be listed." << std::endl;

    return false;
}
