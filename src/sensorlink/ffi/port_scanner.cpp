/*
 * Offers device scanning and serial port listing to C callers. The scanner object turns each C++
 * device list into one heap array of flat records, whether it pushes the list to the callback or
 * the caller asks for it. Port names need no scanner and come back as an array of fixed-size text
 * rows. Each array is a single block without inner pointers, so one free releases it.
 */
#include "sensorlink/port_scanner.h"

#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"

#include <cstdlib>
#include <cstring>

struct SENSORLINK_PortScannerObject
{
    std::unique_ptr<sensorlib::PortScanner> scanner;
};

using namespace sensorlib;

namespace
{
SENSORLINK_Device toDevice (const ScannedDevice& device)
{
    SENSORLINK_Device record;
    std::memset (&record, 0, sizeof (record));
    ffi::toTextField (device.name, record.device_name);
    ffi::toTextField (device.serialNumber, record.serial_number);
    // The variant's index is the C type number, so its alternatives must keep the order of
    // SENSORLINK_ConnectionType: index 1 has to be serial and index 4 Bluetooth.
    record.connection_type = static_cast<std::int32_t> (device.config.index());

    // At most one branch matches; the other configurations keep the zeros from the memset.
    if (auto* usb = std::get_if<UsbConfig> (&device.config))
        record.usb_connection_config = ffi::toRecord (*usb);
    else if (auto* serial = std::get_if<SerialConfig> (&device.config))
        record.serial_connection_config = ffi::toRecord (*serial);
    else if (auto* bluetooth = std::get_if<BluetoothConfig> (&device.config))
        record.bluetooth_connection_config = ffi::toRecord (*bluetooth);

    return record;
}

SENSORLINK_Devices toDevices (const std::vector<ScannedDevice>& devices)
{
    SENSORLINK_Devices array {};

    if (devices.empty())
        return array;

    // Must come from calloc or malloc, as SENSORLINK_devices_free releases it with std::free.
    array.data = static_cast<SENSORLINK_Device*> (std::calloc (devices.size(), sizeof (SENSORLINK_Device)));

    if (array.data == nullptr)
        return array;

    for (std::size_t i = 0; i < devices.size(); ++i)
        array.data[i] = toDevice (devices[i]);

    array.length = array.capacity = static_cast<std::uint32_t> (devices.size());
    return array;
}
} // namespace

extern "C"
{

    SENSORLINK_PortScanner* SENSORLINK_port_scanner_new (void (*callback) (SENSORLINK_Devices devices, void* context),
                                                         void* context)
    {
        if (callback == nullptr)
            return nullptr;

        // Each call allocates a fresh array that the callback then owns; an emptied device list
        // still calls it, with null data and length 0.
        return new SENSORLINK_PortScanner { std::make_unique<PortScanner> (
            [callback, context] (std::vector<ScannedDevice> devices) { callback (toDevices (devices), context); }) };
    }

    void SENSORLINK_port_scanner_free (SENSORLINK_PortScanner* scanner) { delete scanner; }

    SENSORLINK_Devices SENSORLINK_port_scanner_get_devices (SENSORLINK_PortScanner* scanner)
    {
        // Only the handle is checked, since SENSORLINK_port_scanner_new never returns one without
        // a scanner inside.
        return scanner != nullptr ? toDevices (scanner->scanner->getDevices()) : SENSORLINK_Devices {};
    }

    SENSORLINK_CharArrays SENSORLINK_port_scanner_get_port_names (void)
    {
        SENSORLINK_CharArrays array {};
        const auto names = listSerialPorts();

        // A failed listing and a machine without ports both end as an empty array.
        if (! names || names->empty())
            return array;

        // One block of 256-byte rows: three names take 768 bytes, and data[2] starts at byte 512.
        array.data =
            static_cast<char (*)[SENSORLINK_TEXT_FIELD_SIZE]> (std::calloc (names->size(), SENSORLINK_TEXT_FIELD_SIZE));

        if (array.data == nullptr)
            return array;

        for (std::size_t i = 0; i < names->size(); ++i)
            ffi::toTextField ((*names)[i], array.data[i]);

        array.length = array.capacity = static_cast<std::uint32_t> (names->size());
        return array;
    }

    void SENSORLINK_devices_free (SENSORLINK_Devices devices) { std::free (devices.data); }
    void SENSORLINK_char_arrays_free (SENSORLINK_CharArrays arrays) { std::free (arrays.data); }
}

namespace sensorlib::ffi
{
// Gives other source files access to toDevice, which has internal linkage here.
SENSORLINK_Device deviceRecord (const ScannedDevice& device) { return toDevice (device); }
} // namespace sensorlib::ffi
