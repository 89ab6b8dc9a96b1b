#include "Waiting.h"
#include "sensorlink/connection.h"
#include "sensorlink/network_announcement.h"
#include "sensorlink/timing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
constexpr Ipv4Address idleLoopback { 127, 0, 0, 1 };

enum class PeerKind
{
    Udp,
    Tcp,
    Serial,
};

/**
    The far end of a link, played by the test: a UDP socket or a TCP listener
    (and the stream it takes) on loopback, or the master end of a pseudo-terminal.
*/
class FarEnd
{
public:
    explicit FarEnd (PeerKind k) : kind (k), tcp (k == PeerKind::Tcp)
    {
        if (kind == PeerKind::Serial)
        {
            socket = ::posix_openpt (O_RDWR | O_NOCTTY);
            ::grantpt (socket);
            ::unlockpt (socket);
            terminalName = ::ptsname (socket);
            return;
        }

        socket = ::socket (AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
        auto address = loopbackAddress (0);
        ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t length = sizeof (address);
        ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);

        if (tcp)
            ::listen (socket, 1);
    }

    ~FarEnd()
    {
        if (stream >= 0)
            ::close (stream);

        ::close (socket);
    }

    /** How a connection reaches this peer; over UDP it listens on `hostPort`. */
    ConnectionConfig configFor (std::uint16_t hostPort) const
    {
        if (kind == PeerKind::Serial)
            return SerialConfig { terminalName, 115200, false };

        if (tcp)
            return TcpConfig { idleLoopback, port };

        return UdpConfig { idleLoopback, port, hostPort };
    }

    /** Over a pseudo-terminal, writes the text to the connection. */
    void sendToTerminal (const std::string& text) { (void) ! ::write (socket, text.data(), text.size()); }

    /** Over TCP, takes the stream that the connection's open made. */
    void accept()
    {
        if (tcp)
            stream = ::accept (socket, nullptr, nullptr);
    }

    /** What arrives until `count` bytes have come or 20 s have passed. */
    std::vector<std::uint8_t> receive (std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        while (bytes.size() < count && std::chrono::steady_clock::now() < giveUp)
        {
            pollfd p { reading(), POLLIN, 0 };

            if (::poll (&p, 1, 100) <= 0)
                continue;

            std::array<std::uint8_t, 4096> chunk;
            const auto n = ::read (reading(), chunk.data(), chunk.size());

            if (n <= 0)
                break;

            bytes.insert (bytes.end(), chunk.begin(), chunk.begin() + n);
        }

        return bytes;
    }

    /** Whether the connection is seen to let go of its end within 20 s: the stream ends, the terminal hangs up. */
    bool seesTheEnd()
    {
        pollfd p { reading(), POLLIN, 0 };

        if (::poll (&p, 1, 20000) <= 0)
            return false;

        std::uint8_t byte;
        return kind == PeerKind::Serial ? (p.revents & POLLHUP) != 0 : ::recv (stream, &byte, 1, 0) == 0;
    }

private:
    PeerKind kind;
    bool tcp;
    int socket = -1;
    std::string terminalName;
    int stream = -1;
    std::uint16_t port = 0;

    int reading() const { return tcp ? stream : socket; }
};

WriteSender writeSenderOf (Connection& connection)
{
    auto sender = connection.getCell()->transport->getWriteSender();
    EXPECT_TRUE (sender);
    return *sender;
}

std::uint64_t bytesReceived (Connection& connection)
{
    auto receiver = connection.getCell()->transport->getReceiver();
    std::lock_guard lock (receiver->lock);
    return receiver->receiver.getStatistics().dataTotal;
}

std::string peerName (PeerKind kind)
{
    return kind == PeerKind::Udp ? "Udp" : kind == PeerKind::Tcp ? "Tcp" : "Serial";
}

class QuietLink : public ::testing::TestWithParam<PeerKind>
{
};
} // namespace

TEST_P (QuietLink, QueuedBuffersGoOutAtOnceAndCloseReturns)
{
    FarEnd peer (GetParam());
    Connection connection (peer.configFor (freeUdpPort()));
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    peer.accept();
    const auto sender = writeSenderOf (connection);

    // Each buffer is queued while the link has been quiet since the last went out: the thread, asleep,
    // must be woken for it.
    for (std::uint8_t i = 0; i < 3; ++i)
    {
        const std::vector<std::uint8_t> line { 'W', static_cast<std::uint8_t> ('0' + i), '\n' };
        ASSERT_TRUE (sender->send (line));
        ASSERT_EQ (peer.receive (line.size()), line) << "buffer " << int (i);
    }

    EXPECT_EQ (bytesReceived (connection), 0u);

    connection.close();
    EXPECT_FALSE (connection.isOpen());

    if (GetParam() != PeerKind::Udp)
    {
        EXPECT_TRUE (peer.seesTheEnd());
    }
}

INSTANTIATE_TEST_SUITE_P (Transports, QuietLink, ::testing::Values (PeerKind::Udp, PeerKind::Tcp, PeerKind::Serial),
                          [] (const auto& info) { return peerName (info.param); });

TEST (QueuedWrites, FromSeveralThreadsAllArriveInOrderPerThread)
{
    FarEnd peer (PeerKind::Tcp);
    Connection connection (peer.configFor (0));
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    peer.accept();
    const auto sender = writeSenderOf (connection);

    // Records of 4 bytes: the writer, its sequence number (2 bytes), a marker.
    constexpr int writers = 4, each = 250;
    std::vector<std::thread> threads;

    for (int w = 0; w < writers; ++w)
        threads.emplace_back (
            [&, w]
            {
                for (int i = 0; i < each; ++i)
                    (void) sender->send ({ static_cast<std::uint8_t> (w), static_cast<std::uint8_t> (i >> 8),
                                           static_cast<std::uint8_t> (i & 0xFF), 0xA5 });
            });

    const auto bytes = peer.receive (writers * each * 4);

    for (auto& t : threads)
        t.join();

    ASSERT_EQ (bytes.size(), std::size_t (writers * each * 4));
    std::array<int, writers> next {};

    for (std::size_t r = 0; r < bytes.size(); r += 4)
    {
        const int w = bytes[r];
        ASSERT_LT (w, writers) << "record " << r / 4;
        ASSERT_EQ (bytes[r + 3], 0xA5) << "record " << r / 4;
        ASSERT_EQ ((bytes[r + 1] << 8) | bytes[r + 2], next[(std::size_t) w]++) << "writer " << w;
    }

    for (int w = 0; w < writers; ++w)
        EXPECT_EQ (next[(std::size_t) w], each) << "writer " << w;
}

namespace
{
long systemThreadId() { return static_cast<long> (::syscall (SYS_gettid)); }

/** How often a thread of this process has gone to sleep of its own accord, as the kernel counts: once per wake. */
long voluntarySwitches (long tid)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (tid) + "/status");
    std::string key;

    while (status >> key)
    {
        long value = 0;

        if (key == "voluntary_ctxt_switches:" && status >> value)
            return value;
    }

    ADD_FAILURE() << "no count of voluntary switches for thread " << tid;
    return 0;
}

/** The wakes of the thread in one second, also printed as a figure. */
long wakesInOneSecond (long tid, const char* thread)
{
    const auto before = voluntarySwitches (tid);
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto wakes = voluntarySwitches (tid) - before;
    std::cout << thread << ": " << wakes << " wakes in one second idle\n";
    ::testing::Test::RecordProperty (thread, std::to_string (wakes));
    return wakes;
}

void sendFromLoopback (std::uint16_t port, const std::string& text)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    const auto to = loopbackAddress (port);
    ::sendto (fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to));
    ::close (fd);
}
} // namespace

// A count of wakes, not a time: a thread waiting for data that does not come sleeps rather than looks.
TEST (IdleThreads, ConnectedTransportsAndTheAnnouncementListenerSleepWhileNothingComes)
{
    for (const auto kind : { PeerKind::Udp, PeerKind::Serial })
    {
        const auto hostPort = freeUdpPort();
        FarEnd peer (kind);
        Connection connection (peer.configFor (hostPort));
        connection.deliverDataOnReceiveThread (0);
        std::atomic<long> tid { 0 };
        connection.addRecordCallback<SENSORLINK_QuaternionMessage> ([&] (auto&) { tid = systemThreadId(); });
        ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);

        // One line, received on the transport's thread, tells which thread that is.
        const std::string line = "Q,1,1,0,0,0\n";

        if (kind == PeerKind::Udp)
            sendFromLoopback (hostPort, line);
        else
            peer.sendToTerminal (line);

        ASSERT_TRUE (eventually ([&] { return tid != 0; }));
        EXPECT_LT (wakesInOneSecond (tid, kind == PeerKind::Udp ? "udp transport thread" : "serial transport thread"), 50);
    }

    {
        Timing timing;
        timing.announcementPort = freeUdpPort();
        ScopedTiming scoped (timing);
        auto created = NetworkAnnouncement::create();
        ASSERT_TRUE (std::holds_alternative<std::unique_ptr<NetworkAnnouncement>> (created));
        auto& listener = std::get<std::unique_ptr<NetworkAnnouncement>> (created);
        std::atomic<long> tid { 0 };
        listener->addCallback ([&] (auto&) { tid = systemThreadId(); });
        sendFromLoopback (timing.announcementPort, R"({"name":"M","sn":"1","ip":"127.0.0.1"})");
        ASSERT_TRUE (eventually ([&] { return tid != 0; }));
        EXPECT_LT (wakesInOneSecond (tid, "announcement listener thread"), 50);

        // Asleep, it still lets the module go once two seconds have passed without another announcement.
        EXPECT_TRUE (eventually ([&] { return listener->getMessages().empty(); }));
    }
}
