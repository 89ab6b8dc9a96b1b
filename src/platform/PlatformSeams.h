#pragma once

#include <atomic>
#include <tuple>

class BleStack;
class CrashReportingClient;
class FileOpener;
class HostResolver;
class LeapRuntime;
class MidiInputPorts;
class MidiOutputPorts;
class MidiSequencer;
class NetworkInterfaceList;
class ProgramStarter;
class SerialDeviceList;
class VirtualMidiDriver;
class WifiScanner;

/**
    The platform's replaceable interfaces as one engine uses them: one pointer
    per interface, nullptr meaning the system's own. The engine is handed a set
    when it is made and keeps it (only a test swaps a double in it later,
    through Engine::changePlatformSeams); a test hands its doubles to its
    engine's set, so that they go with that engine and no other test meets
    them. Code reaches an interface through the engine it belongs to, or is
    handed it.
*/
class PlatformSeams final
{
public:
    PlatformSeams() = default;
    PlatformSeams (const PlatformSeams& other) noexcept { *this = other; }

    PlatformSeams& operator= (const PlatformSeams& other) noexcept
    {
        std::apply ([&other] (auto&... mine)
                    { std::apply ([&] (auto&... theirs) { (mine.store (theirs.load()), ...); }, other.slots); },
                    slots);
        return *this;
    }

    /** This set's object for the interface, or nullptr for the system's own. Any thread; never locks. */
    template <typename Interface>
    Interface* get() const noexcept
    {
        return slot<Interface>().load (std::memory_order_acquire);
    }

    /** Uses the object for the interface from now on; nullptr brings the system's own back. */
    template <typename Interface>
    PlatformSeams& set (Interface* object) noexcept
    {
        slot<Interface>().store (object, std::memory_order_release);
        return *this;
    }

    /** Puts the replacement in place of the object while it is the one in use; returns whether it was. */
    template <typename Interface>
    bool replace (Interface* object, Interface* replacement) noexcept
    {
        return slot<Interface>().compare_exchange_strong (object, replacement, std::memory_order_acq_rel);
    }

private:
    template <typename Interface>
    std::atomic<Interface*>& slot() const noexcept
    {
        return std::get<std::atomic<Interface*>> (slots);
    }

    mutable std::tuple<std::atomic<BleStack*>, std::atomic<CrashReportingClient*>, std::atomic<FileOpener*>,
                       std::atomic<HostResolver*>, std::atomic<LeapRuntime*>, std::atomic<MidiInputPorts*>,
                       std::atomic<MidiOutputPorts*>, std::atomic<MidiSequencer*>, std::atomic<NetworkInterfaceList*>,
                       std::atomic<ProgramStarter*>, std::atomic<SerialDeviceList*>, std::atomic<VirtualMidiDriver*>,
                       std::atomic<WifiScanner*>>
        slots {};
};
