#pragma once

#include "core/Clock.h"
#include "core/Engine.h"
#include "devices/DiscoveredDeviceManager.h"
#include "devices/sensormodule/SensorModuleScanning.h"

#include <array>
#include <atomic>
#include <memory>

/**
    The one discoverer of sensor modules and 2025 gloves. Every 250 ms it
    rebuilds its list from scratch from the port scanner (USB and serial
    modules, only while scanning is on) and from the network announcements
    (always), so an entry lasts exactly as long as its source reports it. A
    module plugged in and on the network is listed twice, once per kind.
    Made, it listens and refreshes nothing until start() is called.

    Everything but the announcement callback runs on the message thread; that
    callback only fills a ring of announcements, which never allocates.
*/
class SensorModuleDeviceManager final : public DiscoveredDeviceManager,
                                        private ClockTimer
{
public:
    static constexpr int refreshIntervalMs = 250;
    static constexpr int announcementSlots = 16384;

    /** The port the modules and 2025 gloves announce themselves on. */
    static constexpr int announcementPort = 10000;

    /** While the announcement port cannot be bound, how often binding it is tried again. */
    static constexpr int listenRetryIntervalMs = 1000;

    ~SensorModuleDeviceManager() override;

    KORVEL_DECLARE_SERVICE (SensorModuleDeviceManager)

    /** Listens for announcements and refreshes the list from now on; later calls do nothing. Message thread. */
    void start();

    /** Whether start() has been called. Message thread. */
    bool isStarted() const noexcept { return started; }

    /** Starts (or restarts) scanning the serial ports. */
    void beginPortScanner();
    void stopPortScanner();
    bool isPortScannerRunning() const noexcept { return portScanner != nullptr; }

    void startDiscovery() override { beginPortScanner(); }
    void stopDiscovery() override { stopPortScanner(); }

    /** Rebuilds the list from the scanner and the announcements, then tells the listeners. */
    void refreshDiscoveredDevices();

    /** Whether the list has been built at least once. */
    bool hasRefreshed() const noexcept { return refreshed.load(); }

    /** Whether announcements are heard: false while another program holds their port. */
    bool isListening() const noexcept { return announcementCallbackId != 0; }

    /** While announcements cannot be heard, the sentence that says why; empty otherwise. */
    juce::String getProblem() const override;

    /** The sentence getProblem gives while another program holds the announcement port. */
    static juce::String describePortInUse();

    void timerCallback() override;

private:
    explicit SensorModuleDeviceManager (Engine& engine);

    void announcementReceived (const sensorlink::SENSORLINK_NetworkAnnouncementMessage& message) noexcept;

    /** Makes its own announcement listener and registers with it; false when its port could not be bound. */
    bool startListening();
    static void copyAnnouncedState (DiscoveredDevice& device,
                                    const sensorlink::SENSORLINK_NetworkAnnouncementMessage& message) noexcept;

    bool started = false;
    std::atomic<bool> refreshed { false };
    std::unique_ptr<sensorlink::NetworkAnnouncement> networkAnnouncement;
    sensorlink::NetworkAnnouncement::Callback announcementCallback;
    uint64_t announcementCallbackId = 0; // none
    std::unique_ptr<sensorlink::PortScanner> portScanner;
    int ticksUntilListenRetry = 0;

    juce::AbstractFifo announcementFifo { announcementSlots };
    std::array<sensorlink::SENSORLINK_NetworkAnnouncementMessage, announcementSlots> announcements {};

    JUCE_DECLARE_NON_COPYABLE (SensorModuleDeviceManager)
};
