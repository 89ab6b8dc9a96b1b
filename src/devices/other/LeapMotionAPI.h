#pragma once

#include "core/Engine.h"
#include "core/PublishedSnapshot.h"
#include "platform/LeapRuntime.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/**
    The program's one connection to the hand tracker's runtime: a thread
    named "LeapMotionAPI" that polls the runtime and hands each event to the
    listeners, in the order the runtime delivers them. Made by the first
    hand-tracker device and shared by all of them; deleted after the device
    manager, with the engine's services.

    Made, it loads no runtime and connects nowhere until start(). Where no
    runtime is installed it stays without a thread and the listeners hear
    nothing; isRuntimeAvailable() says so.
*/
class LeapMotionAPI final : public juce::Thread
{
public:
    /** Called on the "LeapMotionAPI" thread; the records belong to the runtime and last only for the call. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void connectionStateChanged (bool connected) = 0;
        virtual void deviceFound (const leap::DeviceInfo& info) = 0;
        virtual void deviceLost() = 0;
        virtual void deviceFailure (std::uint32_t status, leap::DeviceHandle device) = 0;
        virtual void trackingFrameReceived (const leap::TrackingEvent* frame) = 0;
        virtual void logMessageReceived (std::uint32_t severity, std::int64_t timestamp, const char* text) = 0;
        virtual void policyChanged (std::uint32_t currentPolicy) = 0;
        virtual void configChanged (std::uint32_t requestId, bool success) = 0;
        virtual void configResponseReceived (std::uint32_t requestId, const leap::Variant& value) = 0;
        virtual void imageReceived (const leap::ImageEvent* image) = 0;
        virtual void pointMappingChanged (const leap::PointMappingChangeEvent* event) = 0;
        virtual void headPoseReceived (const leap::HeadPoseEvent* event) = 0;
    };

    static constexpr int pollTimeoutMs = 1000;

    ~LeapMotionAPI() override;

    KORVEL_DECLARE_SERVICE (LeapMotionAPI)

    /**
        Opens the connection through the runtime the engine's platform was
        handed, or else the system's; a second call does nothing. Message
        thread.
    */
    void start();

    /** Whether start() has been called. Message thread. */
    bool isStarted() const noexcept { return started; }

    /** Creates and opens the connection and starts the thread, unless it runs; returns the handle's address. */
    leap::Connection* openConnection();

    /** Closes the connection and stops the thread, waiting for it however long its poll and listeners keep it. */
    void closeConnection();

    /** Null and already listed ones are ignored. */
    void addListener (Listener* listener);

    /** Once this returns, the listener is called no more (from the thread's own calls: after the current event). */
    void removeListener (Listener* listener);

    /** Whether a runtime library was found at all; false until start(). */
    bool isRuntimeAvailable() const noexcept { return runtime != nullptr; }

    /** Whether the hand-tracking service was reached, so that events come. */
    bool isServiceConnected() const { return isThreadRunning(); }

    /** Whether the service has said it is there (and has not been lost since). Any thread. */
    bool isServiceAnswering() const noexcept { return serviceAnswering.load(); }

    void run() override;

    /** One turn of the thread: poll once and dispatch what came. */
    void pollOnce();

private:
    explicit LeapMotionAPI (Engine& engineToServe);

    Engine& engine; // the one it serves

    void dispatch (const leap::ConnectionMessage& message);
    void reportDevice (const leap::DeviceEvent& event);

    template <typename Call>
    void callListeners (Call&& call)
    {
        listeners.call (std::forward<Call> (call));
    }

    // The system's runtime when no test installed one; the one in use.
    std::unique_ptr<LeapRuntime> systemRuntime;
    LeapRuntime* runtime = nullptr;
    bool started = false;
    std::atomic<bool> serviceAnswering { false };

    leap::Connection connection = nullptr;
    // Read by the thread for every event without a lock; a listener removed from another thread
    // waits for an event still being handed to it.
    PublishedListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LeapMotionAPI)
    JUCE_DECLARE_NON_COPYABLE (LeapMotionAPI)
};
