/*
 * Runs whole connections over real sockets, pseudo terminals and files, with SimulatedModule or a
 * hand-made socket at the far end. Data goes from the link through the receive side to callbacks
 * on a dispatcher thread, or stays on the receive thread after deliverDataOnReceiveThread. The
 * tests check what an open returns, that closing frees the port at once, that freeing waits for a
 * running callback, and that a flood or a stalled listener costs bounded memory. What a callback
 * writes to must stay alive while the connection's threads may call it, which decides the order of
 * declarations in several tests.
 */
#include "ConnectionProbes.h"
#include "ItemRecorder.h"
#include "SimulatedModule.h"
#include "TemporaryFolder.h"
#include "Waiting.h"
#include "sensorlink/connection.h"
#include "sensorlink/ffi/sensorlink.h"
#include "sensorlink/timing.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <limits>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
// Shortens what tests wait out by design: statistics come every 100 ms and a TCP connect is given
// up after 300 ms. Tests put it in place before they make the connection.
Timing fastTiming()
{
    Timing t;
    t.statisticsInterval = std::chrono::milliseconds (100);
    t.tcpConnectTimeout = std::chrono::milliseconds (300);
    // The module answers a ping at once; a short wait only fails the test on a loaded machine or under a
    // sanitizer, while a lost answer is still found out by the attempts that follow.
    t.pingAttemptTimeout = std::chrono::milliseconds (2000);
    return t;
}

/** Counts messages of a few types as the dispatcher delivers them. */
struct Counts
{
    // Atomic, because callbacks add to them on the connection's threads while the test polls.
    std::atomic<int> inertial { 0 }, quaternion { 0 }, battery { 0 }, statistics { 0 };
    std::atomic<std::uint32_t> lastMessageRate { 0 };

    void attach (Connection& c)
    {
        // Adds the result of the comparison, 1 or 0, so a message that arrives with the wrong
        // content is not counted and a decoding fault shows as a count that stays behind.
        c.addRecordCallback<SENSORLINK_InertialMessage> ([this] (auto& m) { inertial += m.accelerometer_z == 1.0f; });
        c.addRecordCallback<SENSORLINK_QuaternionMessage> ([this] (auto& m) { quaternion += m.w == 1.0f; });
        c.addRecordCallback<SENSORLINK_BatteryMessage> ([this] (auto& m) { battery += m.percentage == 80.0f; });
        c.addStatisticsCallback (
            [this] (const Statistics& s)
            {
                // Stored before the counter goes up, so a test that sees the new count also sees a
                // rate at least as recent.
                lastMessageRate = s.messageRate;
                ++statistics;
            });
    }
};

// One row of the parameter table. The kind selects the configuration in the test's switch and must
// also be what getType() returns; the name becomes part of the test's name.
struct MediumCase
{
    const char* name;
    SimulatedModule::Medium medium;
    int kind; // connection type
    bool binary;
};

class ConnectionOverMedium : public ::testing::TestWithParam<MediumCase>
{
};
} // namespace

TEST_P (ConnectionOverMedium, DeliversMessagesAndStatistics)
{
    ScopedTiming timing (fastTiming());
    const auto& c = GetParam();
    SimulatedModule::Options options;
    options.medium = c.medium;
    options.binary = c.binary;
    options.rateHz = 200;
    // Settled before the module exists, because a UDP module is given the host's port in its
    // options. The other media get 0 there.
    const auto hostPort = freeUdpPort();
    options.hostPort = c.medium == SimulatedModule::Medium::Udp ? hostPort : 0;
    SimulatedModule module (options);

    ConnectionConfig config;

    // USB, serial and Bluetooth all open a port by name and run over the same kind of pseudo
    // terminal here; what differs is the configuration type.
    switch (c.kind)
    {
        case 0: config = UsbConfig { module.getPortName() }; break;
        case 1: config = SerialConfig { module.getPortName(), 115200, false }; break;
        case 2: config = TcpConfig { loopback, module.getPort() }; break;
        case 3: config = UdpConfig { loopback, module.getPort(), hostPort }; break;
        case 4: config = BluetoothConfig { module.getPortName() }; break;
    }

    Connection connection (config);
    EXPECT_EQ (connection.getType(), c.kind);
    Counts counts;
    counts.attach (connection);
    EXPECT_FALSE (connection.isOpen());
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    EXPECT_TRUE (connection.isOpen());

    // Twenty of each kind rather than one, so that a stream which stalls after its first messages
    // fails.
    EXPECT_TRUE (eventually ([&] { return counts.inertial >= 20 && counts.quaternion >= 20 && counts.battery >= 20; }));
    EXPECT_TRUE (eventually ([&] { return counts.statistics >= 2 && counts.lastMessageRate > 0; }));

    // The module's identity comes back on the same link.
    const auto ping = connection.ping();
    ASSERT_TRUE (ping);
    EXPECT_EQ (*ping, (PingResponse { "USB", "Sensor Module", "0123-4567" }));

    connection.close();
    EXPECT_FALSE (connection.isOpen());
}

// Each row pairs a medium with its type number, 2 for TCP or 3 for UDP. GoogleTest needs the names
// from the lambda to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P (
    Media, ConnectionOverMedium,
    ::testing::Values (MediumCase { "TcpText", SimulatedModule::Medium::Tcp, 2, false },
                       MediumCase { "TcpBinary", SimulatedModule::Medium::Tcp, 2, true },
                       MediumCase { "UdpBinary", SimulatedModule::Medium::Udp, 3, true },
                       MediumCase { "SerialText", SimulatedModule::Medium::PseudoTerminal, 1, false },
                       MediumCase { "UsbBinary", SimulatedModule::Medium::PseudoTerminal, 0, true },
                       MediumCase { "Bluetooth", SimulatedModule::Medium::PseudoTerminal, 4, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (Connection, UsbAndBluetoothKeepTheirOwnConfiguration)
{
    // Neither connection is opened, so the devices need not exist.
    Connection usb (UsbConfig { "/dev/ttyACM7" });
    EXPECT_EQ (displayText (usb.getConfig()), "USB /dev/ttyACM7");
    Connection bluetooth (BluetoothConfig { "/dev/rfcomm0" });
    EXPECT_EQ (bluetooth.getType(), 4);
    EXPECT_EQ (displayText (bluetooth.getConfig()), "Bluetooth /dev/rfcomm0");
}

TEST (Connection, MissingSerialPortIsNotFoundUntilItAppears)
{
    TemporaryFolder folder;
    const auto path = (folder / "ttySensor").string();
    Connection connection (SerialConfig { path, 115200, false });
    EXPECT_EQ (connection.open(), SENSORLINK_ResultNotFound);
    EXPECT_FALSE (connection.isOpen());
    EXPECT_FALSE (connection.ping()); // never opened: nothing to write to

    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::PseudoTerminal;
    SimulatedModule module (options);
    // The link makes the path that was missing lead to the module's terminal. The same Connection
    // object then opens, so a failed open must leave nothing behind that blocks the next one.
    std::filesystem::create_symlink (module.getPortName(), path);
    EXPECT_EQ (connection.open(), SENSORLINK_ResultOk);
    EXPECT_TRUE (connection.ping());
}

TEST (Connection, TcpFailures)
{
    ScopedTiming timing (fastTiming());

    // Nobody listens: refused.
    const int probe = ::socket (AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the system pick a free port, read back with getsockname.
    // The socket stays bound without listening, so a connect is refused while no other program can
    // take the number.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (probe, reinterpret_cast<sockaddr*> (&address), &length);
    const auto closedPort = ntohs (address.sin_port);
    Connection refused (TcpConfig { loopback, closedPort });
    EXPECT_EQ (refused.open(), SENSORLINK_ResultConnectionRefused);

    // A listener whose queue is full answers no new connection: the connect times out.
    ::listen (probe, 0);
    // On Linux a backlog of 0 still lets one connection wait. The filler takes that place and is
    // never accepted, so the next connect gets no answer until the 300 ms of fastTiming() run out.
    const int filler = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ (::connect (filler, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    Connection silent (TcpConfig { loopback, closedPort });
    EXPECT_EQ (silent.open(), SENSORLINK_ResultTimedOut);

    // 0.0.0.0 (what text that is no IPv4 address becomes) is refused: here it would reach this machine itself.
    Connection invalid (TcpConfig { noAddress, closedPort });
    EXPECT_EQ (invalid.open(), SENSORLINK_ResultInvalidInput);
    Connection invalidUdp (UdpConfig { noAddress, 1, 0 });
    EXPECT_EQ (invalidUdp.open(), SENSORLINK_ResultInvalidInput);

    ::close (filler);
    ::close (probe);
}

TEST (Connection, UdpPortHeldElsewhereIsAddrInUse)
{
    // Bound to all interfaces on a port the system picks, and kept open until the check is done,
    // since the connection is to ask for the same number as its receive port.
    const int holder = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    ::bind (holder, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (holder, reinterpret_cast<sockaddr*> (&address), &length);
    Connection connection (UdpConfig { loopback, 9, ntohs (address.sin_port) });
    EXPECT_EQ (connection.open(), SENSORLINK_ResultAddrInUse);
    ::close (holder);
}

TEST (Connection, FreeingDuringAsynchronousOpenCallsNothingBack)
{
    // The connect has to hang much longer than the 20 ms pause below, so that the connection is
    // freed while its open still waits. A full listen queue makes it hang, as in TcpFailures.
    Timing timing = fastTiming();
    timing.tcpConnectTimeout = std::chrono::milliseconds (400);
    ScopedTiming scoped (timing);

    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
    ::listen (listener, 0);
    const int filler = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ (::connect (filler, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    // Captured by value as a shared pointer, so a callback that came after the connection had gone
    // would still write to live memory and be seen.
    auto called = std::make_shared<std::atomic<bool>> (false);
    {
        Connection connection (TcpConfig { loopback, ntohs (address.sin_port) });
        connection.openAsync ([called] (SENSORLINK_Result) { *called = true; });
        // Give the open a moment to take the connection before freeing it.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // Checked outside the block, and so after the destructor has returned.
    EXPECT_FALSE (*called);

    // And a completed open does call back.
    SimulatedModule module ({});
    std::promise<SENSORLINK_Result> result;
    Connection connection (TcpConfig { loopback, module.getPort() });
    connection.openAsync ([&] (SENSORLINK_Result r) { result.set_value (r); });
    EXPECT_EQ (result.get_future().get(), SENSORLINK_ResultOk);

    ::close (filler);
    ::close (listener);
}

TEST (Connection, LostTcpPeerClosesTheConnection)
{
    SimulatedModule::Options options;
    options.rateHz = 100;
    SimulatedModule module (options);
    Connection connection (TcpConfig { loopback, module.getPort() });
    Counts counts;
    counts.attach (connection);
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    // Data has to flow before the peer is unplugged, so that what follows is the loss of a working
    // link and not a slow start.
    ASSERT_TRUE (eventually ([&] { return counts.inertial > 0; }));

    module.unplug();
    // Nobody calls close() here; the connection has to notice the loss by itself.
    EXPECT_TRUE (eventually ([&] { return ! connection.isOpen(); }));

    // It may be opened again.
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    // The counters keep rising after the second open without a new attach(), so the callbacks
    // registered earlier survive the loss.
    const int before = counts.inertial;
    EXPECT_TRUE (eventually ([&] { return counts.inertial > before; }));
}

namespace
{
/** Binds a UDP socket to the port on all interfaces, as another program would; true when it could. */
bool udpPortIsFree (std::uint16_t port)
{
    const int probe = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    // No address reuse option is set, so a socket still bound to this port makes the bind fail.
    const bool bound = ::bind (probe, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::close (probe);
    return bound;
}

// Sends one datagram from a new socket bound to the given loopback address, which is in host byte
// order. The system picks the source port, so connections take these datagrams by the sender's
// address although they do not come from the configured port.
void sendUdp (std::uint16_t port, const std::string& text, std::uint32_t from = INADDR_LOOPBACK)
{
    const int sender = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in source {};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl (from);
    ::bind (sender, reinterpret_cast<sockaddr*> (&source), sizeof (source));
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::sendto (sender, text.data(), text.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
    ::close (sender);
}
} // namespace

TEST (Connection, ClosedOrDestroyedUdpConnectionHasReleasedItsPort)
{
    const auto hostPort = freeUdpPort();
    // Counted rather than asserted, so that a rare race shows how often it happened in 1000
    // rounds.
    int failures = 0;

    // No pause between the end of one and the open of the next.
    for (int i = 0; i < 1000; ++i)
    {
        // The destructor alone ends each round. Had it returned before the socket was closed, the
        // next open on the same port would fail.
        Connection connection (UdpConfig { loopback, 9, hostPort });
        failures += connection.open() != SENSORLINK_ResultOk;
    }

    EXPECT_EQ (failures, 0);

    for (int i = 0; i < 100; ++i)
    {
        Connection connection (UdpConfig { loopback, 9, hostPort });
        ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
        connection.close();
        EXPECT_FALSE (connection.isOpen());
        // The object is still alive here, so it is close() that must have released the port before
        // returning.
        ASSERT_TRUE (udpPortIsFree (hostPort)) << "after close " << i;
    }
}

TEST (Connection, CloseDuringAnAsynchronousOpenLeavesThePortFree)
{
    const auto hostPort = freeUdpPort();

    for (int i = 0; i < 200; ++i)
    {
        Connection connection (UdpConfig { loopback, 9, hostPort });
        std::promise<SENSORLINK_Result> done;
        // The open runs on another thread, and close() may come before, during or after it; 200
        // rounds leave the order to chance. Ok means that the open was finished first, Interrupted
        // that the close overtook it.
        connection.openAsync ([&] (SENSORLINK_Result r) { done.set_value (r); });
        connection.close();
        // The callback holds the promise by reference, so the round must not end before it has
        // run.
        const auto result = done.get_future().get();

        // Whichever came first, the link is closed now and its port free.
        ASSERT_TRUE (result == SENSORLINK_ResultOk || result == SENSORLINK_ResultInterrupted) << result;
        ASSERT_FALSE (connection.isOpen());
        ASSERT_TRUE (udpPortIsFree (hostPort)) << "round " << i << " result " << result;
    }
}

TEST (Connection, AFailedReopenLeavesTheRunningLinkStreaming)
{
    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::Udp;
    options.rateHz = 200;
    const auto hostPort = freeUdpPort();
    options.hostPort = hostPort;
    SimulatedModule module (options);
    Connection connection (UdpConfig { loopback, module.getPort(), hostPort });
    Counts counts;
    counts.attach (connection);
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    ASSERT_TRUE (eventually ([&] { return counts.inertial > 0; }));

    // The running link holds the port, so the second open cannot have it.
    EXPECT_EQ (connection.open(), SENSORLINK_ResultAddrInUse);
    EXPECT_TRUE (connection.isOpen());
    // Twenty further messages and an answered ping show that the failed attempt left both
    // directions of the old link alone.
    const int before = counts.inertial;
    EXPECT_TRUE (eventually ([&] { return counts.inertial >= before + 20; }));
    EXPECT_TRUE (connection.ping());

    // Closed first, it opens again.
    connection.close();
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    const int reopened = counts.inertial;
    EXPECT_TRUE (eventually ([&] { return counts.inertial > reopened; }));
}

TEST (Connection, UdpDatagramsFromAnotherHostAreIgnored)
{
    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::Udp;
    // Without a stream from the module, the totals below come only from the datagrams sent here.
    options.rateHz = 0;
    SimulatedModule module (options);
    const auto hostPort = freeUdpPort();
    Connection connection (UdpConfig { loopback, module.getPort(), hostPort });
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    ItemRecorder recorder (connection.getCell()->transport->getReceiver()->receiver.getDispatcher());

    // Another host could otherwise feed the link whatever it likes; the module sends from its own address.
    sendUdp (hostPort, "T,99,2\n", 0x7F000002); // 127.0.0.2
    sendUdp (hostPort, "T,1,2\n");
    ASSERT_TRUE (recorder.waitForItems (1));
    // The first item carries 1, so the datagram with 99, sent earlier, was dropped.
    EXPECT_EQ (std::get<SENSORLINK_TemperatureMessage> (recorder.items()[0]).timestamp, 1u);
    // Six bytes are "T,1,2" and its line feed. The seven bytes of the other datagram are not even
    // counted as data.
    EXPECT_EQ (statisticsOf (connection).dataTotal, 6u);
}

TEST (Connection, EachUdpDatagramEndsItsLastLineAndOneCutShortLosesOnlyItsRest)
{
    for (const bool onReceiveThread : { false, true })
    {
        SCOPED_TRACE (onReceiveThread ? "data on the receive thread" : "data on the dispatcher thread");
        const auto hostPort = freeUdpPort();
        Connection connection (UdpConfig { loopback, 9, hostPort });

        if (onReceiveThread)
            connection.deliverDataOnReceiveThread (0);

        // The callback fills the vector on one of the connection's threads while the test reads it
        // from its own.
        std::mutex lock;
        std::vector<std::uint64_t> timestamps;
        connection.addRecordCallback<SENSORLINK_TemperatureMessage> (
            [&] (auto& m)
            {
                std::lock_guard guard (lock);
                timestamps.push_back (m.timestamp);
            });
        ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);

        // More than one read takes (2048 bytes): the line it was cut in is lost, not the next datagram's.
        sendUdp (hostPort, "T,1,20\n{\"name\":\"" + std::string (3000, 'x') + "\"}\nT,99,0\n");
        // The first datagram yields T,1 and is then cut inside its long line, so T,99 is lost with
        // the rest. This one has to start afresh and not be taken as the end of the cut line.
        sendUdp (hostPort, "T,2,21\n");
        // Its last line without a line feed.
        sendUdp (hostPort, "T,3,22");
        // T,4 is whole, but "T,5," ends with its datagram and is not joined to the "24" that
        // follows. Both pieces count as errors and no message with timestamp 5 appears.
        sendUdp (hostPort, "T,4,23\nT,5,");
        sendUdp (hostPort, "24\n");
        sendUdp (hostPort, "T,6,25\n");
        // Timestamp 6 is sent last, so its arrival means that the datagrams before it have been
        // dealt with.
        ASSERT_TRUE (eventually (
            [&]
            {
                std::lock_guard guard (lock);
                return ! timestamps.empty() && timestamps.back() == 6;
            }));

        std::lock_guard guard (lock);
        EXPECT_EQ (timestamps, (std::vector<std::uint64_t> { 1, 2, 3, 4, 6 }));
        EXPECT_EQ (statisticsOf (connection).messageTotal, 5u);
        EXPECT_EQ (statisticsOf (connection).errorTotal, 3u); // the cut line, "T,5," and "24"
    }
}

namespace
{
// The allocator's count of heap bytes in use in the whole process, the test's own included. Blocks
// that were given a mapping of their own are not in it.
std::size_t heapInUse() { return ::mallinfo2().uordblks; }

/**
    Sends datagrams of 2048 line feeds (the most one read takes) to the port
    until the receive side has taken in `lines` of them; returns the largest
    heap seen meanwhile.
*/
std::size_t floodWithNewlines (std::uint16_t port, Connection& connection, std::uint64_t lines)
{
    const int sender = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Each line feed is an empty line and counts as one error, so a datagram that is taken in adds
    // 2048; reaching 500000 takes at least 245 of them.
    const std::vector<char> newlines (2048, '\n');
    std::size_t largest = heapInUse();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);

    // Progress is read from the connection's total and not from what was sent, because UDP may
    // drop datagrams under such a load. The time limit ends a flood that is not taken in.
    while (statisticsOf (connection).errorTotal < lines && std::chrono::steady_clock::now() < giveUp)
    {
        // Bursts of 16 datagrams, 32768 line feeds, go out between two looks at the heap, so that
        // the receive side is kept busy.
        for (int i = 0; i < 16; ++i)
            ::sendto (sender, newlines.data(), newlines.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));

        largest = std::max (largest, heapInUse());
        std::this_thread::yield();
    }

    ::close (sender);
    return largest;
}
} // namespace

TEST (Connection, NewlineFloodKeepsTheReceiveSideSmall)
{
    const auto hostPort = freeUdpPort();

    for (const bool listening : { false, true })
    {
        SCOPED_TRACE (listening ? "a stalled error listener" : "nobody listens to errors");
        Connection connection (UdpConfig { loopback, 9, hostPort });
        auto& dispatcher = connection.getCell()->transport->getReceiver()->receiver.getDispatcher();
        std::promise<void> release;
        // A shared future can be copied into the callback, which a plain one cannot.
        auto released = release.get_future().share();
        std::atomic<int> errors { 0 };

        if (listening)
            connection.addReceiveErrorCallback (
                [&, released] (ReceiveError)
                {
                    // Blocking in the first call is enough: while it has not returned, the errors
                    // that follow have to queue up or be dropped.
                    if (errors++ == 0)
                        released.wait();
                });

        ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
        // Measured after the open, so that what the open itself sets up does not count as growth.
        const auto before = heapInUse();
        const auto largest = floodWithNewlines (hostPort, connection, 500000);

        // Every line was taken in and counted, though at most a queue's worth waits for the listener.
        EXPECT_GE (statisticsOf (connection).errorTotal, 500000u);
        // std::min keeps the unsigned subtraction from wrapping when the heap stayed below its
        // starting size; the limit is 8 MB.
        EXPECT_LT (largest - std::min (largest, before), 8u << 20);
        EXPECT_LE (dispatcher.getQueuedItems(), 4096u);
        // Items may be dropped only behind the stalled listener, and the total above has counted
        // their lines all the same.
        EXPECT_EQ (dispatcher.getDroppedItems() > 0, listening);

        // Has to come before the connection is destroyed at the end of the round, because its
        // destructor waits for the callback that is still blocked.
        release.set_value();
    }
}

TEST (Connection, CallbacksMayCallTheirConnectionWhileItIsFreed)
{
    // What the callback and the freeing thread use, kept for good should the free hang (a removal of the
    // callback that did not wait for its running call, say): their threads never come back then.
    struct Scene
    {
        // Declared before the connection, which is made with the module's port and must also be
        // destroyed first.
        SimulatedModule module;
        std::unique_ptr<Connection> connection;
        std::promise<void> entered;
        std::atomic<bool> once { false };
        std::promise<void> freeing;
        std::shared_future<void> freeingStarted = freeing.get_future().share();
        std::promise<void> freed;

        explicit Scene (const SimulatedModule::Options& options)
            : module (options),
              connection (std::make_unique<Connection> (TcpConfig { loopback, module.getPort() }))
        {
        }
    };

    for (const bool onReceiveThread : { false, true })
    {
        SCOPED_TRACE (onReceiveThread ? "data on the receive thread" : "data on the dispatcher thread");
        SimulatedModule::Options options;
        options.rateHz = 500;
        auto scene = std::make_unique<Scene> (options);
        auto* s = scene.get();
        auto* raw = s->connection.get();

        if (onReceiveThread)
            raw->deliverDataOnReceiveThread (0);

        raw->addRecordCallback<SENSORLINK_InertialMessage> (
            [s, raw] (auto&)
            {
                // exchange() returns the old value, so only the first message gets past this line.
                // The promise below may be set only once; a second set_value would throw.
                if (s->once.exchange (true))
                    return;

                s->entered.set_value();
                // Keeps this callback in mid-run until the other thread is about to reset the
                // connection, so that the calls below meet a connection that is being freed.
                s->freeingStarted.wait();
                // The freeing thread holds the connection's locks for a moment; these must not wait forever,
                // and closing from the receive thread itself must not wait for that thread.
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                (void) raw->getType();
                // Whether this callback ever runs does not matter here; the call has to return
                // while the destructor is at work.
                raw->addRecordCallback<SENSORLINK_BatteryMessage> ([] (auto&) {});
                raw->close();
            });
        ASSERT_EQ (raw->open(), SENSORLINK_ResultOk);
        s->entered.get_future().wait();

        // Detached, because it could not be joined if the free hung; the promise reports its end
        // instead.
        std::thread (
            [s]
            {
                s->freeing.set_value();
                s->connection.reset();
                s->freed.set_value();
            })
            .detach();

        if (s->freed.get_future().wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "freeing the connection did not return while its callback called it";
            (void) scene.release();
            return;
        }
    }
}

namespace
{
/** Whether the system grants a thread of this process round-robin real-time scheduling at this priority. */
bool realtimeGranted (int priority)
{
    bool granted = false;
    // Asked on a thread of its own, which ends at once, so the test's own scheduling stays as it
    // was. Linux refuses the request without the privilege or resource limit for it. The join
    // makes the plain bool ready to read.
    std::thread (
        [&]
        {
            sched_param parameters {};
            parameters.sched_priority = priority;
            granted = pthread_setschedparam (pthread_self(), SCHED_RR, &parameters) == 0;
        })
        .join();
    return granted;
}

/** Text quaternion lines with the timestamps first, first + 1, ..., as a module sends several to a datagram. */
std::string quaternionLines (int first, int count)
{
    // With first 4 and count 3 the lines carry the timestamps 4, 5 and 6, each line ending in a
    // line feed.
    std::string text;

    for (int i = first; i < first + count; ++i)
        text += "Q," + std::to_string (i) + ",1,0,0,0\n";

    return text;
}

/** What a data callback on the receive thread saw of one message and of the thread it ran on. */
struct ReceiveThreadSighting
{
    std::uint64_t timestamp = 0;
    std::thread::id thread;
    // No policy on Linux has the number -1, so a sighting that was not filled in cannot pass for
    // SCHED_OTHER, which is 0.
    int policy = -1;
    int priority = -1;
    std::size_t allocations = 0;
};

/** Notes each quaternion message into room set aside beforehand, so that noting it allocates nothing. */
struct ReceiveThreadLog
{
    explicit ReceiveThreadLog (std::size_t capacity) : sightings (capacity) {}

    std::vector<ReceiveThreadSighting> sightings;
    std::atomic<std::size_t> count { 0 };

    void note (const SENSORLINK_QuaternionMessage& message)
    {
        // Only the receive thread writes, so it may read its own count relaxed. The release store
        // at the end publishes the filled entry; waitFor() loads with acquire, so the entries
        // below the count it saw are complete.
        const auto i = count.load (std::memory_order_relaxed);

        // Messages beyond the capacity are ignored, since growing the vector would allocate and
        // move entries that the test reads.
        if (i >= sightings.size())
            return;

        auto& s = sightings[i];
        s.timestamp = message.timestamp;
        s.thread = std::this_thread::get_id();
        sched_param parameters {};
        pthread_getschedparam (pthread_self(), &s.policy, &parameters);
        s.priority = parameters.sched_priority;
        // A running total for this thread, not the cost of one message; a test subtracts two of
        // them.
        s.allocations = testing_support::getAllocationsOnThisThread();
        count.store (i + 1, std::memory_order_release);
    }

    bool waitFor (std::size_t n)
    {
        return eventually ([&] { return count.load (std::memory_order_acquire) >= n; });
    }
};
} // namespace

TEST (Connection, DataOnTheReceiveThreadComesInOrderOnThatThreadInRealTimeWhileCommandsAreAnswered)
{
    ScopedTiming timing (fastTiming());
    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::Udp;
    // The module streams nothing, so the quaternion messages are just the lines sent below, but it
    // is still there to answer the ping.
    options.rateHz = 0;
    const auto hostPort = freeUdpPort();
    options.hostPort = hostPort;
    SimulatedModule module (options);
    // What the callbacks write to outlives the connection, whose threads may call them until it goes.
    constexpr int lines = 300;
    ReceiveThreadLog log (lines);
    std::mutex lock;
    std::set<std::thread::id> statisticsThreads;
    Connection connection (UdpConfig { loopback, module.getPort(), hostPort });
    constexpr int priority = 12;
    connection.deliverDataOnReceiveThread (priority);

    connection.addRecordCallback<SENSORLINK_QuaternionMessage> ([&] (auto& m) { log.note (m); });
    connection.addStatisticsCallback (
        [&] (const Statistics&)
        {
            std::lock_guard guard (lock);
            statisticsThreads.insert (std::this_thread::get_id());
        });
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);

    // A hundred datagrams of three lines: 1 to 3, 4 to 6, and so on up to 298 to 300.
    for (int i = 1; i <= lines; i += 3)
        sendUdp (hostPort, quaternionLines (i, 3));

    ASSERT_TRUE (log.waitFor (lines));
    const auto ping = connection.ping();
    ASSERT_TRUE (ping);
    EXPECT_EQ (ping->serialNumber, "0123-4567");
    ASSERT_TRUE (eventually (
        [&]
        {
            std::lock_guard guard (lock);
            return ! statisticsThreads.empty();
        }));

    const auto receiveThread = log.sightings[0].thread;
    // Whether the priority is granted depends on the machine. Where it is refused the data must
    // still arrive, under normal scheduling, so the expected policy is chosen by trying it here.
    const bool granted = realtimeGranted (priority);

    for (int i = 0; i < lines; ++i)
    {
        const auto& s = log.sightings[(std::size_t) i];
        // Entry i has to carry i + 1, which checks order, gaps and repeats in one go.
        ASSERT_EQ (s.timestamp, (std::uint64_t) i + 1);
        ASSERT_EQ (s.thread, receiveThread);
        ASSERT_EQ (s.policy, granted ? SCHED_RR : SCHED_OTHER);

        if (granted)
        {
            ASSERT_EQ (s.priority, priority);
        }
    }

    std::lock_guard guard (lock);
    EXPECT_EQ (statisticsThreads.count (receiveThread), 0u); // other kinds still come on the dispatcher thread
}

TEST (Connection, DataOnTheReceiveThreadAllocatesNothingPerDatagram)
{
    const auto hostPort = freeUdpPort();
    // The first 500 messages may allocate while buffers reach their working size; after that the
    // count has to stand still.
    constexpr int lines = 3000, warmUp = 500;
    ReceiveThreadLog log (lines); // outlives the connection, whose receive thread writes to it
    Connection connection (UdpConfig { loopback, 9, hostPort });
    connection.deliverDataOnReceiveThread (0);
    connection.addRecordCallback<SENSORLINK_QuaternionMessage> ([&] (auto& m) { log.note (m); });
    // Lets the inertial line that ends each datagram reach a callback too, so that the switch
    // between kinds is part of what is measured.
    connection.addRecordCallback<SENSORLINK_InertialMessage> ([] (auto&) {});
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);

    // Lines one or several to a datagram, with another kind between them, paced so that none is lost.
    const int sender = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (hostPort);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    for (int i = 1; i <= lines;)
    {
        // A timestamp divisible by 7 starts a group of four: 7 to 10 go together, 11, 12 and 13
        // singly, and 14 starts the next group.
        const int count = i % 7 == 0 ? 4 : 1;
        const auto datagram = quaternionLines (i, count) + "I,1,0,0,0,0,0,1\n";
        ::sendto (sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
        i += count;
        // The next datagram goes out only when the quaternion lines of this one have been noted,
        // so the socket's buffer cannot overflow. std::min keeps the target within the log should
        // a group run past the last line.
        ASSERT_TRUE (log.waitFor ((std::size_t) std::min (i - 1, lines)));
    }

    ::close (sender);
    ASSERT_TRUE (log.waitFor (lines));
    // Both totals were taken on the receive thread, at entries 500 and 2999, so their difference
    // covers the 2499 messages in between.
    EXPECT_EQ (log.sightings[lines - 1].allocations - log.sightings[warmUp].allocations, 0u);
}

TEST (Connection, NothingButTheFeedingThreadWaitsForTheReceiverLock)
{
    // The test holds the receiver lock as a receive thread does in the middle of a line: the statistics
    // thread and whoever adds callbacks must get through, so that a receive thread (perhaps
    // in real time) never waits behind them.
    ScopedTiming timing (fastTiming());
    // Never opened, so no receive thread competes for the lock; the statistics run all the same.
    Connection connection (FileConfig { "/nonexistent" });
    auto receiver = connection.getCell()->transport->getReceiver();
    std::unique_lock held (receiver->lock);

    std::atomic<int> reports { 0 };
    // Registered from another thread, because a registration stuck on the lock would otherwise
    // stop the one thread that can release it.
    auto registering = std::async (std::launch::async,
                                   [&]
                                   {
                                       connection.addRecordCallback<SENSORLINK_QuaternionMessage> ([] (auto&) {});
                                       return connection.addStatisticsCallback ([&] (auto&) { ++reports; });
                                   });
    // The statistics callback is registered second, so a report shows that both registrations got
    // through while the lock was still held.
    EXPECT_TRUE (eventually ([&] { return reports.load() >= 2; }));
    // Released before the wait, so that after a failed check the registering thread can finish and
    // the test does not hang.
    held.unlock();
    registering.wait();
}

TEST (Connection, StatisticsRatesAndIdsPerConnection)
{
    ScopedTiming timing (fastTiming());
    Connection a (FileConfig { "/nonexistent" });
    Connection b (FileConfig { "/nonexistent" });
    // Ids start at 0 in each connection and run on across message kinds: the battery callback gets
    // 1 although it is the first of its kind, while b begins again at 0.
    EXPECT_EQ (a.addRecordCallback<SENSORLINK_InertialMessage> ([] (auto&) {}), 0u);
    EXPECT_EQ (a.addRecordCallback<SENSORLINK_BatteryMessage> ([] (auto&) {}), 1u);
    EXPECT_EQ (b.addRecordCallback<SENSORLINK_ErrorMessage> ([] (auto&) {}), 0u);

    std::mutex lock;
    std::vector<Statistics> seen;
    a.addStatisticsCallback (
        [&] (const Statistics& s)
        {
            std::lock_guard guard (lock);
            seen.push_back (s);
        });
    ASSERT_TRUE (eventually (
        [&]
        {
            std::lock_guard guard (lock);
            return seen.size() >= 2;
        }));
    std::lock_guard guard (lock);
    EXPECT_GT (seen[0].timestamp, 0u);
    EXPECT_GT (seen[1].timestamp, seen[0].timestamp);
    // An unopened link receives nothing. The rates are unsigned, so a sum of 0 means that each of
    // them is 0.
    EXPECT_EQ (seen[1].dataRate + seen[1].messageRate + seen[1].errorRate, 0u);
}

TEST (Connection, ATcpCommandTooBigForTheSocketArrivesWholeAndTheNextOneAfterIt)
{
    // The module's side: a receive buffer kept small, and nothing taken until both commands are queued, so that
    // the first cannot leave in one send.
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    // Set on the listener before listen(), because on Linux an accepted socket takes the size over
    // and the receive window is settled while connecting.
    const int small = 4096;
    ::setsockopt (listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof (small));
    auto address = loopbackAddress (0);
    ASSERT_EQ (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_EQ (::listen (listener, 1), 0);
    socklen_t length = sizeof (address);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);

    Connection connection (TcpConfig { loopback, ntohs (address.sin_port) });
    std::atomic<int> quaternions { 0 };
    connection.addRecordCallback<SENSORLINK_QuaternionMessage> ([&] (auto&) { ++quaternions; });
    ASSERT_EQ (connection.open(), SENSORLINK_ResultOk);
    // The test plays the module itself, so it decides when the first byte of the commands is read.
    const int module = ::accept (listener, nullptr, nullptr);
    ASSERT_GE (module, 0);

    // Far more than a sending socket may hold here (the system lets one grow to 4 MB).
    const auto big = "{\"big\":\"" + std::string (16 << 20, 'x') + "\"}\n";
    const std::string next = "{\"small\":1}\n";
    // Handed straight to the write queue, since sendCommands would wait for an answer that this
    // module does not give.
    auto writer = connection.getCell()->transport->getWriteSender();
    ASSERT_TRUE (writer);
    (*writer)->send (std::vector<std::uint8_t> (big.begin(), big.end()));
    (*writer)->send (std::vector<std::uint8_t> (next.begin(), next.end()));

    // What the module sends while it takes nothing still comes in.
    const std::string line = "Q,1,1,0,0,0\n";
    // Sent while the first command is stuck halfway, so a write that held up the receive side
    // would leave the count at 0.
    ASSERT_EQ (::send (module, line.data(), line.size(), 0), (ssize_t) line.size());
    EXPECT_TRUE (eventually ([&] { return quaternions == 1; }));

    std::string received;
    std::vector<char> chunk (1 << 16);

    for (;;)
    {
        pollfd p { module, POLLIN, 0 };

        // A stream that stays silent this long has ended short.
        if (received.size() >= big.size() + next.size() || ::poll (&p, 1, 10000) <= 0)
            break;

        const auto n = ::recv (module, chunk.data(), chunk.size(), 0);

        // Zero means that the stream was closed and a negative number an error; either way the
        // checks below judge what has arrived.
        if (n <= 0)
            break;

        received.append (chunk.data(), static_cast<std::size_t> (n));
    }

    EXPECT_EQ (received.size(), big.size() + next.size());
    // Compared inside EXPECT_TRUE, so that a failure does not print 16 MB of text.
    EXPECT_TRUE (received.substr (0, big.size()) == big) << "the first command came cut or changed";
    // std::min keeps substr from throwing when less than the first command has arrived.
    EXPECT_EQ (received.substr (std::min (received.size(), big.size())), next);

    ::close (module);
    ::close (listener);
}

TEST (Connection, ASerialPortAnotherProgramHoldsOpenIsNotFoundUntilItLetsGo)
{
    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::PseudoTerminal;
    SimulatedModule module (options);

    // Another program holds the port as its standard input, with neither a lock nor exclusive mode.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child opens the terminal as its own descriptor 0. O_NOCTTY keeps it from becoming the
    // child's controlling terminal.
    posix_spawn_file_actions_addopen (&actions, 0, module.getPortName().c_str(), O_RDWR | O_NOCTTY, 0);
    // posix_spawn takes arguments as pointers to non-const char, hence arrays and not literals.
    // The 600 seconds only have to outlast the test, which kills the child.
    char sleepProgram[] = "/bin/sleep";
    char seconds[] = "600";
    char* arguments[] = { sleepProgram, seconds, nullptr };
    pid_t holder = -1;
    ASSERT_EQ (posix_spawn (&holder, sleepProgram, &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy (&actions);
    // Follows the child's descriptor 0 through /proc and compares device numbers, so the check
    // does not depend on how the port's path is spelled.
    const auto holdsIt = [&]
    {
        struct stat port
        {
        }, input {};
        const auto descriptor = "/proc/" + std::to_string (holder) + "/fd/0";
        return ::stat (module.getPortName().c_str(), &port) == 0 && ::stat (descriptor.c_str(), &input) == 0 &&
               input.st_rdev == port.st_rdev;
    };
    ASSERT_TRUE (eventually (holdsIt));

    Connection connection (SerialConfig { module.getPortName(), 115200, false });
    // A port held by someone else is reported as not found, not as busy.
    EXPECT_EQ (connection.open(), SENSORLINK_ResultNotFound);
    EXPECT_FALSE (connection.isOpen());

    ::kill (holder, SIGKILL);
    ::waitpid (holder, nullptr, 0);
    // The child has been waited for, so its descriptor is closed before this attempt. The same
    // Connection object is used again.
    EXPECT_EQ (connection.open(), SENSORLINK_ResultOk);
    EXPECT_TRUE (connection.ping());
}

TEST (Connection, RatesAreRoundedHalvesAwayFromZeroOverTheTimeBetweenTwoRecords)
{
    struct Case
    {
        std::uint64_t from, to; // timestamps, microseconds
        std::uint64_t added;    // to a total meanwhile
        std::uint32_t rate;
    };

    constexpr auto most = std::numeric_limits<std::uint32_t>::max();
    // The rate is the increase times 1,000,000 over the microseconds between the records: 3 in
    // 250,000 us gives 12. Results above 4,294,967,295 are held there, as 5,000,000,000 in one
    // second shows.
    const Case cases[] = {
        { 0, 4'000'000, 10, 3 },               // 2.5 a second: halves away from zero
        { 0, 4'000'000, 9, 2 },                // 2.25
        { 0, 4'000'000, 11, 3 },               // 2.75
        { 1'000'000, 3'000'000, 1, 1 },        // 0.5 over the two seconds between the records
        { 0, 2'000'000, 7, 4 },                // 3.5
        { 0, 250'000, 3, 12 },                 // a quarter of a second
        { 0, 1'000'000, 0, 0 },                // nothing
        { 0, 1'000'000, 5'000'000'000, most }, // held at the largest
        { 5'000'000, 5'000'000, 3, most },     // no time between them: without end, held at the largest
        { 5'000'000, 5'000'000, 0, 0 },        // no time and nothing: no number
    };

    for (const auto& c : cases)
    {
        // One total at a time gets the increase while the other two rates must stay 0, which
        // catches a rate taken from the wrong total.
        for (int field = 0; field < 3; ++field)
        {
            SCOPED_TRACE (std::to_string (c.added) + " in " + std::to_string (c.to - c.from) + " us, field " +
                          std::to_string (field));
            Statistics previous;
            previous.timestamp = c.from;
            // Starting at 1000 and not at 0 shows up a rate computed from the total itself instead
            // of its increase.
            previous.dataTotal = previous.messageTotal = previous.errorTotal = 1000;
            Statistics current = previous;
            current.timestamp = c.to;
            (field == 0 ? current.dataTotal : field == 1 ? current.messageTotal : current.errorTotal) += c.added;
            computeRates (current, previous);
            EXPECT_EQ (current.dataRate, field == 0 ? c.rate : 0u);
            EXPECT_EQ (current.messageRate, field == 1 ? c.rate : 0u);
            EXPECT_EQ (current.errorRate, field == 2 ? c.rate : 0u);
        }
    }
}

TEST (Connection, FreeingWaitsForARunningCallbackSoThatItsContextMayGo)
{
    TemporaryFolder folder;
    const auto path = folder / "inertial.bin";
    // The temporary stream is closed at the end of this statement, so the line is in the file
    // before the connection opens it.
    std::ofstream (path) << "I,1,0,0,0,0,0,1\n";

    struct Context
    {
        std::promise<void> entered;
        std::shared_future<void> released;
        std::atomic<bool> finished { false };
    };

    std::promise<void> release;
    Context context;
    context.released = release.get_future().share();
    SENSORLINK_FileConnectionConfig file {};
    std::strcpy (file.file_path, path.c_str());
    auto* connection = SENSORLINK_connection_new_file (file);
    SENSORLINK_connection_add_inertial_callback (
        connection,
        [] (SENSORLINK_InertialMessage, void* c)
        {
            // A lambda without captures converts to the C function pointer; its state comes in
            // through the pointer given at registration.
            auto& context = *static_cast<Context*> (c);
            context.entered.set_value();
            context.released.wait();
            context.finished = true;
        },
        &context);
    ASSERT_EQ (SENSORLINK_connection_open (connection), SENSORLINK_ResultOk);
    context.entered.get_future().wait();

    // How far a free that does not wait could run ahead; load can only make one that waits look later.
    std::promise<bool> freed;
    auto freeing = freed.get_future();
    // The free is expected to block until the callback is released, so it needs a thread of its
    // own while this one does the releasing.
    std::thread freer (
        [&]
        {
            SENSORLINK_connection_free (connection);
            // Read right after the free has returned: it is true only if the callback had run to
            // its last line by then.
            freed.set_value (context.finished.load());
        });
    const bool returnedEarly = freeing.wait_for (std::chrono::milliseconds (500)) == std::future_status::ready;
    // Released before the checks and whatever their outcome, so that the callback and the freeing
    // thread can both end.
    release.set_value();
    EXPECT_FALSE (returnedEarly);
    EXPECT_TRUE (freeing.get()) << "freeing returned while a callback was running";
    freer.join();
}

TEST (Connection, AnAsynchronousCallbackMayFreeItsOwnConnectionAndNoOtherCallbackComes)
{
    // The context shared by the callbacks of one round: the first to run frees the connection, a
    // later one only adds to the count.
    struct SelfFreeing
    {
        SENSORLINK_Connection* connection = nullptr;
        std::promise<void> started; // the handle is not used after this, and may be freed
        std::shared_future<void> whenStarted = started.get_future().share();
        std::atomic<int> calls { 0 };
        std::promise<void> freed;

        void freeOwnConnection()
        {
            if (calls++ > 0)
                return;

            // Waits until the test has used the handle for the last time. Without this a quick
            // callback could free the connection between the two sends that a starter makes.
            whenStarted.wait();
            SENSORLINK_connection_free (connection);
            freed.set_value();
        }
    };

    const char* commands[] = { "{\"ping\":null}", "{\"rate\":50}" };
    // Each entry starts one kind of asynchronous call. The two command kinds are started twice,
    // with timeouts 0 and 50, so that the first callback can free the connection while the other
    // call is still pending.
    const std::function<void (SelfFreeing&)> starts[] = {
        [] (SelfFreeing& s)
        {
            SENSORLINK_connection_open_async (
                s.connection, [] (SENSORLINK_Result, void* c) { static_cast<SelfFreeing*> (c)->freeOwnConnection(); },
                &s);
        },
        [&] (SelfFreeing& s)
        {
            ASSERT_EQ (SENSORLINK_connection_open (s.connection), SENSORLINK_ResultOk);

            for (const std::uint32_t timeout : { 0u, 50u })
                SENSORLINK_connection_send_command_async (
                    s.connection, commands[0], 0, timeout,
                    [] (SENSORLINK_CommandMessage, void* c) { static_cast<SelfFreeing*> (c)->freeOwnConnection(); },
                    &s);
        },
        [&] (SelfFreeing& s)
        {
            ASSERT_EQ (SENSORLINK_connection_open (s.connection), SENSORLINK_ResultOk);

            for (const std::uint32_t timeout : { 0u, 50u })
                SENSORLINK_connection_send_commands_async (
                    s.connection, commands, 2, 0, timeout,
                    [] (SENSORLINK_CommandMessages responses, void* c)
                    {
                        // The callback is handed the responses to free, and does so before the
                        // connection goes.
                        SENSORLINK_command_messages_free (responses);
                        static_cast<SelfFreeing*> (c)->freeOwnConnection();
                    },
                    &s);
        },
    };

    const char* names[] = { "open", "command", "commands" };

    for (std::size_t kind = 0; kind < std::size (starts); ++kind)
    {
        SCOPED_TRACE (names[kind]);
        // A port of its own for each round. It is bound while the connection is open, so it can
        // show later whether the connection has really gone.
        const auto hostPort = freeUdpPort();
        SENSORLINK_UdpConnectionConfig udp {};
        std::strcpy (udp.ip_address, "127.0.0.1");
        udp.send_port = 9;
        udp.receive_port = hostPort;

        // Kept for good: a thread that never comes back holds it, should the free wait for its own callback.
        auto* s = new SelfFreeing;
        s->connection = SENSORLINK_connection_new_udp (udp);
        starts[kind](*s);
        // Lets a callback that waits in freeOwnConnection() go on; from here the test no longer
        // touches the handle.
        s->started.set_value();
        ASSERT_EQ (s->freed.get_future().wait_for (std::chrono::seconds (10)), std::future_status::ready)
            << "the free from the connection's own callback did not return";

        // The connection has gone with its port; the other call is not called back (its thread may still run).
        EXPECT_TRUE (eventually ([&] { return udpPortIsFree (hostPort); }));
        EXPECT_EQ (s->calls, 1);
    }
}
