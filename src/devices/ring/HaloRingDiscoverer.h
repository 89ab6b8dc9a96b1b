#pragma once

#include "core/Engine.h"
#include "devices/DiscoveredDeviceManager.h"
#include "devices/ring/BleAdapter.h"
#include "devices/ring/ValueTreeListener.h"

#include <mutex>

/**
    The one finder of Halo rings: it owns the program's Bluetooth LE adapter,
    scans whenever the radio is on, lists every device whose advertised name
    contains "Halo" while the adapter lists it, and tells the ring devices when
    a ring comes or goes. Made by the first ring device, deleted with the
    device manager; made, it reaches no Bluetooth stack until start().
    Everything runs on the message thread.
*/
class HaloRingDiscoverer final : public DiscoveredDeviceManager
{
public:
    /** Told on the message thread, while the discoverer's listener lock is held: add or remove no listener. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void ringDeviceFound (const juce::String& address) = 0;
        virtual void ringDeviceLost (const juce::String& address) = 0;
    };

    /** What a ring's advertised name contains. */
    static constexpr const char* nameMark = "Halo";

    ~HaloRingDiscoverer() override;

    KORVEL_DECLARE_SERVICE (HaloRingDiscoverer)

    /**
        Makes the adapter on the Bluetooth stack the engine's platform was
        handed, or else the system's; it then scans whenever the radio is on.
        A second call does nothing. Message thread.
    */
    void start();

    /** Whether start() has been called. Message thread. */
    bool isStarted() const noexcept { return adapter != nullptr; }

    /** Null and already listed ones are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Once started. */
    halo::BleAdapter& getAdapter() noexcept
    {
        jassert (adapter != nullptr);
        return *adapter;
    }

private:
    explicit HaloRingDiscoverer (Engine& engineToServe);

    Engine& engine; // the one it serves

    void adapterPropertyChanged (juce::ValueTree& tree, const juce::Identifier& property);
    void adapterChildAdded (juce::ValueTree& parent, juce::ValueTree& child);
    void adapterChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index);

    /** Runs the handler at once on the message thread, else posts it there for as long as the discoverer lives. */
    void onMessageThread (std::function<void (HaloRingDiscoverer&)> handler);

    template <typename Call>
    void callListeners (Call&& call)
    {
        const std::lock_guard lock (listenerLock);
        listeners.call (std::forward<Call> (call));
    }

    // The system's stack, unless a test installed one; start() makes it before the adapter that uses it.
    std::unique_ptr<BleStack> systemStack;
    std::unique_ptr<halo::BleAdapter> adapter;
    std::unique_ptr<halo::ValueTreeListener> adapterListener;
    std::mutex listenerLock;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HaloRingDiscoverer)
    // Made here, on the message thread: other threads only copy it.
    const juce::WeakReference<HaloRingDiscoverer> weakThis { this };

    JUCE_DECLARE_NON_COPYABLE (HaloRingDiscoverer)
};
