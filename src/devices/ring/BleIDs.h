#pragma once

#include "core/DeclareIdentifier.h"

/**
    Node types and property names of the Bluetooth LE adapter's tree, shared by
    the adapter and its clients.
*/
namespace halo::BleIDs
{
// The root and its devices
KORVEL_ID (BLUETOOTH_ADAPTER)
KORVEL_ID (status)
KORVEL_ID (BLUETOOTH_DEVICE)
KORVEL_ID (name)
KORVEL_ID (address)
KORVEL_ID (rssi)
KORVEL_ID (last_seen)
KORVEL_ID (is_connected)
KORVEL_ID (max_pdu_size)

// GATT
KORVEL_ID (SERVICE)
KORVEL_ID (uuid)
KORVEL_ID (CHARACTERISTIC)
KORVEL_ID (can_write_with_response)
KORVEL_ID (can_write_without_response)

// Requests
KORVEL_ID (SCAN)
KORVEL_ID (should_start)
KORVEL_ID (DISCOVER_SERVICES)
KORVEL_ID (DISCOVER_CHARACTERISTICS)
KORVEL_ID (ENABLE_NOTIFICATIONS)
KORVEL_ID (ENABLE_INDICATIONS)

// Events
KORVEL_ID (SERVICES_DISCOVERED)
KORVEL_ID (NOTIFICATIONS_ARE_ENABLED)

// Declared for clients; the adapter never writes them and ignores a CONNECT node.
KORVEL_ID (CONNECT)
KORVEL_ID (max_value_length)
KORVEL_ID (handle_start)
KORVEL_ID (handle_end)
KORVEL_ID (properties)
KORVEL_ID (handle)
KORVEL_ID (value_handle)
} // namespace halo::BleIDs
