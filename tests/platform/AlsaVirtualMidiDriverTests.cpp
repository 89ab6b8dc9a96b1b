/*
 * Checks the driver that makes virtual MIDI ports, once against the machine's real sequencer and
 * once against a fake one set to a failing status. Both tests ask for a port, and where none comes
 * back they read the reason from getLastError as an errno value.
 */
#include "platform/AlsaVirtualMidiDriver.h"
#include "support/FakeMidiSequencer.h"

#include <gtest/gtest.h>

// Machines without a sequencer (CI) take the failure path, which start-up must survive.
TEST (AlsaVirtualMidiDriver, CreatesAWorkingPortOrFailsWithTheSystemsReason)
{
    AlsaVirtualMidiDriver driver (MidiSequencer::system());
    EXPECT_TRUE (driver.getVersion().startsWith ("ALSA library "));
    EXPECT_TRUE (driver.getDriverVersion().isNotEmpty());

    auto port = driver.createPort ("Korvel", {}, 0xffff, true);

    // The device node decides which result is right: with it a port must come back and take a
    // three-byte message, without it the result is null with ENOENT.
    if (juce::File ("/dev/snd/seq").exists())
    {
        ASSERT_NE (port, nullptr);
        const juce::uint8 noteOn[] = { 0x90, 0x3c, 0x7f };
        EXPECT_TRUE (port->sendData (noteOn, 3));
    }
    else
    {
        EXPECT_EQ (port, nullptr);
        EXPECT_EQ (driver.getLastError(), ENOENT);
    }
}

TEST (AlsaVirtualMidiDriver, ASequencerThatCannotBeUsedMakesNoPortAndGivesItsReason)
{
    using State = MidiSequencer::State;

    const struct
    {
        MidiSequencer::Status status;
        int error;
    } cases[] = {
        { { State::notLoaded, ENOENT }, ENOENT },
        { { State::notPermitted, EACCES }, EACCES },
        { { State::unusable, EIO }, EIO },
    };

    for (const auto& c : cases)
    {
        FakeMidiSequencer sequencer (c.status);
        AlsaVirtualMidiDriver driver (sequencer);
        EXPECT_EQ (driver.getFacilityName(), "ALSA sequencer");
        EXPECT_EQ (driver.createPort ("Korvel", {}, 0xffff, true), nullptr);
        EXPECT_EQ (driver.getLastError(), c.error);
        EXPECT_FALSE (sequencer.isPresent());
    }
}
