#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    The facility that gives the program a MIDI port of its own which other
    programs on the computer can read from and send into. The program reaches it
    only through this interface: the ALSA sequencer on Linux, a recording double
    in tests.
*/
class VirtualMidiDriver
{
public:
    /** One created port; destroying it closes the port. */
    class Port
    {
    public:
        virtual ~Port() = default;

        /** Sends the bytes out of the port to every program reading from it; false when that failed. */
        virtual bool sendData (const juce::uint8* data, int size) = 0;
    };

    /** Called on a thread of the driver with what another program sent into the port (size 0: the driver went away). */
    using ReceiveCallback = std::function<void (Port& port, const juce::uint8* data, int size)>;

    virtual ~VirtualMidiDriver() = default;

    /** What makes the port on this system, for the diagnostics. */
    virtual juce::String getFacilityName() { return "virtual MIDI driver"; }

    /** Version texts of the library and of the driver beneath it, for the diagnostics. */
    virtual juce::String getVersion() = 0;
    virtual juce::String getDriverVersion() = 0;

    /**
        Creates a port under the given name. Received data is handed to the
        callback as whole MIDI messages when parseIntoMessages is set. Returns
        nullptr on failure; getLastError then gives the system's error code.
    */
    virtual std::unique_ptr<Port> createPort (const juce::String& name, ReceiveCallback onReceive, int maxSysexLength,
                                              bool parseIntoMessages) = 0;

    /** The system's error code of the last failure. */
    virtual int getLastError() = 0;

    /** The system's own, which an engine uses unless its seams were handed another. */
    static VirtualMidiDriver& system() noexcept;
};
