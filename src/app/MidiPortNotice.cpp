/*
 * Turns the state of the ALSA sequencer and an error code into the title and text of a notice. The
 * sentences that several notices share are built first, then one return per state joins them with
 * its own cause and remedy. Nothing is shown or kept here: the caller gets two finished strings.
 */
#include "app/MidiPortNotice.h"

#include <cstring>

MidiPortNotice MidiPortNotice::describe (const MidiSequencer::Status& sequencer, int portError)
{
    const juce::String node (MidiSequencer::deviceNode);
    const juce::String noPorts ("Korvel could not make its MIDI port \"Korvel\", and it cannot use any other MIDI "
                                "port either: ");
    const juce::String meanwhile ("Korvel works on meanwhile, but sends and receives no MIDI.");

    // Where the sequencer cannot be had (a container, a virtual machine), the MIDI port double is how to see the MIDI.
    const juce::String watchAllTheSame (
        "\n\nTo watch the MIDI of Korvel's \"Korvel\" port without the sequencer, start Korvel with "
        "KORVEL_VIRTUAL_MIDI_DOUBLE=9300 in its environment (KORVEL_VIRTUAL_MIDI_DOUBLE=9300 scripts/run): the port "
        "then sends each message as a datagram to UDP port 9300 of this computer (127.0.0.1), and this notice does "
        "not come. The README's first session, step 4, shows how to read them.");

    // Each state in which the sequencer itself cannot be used returns from its case, and portError
    // plays no part there: the port failed because of the sequencer. There is no default, so a
    // state added without a case of its own would get the last notice, which says that other ports
    // still work.
    switch (sequencer.state)
    {
        case MidiSequencer::State::notLoaded:
            return { "No MIDI Ports",
                     noPorts + "this computer's ALSA sequencer is not running (there is no " + node + "). " +
                         meanwhile +
                         "\n\nTo fix it, load the sequencer's kernel module, then start Korvel again:\n\n"
                         "    sudo modprobe snd-seq\n\n"
                         "To have it loaded whenever the computer starts, add the line snd-seq to /etc/modules." +
                         watchAllTheSame };

        case MidiSequencer::State::notPermitted:
            return { "No MIDI Ports",
                     noPorts + "you are not allowed to use this computer's ALSA sequencer (" + node + "). " +
                         meanwhile +
                         "\n\nTo fix it, add yourself to the \"audio\" group, log out and in again, then start "
                         "Korvel again:\n\n"
                         "    sudo usermod -aG audio $USER" +
                         watchAllTheSame };

        // Only this case reads sequencer.error, since the two above already name their cause. The
        // system's own words for the code go in the brackets.
        case MidiSequencer::State::unusable:
            return { "No MIDI Ports",
                     noPorts + "this computer's ALSA sequencer (" + node + ") cannot be opened (" +
                         juce::String (std::strerror (sequencer.error)) + "). " + meanwhile +
                         "\n\nCheck that the sequencer's kernel module is loaded (sudo modprobe snd-seq) and "
                         "that you are in the \"audio\" group (the command groups lists yours), then start Korvel "
                         "again." +
                         watchAllTheSame };

        // The sequencer works, so the failure is the port's own: the notice after the switch tells
        // of it.
        case MidiSequencer::State::available: break;
    }

    // Here portError is the cause shown. The text says that other ports can still be used, and
    // leaves out the advice on watching the MIDI without a sequencer, as there is one.
    return { "No MIDI Port",
             "Korvel could not make its MIDI port \"Korvel\" (" + juce::String (std::strerror (portError)) +
                 "), so MIDI meant for it is dropped. Other MIDI ports can still be used."
                 "\n\nCheck that the sequencer's kernel module is loaded (sudo modprobe snd-seq) and that you are "
                 "in the \"audio\" group (the command groups lists yours), then start Korvel again." };
}
