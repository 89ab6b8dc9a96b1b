/*
 * Turns libserialport's port list into plain name and description pairs; a failed listing is
 * logged and gives an empty list.
 */
#include "platform/SerialDeviceList.h"

#include <libserialport.h>

#include <iostream>

SerialDeviceList& SerialDeviceList::system() noexcept
{
    static SystemSerialDeviceList systemOwn;
    return systemOwn;
}

std::vector<SerialDeviceInfo> SystemSerialDeviceList::getDevices()
{
    std::vector<SerialDeviceInfo> devices;
    sp_port** ports = nullptr;

    if (sp_list_ports (&ports) != SP_OK)
    {
        auto* error = sp_last_error_message();
        std::cerr << "Korvel: the list of serial ports could not be read: " << (error != nullptr ? error : "")
                  << std::endl;
        sp_free_error_message (error);
        return devices;
    }

    // The array ends with a null pointer; with no ports the loop never runs.
    for (auto** p = ports; *p != nullptr; ++p)
    {
        // Both strings belong to the port list, so they are copied before it is freed; a null
        // becomes empty text.
        const auto* name = sp_get_port_name (*p);
        const auto* description = sp_get_port_description (*p);
        devices.push_back ({ name != nullptr ? name : "", description != nullptr ? description : "" });
    }

    sp_free_port_list (ports);
    return devices;
}
