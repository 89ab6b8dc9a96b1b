// Fuzz target for the network announcement datagrams of the sensor connection
// library: the input is one datagram as it arrives on the announcement port.
// What is accepted must keep its texts and turn into a UDP configuration and
// into the record of the C interface, whose texts are NUL-terminated.

#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"
#include "sensorlink/network_announcement.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto message = sensorlib::parseAnnouncement (std::span<const std::uint8_t> (data, size));

    if (! message)
        return 0;

    if (size > 1024 || message->status < 0 || message->status > 3)
        std::abort();

    const auto config = sensorlib::toUdpConfig (*message);

    if (config.address != message->address || config.sendPort != message->udpReceive ||
        config.receivePort != message->udpSend)
        std::abort();

    const auto record = sensorlib::ffi::announcementRecord (*message);

    for (const auto* text : { record.device_name, record.serial_number, record.ip_address })
        if (std::memchr (text, 0, 256) == nullptr)
            std::abort();

    const auto udp = SENSORLINK_network_announcement_message_to_udp_connection_config (record);

    if (std::memchr (udp.ip_address, 0, sizeof (udp.ip_address)) == nullptr || udp.send_port != config.sendPort)
        std::abort();

    return 0;
}
