#pragma once

#include "outputs/ScheduledMidiSender.h"
#include "platform/VirtualMidiDriver.h"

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

    /** The driver's receive callback: sends the received bytes straight back out of the port. */
    static void echoReceivedData (VirtualMidiDriver& driver, VirtualMidiDriver::Port& port, const juce::uint8* data,
                                  int size);

private:
    void deliver (const juce::uint8* bytes, int size) override;

    VirtualMidiDriver& driver;
    std::unique_ptr<VirtualMidiDriver::Port> portHandle;
    int creationError = 0;
};
