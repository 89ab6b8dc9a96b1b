/*
 * Puts a C interface over the C++ announcement listener. A handle owns the listener, and
 * announcements reach the caller in two ways: pushed to a registered callback as they arrive, or
 * pulled as a heap array of the messages the listener holds. Both ways build their records with
 * the same conversion, so a field added there shows up in both. A record obtained either way can
 * then be turned into the UDP configuration that talks to its module.
 */
#include "sensorlink/network_announcement.h"

#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"

#include <cstdlib>
#include <cstring>

struct SENSORLINK_NetworkAnnouncementObject
{
    // Empty when the port could not be bound: the listener is then inert.
    std::unique_ptr<sensorlib::NetworkAnnouncement> listener;
};

using namespace sensorlib;

namespace sensorlib::ffi
{
SENSORLINK_NetworkAnnouncementMessage announcementRecord (const NetworkAnnouncementMessage& m)
{
    SENSORLINK_NetworkAnnouncementMessage record;
    // Clears the bytes that no assignment below writes, so a C caller never receives stack
    // leftovers.
    std::memset (&record, 0, sizeof (record));
    toTextField (m.name, record.device_name);
    toTextField (m.serialNumber, record.serial_number);
    toTextField (formatIpv4 (m.address), record.ip_address);
    record.tcp_port = m.tcpPort;
    record.udp_send = m.udpSend;
    record.udp_receive = m.udpReceive;
    record.rssi = m.rssi;
    record.battery = m.battery;
    record.status = m.status;
    return record;
}
} // namespace sensorlib::ffi

extern "C"
{

    SENSORLINK_NetworkAnnouncement* SENSORLINK_network_announcement_new (void)
    {
        auto created = NetworkAnnouncement::create();
        auto* object = new SENSORLINK_NetworkAnnouncement;

        // A failed creation puts another alternative in the variant, so get_if gives null and the
        // listener stays empty. The caller still gets a handle that has to be freed.
        if (auto* listener = std::get_if<std::unique_ptr<NetworkAnnouncement>> (&created))
            object->listener = std::move (*listener);

        return object;
    }

    void SENSORLINK_network_announcement_free (SENSORLINK_NetworkAnnouncement* announcement) { delete announcement; }

    uint64_t SENSORLINK_network_announcement_add_callback (
        SENSORLINK_NetworkAnnouncement* announcement,
        void (*callback) (SENSORLINK_NetworkAnnouncementMessage message, void* context), void* context)
    {
        if (announcement == nullptr || announcement->listener == nullptr || callback == nullptr)
            return 0;

        // Only the two pointers are captured, so whatever context points to must outlive the
        // registration.
        return announcement->listener->addCallback ([callback, context] (const NetworkAnnouncementMessage& m)
                                                    { callback (ffi::announcementRecord (m), context); });
    }

    void SENSORLINK_network_announcement_remove_callback (SENSORLINK_NetworkAnnouncement* announcement, uint64_t id)
    {
        if (announcement != nullptr && announcement->listener != nullptr)
            announcement->listener->removeCallback (id);
    }

    SENSORLINK_NetworkAnnouncementMessages
    SENSORLINK_network_announcement_get_messages (SENSORLINK_NetworkAnnouncement* announcement)
    {
        SENSORLINK_NetworkAnnouncementMessages array {};

        if (announcement == nullptr || announcement->listener == nullptr)
            return array;

        // A vector of its own, so the count used for the allocation still holds in the loop.
        const auto messages = announcement->listener->getMessages();

        // calloc of zero elements may return a non-null pointer; leaving here keeps an empty
        // array's data null.
        if (messages.empty())
            return array;

        array.data = static_cast<SENSORLINK_NetworkAnnouncementMessage*> (
            std::calloc (messages.size(), sizeof (SENSORLINK_NetworkAnnouncementMessage)));

        if (array.data == nullptr)
            return array;

        for (std::size_t i = 0; i < messages.size(); ++i)
            array.data[i] = ffi::announcementRecord (messages[i]);

        // Set only after the allocation succeeded, so a null data never comes with a length above
        // 0.
        array.length = array.capacity = static_cast<std::uint32_t> (messages.size());
        return array;
    }

    void SENSORLINK_network_announcement_messages_free (SENSORLINK_NetworkAnnouncementMessages messages)
    {
        std::free (messages.data);
    }

    SENSORLINK_UdpConnectionConfig
    SENSORLINK_network_announcement_message_to_udp_connection_config (SENSORLINK_NetworkAnnouncementMessage message)
    {
        SENSORLINK_UdpConnectionConfig record;
        std::memset (&record, 0, sizeof (record));
        // Text that does not parse becomes noAddress rather than being copied through.
        ffi::toTextField (formatIpv4 (parseIpv4 (ffi::fromTextField (message.ip_address)).value_or (noAddress)),
                          record.ip_address);
        // The ports cross over: a module with udp_send 9000 and udp_receive 8000 gives send_port
        // 8000 and receive_port 9000.
        record.send_port = message.udp_receive;
        record.receive_port = message.udp_send;
        return record;
    }
}
