/*
 * Loopback UDP datagrams exercise the announcement listener from end to end: JSON text goes out
 * from a test, is taken in on the listener's own thread and comes back through callbacks and the
 * message list. Because arrival happens on that thread, checks poll with eventually, and counters
 * shared with callbacks are atomic. A test's ScopedTiming is set before its listener is created,
 * as that is how a port, an expiry or a clock reaches it. The datagram rules, the sender filter
 * and the display texts of the C interface are checked directly, without sending anything.
 */
#include "SimulatedModule.h"
#include "Waiting.h"
#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"
#include "sensorlink/network_announcement.h"
#include "sensorlink/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace sensorlib;
using namespace sensorlink_test;

namespace
{
// Takes the port in host byte order and uses a fresh socket for one datagram. The result of
// sending is not looked at, so a datagram that never left shows up as a wait in the calling test
// running out.
void sendDatagram (std::uint16_t port, const std::string& text)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::sendto (fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
    ::close (fd);
}

// Views the bytes of the text in place, without a copy or a terminating null, so the length the
// parser sees is exactly text.size().
std::optional<NetworkAnnouncementMessage> parse (const std::string& text)
{
    return parseAnnouncement (std::span (reinterpret_cast<const std::uint8_t*> (text.data()), text.size()));
}

// Makes a single attempt, which suits a port just picked by freeUdpPort. If creation failed, the
// expectation records it and std::get then throws, so a caller never goes on with a null listener.
std::unique_ptr<NetworkAnnouncement> listen()
{
    auto created = NetworkAnnouncement::create();
    EXPECT_TRUE (std::holds_alternative<std::unique_ptr<NetworkAnnouncement>> (created));
    return std::move (std::get<std::unique_ptr<NetworkAnnouncement>> (created));
}

/**
    A listener once the port is free: an earlier listener's thread lets go of
    it a moment after its owner is gone, and another copy of these tests may
    hold the well-known port for a moment. Nothing when it stays held.
*/
std::unique_ptr<NetworkAnnouncement> listenOnceFree()
{
    // The steady clock keeps the two minutes from being stretched or cut short by a change of the
    // system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes (2);

    while (std::chrono::steady_clock::now() < giveUp)
    {
        auto created = NetworkAnnouncement::create();

        // get_if gives null when the variant holds the failure instead, which leads to the pause
        // and another attempt.
        if (auto* made = std::get_if<std::unique_ptr<NetworkAnnouncement>> (&created))
            return std::move (*made);

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return nullptr;
}
} // namespace

// Covers the defaults of a datagram with few fields, the conversion to a UDP configuration and the
// expiry. The port is left at its default here, and the expiry is cut to 300 ms to keep the wait
// short.
TEST (NetworkAnnouncement, MinimalAnnouncementOnPort10000IsListedThenExpires)
{
    Timing timing;
    timing.announcementExpiry = std::chrono::milliseconds (300);
    ScopedTiming scoped (timing);

    auto listener = listenOnceFree();
    ASSERT_NE (listener, nullptr) << "UDP port 10000 stayed held by another program";

    // Other modules on the machine may announce there too: only this test's serial number counts.
    const auto serial = "minimal-" + std::to_string (::getpid());
    // Narrows a message list to this process's serial number, so that entries of other senders
    // change neither the size checks nor the final wait for an empty list.
    const auto own = [&] (const std::vector<NetworkAnnouncementMessage>& messages)
    {
        std::vector<NetworkAnnouncementMessage> found;
        std::copy_if (messages.begin(), messages.end(), std::back_inserter (found),
                      [&] (auto& m) { return m.serialNumber == serial; });
        return found;
    };

    std::atomic<int> calls { 0 };
    const auto countOwn = [&] (const NetworkAnnouncementMessage& m) { calls += m.serialNumber == serial ? 1 : 0; };
    // Ids count up from 0, and registering the same callable twice gives two separate
    // registrations.
    EXPECT_EQ (listener->addCallback (countOwn), 0u);
    EXPECT_EQ (listener->addCallback (countOwn), 1u);

    sendDatagram (10000, R"({"name":"Module","sn":")" + serial + R"(","ip":"127.0.0.1","send":9000,"receive":8000})");
    // One datagram times two registrations makes two calls.
    ASSERT_TRUE (eventually ([&] { return calls == 2; }));
    auto messages = own (listener->getMessages());
    ASSERT_EQ (messages.size(), 1u);
    const auto& m = messages[0];
    EXPECT_EQ (m.name, "Module");
    // The datagram carried none of these four fields: a missing port or status reads as 0, while a
    // missing rssi or battery reads as -1.
    EXPECT_EQ (m.tcpPort, 0);
    EXPECT_EQ (m.rssi, -1);
    EXPECT_EQ (m.battery, -1);
    EXPECT_EQ (m.status, 0);

    const auto record = ffi::announcementRecord (m);
    EXPECT_STREQ (record.ip_address, "127.0.0.1");
    // The announcement is written from the module's side and the configuration from ours, so the
    // ports swap: its "receive" 8000 becomes our send_port, and its "send" 9000 becomes our
    // receive_port.
    const auto udp = SENSORLINK_network_announcement_message_to_udp_connection_config (record);
    EXPECT_STREQ (udp.ip_address, "127.0.0.1");
    EXPECT_EQ (udp.send_port, 8000);
    EXPECT_EQ (udp.receive_port, 9000);
    EXPECT_EQ (displayText (toUdpConfig (m)), "UDP 127.0.0.1:8000, 9000");

    // This test sends nothing more, so its entry has to go by expiry alone.
    EXPECT_TRUE (eventually ([&] { return own (listener->getMessages()).empty(); }));
}

// The environment variable wins over the port in the timings, but only when its text is a usable
// port number.
TEST (NetworkAnnouncement, ThePortTheEnvironmentNamesIsListenedOnInPlaceOfTheTimings)
{
    // The destructor also runs when an ASSERT leaves the test early, so the variable cannot leak
    // into the tests that follow.
    struct Setting
    {
        ~Setting() { ::unsetenv (announcementPortDoubleVariable); }
    } unsetAtEnd;

    Timing timing;
    timing.announcementPort = freeUdpPort();
    ScopedTiming scoped (timing);
    // Creates a new listener per call, after the variable has been set. The previous call's
    // listener may still be letting go of the same port, hence listenOnceFree. False means either
    // that no listener could be made or that the datagram was not heard.
    const auto heardOn = [] (std::uint16_t port)
    {
        auto listener = listenOnceFree();

        if (listener == nullptr)
            return false;

        std::atomic<int> calls { 0 };
        listener->addCallback ([&] (auto&) { ++calls; });
        sendDatagram (port, R"({"name":"Module","sn":"1","ip":"127.0.0.1"})");
        return eventually ([&] { return calls == 1; });
    };

    const auto doubled = freeUdpPort();
    ASSERT_EQ (::setenv (announcementPortDoubleVariable, std::to_string (doubled).c_str(), 1), 0);
    EXPECT_TRUE (heardOn (doubled));

    // What is no port leaves the timing's.
    for (const auto* notAPort : { "", "0", "65536", "-1", "10000x", "port" })
    {
        // The whole text has to be a number from 1 to 65535: "65536" is one too large, and
        // "10000x" fails for its trailing letter even though it starts with a valid port.
        ASSERT_EQ (::setenv (announcementPortDoubleVariable, notAPort, 1), 0);
        EXPECT_TRUE (heardOn (timing.announcementPort)) << '"' << notAPort << '"';
    }
}

// An entry is told apart by more than its serial number: repeats from one device overwrite its
// entry, while the same serial number on another port adds one.
TEST (NetworkAnnouncement, RepeatsUpdateOneEntryAndRemovedCallbacksStop)
{
    Timing timing;
    timing.announcementPort = freeUdpPort();
    ScopedTiming scoped (timing);
    auto listener = listen();
    std::atomic<int> rssi { 0 };
    std::atomic<int> calls { 0 };
    const auto id = listener->addCallback (
        [&] (const NetworkAnnouncementMessage& m)
        {
            rssi = m.rssi;
            ++calls;
        });

    for (int i = 1; i <= 3; ++i)
    {
        // The minus sign sits at the end of the first literal, so i = 1 sends an rssi of -41 and i
        // = 3 sends -43.
        sendDatagram (timing.announcementPort, R"({"name":"M","sn":"1","ip":"10.0.0.9","port":5000,"rssi":-)" +
                                                   std::to_string (40 + i) + R"(,"battery":77,"status":2})");
        // Waiting for each call before sending the next keeps the three updates in order and shows
        // that a repeat reaches the callback as well.
        ASSERT_TRUE (eventually ([&] { return calls == i; }));
    }

    const auto messages = listener->getMessages();
    ASSERT_EQ (messages.size(), 1u);
    // The values of the last repeat are the ones kept.
    EXPECT_EQ (messages[0].rssi, -43);
    EXPECT_EQ (messages[0].battery, 77);
    EXPECT_EQ (messages[0].status, 2);
    EXPECT_EQ (messages[0].tcpPort, 5000);

    // A device on another port is another entry. Its callback runs just after the entry is listed.
    sendDatagram (timing.announcementPort, R"({"name":"M","sn":"1","ip":"10.0.0.9","port":5001})");
    ASSERT_TRUE (eventually ([&] { return listener->getMessages().size() == 2 && calls == 4; }));

    // Removing an id that is already gone has to do no harm, hence the second call.
    listener->removeCallback (id);
    listener->removeCallback (id);
    sendDatagram (timing.announcementPort, R"({"name":"N","sn":"2","ip":"10.0.0.8"})");
    // The third entry proves that the datagram was taken in, so the unchanged count of 4 below
    // comes from the removal and not from a lost datagram.
    ASSERT_TRUE (eventually ([&] { return listener->getMessages().size() == 3; }));
    EXPECT_EQ (calls, 4);
}

namespace
{
// The listener's clock in the test below, in milliseconds.
std::atomic<std::int64_t> testClockMs { 0 };

// Called on the listener's side while the test moves the time, which is why the milliseconds are
// held in an atomic.
std::chrono::steady_clock::time_point testClock()
{
    return std::chrono::steady_clock::time_point (std::chrono::milliseconds (testClockMs.load()));
}
} // namespace

TEST (NetworkAnnouncement, AModuleIsListedUntilTwoSecondsAfterItsLastAnnouncement)
{
    // The default expiry, on a clock the test moves: each announcement is taken in at the time the test set.
    Timing timing;
    timing.announcementPort = freeUdpPort();
    timing.now = &testClock;
    // Times in this test are offsets from this value, one hour in milliseconds, which keeps the
    // clock well away from zero.
    constexpr std::int64_t start = 3'600'000;
    // Set before the listener exists, so that it never sees an earlier time than the start.
    testClockMs = start;
    ScopedTiming scoped (timing);
    auto listener = listen();

    // A set makes the comparisons below independent of the order in which the listener returns its
    // messages.
    const auto serials = [&]
    {
        std::set<std::string> listed;

        for (auto& m : listener->getMessages())
            listed.insert (m.serialNumber);

        return listed;
    };

    // Expiry is looked at as the announcement is taken in, so the list that first shows it shows the expiry too.
    const auto announceAt = [&] (std::int64_t ms, const std::string& serial)
    {
        // The clock has to move before the datagram goes out; the other way round, the
        // announcement could be taken in at the previous time.
        testClockMs = start + ms;
        sendDatagram (timing.announcementPort, R"({"name":"M","sn":")" + serial + R"(","ip":"127.0.0.1"})");
        std::set<std::string> listed;
        EXPECT_TRUE (eventually (
            [&]
            {
                // Keeps the very list in which the serial number was found, so the result is that
                // one snapshot and not a later reading.
                listed = serials();
                return listed.count (serial) == 1;
            }));
        return listed;
    };

    EXPECT_EQ (announceAt (0, "A"), (std::set<std::string> { "A" }));
    // At 1999 ms A is one millisecond short of expiry and stays.
    EXPECT_EQ (announceAt (1999, "B"), (std::set<std::string> { "A", "B" }));
    // At exactly 2000 ms A is gone, so the limit itself already counts as expired.
    EXPECT_EQ (announceAt (2000, "C"), (std::set<std::string> { "B", "C" }));
    // B, heard at 1999, is now 2000 ms old and goes. C, heard at 2000, has one millisecond left,
    // and A comes back as a new entry.
    EXPECT_EQ (announceAt (3999, "A"), (std::set<std::string> { "A", "C" }));
}

// Removal has two cases: from inside the callback it has to return at once, since waiting for
// itself would never end, and from another thread it has to wait until the running call is over.
TEST (NetworkAnnouncement, ACallbackMayRemoveItselfAndARemovalElsewhereWaitsForItsRunningCall)
{
    Timing timing;
    timing.announcementPort = freeUdpPort();
    ScopedTiming scoped (timing);
    auto* listener = SENSORLINK_network_announcement_new();
    const auto announce = [&] { sendDatagram (timing.announcementPort, R"({"name":"M","sn":"1","ip":"127.0.0.1"})"); };

    struct SelfRemoving
    {
        SENSORLINK_NetworkAnnouncement* listener = nullptr;
        // Written by the test thread and read by the callback on the listener's thread, so it is
        // atomic. The announcement goes out only after the id is stored; otherwise the callback
        // could remove the wrong one.
        std::atomic<std::uint64_t> id { 0 };
        std::atomic<int> calls { 0 };
        std::promise<void> removed;
    };

    // Left to a listener thread that never comes back, should the removal hang.
    auto* self = new SelfRemoving;
    self->listener = listener;
    self->id = SENSORLINK_network_announcement_add_callback (
        listener,
        [] (SENSORLINK_NetworkAnnouncementMessage, void* context)
        {
            auto& s = *static_cast<SelfRemoving*> (context);

            // Only the first call removes and reports, because setting the promise a second time
            // would throw.
            if (s.calls++ == 0)
            {
                SENSORLINK_network_announcement_remove_callback (s.listener, s.id);
                s.removed.set_value();
            }
        },
        self);
    announce();
    // The limited wait turns a removal that hangs into a failed test instead of a stuck one.
    ASSERT_EQ (self->removed.get_future().wait_for (std::chrono::seconds (20)), std::future_status::ready)
        << "a removal from within the callback itself did not return";

    // The callback signals entered when it starts, holds until released is ready and sets finished
    // as its last step, so finished tells whether the call had ended.
    struct Blocking
    {
        std::promise<void> entered;
        std::shared_future<void> released;
        std::atomic<bool> finished { false };
    };

    std::promise<void> release;
    Blocking blocking;
    blocking.released = release.get_future().share();
    // A lambda without captures converts to the plain function pointer the C interface takes; its
    // state travels through the context pointer.
    const auto id = SENSORLINK_network_announcement_add_callback (
        listener,
        [] (SENSORLINK_NetworkAnnouncementMessage, void* context)
        {
            auto& b = *static_cast<Blocking*> (context);

            // A further announcement after the first call must not set the entered promise again.
            if (b.finished)
                return;

            b.entered.set_value();
            b.released.wait();
            b.finished = true;
        },
        &blocking);
    announce();
    // From here on the listener's thread is known to be inside the callback and held there.
    blocking.entered.get_future().wait();
    // The second announcement did not reach the callback that removed itself.
    EXPECT_EQ (self->calls, 1);

    // How far a removal that does not wait could run ahead; load can only make one that waits look later.
    std::promise<bool> removed;
    auto removal = removed.get_future();
    // The removal needs a thread of its own: it is expected to block until the callback is
    // released, and the test thread is the one that releases it.
    std::thread remover (
        [&]
        {
            SENSORLINK_network_announcement_remove_callback (listener, id);
            // Read right after the removal returns, so true means the callback had finished by
            // then.
            removed.set_value (blocking.finished.load());
        });
    const bool returnedEarly = removal.wait_for (std::chrono::milliseconds (500)) == std::future_status::ready;
    // Released before either result is checked, so the callback and the remover can end whatever
    // the outcome.
    release.set_value();
    EXPECT_FALSE (returnedEarly);
    EXPECT_TRUE (removal.get()) << "the removal returned while the callback was running";
    // The remover still uses the listener, so it has to be joined before the listener is freed.
    remover.join();
    SENSORLINK_network_announcement_free (listener);
    delete self;
}

// Feeds the parser directly: unknown or null optional fields are tolerated, but one malformed
// known field rejects the whole datagram.
TEST (NetworkAnnouncement, DatagramRules)
{
    // Left without braces so that each case can append its own fields.
    const std::string base = R"("name":"M","sn":"1","ip":"192.168.0.5")";
    EXPECT_TRUE (parse ("{" + base + "}"));
    EXPECT_TRUE (parse ("{" + base + R"(,"port":null,"rssi":null,"other":[1,2]})"));

    // Among the refused: no address, a host name in its place, a port one past 65535, a negative
    // or fractional port, an rssi one past the 32-bit maximum, a repeated key, wrong types, and
    // text that is no JSON object.
    for (const auto& bad :
         { std::string (R"({"name":"M","sn":"1"})"), std::string (R"({"name":"M","sn":"1","ip":"host.local"})"),
           "{" + base + R"(,"port":65536})", "{" + base + R"(,"send":-1})", "{" + base + R"(,"port":5.0})",
           "{" + base + R"(,"rssi":2147483648})", "{" + base + R"(,"name":"again"})",
           "{" + base + R"(,"battery":"full"})", std::string (R"({"name":1,"sn":"1","ip":"1.2.3.4"})"),
           std::string ("[1]"), std::string ("not json") })
        EXPECT_FALSE (parse (bad)) << bad;

    // A status outside 0 to 3 falls back to 0, unlike an out-of-range port, which rejects the
    // datagram.
    for (auto [status, expected] : { std::pair { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 7, 0 }, { -1, 0 } })
        EXPECT_EQ (parse ("{" + base + R"(,"status":)" + std::to_string (status) + "}")->status, expected);

    EXPECT_EQ (parse ("{" + base + R"(,"port":65535})")->tcpPort, 65535);

    // At most 1024 bytes.
    auto padded = "{" + base + R"(,"pad":")";
    // The closing quote and brace take two bytes, so subtracting 2 gives exactly 1024 in total.
    const auto fits = padded + std::string (1024 - padded.size() - 2, 'x') + "\"}";
    ASSERT_EQ (fits.size(), 1024u);
    EXPECT_TRUE (parse (fits));
    // One more filler byte makes 1025, just over the limit.
    EXPECT_FALSE (parse (padded + std::string (1024 - padded.size() - 1, 'x') + "\"}"));
}

// The oversized datagram goes first, so once the small one has been counted, a single call and a
// single entry show that the big one was dropped.
TEST (NetworkAnnouncement, DatagramsOverTheLimitAreIgnoredOnTheWire)
{
    Timing timing;
    timing.announcementPort = freeUdpPort();
    ScopedTiming scoped (timing);
    auto listener = listen();
    std::atomic<int> calls { 0 };
    listener->addCallback ([&] (auto&) { ++calls; });
    std::string big = R"({"name":"Big","sn":"1","ip":"127.0.0.1","pad":")" + std::string (1100, 'x') + "\"}";
    sendDatagram (timing.announcementPort, big);
    sendDatagram (timing.announcementPort, R"({"name":"Small","sn":"1","ip":"127.0.0.1"})");
    ASSERT_TRUE (eventually ([&] { return calls == 1; }));
    ASSERT_EQ (listener->getMessages().size(), 1u);
    EXPECT_EQ (listener->getMessages()[0].name, "Small");
}

// The list is limited per sender: a flood from one address replaces its own entries and leaves
// those of other senders alone.
TEST (NetworkAnnouncement, AFloodOfMadeUpModulesNeitherGrowsTheListNorHidesARealOne)
{
    Timing timing;
    timing.announcementPort = freeUdpPort();
    // Only the flood may push the real module out here: a loaded machine can hold its announcements back
    // longer than the usual expiry, which other tests cover.
    timing.announcementExpiry = std::chrono::minutes (10);
    ScopedTiming scoped (timing);
    auto listener = listen();
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> sent { 0 };
    std::atomic<std::uint64_t> heard { 0 };
    listener->addCallback ([&] (auto&) { ++heard; });

    // Up to 10,000 announcements a second from 127.0.0.2, each with a serial number never heard before.
    // The flood keeps no more than a few dozen ahead of the listener: a slower listener (a loaded machine,
    // a sanitizer) would otherwise leave the socket full, and the kernel would drop the real module's
    // announcements before the listener could judge them. It waits a little at most, so that one the
    // kernel dropped all the same never holds it up for good.
    std::thread flood (
        [&]
        {
            const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
            sockaddr_in from {};
            from.sin_family = AF_INET;
            // Binding to a second loopback address makes the flood a different sender from
            // anything sent from the usual one.
            from.sin_addr.s_addr = htonl (0x7F000002);
            ::bind (fd, reinterpret_cast<sockaddr*> (&from), sizeof (from));
            sockaddr_in to {};
            to.sin_family = AF_INET;
            to.sin_port = htons (timing.announcementPort);
            to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            auto next = std::chrono::steady_clock::now();

            while (! stop)
            {
                const auto waitedFrom = std::chrono::steady_clock::now();

                // Pauses while more than 50 announcements are unheard, but for no longer than 20
                // ms a round.
                while (sent - heard > 50 && ! stop &&
                       std::chrono::steady_clock::now() - waitedFrom < std::chrono::milliseconds (20))
                    std::this_thread::sleep_for (std::chrono::microseconds (100));

                // Ten datagrams per one-millisecond round give the 10,000 a second.
                for (int i = 0; i < 10; ++i)
                {
                    const auto text = R"({"name":"Fake","sn":"F)" + std::to_string (sent++) + R"(","ip":"127.0.0.2"})";
                    ::sendto (fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
                }

                // Counts on from the planned time and not from now, so a late round is made up for
                // by the next ones.
                next += std::chrono::milliseconds (1);
                std::this_thread::sleep_until (next);
            }

            ::close (fd);
        });

    // The flood is well under way before the real module starts to announce.
    ASSERT_TRUE (eventually ([&] { return sent > 5000; }));
    SimulatedModule::Options options;
    options.medium = SimulatedModule::Medium::Udp;
    options.serialNumber = "REAL-1";
    options.announcePort = timing.announcementPort;
    SimulatedModule real (options);

    std::size_t largest = 0;
    const auto realIsListed = [&]
    {
        // One snapshot serves both the size and the search, and each poll also updates the largest
        // size seen.
        const auto messages = listener->getMessages();
        largest = std::max (largest, messages.size());
        return std::any_of (messages.begin(), messages.end(), [] (auto& m) { return m.serialNumber == "REAL-1"; });
    };

    EXPECT_TRUE (eventually (realIsListed, std::chrono::seconds (2)));

    // And it stays listed while another 10,000 made-up ones arrive, which push out only each other.
    const auto until = sent + 10000;
    int missing = 0;

    // Polls without a pause, so even a brief absence of the real module has a good chance of being
    // counted.
    while (sent < until)
        missing += realIsListed() ? 0 : 1;

    stop = true;
    flood.join();
    EXPECT_EQ (missing, 0);
    // The flood's sender may fill its share, and the one extra entry is the real module.
    EXPECT_LE (largest, NetworkAnnouncement::maxModulesPerSender + 1);
}

// A sender is local when it matches a network under that network's mask: 0xC0A801FE and 0xC0A80105
// both give 0xC0A80100 under 0xFFFFFF00, while 0xC0A80201 gives 0xC0A80200. Loopback passes even
// with no networks at all.
TEST (NetworkAnnouncement, OnlyTheMachinesOwnNetworksAreHeard)
{
    const std::vector<LocalNetwork> networks { { 0xC0A80105, 0xFFFFFF00 }, { 0x0A000002, 0xFF000000 } };
    EXPECT_TRUE (isLocalSender (0x7F000001, {}));
    EXPECT_TRUE (isLocalSender (0xC0A801FE, networks));
    EXPECT_TRUE (isLocalSender (0x0A0B0C0D, networks));
    EXPECT_FALSE (isLocalSender (0xC0A80201, networks));
    EXPECT_FALSE (isLocalSender (0x08080808, networks));
    EXPECT_FALSE (localNetworks().empty());
}

TEST (NetworkAnnouncement, BusyPortLeavesAnInertListener)
{
    Timing timing;
    timing.announcementPort = freeUdpPort();
    ScopedTiming scoped (timing);
    // Holds the port until the end of the test, so both later attempts find it taken.
    auto first = listen();
    auto failed = NetworkAnnouncement::create();
    ASSERT_TRUE (std::holds_alternative<IoFailure> (failed));
    EXPECT_EQ (toResult (std::get<IoFailure> (failed).kind), SENSORLINK_ResultAddrInUse);

    // 0, which a caller of the flat interface checks for; a working listener's first id is 0 as well.
    auto* inert = SENSORLINK_network_announcement_new();
    EXPECT_EQ (SENSORLINK_network_announcement_add_callback (
                   inert, [] (auto, void*) {}, nullptr),
               0u);
    SENSORLINK_network_announcement_remove_callback (inert, 0);
    const auto messages = SENSORLINK_network_announcement_get_messages (inert);
    EXPECT_EQ (messages.length, 0u);
    SENSORLINK_network_announcement_messages_free (messages);
    SENSORLINK_network_announcement_free (inert);
}

// The text functions write into one buffer per thread, so a returned pointer holds its text only
// until the next such call on that thread.
TEST (FlatInterface, DisplayTextBufferBelongsToItsThread)
{
    const char* first = SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeFile);
    const char* second = SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeMux);
    // Both calls return the same address, so the first pointer now reads "Mux" and no longer the
    // file type's text.
    EXPECT_EQ (first, second);
    EXPECT_STREQ (first, "Mux");

    const char* other = nullptr;
    std::thread ([&] { other = SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeSerial); }).join();
    // Only the pointers are compared, as the thread that owned the other buffer has already ended.
    EXPECT_NE (other, first);
    EXPECT_STREQ (first, "Mux");

    SENSORLINK_TcpConnectionConfig tcp {};
    // Not a valid address: it is displayed as all zeros, a connection can still be created from
    // it, and the error comes only on opening.
    std::strcpy (tcp.ip_address, "999.1.1.1");
    tcp.port = 80;
    EXPECT_STREQ (SENSORLINK_tcp_connection_config_to_string (tcp), "TCP 0.0.0.0:80");
    auto* connection = SENSORLINK_connection_new_tcp (tcp);
    EXPECT_EQ (SENSORLINK_connection_open (connection), SENSORLINK_ResultInvalidInput);
    SENSORLINK_connection_free (connection);

    SENSORLINK_UsbConnectionConfig usb {};
    std::strcpy (usb.port_name, "COM3");
    auto* parent = SENSORLINK_connection_new_usb (usb);
    EXPECT_STREQ (SENSORLINK_connection_get_config_usb (parent).port_name, "COM3");
    // Asking a USB connection for its serial configuration gives a zero baud rate.
    EXPECT_EQ (SENSORLINK_connection_get_config_serial (parent).baud_rate, 0u);
    SENSORLINK_connection_free (parent);
}
