/*
 * Keeps a list of the modules that two sources report: a port scanner for USB and serial ones, and
 * a UDP listener for those that announce themselves. start() makes the listener and starts the
 * timer; each tick first tries the port again if it is not held, then rebuilds the list, then
 * applies the announcements waiting in the ring to the fresh entries. The listener's callback
 * writes only to that ring, so the list stays with the message thread and needs no lock.
 */
#include "devices/sensormodule/SensorModuleDeviceManager.h"

#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"
#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <iostream>

namespace
{
juce::String toText (const char (&field)[SENSORLINK_TEXT_FIELD_SIZE])
{
    const auto text = sensorlink::textOf (field);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
} // namespace

SensorModuleDeviceManager::SensorModuleDeviceManager (Engine& engine)
    : DiscoveredDeviceManager (engine.getClock()),
      ClockTimer (engine.getClock())
{
    // Made once and kept, so that each listener made by startListening registers the same
    // function. It captures this, hence the destructor unregisters it before it releases anything.
    announcementCallback = [this] (sensorlink::SENSORLINK_NetworkAnnouncementMessage message)
    { announcementReceived (message); };
}

void SensorModuleDeviceManager::start()
{
    KORVEL_ASSERT_MESSAGE_THREAD;

    if (started)
        return;

    started = true;

    // Without the announcement port only scanned modules are listed; the timer tries the port again.
    if (! startListening())
        std::cerr << "Korvel: UDP port " << announcementPort
                  << " cannot be listened on; is another program using it? Gloves and modules on the network "
                     "are not found until it is free."
                  << std::endl;

    startTimer (refreshIntervalMs);
}

// Called only while announcementCallbackId is 0, so the listener replaced here has no registered
// callback to remove.
bool SensorModuleDeviceManager::startListening()
{
    // A listener whose port was taken stays inert: let go of it, so that a new one binds the port afresh.
    networkAnnouncement.reset();
    networkAnnouncement = std::make_unique<sensorlink::NetworkAnnouncement>();
    announcementCallbackId = networkAnnouncement->addCallback (announcementCallback);
    // 1000 / 250 = 4 ticks: after a failed try the timer counts down 3, 2, 1, 0 and tries again on
    // the fourth tick, about a second later.
    ticksUntilListenRetry = listenRetryIntervalMs / refreshIntervalMs;
    return isListening();
}

juce::String SensorModuleDeviceManager::getProblem() const
{
    return ! started || isListening() ? juce::String() : describePortInUse();
}

juce::String SensorModuleDeviceManager::describePortInUse()
{
    return "UDP port " + juce::String (announcementPort) +
           " is in use by another program, so gloves and modules on the network cannot be found. Korvel takes "
           "the port as soon as it is free.";
}

SensorModuleDeviceManager::~SensorModuleDeviceManager()
{
    // The callback goes before the function it points to.
    if (announcementCallbackId != 0)
        networkAnnouncement->removeCallback (announcementCallbackId);

    portScanner.reset();
    announcementCallback = nullptr;
    networkAnnouncement.reset();
    stopTimer();
}

void SensorModuleDeviceManager::beginPortScanner()
{
    // The list is read by polling on the refresh; the scanner's own reports are not needed.
    portScanner.reset();
    // The old scanner is gone by now; assigning straight over it would build the new one while the
    // old still existed.
    portScanner = std::make_unique<sensorlink::PortScanner> (nullptr);
}

void SensorModuleDeviceManager::stopPortScanner() { portScanner.reset(); }

void SensorModuleDeviceManager::copyAnnouncedState (
    DiscoveredDevice& device, const sensorlink::SENSORLINK_NetworkAnnouncementMessage& message) noexcept
{
    device.signalStrength = message.rssi;
    device.batteryPercentage = (float) message.battery;
}

void SensorModuleDeviceManager::refreshDiscoveredDevices()
{
    clearDevices();

    if (portScanner != nullptr)
    {
        for (auto& device : portScanner->getDevices())
        {
            if (device.connection_type == SENSORLINK_ConnectionTypeUsb)
                addUsbDevice (toText (device.device_name), toText (device.serial_number),
                              toText (device.usb_connection_config.port_name));
            else if (device.connection_type == SENSORLINK_ConnectionTypeSerial)
                addSerialDevice (toText (device.device_name), toText (device.serial_number),
                                 toText (device.serial_connection_config.port_name),
                                 (int) device.serial_connection_config.baud_rate,
                                 device.serial_connection_config.rts_cts_enabled);
        }
    }

    // Not started, it has no listener yet.
    if (networkAnnouncement != nullptr)
    {
        for (auto& message : networkAnnouncement->getMessages())
        {
            const auto config = sensorlink::NetworkAnnouncement::toUdpConnectionConfig (message);

            if (auto added =
                    addUdpDevice (toText (message.device_name), toText (message.serial_number),
                                  juce::IPAddress (toText (config.ip_address)), config.send_port, config.receive_port))
                copyAnnouncedState (*added, message);
        }
    }

    sortDevicesByName();
    // Set before the change is announced, so a listener that hears of it already finds
    // hasRefreshed() true.
    refreshed.store (true);
    sendChangeMessage();
}

void SensorModuleDeviceManager::timerCallback()
{
    if (! isListening() && --ticksUntilListenRetry <= 0 && startListening())
        std::cerr << "Korvel: UDP port " << announcementPort
                  << " is free again: gloves and modules on the network are found now." << std::endl;

    refreshDiscoveredDevices();

    // Drained after the rebuild, which discards the previous entries. Announcements come out in
    // arrival order, so the last one for a module decides its signal and battery.
    while (announcementFifo.getNumReady() > 0)
    {
        sensorlink::SENSORLINK_NetworkAnnouncementMessage message;

        {
            // The inner block ends the read as soon as the message is copied, which gives the slot
            // back to the writer before the list is searched.
            const auto scope = announcementFifo.read (1);
            message = announcements[(size_t) scope.startIndex1];
        }

        const auto serialNumber = toText (message.serial_number);

        for (auto& device : devices)
        {
            // The kind is compared too, because a module that is also plugged in has a second
            // entry with the same serial number. An announcement that matches no entry is dropped.
            if (device->connectionKind == DiscoveredDevice::udp && device->serialNumber == serialNumber)
            {
                copyAnnouncedState (*device, message);
                break;
            }
        }
    }
}

void SensorModuleDeviceManager::announcementReceived (
    const sensorlink::SENSORLINK_NetworkAnnouncementMessage& message) noexcept
{
    // One writer (the listener's thread), one reader (the timer); a full ring drops the announcement.
    const auto scope = announcementFifo.write (1);

    // juce::AbstractFifo keeps one slot free, so at most 16383 announcements wait. The slot
    // becomes readable when scope is destroyed, after the copy.
    if (scope.blockSize1 > 0)
        announcements[(size_t) scope.startIndex1] = message;
}
