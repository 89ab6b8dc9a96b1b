#pragma once

#include "core/DeviceEventSignal.h"
#include "core/DeviceThread.h"
#include "core/EngineFlags.h"
#include "core/EngineRegistration.h"
#include "core/InterfaceTable.h"
#include "core/Palette.h"
#include "core/ServiceTable.h"
#include "core/SignalMonitor.h"
#include "core/UniqueIds.h"
#include "core/WaitingCalls.h"
#include "platform/JobThread.h"
#include "platform/PlatformSeams.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class Alerts;
class ArrangementManager;
class Clock;
class DeviceManager;
class DuverGloveDeviceManager;
class FileWorkUnderway;
class HaloRingDiscoverer;
class InstalledAttachments;
class LeapMotionAPI;
class MicrobitManager;
class MidiOutputManager;
class OscDestinationManager;
class PendingPreset;
class PhoneDiscoverer;
class ProcessorFactory;
class SafeDeleter;
class SensorModuleDeviceManager;
class SoloManager;
class ToldPresetFiles;
class UndoController;
class UnsavedWork;

/**
    The engine's services, in the order in which they go when the engine goes
    (the reverse of the order in which they are made): the one list of them,
    from which the whole engine makes its members. The core never includes
    their classes, so the services of every engine layer, from the core to
    the drivers, live in this one list.
*/
using EngineSlots =
    ServiceList<PendingPreset,             // a preset load still waiting for its devices ends first
                InstalledAttachments,      // then the files the loads of presets installed, whoever still holds them
                ToldPresetFiles,           // the preset files the user was told were not read whole
                FileWorkUnderway,          // the file work whose answers are still to come, and its notices
                ArrangementManager,        // the arrangement manager: its scenes let go of devices and outputs first
                DeviceManager,             // the device manager, with the devices of the project
                LeapMotionAPI,             // the hand tracker's runtime connection, once no hand-tracker device listens
                DuverGloveDeviceManager,   // the finders of hardware, once no device uses them
                SensorModuleDeviceManager, //
                HaloRingDiscoverer,        //
                MicrobitManager,           //
                PhoneDiscoverer,           //
                SafeDeleter,               // the deferred deleter, with everything the scenes retired
                MidiOutputManager,         // the MIDI ports
                OscDestinationManager,     // the named OSC destinations
                SoloManager,               // the solo count
                UndoController,            // the undo history
                ProcessorFactory>;         // the signal-processor registry, with the plug-ins it loaded

/**
    The platform's seams an engine was handed. The engine holds them as its
    first base, so that they exist before any of its services and outlive
    them all.
*/
struct EnginePlatformSeams
{
    explicit EnginePlatformSeams (const PlatformSeams& seams) noexcept : platformSeams (seams) {}

    PlatformSeams platformSeams;
};

/**
    The engine: what the program runs on below its windows. This core of it
    keeps the options, the clock, the platform's seams it was handed (a
    test's doubles), what keeps the open project's unsaved work for the end
    (with the file work), the flags, what wakes its device thread, the turn of its
    default colours and the one table of what is provided to it
    (what only the program around it can do, and what its services offer to
    the layers below them: provide()); the services themselves
    (the device manager, the arrangements, the MIDI and OSC outputs, the
    discoverers, the deferred deleter ...) are members of the whole engine
    (KorvelEngine), made with it in the order they depend on each other and
    found here through their slots.

    The program makes one at start-up and destroys it at the end; every test
    makes the one it runs. Nothing finds an engine by itself: whatever uses
    one is handed it (or what it offers) when it is made, and goes before it.
*/
class Engine : private EnginePlatformSeams
{
public:
    struct Options
    {
        /** Whether the device manager starts its device thread; tests that step the loop by hand switch it off. */
        bool runsDeviceThread = true;

        /** Whether the MIDI ports start their sending threads; tests that deliver what is due by hand switch it off. */
        bool startsMidiSenderThreads = true;

        /**
            Where the engine finds a kind of peer on the network in place of
            the real ones (a double on this machine): the address (host order)
            it sends to in place of every network's broadcast address, 0 for
            the broadcasts, and its ports, -1 for the kind's own.
        */
        struct PeerNetwork
        {
            std::uint32_t address = 0;
            std::array<int, 3> ports { -1, -1, -1 };

            int portOr (size_t index, int ownPort) const noexcept { return ports[index] >= 0 ? ports[index] : ownPort; }
        };

        PeerNetwork duverGloves {};  // the "/ahoy" port, the answers' port, the base of the ports they stream to
        PeerNetwork phones {};       // the call-out port, the answers' port (0: any free one)
        PeerNetwork suitStreamer {}; // the streaming software's handshake port, the base of the suit's ports
        PeerNetwork mocap {};        // the port the inertial mocap listens on

        /** How long opening a serial port waits for the port's thread, in ms; a busy machine may need more. */
        int serialOpenTimeoutMs = 100;

        /** How long one command or query to a 2019 glove waits for its answer before trying again, in ms. */
        int duverAttemptTimeoutMs = 200;

        /** The clock the engine runs on: a test's ManualClock, which outlives the engine; nullptr for the system's. */
        Clock* clock = nullptr;

        /**
            What keeps the open project's unsaved edits for the program's end:
            the program's own, which outlives the engine; nullptr for one of
            the engine's own (a test's).
        */
        UnsavedWork* unsavedWork = nullptr;
    };

    /**
        What the program hands an engine as it is made, before any of its
        services: the objects it provides for the engine's whole life (its
        settings, what only it can do, a test's doubles). Each outlives the
        engine, as its clock and platform seams do.
    */
    class Handed final
    {
    public:
        /** Provides the object (nullptr: none) for the interface for the engine's life. */
        template <typename Interface>
        void provide (Interface* object) noexcept
        {
            table.set<Interface> (object);
        }

    private:
        friend class Engine;
        explicit Handed (InterfaceTable& tableToFill) noexcept : table (tableToFill) {}

        InterfaceTable& table;
    };

    /** An engine with the default options, on the system's own platform. */
    Engine();
    explicit Engine (Options engineOptions, const PlatformSeams& platformSeams = {},
                     const std::function<void (Handed&)>& handBeforeServices = {});

    /**
        Drops the delayed calls still waiting for the engine; its services
        have gone before it. Checks that every registration made with it has
        been returned.
    */
    virtual ~Engine();

    Engine (const Engine&) = delete;
    Engine& operator= (const Engine&) = delete;

    Options& getOptions() noexcept { return options; }

    /**
        The one place the platform's seams change once the engine is made,
        which the program never uses: a test that swaps a double while it
        runs. What a service took from a seam before keeps what it took.
    */
    PlatformSeams& changePlatformSeams() noexcept { return platformSeams; }

    /** The clock this engine and everything it owns run on: the one it was handed, else the system's. Any thread. */
    Clock& getClock() const noexcept;

    /**
        What keeps the open project's unsaved edits for the end, with the file
        work that writes them: the one handed in the options, else the
        engine's own. Any thread.
    */
    UnsavedWork& getUnsavedWork() const noexcept { return unsavedWork; }

    /**
        Calls the function once after the delay by this engine's clock, on the
        message thread; dropped unmade if the engine ends first. Any thread.
    */
    void callAfterDelay (int delayMs, std::function<void()> function);

    /** What wakes this engine's device thread when one of its devices queues an event. Any thread. */
    DeviceEventSignal& getDeviceEvents() const noexcept { return *deviceEvents; }

    /** The same, for a device, which its owner may hold past the engine's end. */
    std::shared_ptr<DeviceEventSignal> shareDeviceEvents() const noexcept { return deviceEvents; }

    /** The global mute and solo count of this engine's outputs. */
    EngineFlags& getFlags() noexcept { return flags; }

    /** The node the editors' signal displays show, with its latest values, for this engine's scenes. */
    SignalMonitor& getSignalMonitor() noexcept { return signalMonitor; }

    /** The label colours this engine's new mapping inputs, outputs and music tools take in turn. */
    DefaultColours& getDefaultColours() noexcept { return defaultColours; }

    /** The ids this engine's new scene nodes take. */
    UniqueIds& getUniqueIds() noexcept { return uniqueIds; }

    /** The thread on which this engine's OSC senders look host names up. */
    JobThread& getHostLookUps() noexcept { return hostLookUps; }

    /**
        What calls a function on the message thread soon, unless this engine
        has gone by then: for the answer of a worker, which may come after the
        engine's end (a disk that answered late). It may be called from any
        thread at any time; the engine is asked for it while it lives.
    */
    std::function<void (std::function<void()>)> getMessageThreadPoster() const;

    //==============================================================================
    /*  Reaching a service: by reference wherever the service always exists
        while the code runs, that is a reference handed when the object was
        made (or kept from service() then), the whole engine's accessors
        (KorvelEngine::devices() ...) for its owner and windows, and service()
        in code that only a whole engine runs; find() only where the code can
        run without the service: in the core of an engine alone, or while the
        engine is going and its services with it.
    */

    /**
        The engine's service of the class, from the moment it is made until it
        begins to go; nullptr in an engine made without it (the core alone, in
        a test of the core). Any thread; never locks.
    */
    template <typename Service>
    Service* find() const noexcept
    {
        return services.template find<Service>();
    }

    /**
        The engine's service of the class, for code that only a whole engine
        runs, between the service's making and its going (a device reaching
        its discovery, a scene its outputs). Missing, it is a fault of the
        program, which ends here in every build rather than later through
        nothing. Any thread; never locks.
    */
    template <typename Service>
    Service& service() const noexcept
    {
        auto* found = services.template find<Service>();

        if (found == nullptr)
            ThreadChecks::reportBrokenLifetime ("a service was reached in an engine without it (the core alone, or "
                                                "one that is being made or is going).");

        return *found;
    }

    /**
        Provides the object for the interface from now until the registration
        it returns goes: what the program around the engine does for it (its
        alerts, its dialogs) and what the engine's services offer to layers
        that cannot name them (the device thread, the open project). One
        object per interface; a later one takes the place of an earlier one.
        The registration must go before the engine.
    */
    template <typename Interface>
    [[nodiscard]] EngineRegistration provide (Interface& object) noexcept
    {
        provided.set<Interface> (&object);
        return EngineRegistration (*this, static_cast<Interface*> (&object),
                                   [] (Engine& engine, void* withdrawn) noexcept
                                   { engine.provided.clear<Interface> (static_cast<Interface*> (withdrawn)); });
    }

    /**
        What is provided for the interface, or nullptr (services are found
        with find<Service>()). Any thread; never locks.
    */
    template <typename Interface>
    Interface* findProvided() const noexcept
    {
        return provided.get<Interface>();
    }

    /**
        The platform's object for the interface in this engine's seams; nullptr
        for the system's own (for an interface whose user makes the system's
        own itself). Any thread; never locks.
    */
    template <typename Interface>
    Interface* findPlatformSeam() const noexcept
    {
        return platformSeams.template get<Interface>();
    }

    /**
        The platform's interface as this engine uses it: the object its seams
        were handed, else the system's own (Interface::system()). Any thread;
        never locks.
    */
    template <typename Interface>
    Interface& getPlatform() const noexcept
    {
        if (auto* found = platformSeams.template get<Interface>())
            return *found;

        return Interface::system();
    }

    /**
        Posts to this engine's device thread (the one its device manager
        offers); while there is none, a task that must not be lost runs at
        once. Any thread.
    */
    void postToDeviceThread (std::function<void()> task,
                             DeviceThread::Delivery delivery = DeviceThread::Delivery::neverLost)
    {
        DeviceThread::post (findProvided<DeviceThread>(), std::move (task), delivery);
    }

    /** The alerts provided to the engine, or, while there are none, a log on standard error. */
    Alerts& getAlerts() const noexcept;

    /**
        This engine's own instance of what a layer above its services keeps
        between calls (the questions its dialogs have open, the answers of
        workers they wait for): made on first use, and gone with the engine,
        so that two engines never share it. Message thread only.
    */
    template <typename State>
    State& stateOf()
    {
        KORVEL_ASSERT_MESSAGE_THREAD;

        for (auto& [type, state] : layerStates)
            if (*type == typeid (State))
                return *static_cast<State*> (state.get());

        auto made = std::make_shared<State>();
        layerStates.emplace_back (&typeid (State), made);
        return *made;
    }

protected:
    /** Where the whole engine enters its services as it makes them. */
    ServiceTable<EngineSlots>& getServiceTable() noexcept { return services; }

private:
    friend class EngineRegistration;

    Options options;
    Clock* const clock;
    const std::unique_ptr<UnsavedWork> ownUnsavedWork; // made only when none was handed; outlives the services
    UnsavedWork& unsavedWork;
    const std::shared_ptr<DeviceEventSignal> deviceEvents = std::make_shared<DeviceEventSignal>();
    InterfaceTable provided;
    std::atomic<int> registrations { 0 }; // those provide() handed out and not yet returned
    ServiceTable<EngineSlots> services;
    EngineFlags flags;           // the services read it until the last of them has gone
    SignalMonitor signalMonitor; // as the flags: a node retired to the deleter deselects itself when it goes
    DefaultColours defaultColours;
    UniqueIds uniqueIds { getClock() };
    // After the services: a sender that goes leaves its look-up wanted no more. A name nobody answers for holds up
    // only the names after it, and at the end the look-up waiting for the system is left to end on its own: it holds
    // everything it touches.
    JobThread hostLookUps { "Host look-ups", JobThread::AtEnd::leaveIt };
    WaitingCalls waitingCalls; // the delayed calls made for this engine, dropped at its end
    std::vector<std::pair<const std::type_info*, std::shared_ptr<void>>> layerStates; // stateOf's, by their type
    const std::shared_ptr<int> lifetime = std::make_shared<int> (0); // the posted calls find it gone once it has
};
