#pragma once

#include "platform/LeapRecords.h"

#include <juce_core/juce_core.h>

#include <memory>

/**
    The calls this program makes to the hand tracker's runtime. The system's
    runtime is the vendor's library, loaded at run time where it is
    installed; the program runs without it. Tests hand their engine another runtime
    in its place (the simulated one, loaded through the same loader).
*/
class LeapRuntime
{
public:
    virtual ~LeapRuntime() = default;

    virtual leap::Result createConnection (const void* config, leap::Connection* connection) = 0;
    virtual leap::Result openConnection (leap::Connection connection) = 0;
    virtual leap::Result pollConnection (leap::Connection connection, std::uint32_t timeoutMs,
                                         leap::ConnectionMessage* message) = 0;
    virtual leap::Result setTrackingMode (leap::Connection connection, std::uint32_t mode) = 0;
    virtual leap::Result setPolicyFlags (leap::Connection connection, std::uint64_t set, std::uint64_t clear) = 0;
    virtual leap::Result openDevice (leap::DeviceRef device, leap::DeviceHandle* handle) = 0;
    virtual leap::Result getDeviceInfo (leap::DeviceHandle device, leap::DeviceInfo* info) = 0;
    virtual void closeDevice (leap::DeviceHandle device) = 0;
    virtual void closeConnection (leap::Connection connection) = 0;
    virtual void destroyConnection (leap::Connection connection) = 0;

    /** The library's file names, the one of the interface this program reads first. */
    static constexpr const char* libraryNames[] = { "libLeapC.so.5", "libLeapC.so" };

    /** The folders the vendor's packages install the library in, besides the system's search path. */
    static juce::Array<juce::File> getVendorFolders();

    /** The vendor's runtime when it is installed, else nullptr (told on standard error). */
    static std::unique_ptr<LeapRuntime> openSystemRuntime();

    /**
        The first library that loads with every call: each name in turn, on
        the system's search path and then in each folder. A file that is there
        but does not load is told on standard error and passed over; nullptr
        when none loads.
    */
    static std::unique_ptr<LeapRuntime> find (const juce::Array<juce::File>& folders);

    /** A runtime library of the same calls at a full path, or nullptr (told on standard error). */
    static std::unique_ptr<LeapRuntime> openLibrary (const juce::File& file);

    /** The file the runtime was loaded from, where the loader can tell. */
    virtual juce::String getLibraryPath() const { return {}; }
};
