/*
 * Fills a table of flat functions with lambdas that note calls in one shared State and answer from
 * lists the test has set. What a lambda returns is a made-up handle, a record by value, or a heap
 * array that a matching free entry releases and counts. In the other direction scan(), announce()
 * and deliverQuaternion() run the callbacks registered through the table. Callbacks run without
 * the main lock held, so they may call back into the table. The State exists only between
 * constructor and destructor, and played functions must be called within that time.
 */
#include "support/FakeSensorLinkLibrary.h"

#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <cstdlib>
#include <cstring>
#include <map>

struct FakeSensorLinkLibrary::State
{
    // Guards every member except scannerCallbacks, which has scannerLock. It is not recursive, so
    // no callback may be called while it is held: a callback that frees its array would lock it
    // again on the same thread.
    mutable std::mutex lock;
    std::vector<SentCommand> commands;
    std::vector<MadeConnection> connections;
    std::vector<std::string> responses;
    // Index of the next response to hand out; it stops at responses.size(), after which commands
    // get an empty record.
    size_t nextResponse = 0;
    int freedConnections = 0;
    int freedArrays = 0;
    int pings = 0;
    std::vector<SENSORLINK_Device> scanned;
    std::vector<std::string> portNames;
    // Apart from the rest: a scanner's callback frees its list, which takes the lock above.
    std::mutex scannerLock;
    // Keyed by scanner handle, with each callback kept beside its context. Where both locks are
    // needed, scannerLock is taken first, because scan() holds it while callbacks take the other;
    // taking them the other way round could deadlock.
    std::map<const SENSORLINK_PortScanner*, std::pair<void (*) (SENSORLINK_Devices, void*), void*>> scannerCallbacks;
    std::vector<SENSORLINK_NetworkAnnouncementMessage> announcements;
    // An entry's position is the id its registration returned, so entries are blanked on removal
    // and not erased.
    std::vector<std::pair<void (*) (SENSORLINK_NetworkAnnouncementMessage, void*), void*>> listeners;
    int scannersMade = 0;
    int liveScanners = 0;
    int liveListeners = 0;
    // Empty means that an asynchronous open never calls back.
    std::optional<SENSORLINK_Result> openResult;
    std::vector<std::thread::id> freeingThreads;
    std::map<const void*, SENSORLINK_ConnectionType> types;
    // From a handle to its position in connections, the same index that deliverQuaternion() takes.
    std::map<const void*, size_t> indices;
    std::map<size_t, std::pair<void (*) (SENSORLINK_QuaternionMessage, void*), void*>> quaternionCallbacks;
};

namespace
{
// The table's lambdas capture nothing, so this pointer is how they reach the running double. That
// is why two doubles cannot be alive together: the second would take over the first one's calls.
FakeSensorLinkLibrary::State* state = nullptr;

// Handles the double makes: distinct addresses nobody dereferences.
char handles[4096];
// Not reset between doubles, so a new double does not start again with the handles of the one
// before.
std::atomic<int> nextHandle { 0 };

template <typename Handle>
Handle* newHandle()
{
    // The remainder keeps the address inside the buffer: number 4095 takes the last byte and
    // number 4096 the first one again, so up to 4096 handles in a row are distinct.
    return reinterpret_cast<Handle*> (&handles[(size_t) (nextHandle++ % (int) sizeof (handles))]);
}

// Shared by the four kinds of connection. The record is added before its index is stored, so the
// first connection gets index 0 and the second 1. Records are not removed when a connection is
// freed, which keeps those indices valid for the life of the double.
SENSORLINK_Connection* made (SENSORLINK_ConnectionType type, const char* address, uint16_t send, uint16_t receive)
{
    const std::lock_guard<std::mutex> l (state->lock);
    // strnlen stops at the field's size, so an address that fills its field without a terminator
    // is not read past its end.
    state->connections.push_back (
        { type, std::string (address, strnlen (address, SENSORLINK_TEXT_FIELD_SIZE)), send, receive, std::nullopt });
    auto* handle = newHandle<SENSORLINK_Connection>();
    state->types[handle] = type;
    state->indices[handle] = state->connections.size() - 1;
    return handle;
}

// Every played command ends here, single or in a group, synchronous or not, so they share one
// script of responses. With two responses set, the third command is still recorded but gets the
// zeroed record.
SENSORLINK_CommandMessage respond (const char* command, uint32_t retries, uint32_t timeout)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->commands.push_back ({ command, retries, timeout });

    SENSORLINK_CommandMessage record;
    std::memset (&record, 0, sizeof (record));

    if (state->nextResponse < state->responses.size())
        sensorlink::copyToTextField (state->responses[state->nextResponse++], record.json);

    return record;
}

// Makes the array a caller will own. It has to come from the C allocator because freed() releases
// it with std::free, and the records must be plain data since they are copied as bytes. An empty
// list gives null, which goes with a count of 0.
template <typename Record>
Record* copiedArray (const std::vector<Record>& items)
{
    if (items.empty())
        return nullptr;

    auto* data = static_cast<Record*> (std::calloc (items.size(), sizeof (Record)));
    std::memcpy (data, items.data(), items.size() * sizeof (Record));
    return data;
}

// Counts every array handed back, including the null one of an empty list, which std::free
// ignores. The lock covers only the counter.
void freed (void* data)
{
    {
        const std::lock_guard<std::mutex> l (state->lock);
        ++state->freedArrays;
    }

    std::free (data);
}
} // namespace

FakeSensorLinkLibrary::FakeSensorLinkLibrary (Plays plays) : installed (table)
{
    // Must exist before any played function runs, as they all go through this pointer without
    // checking it.
    state = new State();

    if (plays.connections)
        playConnections();

    if (plays.scanner)
        playScanner();

    if (plays.announcements)
        playAnnouncements();
}

void FakeSensorLinkLibrary::playConnections()
{

    table.connection_new_usb = [] (SENSORLINK_UsbConnectionConfig c)
    { return made (SENSORLINK_ConnectionTypeUsb, c.port_name, 0, 0); };
    table.connection_new_serial = [] (SENSORLINK_SerialConnectionConfig c)
    { return made (SENSORLINK_ConnectionTypeSerial, c.port_name, 0, 0); };
    table.connection_new_udp = [] (SENSORLINK_UdpConnectionConfig c)
    { return made (SENSORLINK_ConnectionTypeUdp, c.ip_address, c.send_port, c.receive_port); };
    // TCP has a single port, which is recorded as the send port; the receive port stays 0.
    table.connection_new_tcp = [] (SENSORLINK_TcpConnectionConfig c)
    { return made (SENSORLINK_ConnectionTypeTcp, c.ip_address, c.port, 0); };
    table.connection_free = [] (SENSORLINK_Connection*)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        ++state->freedConnections;
        // Noted so that a test can check which thread the wrappers free on; one entry is added per
        // freed connection, so a thread can appear more than once.
        state->freeingThreads.push_back (std::this_thread::get_id());
    };
    table.connection_get_type = [] (SENSORLINK_Connection* c)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        return state->types[c];
    };
    // The config records come back zeroed whatever the connection was made with; what it was made
    // with is in madeConnections().
    table.connection_get_config_usb = [] (SENSORLINK_Connection*) { return SENSORLINK_UsbConnectionConfig {}; };
    table.connection_get_config_udp = [] (SENSORLINK_Connection*) { return SENSORLINK_UdpConnectionConfig {}; };
    table.connection_ping = [] (SENSORLINK_Connection*)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        ++state->pings;
        return SENSORLINK_PingResponse {};
    };
    table.connection_close = [] (SENSORLINK_Connection*) {};
    table.connection_open = [] (SENSORLINK_Connection*) { return SENSORLINK_ResultOk; };
    table.connection_open_async =
        [] (SENSORLINK_Connection*, void (*callback) (SENSORLINK_Result, void*), void* context)
    {
        // Copied out under the lock so that the callback below runs with the lock released, on the
        // caller's own thread and before this function returns.
        std::optional<SENSORLINK_Result> result;

        {
            const std::lock_guard<std::mutex> l (state->lock);
            result = state->openResult;
        }

        // Unless told otherwise it never completes, as a connection freed before its open finished.
        if (result)
            callback (*result, context);
    };
    table.connection_send_command = [] (SENSORLINK_Connection*, const char* command, uint32_t retries, uint32_t timeout)
    { return respond (command, retries, timeout); };
    table.connection_send_commands =
        [] (SENSORLINK_Connection*, const char* const* commands, uint32_t count, uint32_t retries, uint32_t timeout)
    {
        std::vector<SENSORLINK_CommandMessage> records;

        // respond() locks for each command separately, so three commands take three responses in
        // order and appear as three entries in sentCommands().
        for (uint32_t i = 0; i < count; ++i)
            records.push_back (respond (commands[i], retries, timeout));

        return SENSORLINK_CommandMessages { copiedArray (records), count, count };
    };
    table.connection_send_command_async = [] (SENSORLINK_Connection*, const char* command, uint32_t retries,
                                              uint32_t timeout, void (*callback) (SENSORLINK_CommandMessage, void*),
                                              void* context)
    { callback (respond (command, retries, timeout), context); };
    // Goes through the installed table's synchronous entry, since a lambda without captures cannot
    // name the member table. The callback receives the array and has to give it back through
    // command_messages_free.
    table.connection_send_commands_async = [] (SENSORLINK_Connection* c, const char* const* commands, uint32_t count,
                                               uint32_t retries, uint32_t timeout,
                                               void (*callback) (SENSORLINK_CommandMessages, void*), void* context)
    { callback (sensorlink::flat().connection_send_commands (c, commands, count, retries, timeout), context); };
    table.command_messages_free = [] (SENSORLINK_CommandMessages m) { freed (m.data); };
    table.connection_add_quaternion_callback = [] (SENSORLINK_Connection* c, auto callback, void* context)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        // One callback per connection: registering again replaces the earlier one.
        state->quaternionCallbacks[state->indices[c]] = { callback, context };
        return (uint64_t) 0;
    };
    // The callbacks of these kinds are dropped and never called. Each kind returns its own fixed
    // id, the same for every connection, and 0 belongs to the quaternion callback.
    table.connection_add_inertial_callback = [] (SENSORLINK_Connection*, auto, void*) { return (uint64_t) 1; };
    table.connection_add_battery_callback = [] (SENSORLINK_Connection*, auto, void*) { return (uint64_t) 2; };
    table.connection_add_serial_accessory_callback = [] (SENSORLINK_Connection*, auto, void*) { return (uint64_t) 3; };
    table.connection_add_error_callback = [] (SENSORLINK_Connection*, auto, void*) { return (uint64_t) 4; };
    table.connection_add_notification_callback = [] (SENSORLINK_Connection*, auto, void*) { return (uint64_t) 5; };
    table.connection_deliver_data_on_receive_thread = [] (SENSORLINK_Connection* c, int32_t priority)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        state->connections[state->indices[c]].receiveThreadPriority = priority;
    };
}

void FakeSensorLinkLibrary::playScanner()
{
    table.port_scanner_new = [] (void (*callback) (SENSORLINK_Devices, void*), void* context)
    {
        SENSORLINK_PortScanner* scanner = nullptr;

        // Not held with the scanners' lock: a scan's callback, which holds that, frees its list under this one.
        {
            const std::lock_guard<std::mutex> l (state->lock);
            ++state->scannersMade;
            ++state->liveScanners;
            scanner = newHandle<SENSORLINK_PortScanner>();
        }

        // Waits while a scan is running, so a new scanner is not added to the map while scan()
        // walks through it. For the same reason a scanner's callback must not make or free a
        // scanner: its thread already holds this lock.
        const std::lock_guard<std::mutex> s (state->scannerLock);
        state->scannerCallbacks[scanner] = { callback, context };
        return scanner;
    };
    table.port_scanner_free = [] (SENSORLINK_PortScanner* scanner)
    {
        {
            const std::lock_guard<std::mutex> l (state->lock);
            --state->liveScanners;
        }

        // As the library's: once this returns, the scanner's callback is not called again.
        const std::lock_guard<std::mutex> s (state->scannerLock);
        state->scannerCallbacks.erase (scanner);
    };
    table.port_scanner_get_port_names = []
    {
        const std::lock_guard<std::mutex> l (state->lock);
        const auto n = (uint32_t) state->portNames.size();
        SENSORLINK_CharArrays names { nullptr, n, n };

        if (n > 0)
        {
            // Zeroed rows of fixed size, one per name; with no names the data stays null and both
            // counts are 0.
            names.data =
                static_cast<char (*)[SENSORLINK_TEXT_FIELD_SIZE]> (std::calloc (n, SENSORLINK_TEXT_FIELD_SIZE));

            for (uint32_t i = 0; i < n; ++i)
                sensorlink::copyToTextField (state->portNames[i], names.data[i]);
        }

        return names;
    };
    table.char_arrays_free = [] (SENSORLINK_CharArrays names) { freed (names.data); };
    table.port_scanner_get_devices = [] (SENSORLINK_PortScanner*)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        const auto n = (uint32_t) state->scanned.size();
        return SENSORLINK_Devices { copiedArray (state->scanned), n, n };
    };
    table.devices_free = [] (SENSORLINK_Devices d) { freed (d.data); };
}

void FakeSensorLinkLibrary::playAnnouncements()
{
    table.network_announcement_new = []
    {
        const std::lock_guard<std::mutex> l (state->lock);
        ++state->liveListeners;
        return newHandle<SENSORLINK_NetworkAnnouncement>();
    };
    table.network_announcement_free = [] (SENSORLINK_NetworkAnnouncement*)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        --state->liveListeners;
    };
    table.network_announcement_add_callback = [] (SENSORLINK_NetworkAnnouncement*,
                                                  void (*callback) (SENSORLINK_NetworkAnnouncementMessage, void*),
                                                  void* context)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        state->listeners.push_back ({ callback, context });
        // The position just filled: the first callback gets id 0. The list is shared by all
        // listeners, so ids do not start again for a second one.
        return (uint64_t) state->listeners.size() - 1;
    };
    table.network_announcement_remove_callback = [] (SENSORLINK_NetworkAnnouncement*, uint64_t id)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        // Blanked in place so that later ids still fit: after removing 1 out of 0, 1 and 2, id 2
        // still finds its own entry. announce() skips the blanks.
        state->listeners[(size_t) id] = { nullptr, nullptr };
    };
    table.network_announcement_get_messages = [] (SENSORLINK_NetworkAnnouncement*)
    {
        const std::lock_guard<std::mutex> l (state->lock);
        const auto n = (uint32_t) state->announcements.size();
        return SENSORLINK_NetworkAnnouncementMessages { copiedArray (state->announcements), n, n };
    };
    table.network_announcement_messages_free = [] (SENSORLINK_NetworkAnnouncementMessages m) { freed (m.data); };
}

void FakeSensorLinkLibrary::scan (std::vector<SENSORLINK_Device> devices)
{
    // Stored first, so that a callback which asks for the devices again gets the same list it is
    // being told about.
    setScannedDevices (devices);

    // The scanner's thread calls back with its lock held, so that no scanner is freed in the middle of its call.
    std::thread scanner (
        [devices]
        {
            const std::lock_guard<std::mutex> l (state->scannerLock);

            for (auto& [handle, callback] : state->scannerCallbacks)
            {
                const auto n = (uint32_t) devices.size();
                // Each scanner gets its own copy, because each callback frees the list it is
                // given.
                callback.first (SENSORLINK_Devices { copiedArray (devices), n, n }, callback.second);
            }
        });
    // The caller is blocked here until every callback has returned, so a callback that waits for
    // the calling thread would never finish.
    scanner.join();
}

void FakeSensorLinkLibrary::setPortNames (std::vector<std::string> names)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->portNames = std::move (names);
}

// Wrappers must have freed their connections, scanners and listeners by now, since the played free
// functions still use the State.
FakeSensorLinkLibrary::~FakeSensorLinkLibrary()
{
    delete state;
    state = nullptr;
}

// Counts for opens started afterwards. The callback of an earlier open was not kept, so that open
// stays incomplete.
void FakeSensorLinkLibrary::completeOpensWith (SENSORLINK_Result result)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->openResult = result;
}

std::vector<std::thread::id> FakeSensorLinkLibrary::freeingThreads() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->freeingThreads;
}

// Returns a copy made under the lock, as the other readers do, so the test can go through it while
// wrapper threads add more.
std::vector<FakeSensorLinkLibrary::SentCommand> FakeSensorLinkLibrary::sentCommands() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->commands;
}

// Calls the callback on the test's own thread. An index without a registered callback yields an
// empty pair, and nothing is called.
void FakeSensorLinkLibrary::deliverQuaternion (size_t connectionIndex, const SENSORLINK_QuaternionMessage& message)
{
    std::pair<void (*) (SENSORLINK_QuaternionMessage, void*), void*> callback {};

    {
        const std::lock_guard<std::mutex> l (state->lock);
        callback = state->quaternionCallbacks[connectionIndex];
    }

    if (callback.first != nullptr)
        callback.first (message, callback.second);
}

std::vector<FakeSensorLinkLibrary::MadeConnection> FakeSensorLinkLibrary::madeConnections() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->connections;
}

int FakeSensorLinkLibrary::numFreedConnections() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->freedConnections;
}

int FakeSensorLinkLibrary::numLiveListeners() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->liveListeners;
}

int FakeSensorLinkLibrary::numPings() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->pings;
}

int FakeSensorLinkLibrary::numFreedArrays() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->freedArrays;
}

int FakeSensorLinkLibrary::numScannersMade() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->scannersMade;
}

int FakeSensorLinkLibrary::numLiveScanners() const
{
    const std::lock_guard<std::mutex> l (state->lock);
    return state->liveScanners;
}

// Starts the script over: responses left from the previous list are dropped and the next command
// gets the first new text.
void FakeSensorLinkLibrary::setResponses (std::vector<std::string> jsonTexts)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->responses = std::move (jsonTexts);
    state->nextResponse = 0;
}

void FakeSensorLinkLibrary::setScannedDevices (std::vector<SENSORLINK_Device> devices)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->scanned = std::move (devices);
}

void FakeSensorLinkLibrary::setAnnouncements (std::vector<SENSORLINK_NetworkAnnouncementMessage> messages)
{
    const std::lock_guard<std::mutex> l (state->lock);
    state->announcements = std::move (messages);
}

void FakeSensorLinkLibrary::announce (const SENSORLINK_NetworkAnnouncementMessage& message)
{
    // The callbacks run from a copy with the lock released, so one of them may add or remove
    // callbacks; such a change takes effect at the next announcement.
    decltype (state->listeners) listeners;

    {
        const std::lock_guard<std::mutex> l (state->lock);
        listeners = state->listeners;
    }

    for (auto& [callback, context] : listeners)
        if (callback != nullptr)
            callback (message, context);
}

SENSORLINK_Device FakeSensorLinkLibrary::usbDevice (const std::string& name, const std::string& serial,
                                                    const std::string& port)
{
    auto device = deviceOfType (SENSORLINK_ConnectionTypeUsb, name, serial);
    sensorlink::copyToTextField (port, device.usb_connection_config.port_name);
    return device;
}

// Fills the serial and Bluetooth settings whatever the type, so only connection_type tells which
// of them applies. Fields not set here stay zero from the memset.
SENSORLINK_Device FakeSensorLinkLibrary::deviceOfType (int type, const std::string& name, const std::string& serial)
{
    SENSORLINK_Device device;
    std::memset (&device, 0, sizeof (device));
    sensorlink::copyToTextField (name, device.device_name);
    sensorlink::copyToTextField (serial, device.serial_number);
    device.connection_type = type;
    sensorlink::copyToTextField ("/dev/ttyS9", device.serial_connection_config.port_name);
    device.serial_connection_config.baud_rate = 115200;
    sensorlink::copyToTextField ("/dev/rfcomm0", device.bluetooth_connection_config.port_name);
    return device;
}

SENSORLINK_NetworkAnnouncementMessage FakeSensorLinkLibrary::announcement (const std::string& name,
                                                                           const std::string& serial,
                                                                           const std::string& ip, uint16_t send,
                                                                           uint16_t receive, int rssi, int battery)
{
    SENSORLINK_NetworkAnnouncementMessage message;
    std::memset (&message, 0, sizeof (message));
    sensorlink::copyToTextField (name, message.device_name);
    sensorlink::copyToTextField (serial, message.serial_number);
    sensorlink::copyToTextField (ip, message.ip_address);
    message.udp_send = send;
    message.udp_receive = receive;
    message.rssi = rssi;
    message.battery = battery;
    return message;
}
