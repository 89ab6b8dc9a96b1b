/*
 * Loads the hand-tracking library while the program runs, so the program starts without it. The
 * search goes through the library's names and folders until one loads; the loaded object then
 * looks up ten C functions by name and is handed out only when all of them were found. From then
 * on each call of the interface goes straight through a function pointer, with arguments and
 * result unchanged. The object owns the library's handle, so it must outlive the connections and
 * devices opened through it.
 */
#include "platform/LeapRuntime.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstring>
#include <iostream>

namespace
{
/** The runtime's C functions, found by name in a loaded library. */
class LoadedLeapRuntime final : public LeapRuntime
{
public:
    static std::unique_ptr<LeapRuntime> load (const juce::String& name, bool quietWhenMissing)
    {
        // Bound at once and kept local: a library that lacks a call fails here, not on the runtime thread.
        auto* handle = dlopen (name.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
        {
            // Kept in a variable because dlerror clears its message once read; a second call would
            // return null.
            const char* why = dlerror();
            // The loader gives its reason only as text, so a missing file is told from other
            // failures by its wording. Those others are printed even when quietWhenMissing is set.
            const auto missing = why != nullptr && std::strstr (why, "No such file or directory") != nullptr;

            if (! (missing && quietWhenMissing))
                std::cerr << "Could not load the hand-tracking runtime " << name << ": "
                          << (why != nullptr ? why : "unknown error") << std::endl;

            return nullptr;
        }

        // Owns the handle from here on: when bindAll fails, the destructor closes the library
        // again. The constructor is private, which rules out std::make_unique.
        std::unique_ptr<LoadedLeapRuntime> runtime (new LoadedLeapRuntime (handle));

        if (! runtime->bindAll (name))
            return nullptr;

        return runtime;
    }

    // Unloading may leave the function pointers aimed at unmapped code, so connections must be
    // closed and destroyed before this runs.
    ~LoadedLeapRuntime() override { dlclose (handle); }

    leap::Result createConnection (const void* config, leap::Connection* connection) override
    {
        return create (config, connection);
    }
    leap::Result openConnection (leap::Connection connection) override { return open (connection); }
    leap::Result pollConnection (leap::Connection connection, std::uint32_t timeoutMs,
                                 leap::ConnectionMessage* message) override
    {
        return poll (connection, timeoutMs, message);
    }
    leap::Result setTrackingMode (leap::Connection connection, std::uint32_t mode) override
    {
        return trackingMode (connection, mode);
    }
    leap::Result setPolicyFlags (leap::Connection connection, std::uint64_t set, std::uint64_t clear) override
    {
        return policyFlags (connection, set, clear);
    }
    leap::Result openDevice (leap::DeviceRef device, leap::DeviceHandle* deviceHandle) override
    {
        return deviceOpen (device, deviceHandle);
    }
    leap::Result getDeviceInfo (leap::DeviceHandle device, leap::DeviceInfo* info) override
    {
        return deviceInfo (device, info);
    }
    void closeDevice (leap::DeviceHandle device) override { deviceClose (device); }
    void closeConnection (leap::Connection connection) override { close (connection); }
    void destroyConnection (leap::Connection connection) override { destroy (connection); }

    juce::String getLibraryPath() const override
    {
        // The loader's own record names the file it picked, which a bare library name does not
        // tell. The record stays the loader's and is not freed here.
        link_map* map = nullptr;
        return dlinfo (handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr ? juce::String (map->l_name)
                                                                             : juce::String();
    }

private:
    explicit LoadedLeapRuntime (void* h) : handle (h) {}

    // The cast takes its type from the pointer passed in, and nothing checks it against the
    // library: a wrong signature among the members below would still bind.
    template <typename Function>
    bool bind (Function& function, const char* symbol, const juce::String& library)
    {
        dlerror();
        function = reinterpret_cast<Function> (dlsym (handle, symbol));

        if (function == nullptr)
            std::cerr << "The hand-tracking runtime " << library << " has no function " << symbol << std::endl;

        return function != nullptr;
    }

    bool bindAll (const juce::String& library)
    {
        // The chain stops at the first function not found, so one line names it and the rest stay
        // null.
        return bind (create, "LeapCreateConnection", library) && bind (open, "LeapOpenConnection", library) &&
               bind (poll, "LeapPollConnection", library) && bind (trackingMode, "LeapSetTrackingMode", library) &&
               bind (policyFlags, "LeapSetPolicyFlags", library) && bind (deviceOpen, "LeapOpenDevice", library) &&
               bind (deviceInfo, "LeapGetDeviceInfo", library) && bind (deviceClose, "LeapCloseDevice", library) &&
               bind (close, "LeapCloseConnection", library) && bind (destroy, "LeapDestroyConnection", library);
    }

    void* handle;
    // Null until bindAll has filled them; the public methods call them unchecked.
    leap::Result (*create) (const void*, leap::Connection*) = nullptr;
    leap::Result (*open) (leap::Connection) = nullptr;
    leap::Result (*poll) (leap::Connection, std::uint32_t, leap::ConnectionMessage*) = nullptr;
    leap::Result (*trackingMode) (leap::Connection, std::uint32_t) = nullptr;
    leap::Result (*policyFlags) (leap::Connection, std::uint64_t, std::uint64_t) = nullptr;
    // The device reference goes by value, as the library declares it, not as a pointer to it.
    leap::Result (*deviceOpen) (leap::DeviceRef, leap::DeviceHandle*) = nullptr;
    leap::Result (*deviceInfo) (leap::DeviceHandle, leap::DeviceInfo*) = nullptr;
    void (*deviceClose) (leap::DeviceHandle) = nullptr;
    void (*close) (leap::Connection) = nullptr;
    void (*destroy) (leap::Connection) = nullptr;
};
} // namespace

juce::Array<juce::File> LeapRuntime::getVendorFolders()
{
#if defined(__aarch64__)
    return { juce::File ("/opt/ultraleap/LeapSDK") };
#else
    return { juce::File ("/usr/lib/ultraleap-hand-tracking-service") };
#endif
}

std::unique_ptr<LeapRuntime> LeapRuntime::openSystemRuntime()
{
    auto runtime = find (getVendorFolders());

    if (runtime == nullptr)
        std::cerr << "The hand-tracking runtime (" << libraryNames[0]
                  << ") is not installed: hand-tracker devices receive nothing." << std::endl;

    return runtime;
}

// Tries one name everywhere before the next: with folders A and B the order is search path, A, B,
// then the following name. An earlier name therefore wins even from the last folder.
std::unique_ptr<LeapRuntime> LeapRuntime::find (const juce::Array<juce::File>& folders)
{
    for (const auto* name : libraryNames)
    {
        // Not on the search path is the usual case where the runtime is in its own folder: no line for it.
        if (auto runtime = LoadedLeapRuntime::load (name, true))
            return runtime;

        // The file is checked for first because openLibrary reports a missing one. A file that
        // fails to load does not end the search.
        for (const auto& folder : folders)
            if (const auto file = folder.getChildFile (name); file.existsAsFile())
                if (auto runtime = openLibrary (file))
                    return runtime;
    }

    return nullptr;
}

std::unique_ptr<LeapRuntime> LeapRuntime::openLibrary (const juce::File& file)
{
    // A full path keeps the loader from searching its folders for the name.
    return LoadedLeapRuntime::load (file.getFullPathName(), false);
}
