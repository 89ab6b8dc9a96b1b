#pragma once

#include "devices/sensormodule/SensorModuleFlatInterface.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sensorlink
{
/**
    The library's scanner of serial ports: it finds sensor modules behind USB,
    serial and Bluetooth ports on its own thread from construction on.
*/
class PortScanner
{
public:
    using Callback = std::function<void (const std::vector<SENSORLINK_Device>&)>;

    /** The callback runs on the scanner's thread whenever the list changed. */
    explicit PortScanner (Callback callback);
    ~PortScanner();

    std::vector<SENSORLINK_Device> getDevices() const;

    /** The machine's serial port names. */
    static std::vector<std::string> getPortNames();

    PortScanner (const PortScanner&) = delete;
    PortScanner& operator= (const PortScanner&) = delete;

private:
    std::function<void (SENSORLINK_Devices)> adapter;
    SENSORLINK_PortScanner* scanner = nullptr;
};

/** The library's listener for sensor-module announcements on the network. */
class NetworkAnnouncement
{
public:
    using Callback = std::function<void (SENSORLINK_NetworkAnnouncementMessage)>;

    NetworkAnnouncement();
    ~NetworkAnnouncement();

    /**
        The function runs on the listener's thread for each announcement; the
        caller keeps it alive, at the same address, until it is removed.
        Returns 0 when the listener has no socket.
    */
    uint64_t addCallback (Callback& callback);
    void removeCallback (uint64_t id);

    /** The modules heard lately. */
    std::vector<SENSORLINK_NetworkAnnouncementMessage> getMessages() const;

    /** Sends to the module's receive port and listens on its send port. */
    static SENSORLINK_UdpConnectionConfig toUdpConnectionConfig (const SENSORLINK_NetworkAnnouncementMessage& message);

    NetworkAnnouncement (const NetworkAnnouncement&) = delete;
    NetworkAnnouncement& operator= (const NetworkAnnouncement&) = delete;

private:
    SENSORLINK_NetworkAnnouncement* listener = nullptr;
};
} // namespace sensorlink
