#pragma once

#include "core/Clock.h"
#include "core/Engine.h"
#include "platform/JobThread.h"
#include "devices/DiscoveredDeviceManager.h"
#include "outputs/OscConnection.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class OscSocket;

/**
    Finds 2019 gloves: asks "/ahoy" by UDP broadcast on every local network
    (answers come to a port of their own) and, while a discovery window is
    open, on each USB serial port. Lists what answers, and forgets what has
    not answered for 10 s. Lives until the program shuts down. Made, it
    opens, asks and shows nothing until start() is called.
*/
class DuverGloveDeviceManager final : public DiscoveredDeviceManager,
                                      private OscConnection::Listener,
                                      private ClockTimer
{
public:
    /** The UDP ports of the exchange; tests move them away from ports in use before the instance is made. */
    struct Ports
    {
        int ahoy = 24936;    // where gloves listen for "/ahoy"
        int answers = 28537; // where their answers come
        int streams = 8000;  // the first of the ports they stream to (plus the last byte of their address)
    };

    static constexpr int timerIntervalMs = 2000;
    static constexpr int maxSilenceSeconds = 10;
    static constexpr int probeSpacingMs = 150;

    ~DuverGloveDeviceManager() override;

    KORVEL_DECLARE_SERVICE (DuverGloveDeviceManager)

    /** The ports of the engine's options (Engine::Options::duverGloves), or the gloves' own. */
    Ports getPorts() const noexcept { return portsFor (engine.getOptions()); }
    static Ports portsFor (const Engine::Options& options) noexcept;

    /**
        The one address (host order) "/ahoy" goes to in place of every
        network's broadcast address, so that a simulated glove on this machine
        can be found; 0 for the broadcasts. The engine's options hold it.
    */
    std::uint32_t getAhoyTarget() const noexcept;

    /**
        Opens the answer port (an alert says so when it cannot), asks the
        networks and starts the timer; later calls do nothing. Message thread.
    */
    void start();

    /** Whether start() has been called. Message thread. */
    bool isStarted() const noexcept { return ahoySocket != nullptr; }

    /** Five rounds of broadcasts, 150 ms apart. Message thread. */
    void discoverWifi();

    /** One pass of probes over the USB serial ports, three sweeps. Message thread. */
    void discoverUsb();

    void startDiscovery() override;
    void stopDiscovery() override;
    bool isScanning() const noexcept { return scanning.load(); }

    /** Whether the answer port could be opened. */
    bool isListeningForAnswers() const noexcept { return listening; }

    /**
        Whether a serial port is one a glove may be on: on Linux only USB
        serial adapters and modems (ttyUSB, ttyACM), so that no other serial
        device is written to.
    */
    static bool isProbedPortName (const std::string& portName);

private:
    explicit DuverGloveDeviceManager (Engine& engineToServe);

    void timerCallback() override;
    void sendAhoyBroadcasts();
    struct UsbPass
    {
    };

    void queueProbe (std::weak_ptr<UsbPass> pass, const std::string& portName);
    void closeProbeConnection();

    void connectionStateChanged (int, const juce::String&) override {}
    void oscMessageReceived (const OscMessage& message) override;

    Engine& engine; // the one it serves, whose options name its ports

    // Stands for this manager in what it leaves for later on the message thread: those calls find it gone with it.
    const std::shared_ptr<DuverGloveDeviceManager*> self = std::make_shared<DuverGloveDeviceManager*> (this);

    /** The call, made later on the message thread while this manager still exists. */
    template <typename Call>
    std::function<void()> whileAlive (Call call) const
    {
        return [weak = std::weak_ptr<DuverGloveDeviceManager*> (self), call = std::move (call)]() mutable
        {
            if (const auto alive = weak.lock())
                call (**alive);
        };
    }
    std::shared_ptr<OscSocket> ahoySocket;
    std::shared_ptr<UsbPass> usbPass;             // message thread; a new pass drops the probes of the old one
    std::shared_ptr<OscConnection> usbConnection; // the probes' thread: the serial connection of the current probe
    std::atomic<bool> scanning { false };
    bool listening = false;

    std::mutex probeLock;
    std::string probedPort; // the port the USB connection has open, read where its answers arrive

    std::unique_ptr<JobThread> probes; // one thread, from start(); last: its jobs end before the rest goes

    JUCE_DECLARE_NON_COPYABLE (DuverGloveDeviceManager)
};
