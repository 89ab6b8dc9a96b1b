/*
 * Receives module announcements over UDP and keeps a list of the modules heard lately. create()
 * binds the socket and starts a detached thread, runListener, which reads a datagram, checks its
 * length and sender, parses it, lists it through ModuleIndex, drops old entries and then calls the
 * callbacks. The public object and the thread share their state through Shared, which both own, so
 * the thread may end after the object is gone. messagesLock guards the list and stopLock the stop
 * flag; the listener releases the first before it takes the second.
 */
#include "sensorlink/network_announcement.h"

#include "sensorlink/callback_list.h"
#include "sensorlink/connections/socket.h"
#include "sensorlink/timing.h"
#include "sensorlink/wakeup.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ifaddrs.h>
#include <iostream>
#include <limits>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unordered_map>

namespace sensorlib
{
namespace
{
constexpr std::size_t maxDatagram = 1024;

// Returns false only when the value is present but is no integer or does not fit T. For a 16-bit
// port 65535 is taken, while 65536, -1 and 80.0 are refused. The range is checked in 64 bits
// before the cast, which would turn 65536 into 0.
template <typename T>
bool readInteger (const nlohmann::json& object, const char* key, T& out)
{
    const auto it = object.find (key);

    if (it == object.end() || it->is_null())
        return true; // absent: the default stays

    // Unsigned values come first because is_number_integer() is true for them too, and one beyond
    // the int64_t range would not survive the signed read.
    if (it->is_number_unsigned())
    {
        const auto value = it->template get<std::uint64_t>();

        if (value > static_cast<std::uint64_t> (std::numeric_limits<T>::max()))
            return false;

        out = static_cast<T> (value);
        return true;
    }

    if (it->is_number_integer())
    {
        const auto value = it->template get<std::int64_t>();

        if (value < static_cast<std::int64_t> (std::numeric_limits<T>::min()) ||
            value > static_cast<std::int64_t> (std::numeric_limits<T>::max()))
            return false;

        out = static_cast<T> (value);
        return true;
    }

    return false;
}

/** The port the environment names in place of the timing's, if it names one. */
std::optional<std::uint16_t> announcementPortDouble()
{
    const auto* text = std::getenv (announcementPortDoubleVariable);

    if (text == nullptr || *text == 0)
        return std::nullopt;

    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an older error
    // would otherwise count against a good value. The test of *end refuses trailing text, as in
    // "10001x".
    errno = 0;
    const auto value = std::strtol (text, &end, 10);

    if (errno == 0 && *end == 0 && value >= 1 && value <= 65535)
        return static_cast<std::uint16_t> (value);

    std::cerr << "sensorlink: " << announcementPortDoubleVariable << "=\"" << text
              << "\" is no UDP port (1 to 65535); announcements are heard on " << getTiming().announcementPort
              << std::endl;
    return std::nullopt;
}
} // namespace

// One bad field rejects the whole datagram, except for status. The name, sn and ip fields must be
// strings; the numeric ones may be absent or null and then keep the defaults of the struct, such
// as -1 for battery.
std::optional<NetworkAnnouncementMessage> parseAnnouncement (std::span<const std::uint8_t> datagram)
{
    if (datagram.size() > maxDatagram)
        return std::nullopt;

    // The parser accepts a repeated key without complaint, so the callback notes the keys at depth
    // 1, the outermost object; repeats inside nested objects are not looked for. The final false
    // turns exceptions off: malformed text gives a discarded value, which fails is_object().
    bool repeated = false;
    std::set<std::string> keys;
    const auto json = nlohmann::json::parse (
        datagram.begin(), datagram.end(),
        [&] (int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed)
        {
            if (depth == 1 && event == nlohmann::json::parse_event_t::key)
                repeated = repeated || ! keys.insert (parsed.get<std::string>()).second;

            return true;
        },
        false);

    if (repeated || ! json.is_object())
        return std::nullopt;

    NetworkAnnouncementMessage message;
    const auto name = json.find ("name");
    const auto sn = json.find ("sn");
    const auto ip = json.find ("ip");

    if (name == json.end() || ! name->is_string() || sn == json.end() || ! sn->is_string() || ip == json.end() ||
        ! ip->is_string())
        return std::nullopt;

    const auto address = parseIpv4 (ip->get<std::string>());

    if (! address)
        return std::nullopt;

    message.name = name->get<std::string>();
    message.serialNumber = sn->get<std::string>();
    message.address = *address;

    if (! readInteger (json, "port", message.tcpPort) || ! readInteger (json, "send", message.udpSend) ||
        ! readInteger (json, "receive", message.udpReceive) || ! readInteger (json, "rssi", message.rssi) ||
        ! readInteger (json, "battery", message.battery) || ! readInteger (json, "status", message.status))
        return std::nullopt;

    // A status out of range does not cost the announcement: 7, say, becomes 0.
    if (message.status < 0 || message.status > 3)
        message.status = 0;

    message.received = std::chrono::steady_clock::now();
    return message;
}

UdpConfig toUdpConfig (const NetworkAnnouncementMessage& message)
{
    return UdpConfig { message.address, message.udpReceive, message.udpSend };
}

std::vector<LocalNetwork> localNetworks()
{
    std::vector<LocalNetwork> networks;
    ifaddrs* list = nullptr;

    // With the empty list of a failed query, isLocalSender accepts loopback senders only.
    if (::getifaddrs (&list) != 0)
        return networks;

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        const auto address = ntohl (reinterpret_cast<sockaddr_in*> (entry->ifa_addr)->sin_addr.s_addr);
        // An interface without a mask stands for its one address alone.
        const auto mask = entry->ifa_netmask != nullptr
                              ? ntohl (reinterpret_cast<sockaddr_in*> (entry->ifa_netmask)->sin_addr.s_addr)
                              : 0xFFFFFFFFu;
        networks.push_back ({ address, mask });
    }

    ::freeifaddrs (list);
    return networks;
}

bool isLocalSender (std::uint32_t sender, const std::vector<LocalNetwork>& networks) noexcept
{
    if ((sender >> 24) == 127)
        return true;

    for (auto& n : networks)
        if ((sender & n.mask) == (n.address & n.mask))
            return true;

    return false;
}

struct NetworkAnnouncement::Shared
{
    // The listener holds this while callbacks run, so the destructor, which needs it to set
    // stopped, waits for them. A callback must therefore not destroy its own listener.
    std::mutex stopLock;
    bool stopped = false;
    Wakeup wakeup; // the listener sleeps on it beside its socket; notified once stopped

    CallbackList<Callback> callbacks;

    // Not held while callbacks run, so a callback may call getMessages().
    mutable std::mutex messagesLock;
    std::vector<NetworkAnnouncementMessage> messages;
};

namespace
{
// Leaves out status, rssi, battery and the time, so an announcement with a new battery level
// replaces the old entry. A module that changes a port counts as another device, and its former
// entry stays until it expires or is pushed out.
bool sameDevice (const NetworkAnnouncementMessage& a, const NetworkAnnouncementMessage& b)
{
    return a.name == b.name && a.serialNumber == b.serialNumber && a.address == b.address && a.tcpPort == b.tcpPort &&
           a.udpSend == b.udpSend && a.udpReceive == b.udpReceive;
}

/**
    The listener thread's view of the message list: who sent each entry, and
    the entries by serial number, so that a flood of made-up announcements
    costs a look-up each rather than a walk through the list. It changes only
    under the message list's lock, together with the list.
*/
class ModuleIndex
{
public:
    /** Puts a message in the list: in place of the same device, or appended, making room as the caps require. */
    void accept (std::vector<NetworkAnnouncementMessage>& messages, NetworkAnnouncementMessage message,
                 std::uint32_t sender)
    {
        if (const auto known = find (messages, message))
        {
            // Position and serial number stay the same, so bySerial needs no change.
            messages[*known] = std::move (message);
            senders[*known] = sender;
            return;
        }

        // The sender's own limit comes first: once its count is 8, its oldest entry goes even if
        // the list has room. Otherwise a full list of 256 gives up an entry of the busiest sender.
        // One removal is enough, as one entry is added.
        if (countFrom (sender) >= NetworkAnnouncement::maxModulesPerSender)
            remove (messages, oldestFrom (messages, sender));
        else if (messages.size() >= NetworkAnnouncement::maxModules)
            remove (messages, oldestFrom (messages, busiestSender()));

        // This has to follow the removal, which shifts positions, and precede the move, which
        // takes the serial number away. The current size is the position the new entry will get.
        bySerial.emplace (message.serialNumber, messages.size());
        messages.push_back (std::move (message));
        senders.push_back (sender);
        ++perSender[sender];
    }

    /** When the oldest entry was received; nothing while the list is empty. */
    static std::optional<std::chrono::steady_clock::time_point>
    oldestReceived (const std::vector<NetworkAnnouncementMessage>& messages)
    {
        std::optional<std::chrono::steady_clock::time_point> oldest;

        for (auto& m : messages)
            if (! oldest || m.received < *oldest)
                oldest = m.received;

        return oldest;
    }

    /** Removes what is at least `expiry` old. */
    void expire (std::vector<NetworkAnnouncementMessage>& messages, std::chrono::steady_clock::time_point now,
                 std::chrono::milliseconds expiry)
    {
        // Marking first and compacting once lets many entries expire together at the cost of a
        // single rebuild.
        bool any = false;

        for (std::size_t i = 0; i < messages.size(); ++i)
        {
            if (now - messages[i].received >= expiry)
            {
                markRemoved (i);
                any = true;
            }
        }

        if (any)
            compact (messages);
    }

private:
    // Holds positions in the message list, so whatever shifts entries must rebuild it, as
    // compact() does. Different devices may carry the same serial number, hence the multimap.
    std::unordered_multimap<std::string, std::size_t> bySerial;
    std::unordered_map<std::uint32_t, std::size_t> perSender;
    // Runs parallel to the message list: senders[i] sent messages[i].
    std::vector<std::uint32_t> senders;
    std::vector<bool> removed;

    std::optional<std::size_t> find (const std::vector<NetworkAnnouncementMessage>& messages,
                                     const NetworkAnnouncementMessage& message) const
    {
        // The first entry in list order, as several could only match if they were the same device.
        std::optional<std::size_t> first;
        const auto [begin, end] = bySerial.equal_range (message.serialNumber);

        for (auto it = begin; it != end; ++it)
            if (sameDevice (messages[it->second], message) && (! first || it->second < *first))
                first = it->second;

        return first;
    }

    std::size_t countFrom (std::uint32_t sender) const
    {
        const auto it = perSender.find (sender);
        return it == perSender.end() ? 0 : it->second;
    }

    // Among equal counts the map's unspecified order decides.
    std::uint32_t busiestSender() const
    {
        std::uint32_t busiest = 0;
        std::size_t most = 0;

        for (const auto& [sender, count] : perSender)
            if (count > most)
                busiest = sender, most = count;

        return busiest;
    }

    std::size_t oldestFrom (const std::vector<NetworkAnnouncementMessage>& messages, std::uint32_t sender) const
    {
        std::size_t oldest = 0;
        bool found = false;

        for (std::size_t i = 0; i < messages.size(); ++i)
            if (senders[i] == sender && (! found || messages[i].received < messages[oldest].received))
                oldest = i, found = true;

        return oldest;
    }

    void remove (std::vector<NetworkAnnouncementMessage>& messages, std::size_t index)
    {
        markRemoved (index);
        compact (messages);
    }

    void markRemoved (std::size_t index)
    {
        removed.resize (senders.size(), false);
        removed[index] = true;
    }

    // Drops the marked entries, keeping the order of the others, and indexes what is left again.
    void compact (std::vector<NetworkAnnouncementMessage>& messages)
    {
        // The position for the next surviving entry. With four entries and entry 1 marked, 2 moves
        // to 1 and 3 to 2, and the list is cut to three.
        std::size_t kept = 0;

        for (std::size_t i = 0; i < messages.size(); ++i)
        {
            if (removed[i])
                continue;

            if (kept != i)
            {
                messages[kept] = std::move (messages[i]);
                senders[kept] = senders[i];
            }

            ++kept;
        }

        messages.resize (kept);
        senders.resize (kept);
        removed.clear();
        bySerial.clear();
        perSender.clear();

        for (std::size_t i = 0; i < messages.size(); ++i)
        {
            bySerial.emplace (messages[i].serialNumber, i);
            ++perSender[senders[i]];
        }
    }
};

// The shared pointers are taken by value, so the state and the socket last as long as the thread.
// A turn reads at most one datagram; one that wakes without any still expires entries, sets the
// next timeout and checks for the stop.
void runListener (std::shared_ptr<NetworkAnnouncement::Shared> shared, std::shared_ptr<Socket> socket)
{
    // One byte more than the largest datagram accepted, so that a longer one shows as too long.
    std::uint8_t buffer[maxDatagram + 1];
    const auto timing = getTiming();
    ModuleIndex index;

    // The machine's networks change rarely; asking for them with every datagram would let a flood of
    // announcements keep the thread from reading.
    auto networks = localNetworks();
    auto networksRead = timing.now();
    auto lastExpiry = networksRead;

    // With nothing listed the thread sleeps until a datagram comes or it is stopped; otherwise no longer
    // than until the oldest entry is due to go (rounded up, so that it has gone when the thread wakes).
    int timeoutMs = -1;

    for (;;)
    {
        std::optional<NetworkAnnouncementMessage> message;
        std::uint32_t sender = 0;

        if (shared->wakeup.wait (socket->fd, timeoutMs))
        {
            if (const auto now = timing.now(); now - networksRead >= timing.networkInterfacesRefresh)
            {
                networks = localNetworks();
                networksRead = now;
            }

            sockaddr_in from {};
            socklen_t length = sizeof (from);
            // MSG_TRUNC makes n the datagram's real length, say 3000, although the buffer holds
            // 1025 bytes. The length test must therefore come before the span is made, which would
            // otherwise reach past the buffer. The socket does not block, so if nothing is there n
            // is negative and the turn goes on without a message.
            const auto n = ::recvfrom (socket->fd, buffer, sizeof (buffer), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*> (&from), &length);
            sender = ntohl (from.sin_addr.s_addr);

            if (n > 0 && static_cast<std::size_t> (n) <= maxDatagram && isLocalSender (sender, networks))
                message = parseAnnouncement (std::span<const std::uint8_t> (buffer, static_cast<std::size_t> (n)));
        }

        {
            const auto now = timing.now();
            std::lock_guard lock (shared->messagesLock);

            if (message)
            {
                // Replaces the time set by parseAnnouncement, so that ages are measured on the
                // clock that expiry uses.
                message->received = now;
                // Passed as a copy, because the callbacks below still need the message.
                index.accept (shared->messages, *message, sender);
            }

            // While datagrams pour in, the list is looked through for old entries once a millisecond.

            if (now - lastExpiry >= std::chrono::milliseconds (1))
            {
                index.expire (shared->messages, now, timing.announcementExpiry);
                lastExpiry = now;
            }

            timeoutMs = -1;

            if (const auto oldest = ModuleIndex::oldestReceived (shared->messages))
            {
                const auto due =
                    std::chrono::ceil<std::chrono::milliseconds> (*oldest + timing.announcementExpiry - now);
                // If the oldest entry is 1999.4 ms old and the expiry is 2000 ms, the remaining
                // 0.6 ms become 1. The lower bound keeps an overdue entry from giving a negative
                // timeout, as -1 stands for no limit; the upper bound of an hour fits an int.
                timeoutMs = static_cast<int> (std::clamp<std::int64_t> (due.count(), 1, 60 * 60 * 1000));
            }
        }

        // The check and the callbacks share one hold of the lock, so the destructor cannot finish
        // between them.
        std::lock_guard stopLock (shared->stopLock);

        if (shared->stopped)
            return;

        if (message)
            shared->callbacks.callEach (shared.get(), [&] (auto& callback) { callback (*message); });
    }
}
} // namespace

std::variant<std::unique_ptr<NetworkAnnouncement>, IoFailure> NetworkAnnouncement::create()
{
    auto socket = std::make_shared<Socket> (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

    if (socket->fd < 0)
        return failureFromErrno (errno);

    const auto address =
        socketAddress ({ 0, 0, 0, 0 }, announcementPortDouble().value_or (getTiming().announcementPort));

    if (::bind (socket->fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return failureFromErrno (errno);

    auto shared = std::make_shared<Shared>();
    // Once create() has returned, the thread alone holds the socket, which may thus outlive the
    // listener object for a moment.
    std::thread (runListener, shared, socket).detach();
    return std::unique_ptr<NetworkAnnouncement> (new NetworkAnnouncement (shared));
}

NetworkAnnouncement::NetworkAnnouncement (std::shared_ptr<Shared> s) : shared (std::move (s)) {}

NetworkAnnouncement::~NetworkAnnouncement()
{
    {
        std::lock_guard lock (shared->stopLock);
        shared->stopped = true;
    }

    // The flag must be set before this, or the thread could wake, find nothing to stop for and
    // sleep again without limit. The lock is already free, so the woken thread need not wait for
    // it.
    shared->wakeup.notify();
}

// Ids count up from 0, so 0 is a valid id. idLock covers only the counter and is released before
// the callback list is touched.
std::uint64_t NetworkAnnouncement::addCallback (Callback callback)
{
    std::uint64_t id;

    {
        std::lock_guard lock (idLock);
        id = nextId++;
    }

    shared->callbacks.add (id, std::move (callback));
    return id;
}

void NetworkAnnouncement::removeCallback (std::uint64_t id)
{
    // The callback is taken out first and a run in progress waited for afterwards, using the same
    // shared.get() that runListener passes to callEach.
    if (const auto gate = shared->callbacks.remove (id))
        waitUntilNotRunning (shared.get(), *gate);
}

std::vector<NetworkAnnouncementMessage> NetworkAnnouncement::getMessages() const
{
    // The copy is made under the lock, so the caller can walk through it while the listener
    // changes the list.
    std::lock_guard lock (shared->messagesLock);
    return shared->messages;
}
} // namespace sensorlib
