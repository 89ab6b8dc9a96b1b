#include "devices/other/PhoneDiscoverer.h"
#include "outputs/OscUdpSender.h"
#include "support/ChangeCounter.h"
#include "support/EngineTest.h"
#include "support/FakeNetworkInterfaces.h"
#include "support/MessageLoop.h"
#include "support/PeerOscCodec.h"
#include "support/RecordingPhoneSender.h"
#include "support/SimulatedPhoneApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

using testing_support::pumpMessages;
using testing_support::runMessageLoopUntil;

namespace
{
/** Counts the change messages of a broadcaster. */
/** Takes what the discoverer relays, on the receive thread. */
struct RelayedMessages final : PhoneDiscoverer::Listener
{
    void phoneMessageReceived (const OscMessage& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        addresses.push_back (message.getAddress());
    }

    std::vector<std::string> get()
    {
        const std::lock_guard<std::mutex> l (lock);
        return addresses;
    }

    std::mutex lock;
    std::vector<std::string> addresses;
};

OscMessage phoneInfo (const std::string& id, const std::string& address, const std::string& name)
{
    OscMessage m ("/phone/info");
    m.addString (id);
    m.addString (address);
    m.addString (name);
    return m;
}
} // namespace

/**
    The phone discovery on a machine whose adapters the test describes; what
    it would send is recorded, and the test plays the phones on loopback.
*/
class PhoneDiscovererTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<PhoneDatagramSender> (&sender); }

    void SetUp() override
    {
        platformSeams.set<NetworkInterfaceList> (&machine);
        EngineTest::SetUp();
        engine->getOptions().phones.ports = { 24990, 0, -1 }; // answers on any free port
    }

    PhoneDiscoverer& discoverer()
    {
        auto& made = engine->service<PhoneDiscoverer>();
        made.start();
        return made;
    }

    /** Sends the message to the discoverer's answer port from loopback, as a phone would. */
    void sendFromPhone (const OscMessage& message)
    {
        OscUdpSender udp;
        ASSERT_TRUE (udp.sendTo (message, "127.0.0.1", discoverer().getAnswerPort()));
    }

    FakeNetworkInterfaces machine;
    RecordingPhoneSender sender;
};

TEST_F (PhoneDiscovererTest, MadeItHoldsNoPortAndCallsOutToNoneUntilStartedOnce)
{
    machine.add ("wlan0", "192.168.1.20");
    const auto port = []
    {
        juce::DatagramSocket probe;
        return probe.bindToPort (0) ? probe.getBoundPort() : -1;
    }();
    ASSERT_GT (port, 0);
    engine->getOptions().phones.ports = { 24990, port, -1 };
    const auto portIsFree = [port]
    {
        juce::DatagramSocket probe;
        probe.setEnablePortReuse (false);
        return probe.bindToPort (port);
    };

    auto& made = engine->service<PhoneDiscoverer>();
    advance (PhoneDiscoverer::callOutIntervalMs);
    EXPECT_TRUE (portIsFree());
    EXPECT_FALSE (made.isListening());
    EXPECT_TRUE (made.getProblem().isEmpty()) << "a port not yet tried is no problem";
    EXPECT_TRUE (sender.take().empty());

    made.start();
    EXPECT_TRUE (made.isListening());
    EXPECT_EQ (made.getAnswerPort(), port);
    EXPECT_FALSE (portIsFree());

    // Started again half-way to the first call-out, it keeps its port and its time.
    advance (PhoneDiscoverer::callOutIntervalMs / 2);
    made.start();
    EXPECT_EQ (made.getAnswerPort(), port);
    advance (PhoneDiscoverer::callOutIntervalMs - PhoneDiscoverer::callOutIntervalMs / 2);
    EXPECT_EQ (sender.take().size(), 5u);
}

TEST_F (PhoneDiscovererTest, EveryThreeSecondsEachLocalNetworkGetsFiveCallOutsAndLoopbackNone)
{
    machine.add ("lo", "127.0.0.1");
    machine.add ("wlan0", "192.168.1.20");
    machine.add ("eth0", "10.0.0.5");
    discoverer();
    EXPECT_TRUE (sender.take().empty()) << "the first call-out comes with the first tick";

    advance (PhoneDiscoverer::callOutIntervalMs);
    const auto sent = sender.take();
    ASSERT_EQ (sent.size(), 10u);

    for (size_t i = 0; i < sent.size(); ++i)
    {
        const bool first = i < 5;
        EXPECT_EQ (sent[i].address, "/whos/there");
        ASSERT_EQ (sent[i].message.getNumArguments(), 1);
        EXPECT_EQ (sent[i].message.getArgument (0).getString(), first ? "192.168.1.20" : "10.0.0.5");
        EXPECT_EQ (sent[i].host, first ? "192.168.1.255" : "10.0.0.255");
        EXPECT_EQ (sent[i].port, 24990);
        EXPECT_NE (sent[i].host, "127.0.0.1");
        EXPECT_NE (sent[i].host, "127.0.0.255");
    }

    advance (PhoneDiscoverer::callOutIntervalMs);
    EXPECT_EQ (sender.take().size(), 10u) << "again at the next tick";
}

TEST_F (PhoneDiscovererTest, ACallOutTargetTakesThePlaceOfEveryNetworksBroadcast)
{
    machine.add ("wlan0", "192.168.1.20");
    engine->getOptions().phones.address = 0x7f000001;
    discoverer();
    advance (PhoneDiscoverer::callOutIntervalMs);
    engine->getOptions().phones.address = 0;

    const auto sent = sender.take();
    ASSERT_EQ (sent.size(), 5u);

    for (const auto& datagram : sent)
    {
        EXPECT_EQ (datagram.address, "/whos/there");
        ASSERT_EQ (datagram.message.getNumArguments(), 1);
        EXPECT_EQ (datagram.message.getArgument (0).getString(), "127.0.0.1") << "the phone answers the address named";
        EXPECT_EQ (datagram.host, "127.0.0.1");
        EXPECT_EQ (datagram.port, 24990);
    }

    advance (PhoneDiscoverer::callOutIntervalMs);
    const auto later = sender.take();
    ASSERT_EQ (later.size(), 5u);
    EXPECT_EQ (later[0].host, "192.168.1.255") << "without the target, the broadcasts again";
}

TEST_F (PhoneDiscovererTest, AnAnswerListsThePhoneWhereItCameFromAndAsksItForData)
{
    ChangeCounter changes;
    discoverer().addChangeListener (&changes);
    ASSERT_TRUE (discoverer().isListening());

    // The answer names another address: the phone is reached where the answer came from.
    sendFromPhone (phoneInfo ("p1", "192.168.1.40", "Pixel"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return discoverer().hasPhone ("p1"); }));
    pumpMessages();

    auto phone = std::dynamic_pointer_cast<UDPDiscoveredDevice> (discoverer().getDevice ("p1", DiscoveredDevice::udp));
    ASSERT_NE (phone, nullptr);
    EXPECT_EQ (phone->name, "Pixel");
    ASSERT_EQ (phone->ipAddresses.size(), 1);
    EXPECT_EQ (phone->ipAddresses[0].toString(), "127.0.0.1");
    EXPECT_EQ (phone->sendPort, 24990);
    EXPECT_EQ (changes.changes, 1);

    auto sent = sender.take();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].address, "/send/me/data");
    EXPECT_EQ (sent[0].message.getNumArguments(), 0);
    EXPECT_EQ (sent[0].host, "127.0.0.1");
    EXPECT_EQ (sent[0].port, 24990);

    // The same phone again, later: refreshed, asked again, not listed twice; its name is kept.
    advance (5000);
    sendFromPhone (phoneInfo ("p1", "192.168.1.40", "Renamed"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return sender.sent.size() == 1; }));
    EXPECT_EQ (discoverer().getNumDevices ({}), 1);
    EXPECT_EQ (phone->name, "Pixel");
    EXPECT_EQ (phone->timeStamp, clock.currentTimeMillis());
    sender.take();

    // The same id from a new address adds it; commands then go to both.
    discoverer().handleAnswer ("p1", "10.0.0.7", "Pixel");
    EXPECT_EQ (sender.take()[0].host, "10.0.0.7");
    ASSERT_EQ (phone->ipAddresses.size(), 2);
    discoverer().sendVibrate ("p1", 2);
    sent = sender.take();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].host, "127.0.0.1");
    EXPECT_EQ (sent[1].host, "10.0.0.7");
    EXPECT_EQ (sent[1].address, "/vibrate");
    EXPECT_EQ (sent[1].message.getArgument (0).getInt32(), 2);

    // Answers without id, address and name, or not from an address, list nothing.
    OscMessage shortAnswer ("/phone/info");
    shortAnswer.addString ("p2");
    sendFromPhone (shortAnswer);
    discoverer().handleAnswer ("", "127.0.0.1", "x");
    discoverer().handleAnswer ("p3", "not an address", "x");
    sendFromPhone (phoneInfo ("p4", "", "Last"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return discoverer().hasPhone ("p4"); }));
    EXPECT_FALSE (discoverer().hasPhone ("p2"));
    EXPECT_FALSE (discoverer().hasPhone ("p3"));
    discoverer().removeChangeListener (&changes);
}

TEST_F (PhoneDiscovererTest, AFloodOfAnswersWaitsInABoundedNumberAndListsABoundedNumberOfPhones)
{
    ASSERT_TRUE (discoverer().isListening());

    // Made-up ids, faster than the message thread takes them: it is not run meanwhile.
    OscUdpSender udp;
    constexpr int sent = 300;

    for (int i = 0; i < sent; ++i)
        ASSERT_TRUE (udp.sendTo (phoneInfo ("fake" + std::to_string (i), "10.0.0.1", "Fake"), "127.0.0.1",
                                 discoverer().getAnswerPort()));

    // Every answer the receive thread reads either waits or is dropped. Wait until it has read them all (or,
    // should the system have dropped some of the datagrams, until none has come for half a second): one read
    // after the pump below would wait again.
    const auto accounted = [this]
    { return discoverer().getNumDroppedAnswers() + (std::uint64_t) discoverer().getNumWaitingAnswers(); };
    auto lastAccounted = accounted();

    for (int waited = 0, quiet = 0; lastAccounted < (std::uint64_t) sent && quiet < 500 && waited < 10000; ++waited)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        const auto now = accounted();
        quiet = now == lastAccounted ? quiet + 1 : 0;
        lastAccounted = now;
    }

    EXPECT_GT (discoverer().getNumDroppedAnswers(), 0u);
    EXPECT_EQ (discoverer().getNumWaitingAnswers(), PhoneDiscoverer::maxWaitingAnswers);

    pumpMessages();
    EXPECT_EQ (discoverer().getNumWaitingAnswers(), 0);
    EXPECT_EQ (discoverer().getNumDevices ({}), PhoneDiscoverer::maxPhones);

    // A phone already listed is still refreshed while the list is full.
    const auto listed = discoverer().getDevices ({}, DiscoveredDevice::udp).front();
    advance (5000);
    discoverer().handleAnswer (listed->serialNumber, "127.0.0.1", "Fake");
    EXPECT_EQ (listed->timeStamp, clock.currentTimeMillis());
}

TEST_F (PhoneDiscovererTest, AnswersForAPhoneFromManyAddressesLeaveItReachedAtTheFewThatAnsweredLast)
{
    ASSERT_TRUE (discoverer().isListening());
    const auto port = discoverer().getAnswerPort();
    const auto answer = PeerOscCodec::encode (phoneInfo ("p1", "192.168.1.40", "Pixel"));

    const auto phone = [this]
    { return std::dynamic_pointer_cast<UDPDiscoveredDevice> (discoverer().getDevice ("p1", DiscoveredDevice::udp)); };

    // The phone's id, answered from 300 addresses of this machine, one after another, half a second apart: each is
    // asked for data where it came from, once.
    constexpr int numSources = 300;
    std::vector<juce::String> sources;

    for (int i = 0; i < numSources; ++i)
    {
        const auto source = "127.1." + juce::String (i / 200) + "." + juce::String (1 + i % 200);
        juce::DatagramSocket from (false);
        ASSERT_TRUE (from.bindToPort (0, source)) << source;
        ASSERT_EQ (from.write ("127.0.0.1", port, answer.data(), (int) answer.size()), (int) answer.size());
        ASSERT_TRUE (runMessageLoopUntil ([&] { return sender.sent.size() == (size_t) i + 1; })) << source;
        EXPECT_EQ (sender.sent.back().host, source);
        sources.push_back (source);
        advance (500);
    }

    sender.take();
    ASSERT_NE (phone(), nullptr);
    EXPECT_LE (phone()->ipAddresses.size(), 4) << "a few addresses, not every one that ever answered";

    // Opening the project asks the phone for data: a handful of datagrams, to the latest answers, newest last.
    const auto sentTo = [this]
    {
        std::vector<juce::String> hosts;

        for (const auto& datagram : sender.take())
            hosts.push_back (datagram.host);

        return hosts;
    };

    discoverer().sendMeData ("p1");
    const auto asked = sentTo();
    ASSERT_GE (asked.size(), 2u) << "a phone on two networks is reached on both";
    ASSERT_LE (asked.size(), 4u);
    EXPECT_TRUE (std::equal (asked.begin(), asked.end(), sources.end() - (std::ptrdiff_t) asked.size()));

    // The phone itself answers again: its feedback reaches it, with the latest others only.
    discoverer().handleAnswer ("p1", "127.0.0.1", "Pixel");
    sender.take();
    discoverer().sendVibrate ("p1", 1);
    const auto vibrated = sentTo();
    ASSERT_EQ (vibrated.size(), asked.size());
    EXPECT_EQ (vibrated.back(), "127.0.0.1");
    EXPECT_TRUE (std::equal (vibrated.begin(), vibrated.end() - 1, asked.begin() + 1));
}

TEST_F (PhoneDiscovererTest, AFloodOfAnswersForThePhoneFromThousandsOfSourcesIsAskedForDataAFewTimesASecond)
{
    // The phone itself, on this machine, answering every 100 ms; what the program sends goes over UDP.
    sender.forwardToLoopback = true;
    const auto options = SimulatedPhoneApp::announcingTo (discoverer().getAnswerPort());
    SimulatedPhoneApp app (options);
    ASSERT_TRUE (app.isRunning());
    engine->getOptions().phones.ports[0] = app.getPort(); // every address of this machine reaches the app there

    // Its first answer asks it for data at once.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return app.isStreaming(); }));
    const auto asked = [&]
    {
        const auto commands = app.getCommands();
        return std::count_if (commands.begin(), commands.end(),
                              [] (const OscMessage& m) { return m.getAddress() == "/send/me/data"; });
    };

    // 15 s of answers with its id from 3,000 other sources: addresses of 127.0.0.0/8 and ports, 200 a second, in
    // batches the message thread takes in before the next.
    const auto answer = PeerOscCodec::encode (phoneInfo (options.id, "192.168.1.40", "Spoofed"));
    constexpr int seconds = 15, perBatch = 50, batchesPerSecond = 4;
    const auto phone = [&]
    {
        return std::dynamic_pointer_cast<UDPDiscoveredDevice> (
            discoverer().getDevice (juce::String (options.id), DiscoveredDevice::udp));
    };
    sender.take();
    const auto askedBefore = asked();
    int source = 0;

    for (int batch = 0; batch < seconds * batchesPerSecond; ++batch)
    {
        juce::String last;

        for (int i = 0; i < perBatch; ++i, ++source)
        {
            last = "127.3." + juce::String (source / 250) + "." + juce::String (1 + source % 250);
            juce::DatagramSocket from (false);
            ASSERT_TRUE (from.bindToPort (0, last)) << last;
            ASSERT_EQ (from.write ("127.0.0.1", discoverer().getAnswerPort(), answer.data(), (int) answer.size()),
                       (int) answer.size());
        }

        // The batch's last answer taken in (the phone's own may come after it).
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                const auto listed = phone();
                return listed != nullptr && listed->ipAddresses.contains (juce::IPAddress (last));
            }))
            << last;
        advance (1000 / batchesPerSecond);
    }

    pumpMessages();
    const auto sent = sender.take();

    // At most two requests a second went out, to the phone's port, and as many reached it.
    const auto bound = 2 * (seconds + 1);
    EXPECT_LE ((int) sent.size(), bound) << "of " << source << " answers";

    for (const auto& datagram : sent)
    {
        EXPECT_EQ (datagram.address, "/send/me/data");
        EXPECT_EQ (datagram.port, app.getPort());
    }

    const auto arrived = [&] { return asked() - askedBefore; };
    ASSERT_TRUE (runMessageLoopUntil ([&] { return arrived() >= (long) sent.size(); }));
    EXPECT_LE (arrived(), bound);
    std::cout << source << " answers from other sources in " << seconds << " s: " << sent.size()
              << " requests for data sent" << std::endl;
    EXPECT_LE (phone()->ipAddresses.size(), 4);
}

TEST_F (PhoneDiscovererTest, APhoneSilentForMoreThanTenSecondsIsForgottenWithAChangeMessage)
{
    ChangeCounter changes;
    discoverer().addChangeListener (&changes);
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    pumpMessages();
    changes.changes = 0;

    advance (9000); // three ticks: still listed
    EXPECT_TRUE (discoverer().hasPhone ("p1"));
    pumpMessages();
    EXPECT_EQ (changes.changes, 0);

    advance (3000); // 12 s of silence at this tick
    EXPECT_FALSE (discoverer().hasPhone ("p1"));
    pumpMessages();
    EXPECT_GE (changes.changes, 1);
    discoverer().removeChangeListener (&changes);
}

TEST_F (PhoneDiscovererTest, CommandsGoOnlyToListedPhonesInTheirEncoding)
{
    discoverer().handleAnswer ("p1", "192.168.1.40", "Pixel");
    sender.take();

    discoverer().sendColour ("p1", 0xffffc0cb);
    discoverer().sendSetForwards ("p1", 1.5f);
    discoverer().sendMeData ("p1");
    discoverer().sendVibrate ("unknown", 1);
    discoverer().sendMeData ("unknown");

    const auto sent = sender.take();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].address, "/colour");
    EXPECT_EQ (sent[0].message.getArgument (0).getString(), "ffffc0cb");
    EXPECT_EQ (sent[1].address, "/setForwards");
    EXPECT_EQ (sent[1].message.getArgument (0).getFloat32(), 1.5f);
    EXPECT_EQ (sent[2].address, "/send/me/data");

    for (auto& d : sent)
    {
        EXPECT_EQ (d.host, "192.168.1.40");
        EXPECT_EQ (d.port, 24990);
    }
}

TEST_F (PhoneDiscovererTest, DataMessagesOfAnyPhoneReachEveryListenerUntilItIsRemoved)
{
    RelayedMessages first, second;
    discoverer().addListener (&first);
    discoverer().addListener (&second);
    discoverer().addListener (&first);

    OscMessage pitch ("/pitch");
    pitch.addString ("not listed");
    sendFromPhone (pitch);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.get().size() == 1; }));
    EXPECT_EQ (first.get(), std::vector<std::string> { "/pitch" }) << "once, though added twice";

    discoverer().removeListener (&first);
    sendFromPhone (OscMessage ("/roll"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return second.get().size() == 2; }));
    EXPECT_EQ (first.get().size(), 1u);
    discoverer().removeListener (&second);
}

TEST_F (PhoneDiscovererTest, APortInUseIsReportedAndTriedAgainUntilItIsFree)
{
    auto holder = std::make_unique<juce::DatagramSocket>();
    ASSERT_TRUE (holder->bindToPort (0));
    const auto port = holder->getBoundPort();
    engine->getOptions().phones.ports = { 24990, port, -1 };

    EXPECT_FALSE (discoverer().isListening());
    advance (PhoneDiscoverer::bindRetryIntervalMs);
    EXPECT_FALSE (discoverer().isListening());

    holder.reset();
    advance (PhoneDiscoverer::bindRetryIntervalMs);
    EXPECT_TRUE (discoverer().isListening());
    EXPECT_EQ (discoverer().getAnswerPort(), port);
}
