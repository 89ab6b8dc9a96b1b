#pragma once

#include "core/MessageThreadMailbox.h"
#include "outputs/ScheduledMidiSender.h"
#include "platform/VirtualMidiDriver.h"

#include <array>
#include <cstdint>
#include <memory>

/**
    The program's own virtual MIDI port, which other programs see as a MIDI
    input named after the program, with its sending thread ("Windows Midi Out").
    What another program sends into the port is echoed back out of it.
*/
class WindowsMidiPort final : public ScheduledMidiSender
{
public:
    /** A port to be made through the driver given. */
    WindowsMidiPort (const Clock& clock, VirtualMidiDriver& driverToUse);
    ~WindowsMidiPort() override;

    /**
        Creates the port through the virtual MIDI driver, writing the driver's
        diagnostics to the standard output. On failure the object stays usable
        with no port, and everything queued for it is discarded.
    */
    void open (const juce::String& portName);

    bool hasPort() const noexcept { return portHandle != nullptr; }

    /** The driver's error code when open could not make the port, else 0. */
    int getCreationError() const noexcept { return creationError; }

    /** How many of a received message's bytes its console line shows; a longer one ends in "...". */
    static constexpr int maxEchoedBytesShown = 256;

private:
    /** What the driver's thread leaves for the message thread to write: it never writes to the console itself. */
    struct EchoLine
    {
        enum class Kind : std::uint8_t
        {
            echoed,
            empty,
            failed
        };

        Kind kind = Kind::echoed;
        int error = 0;
        int size = 0;
        std::array<juce::uint8, maxEchoedBytesShown> bytes {};
    };

    void deliver (const juce::uint8* bytes, int size) override;

    /** The driver's receive callback: sends the received bytes straight back out of the port. */
    void echoReceivedData (VirtualMidiDriver::Port& port, const juce::uint8* data, int size) noexcept;

    /** Writes an echo's console line: on the message thread, where the mailbox delivers it, never the driver's. */
    static void writeEchoLine (const EchoLine& line);

    VirtualMidiDriver& driver;
    MessageThreadMailbox<EchoLine, 64> echoLines { [] (EchoLine& line) { writeEchoLine (line); } };
    std::unique_ptr<VirtualMidiDriver::Port> portHandle;
    int creationError = 0;
};
