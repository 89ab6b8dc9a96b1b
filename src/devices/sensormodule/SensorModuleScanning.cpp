/*
 * Wraps the sensor library's flat interface for port scanning and network announcements in classes
 * that own the library's handles. Lists from the library are copied into vectors and then given
 * back to it, so callers own what they receive. Callbacks cross the boundary as a plain function
 * with a context pointer to a std::function, which has to stay at its address while the library
 * may call it.
 */
#include "devices/sensormodule/SensorModuleScanning.h"

#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <juce_core/juce_core.h>

namespace sensorlink
{
namespace
{
// A null data pointer counts as an empty list, whatever the length says. The array itself stays
// the caller's to free.
template <typename Record, typename Array>
std::vector<Record> copyOf (const Array& array)
{
    return array.data != nullptr ? std::vector<Record> (array.data, array.data + array.length) : std::vector<Record>();
}

void callDeviceAdapter (SENSORLINK_Devices devices, void* context)
{
    (*static_cast<std::function<void (SENSORLINK_Devices)>*> (context)) (devices);
}

void callAnnouncementFunction (SENSORLINK_NetworkAnnouncementMessage message, void* context)
{
    (*static_cast<NetworkAnnouncement::Callback*> (context)) (message);
}

void ignoreAnnouncement (SENSORLINK_NetworkAnnouncementMessage, void*) {}
} // namespace

PortScanner::PortScanner (Callback callback)
    : adapter (
          [fn = std::move (callback)] (SENSORLINK_Devices devices)
          {
              const auto copied = copyOf<SENSORLINK_Device> (devices);
              // Freed ahead of the call and outside the test, so the library gets its list back
              // even when there is no callback.
              flat().devices_free (devices);

              if (fn)
                  fn (copied);
          })
{
    // The adapter is complete before the scanner exists, because the scanner's thread may use the
    // address given here at once.
    scanner = flat().port_scanner_new (&callDeviceAdapter, &adapter);
}

// The scanner is freed in the body, while the adapter it points to still exists; members are
// destroyed only afterwards.
PortScanner::~PortScanner() { flat().port_scanner_free (scanner); }

std::vector<SENSORLINK_Device> PortScanner::getDevices() const
{
    const auto devices = flat().port_scanner_get_devices (scanner);
    auto copied = copyOf<SENSORLINK_Device> (devices);
    flat().devices_free (devices);
    return copied;
}

std::vector<std::string> PortScanner::getPortNames()
{
    const auto names = flat().port_scanner_get_port_names();
    std::vector<std::string> copied;

    // A null array skips the loop but is still handed back below.
    for (uint32_t i = 0; names.data != nullptr && i < names.length; ++i)
        copied.push_back (textOf (names.data[i]));

    flat().char_arrays_free (names);
    return copied;
}

//==============================================================================
NetworkAnnouncement::NetworkAnnouncement() : listener (flat().network_announcement_new())
{
    // A listener without its port answers every registration with 0, which is also the first id of one that
    // listens: taking that id here leaves 0 to mean only the first.
    flat().network_announcement_remove_callback (
        listener, flat().network_announcement_add_callback (listener, &ignoreAnnouncement, nullptr));
}

NetworkAnnouncement::~NetworkAnnouncement() { flat().network_announcement_free (listener); }

uint64_t NetworkAnnouncement::addCallback (Callback& callback)
{
    return flat().network_announcement_add_callback (listener, &callAnnouncementFunction, &callback);
}

void NetworkAnnouncement::removeCallback (uint64_t id) { flat().network_announcement_remove_callback (listener, id); }

std::vector<SENSORLINK_NetworkAnnouncementMessage> NetworkAnnouncement::getMessages() const
{
    const auto messages = flat().network_announcement_get_messages (listener);
    auto copied = copyOf<SENSORLINK_NetworkAnnouncementMessage> (messages);
    flat().network_announcement_messages_free (messages);
    return copied;
}

SENSORLINK_UdpConnectionConfig
NetworkAnnouncement::toUdpConnectionConfig (const SENSORLINK_NetworkAnnouncementMessage& message)
{
    return flat().network_announcement_message_to_udp_connection_config (message);
}
} // namespace sensorlink
