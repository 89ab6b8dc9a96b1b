/*
 * Joins the scheduled sender to a driver's port: queued messages leave through deliver, while
 * received ones go straight back out in echoReceivedData, past the queue. The echo's report
 * travels as an EchoLine through a mailbox, and writeEchoLine prints it on the message thread. The
 * driver must outlive this object.
 */
#include "outputs/WindowsMidiPort.h"

#include "platform/LiveTally.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

namespace
{
LiveTally droppedEchoLines { "lines of what the program's MIDI port echoed were not written: too many waited for the "
                             "message thread" };
} // namespace

WindowsMidiPort::WindowsMidiPort (const Clock& clock, VirtualMidiDriver& driverToUse)
    : ScheduledMidiSender (clock, "Windows Midi Out"),
      driver (driverToUse)
{
}

WindowsMidiPort::~WindowsMidiPort()
{
    // Stopping flushes the queued note-offs through deliver, so it must happen while this override
    // and portHandle still exist; the base destructor would be too late for both.
    stopSending();
    portHandle.reset();
}

void WindowsMidiPort::open (const juce::String& portName)
{
    // What the port is really made with here, not the Windows driver the program was first written for.
    std::cout << "virtual MIDI port through the " << driver.getFacilityName() << "\n"
              << "using library-version: " << driver.getVersion() << "\n"
              << "using driver-version:  " << driver.getDriverVersion() << std::endl;

    portHandle = driver.createPort (
        portName,
        [this] (VirtualMidiDriver::Port& port, const juce::uint8* data, int size)
        { echoReceivedData (port, data, size); },
        0xffff, true);
    creationError = portHandle == nullptr ? driver.getLastError() : 0;

    if (portHandle == nullptr)
        std::cout << "could not create port: " << creationError << " (" << std::strerror (creationError) << ")"
                  << std::endl;
}

void WindowsMidiPort::deliver (const juce::uint8* bytes, int size)
{
    if (portHandle != nullptr)
        portHandle->sendData (bytes, size);
}

// Answers through the port passed in, since a message may arrive before createPort has returned
// and portHandle is set.
void WindowsMidiPort::echoReceivedData (VirtualMidiDriver::Port& port, const juce::uint8* data, int size) noexcept
{
    EchoLine line;

    if (data == nullptr || size <= 0)
    {
        line.kind = EchoLine::Kind::empty;
    }
    else if (! port.sendData (data, size))
    {
        line.kind = EchoLine::Kind::failed;
        line.error = driver.getLastError();
    }
    else
    {
        // The full size is kept though at most 256 bytes are copied, so that writeEchoLine can
        // tell that a message was cut.
        line.size = size;
        std::memcpy (line.bytes.data(), data, (size_t) std::min (size, maxEchoedBytesShown));
    }

    if (! echoLines.post (line))
        droppedEchoLines.add();
}

void WindowsMidiPort::writeEchoLine (const EchoLine& line)
{
    if (line.kind == EchoLine::Kind::empty)
    {
        std::cout << "empty command - driver was probably shut down!" << std::endl;
    }
    else if (line.kind == EchoLine::Kind::failed)
    {
        std::cout << "error sending data: " << line.error << std::endl;
    }
    else
    {
        static constexpr char digits[] = "0123456789abcdef";
        const auto shown = std::min (line.size, maxEchoedBytesShown);
        std::string text;
        // Each byte takes two digits and, but for the first, a colon; the dots take three more. 90
        // 3c 40 becomes "90:3c:40", 8 characters of the 12 reserved.
        text.reserve ((size_t) shown * 3 + 3);

        for (int i = 0; i < shown; ++i)
        {
            if (i > 0)
                text += ':';

            text += digits[line.bytes[(size_t) i] >> 4];
            text += digits[line.bytes[(size_t) i] & 0x0f];
        }

        if (line.size > shown)
            text += "...";

        std::cout << "command: " << text << std::endl;
    }
}
