#pragma once

#include "sensorlink/connection_config.h"
#include "sensorlink/io_failure.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace sensorlib
{
/**
    A port number here (1 to 65535) is listened on in place of 10000: a
    simulated module on this machine announces itself there, and another
    program holding 10000, or a module announcing to it, goes unheard. It is
    for trying and testing; a value that is no port is named on the standard
    error stream and ignored.
*/
inline constexpr const char* announcementPortDoubleVariable = "SENSORLINK_ANNOUNCEMENT_PORT_DOUBLE";

/** One accepted announcement of a sensor module on the network. */
struct NetworkAnnouncementMessage
{
    std::string name;
    std::string serialNumber;
    std::chrono::steady_clock::time_point received;
    std::int32_t status = 0;
    Ipv4Address address {};
    std::int32_t rssi = -1;
    std::int32_t battery = -1;
    std::uint16_t tcpPort = 0;
    std::uint16_t udpSend = 0;    // the port from which the module sends
    std::uint16_t udpReceive = 0; // the port on which the module listens
};

/** Reads one announcement datagram (a JSON object of at most 1024 bytes); nothing when it breaks any rule. */
std::optional<NetworkAnnouncementMessage> parseAnnouncement (std::span<const std::uint8_t> datagram);

/** The configuration that reaches an announced module: we send to its receive port and listen on its send port. */
UdpConfig toUdpConfig (const NetworkAnnouncementMessage& message);

/** An IPv4 network of this machine: an interface address and its mask, in host order. */
struct LocalNetwork
{
    std::uint32_t address;
    std::uint32_t mask;
};

/** The machine's IPv4 networks, loopback included. */
std::vector<LocalNetwork> localNetworks();

/** True when a sender (host order) lies on one of the networks or on loopback. */
bool isLocalSender (std::uint32_t sender, const std::vector<LocalNetwork>& networks) noexcept;

/**
    Listens for module announcements on UDP port 10000, keeps the modules
    heard within the last two seconds and calls its callbacks (on its own
    thread) for each accepted announcement. Announcements carry no proof of
    who sent them; datagrams from outside the machine's own networks are
    ignored.

    A flood of announcements with made-up serial numbers must neither grow
    the list without bound nor crowd out the real modules: one sending
    address keeps at most maxModulesPerSender entries (a module announces
    from its own address), and a newcomer beyond maxModules in all takes the
    place of the oldest entry of the address that holds the most.
*/
class NetworkAnnouncement
{
public:
    using Callback = std::function<void (const NetworkAnnouncementMessage&)>;

    static constexpr std::size_t maxModulesPerSender = 8;
    static constexpr std::size_t maxModules = 256;

    /**
        Binds the port: the timing's, or the one the environment variable
        below names; the failure when it cannot (another program holds it, say).
    */
    static std::variant<std::unique_ptr<NetworkAnnouncement>, IoFailure> create();

    /** Stops listening; once this returns no callback starts. The thread ends on its own. */
    ~NetworkAnnouncement();

    std::uint64_t addCallback (Callback callback);

    /**
        Once this returns the callback is neither running nor called again;
        from within a callback of this listener it returns at once.
    */
    void removeCallback (std::uint64_t id);
    std::vector<NetworkAnnouncementMessage> getMessages() const;

    struct Shared;

private:
    explicit NetworkAnnouncement (std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared;
    std::uint64_t nextId = 0;
    std::mutex idLock;

    NetworkAnnouncement (const NetworkAnnouncement&) = delete;
    NetworkAnnouncement& operator= (const NetworkAnnouncement&) = delete;
};
} // namespace sensorlib
