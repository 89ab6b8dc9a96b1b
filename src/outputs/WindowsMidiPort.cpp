#include "outputs/WindowsMidiPort.h"

#include <cstdio>
#include <cstring>
#include <string>

WindowsMidiPort::WindowsMidiPort (const Clock& clock, VirtualMidiDriver& driverToUse)
    : ScheduledMidiSender (clock, "Windows Midi Out"),
      driver (driverToUse)
{
}

WindowsMidiPort::~WindowsMidiPort()
{
    stopSending (5000);
    portHandle.reset();
}

void WindowsMidiPort::open (const juce::String& portName)
{
    // What the port is really made with here, not the Windows driver the program was first written for.
    std::printf ("virtual MIDI port through the %s\n", driver.getFacilityName().toRawUTF8());
    std::printf ("using library-version: %s\n", driver.getVersion().toRawUTF8());
    std::printf ("using driver-version:  %s\n", driver.getDriverVersion().toRawUTF8());

    portHandle = driver.createPort (
        portName,
        [&echoingDriver = driver] (VirtualMidiDriver::Port& port, const juce::uint8* data, int size)
        { echoReceivedData (echoingDriver, port, data, size); },
        0xffff, true);
    creationError = portHandle == nullptr ? driver.getLastError() : 0;

    if (portHandle == nullptr)
        std::printf ("could not create port: %d (%s)\n", creationError, std::strerror (creationError));

    std::fflush (stdout);
}

void WindowsMidiPort::deliver (const juce::uint8* bytes, int size)
{
    if (portHandle != nullptr)
        portHandle->sendData (bytes, size);
}

void WindowsMidiPort::echoReceivedData (VirtualMidiDriver& driver, VirtualMidiDriver::Port& port,
                                        const juce::uint8* data, int size)
{
    if (data == nullptr || size <= 0)
    {
        std::printf ("empty command - driver was probably shut down!\n");
        std::fflush (stdout);
        return;
    }

    if (! port.sendData (data, size))
    {
        std::printf ("error sending data: %d\n", driver.getLastError());
        std::fflush (stdout);
        return;
    }

    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve ((size_t) size * 3);

    for (int i = 0; i < size; ++i)
    {
        if (i > 0)
            text += ':';

        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0f];
    }

    std::printf ("command: %s\n", text.c_str());
    std::fflush (stdout);
}
