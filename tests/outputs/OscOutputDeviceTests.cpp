/*
 * Builds OSC output devices from ValueTree nodes, feeds them values and compares the datagrams
 * that reach a local UDP socket with the expected text or bytes. One fixture runs the engine
 * without its device thread, so a send happens on the test's own thread and can be read back
 * straight afterwards; properties are changed on the live node between sends. The other runs the
 * device thread with a host resolver that holds back its answers, to show that a pending look-up
 * delays no other output. Both hand the engine a raw pointer to the test's settings, so the
 * settings must outlive the engine.
 */
#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MappingOutput.h"
#include "outputs/OscDestinationManager.h"
#include "outputs/OscOutputDevice.h"
#include "support/AllocationCounter.h"
#include "support/BlockingHostResolver.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/Oscdump.h"
#include "support/TemporaryUserFolders.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

namespace
{
/** A datagram as oscdump would print it: address, tags, then each argument. */
std::string render (const std::vector<std::uint8_t>& datagram)
{
    const OscMessage m (datagram.data(), datagram.size());

    // A datagram that does not decode becomes a plain word, so a comparison fails with readable
    // text rather than with half-read arguments.
    if (! m.isValid())
        return "undecodable";

    std::string tags, arguments;

    for (auto& a : m.getArguments())
    {
        tags += a.getTypeTag();
        arguments += " " + a.toString();
    }

    // The space after the address stays even without arguments, so a bare message renders as
    // "/scene/next " with a trailing blank.
    return m.getAddress() + " " + tags + arguments;
}

class OscOutputTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The order matters: the devices were built on the engine and the engine holds a raw
        // pointer to the settings, so each goes before what it uses. The pump at the end lets
        // messages still pending run inside this test instead of the next one.
        outputs.clear();
        engine = nullptr;
        settings.reset();
        testing_support::pumpMessages();
    }

    /** An engine whose services read the test's settings as they are made, as the program's do. */
    std::unique_ptr<KorvelEngine> makeEngine()
    {
        // The settings pointer is read while the engine is being made, so settings must already be
        // set when this is called; the restart test below replaces them first for that reason.
        return std::make_unique<KorvelEngine> (
            Engine::Options { .runsDeviceThread = false, .clock = &clock }, PlatformSeams {},
            [this] (Engine::Handed& made) { made.provide<ApplicationSettings> (settings.get()); });
    }

    /** An OSCOUTPUT node with the line, sending to the peer, and its device. */
    std::shared_ptr<OscOutputDevice> makeOutput (const juce::String& line, int port = -1)
    {
        // A negative port stands for the peer's own. Zero and ports above 65535 are passed on
        // unchanged, so tests can ask for invalid ones.
        juce::ValueTree node (IDs::OSCOUTPUT);
        node.setProperty (IDs::AddressPattern, line, nullptr);
        node.setProperty (IDs::SendPort, port < 0 ? peer.port() : port, nullptr);
        // The fixture keeps a share of each device, which lets TearDown release them before the
        // engine even though the test's own pointer is a local.
        outputs.push_back (std::make_shared<OscOutputDevice> (node, *engine));
        return outputs.back();
    }

    // Reads the next datagram waiting at the peer, not necessarily the one just sent. Tests of
    // silence rely on this: a datagram that should not have gone out would be read here first and
    // fail the comparison.
    std::string sendAndReceive (OscOutputDevice& output, float value)
    {
        output.sendIfNotSilenced (value, false);
        return render (peer.readDatagram());
    }

    ManualClock clock;
    TemporaryUserFolders folders;
    // Members are made in the order they are declared: the settings need the clock, and
    // makeEngine() uses both the clock and the settings, so moving the engine up would hand it
    // things not yet constructed.
    std::unique_ptr<ApplicationSettings> settings = std::make_unique<ApplicationSettings> (clock);
    std::unique_ptr<KorvelEngine> engine = makeEngine(); // goes before the settings, as in the program
    UdpPeer peer;
    std::vector<std::shared_ptr<OscOutputDevice>> outputs;
};
} // namespace

TEST_F (OscOutputTest, FreshNodeGetsItsPropertiesInOrderAndTheDefaultTypeFromTheSettings)
{
    // Stored before the device is made, because the node has no type of its own and takes this one
    // during construction.
    settings->setValue (IDs::OscOutputsDefaultType, 2);
    juce::ValueTree node (IDs::OSCOUTPUT);
    outputs.push_back (std::make_shared<OscOutputDevice> (node, *engine));

    const juce::Identifier expected[] = {
        IDs::Mute,          IDs::Solo,           IDs::AddressPattern,      IDs::IPAddress,    IDs::SendPort,
        IDs::OscOutputType, IDs::OscDestination, IDs::IgnoreReceivedValue, IDs::SendValueType
    };
    // Fatal on a mismatch, since the loop below indexes expected by the node's own property count
    // and would run past the array if the node had more.
    ASSERT_EQ (node.getNumProperties(), (int) std::size (expected));

    for (int i = 0; i < node.getNumProperties(); ++i)
        EXPECT_EQ (node.getPropertyName (i), expected[i]);

    EXPECT_EQ (node[IDs::AddressPattern].toString(), "/address");
    EXPECT_EQ (node[IDs::IPAddress].toString(), "127.0.0.1");
    EXPECT_EQ ((int) node[IDs::SendPort], 9000);
    EXPECT_EQ ((int) node[IDs::OscOutputType], 2);
}

TEST_F (OscOutputTest, LineBecomesAddressFixedArgumentsAndTheValueSlot)
{
    // The first word is the address and the first "$" marks where the value goes; without a "$"
    // the value comes last. So "/synth/filter $ 2" gives tags "fi", while "/a 1 2.5 -3 hello"
    // gives "ifisf" with the value as the closing f. A second "$" is sent as the text "$". Whole
    // numbers become ints, held at the 32-bit limits when too large, and numbers with one dot
    // become floats, a lone "." being 0. Words such as "1.2.3", "1-2" and "-" stay strings.
    const struct
    {
        const char* line;
        const char* sent;
    } cases[] = {
        { "/address", "/address f 0.250000" },
        { "/synth/filter $ 2", "/synth/filter fi 0.250000 2" },
        { "/a 1 2.5 -3 hello", "/a ifisf 1 2.500000 -3 hello 0.250000" },
        { "/a   1    2", "/a iif 1 2 0.250000" },
        { "  /trimmed  ", "/trimmed f 0.250000" },
        { "/x $ $", "/x fs 0.250000 $" },
        { "/n 1.2.3 1-2 - . -.5", "/n sssfff 1.2.3 1-2 - 0.000000 -0.500000 0.250000" },
        { "/big 99999999999 -99999999999", "/big iif 2147483647 -2147483648 0.250000" },
    };

    // One device serves all the cases, so each line after the first also replaces the arguments
    // parsed from the line before it.
    auto output = makeOutput ("/address");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        // No message pump is needed here: a changed line is already in force at the next send,
        // unlike a changed mute.
        output->getTree().setProperty (IDs::AddressPattern, c.line, nullptr);
        EXPECT_EQ (sendAndReceive (*output, 0.25f), c.sent);
    }
}

TEST_F (OscOutputTest, LinesWithoutAnAddressAreStillSent)
{
    auto output = makeOutput ("noslash 1");
    output->sendIfNotSilenced (0.5f, false);
    const auto withoutAddress = peer.readDatagram();
    // Four bytes of empty address, four of tags, four for the int 1 and four for the float make
    // 16. The word "noslash" is dropped rather than sent as a string, or there would be an s among
    // the tags. The check is fatal because the next one reads the first eight bytes.
    ASSERT_EQ (withoutAddress.size(), 16u);
    EXPECT_EQ (std::vector<std::uint8_t> (withoutAddress.begin(), withoutAddress.begin() + 8),
               (std::vector<std::uint8_t> { 0, 0, 0, 0, ',', 'i', 'f', 0 }));

    output->getTree().setProperty (IDs::AddressPattern, "", nullptr);
    output->sendIfNotSilenced (0.5f, false);
    // An empty line yields a message of eight bytes with no arguments at all; even the value is
    // left out, although "noslash 1" above still carried it.
    EXPECT_EQ (peer.readDatagram(), (std::vector<std::uint8_t> { 0, 0, 0, 0, ',', 0, 0, 0 }));
}

TEST_F (OscOutputTest, IgnoredValueAndIntegerValues)
{
    auto output = makeOutput ("/scene/next");
    output->getTree().setProperty (IDs::IgnoreReceivedValue, true, nullptr);
    EXPECT_EQ (sendAndReceive (*output, 0.25f), "/scene/next ");

    // With the value ignored, "$" is no longer a slot and goes out as an ordinary string.
    output->getTree().setProperty (IDs::AddressPattern, "/x $", nullptr);
    EXPECT_EQ (sendAndReceive (*output, 0.25f), "/x s $");

    output->getTree().setProperty (IDs::IgnoreReceivedValue, false, nullptr);
    // Type 1 sends the value as an int, cut towards zero: 3.9 becomes 3 and -3.9 becomes -3, where
    // rounding down would give -4. A float beyond the int range stops at the limit and NaN becomes
    // 0, since a plain cast of either would be undefined behaviour.
    output->getTree().setProperty (IDs::SendValueType, 1, nullptr);
    EXPECT_EQ (sendAndReceive (*output, 3.9f), "/x i 3");
    EXPECT_EQ (sendAndReceive (*output, -3.9f), "/x i -3");
    EXPECT_EQ (sendAndReceive (*output, 1e20f), "/x i 2147483647");
    EXPECT_EQ (sendAndReceive (*output, std::nanf ("")), "/x i 0");

    output->getTree().setProperty (IDs::SendValueType, 0, nullptr);
    EXPECT_EQ (sendAndReceive (*output, 3.9f), "/x f 3.900000");
}

TEST_F (OscOutputTest, PortOutsideTheUdpRangeSendsNothing)
{
    // Once sent to the port modulo 65536, which here would have been the peer.
    auto output = makeOutput ("/wrapped", peer.port() + 65536);
    // For a peer on port 40000 the output is given 105536, whose low 16 bits are 40000 again; it
    // has to be refused as a whole number before any narrowing.
    EXPECT_FALSE (output->isDestinationValid());
    EXPECT_EQ (output->getDestinationError(), "Socket error: invalid port: " + juce::String (peer.port() + 65536));
    output->sendIfNotSilenced (1.0f, false);

    output->getTree().setProperty (IDs::SendPort, 0, nullptr);
    EXPECT_FALSE (output->isDestinationValid());
    // Neither this value nor the 1.0 before it is looked for directly. Had one reached the peer,
    // the read at the end would return it instead of 3.0.
    output->sendIfNotSilenced (2.0f, false);

    output->getTree().setProperty (IDs::SendPort, peer.port(), nullptr);
    EXPECT_TRUE (output->isDestinationValid());
    EXPECT_EQ (output->getDestinationError(), "");
    EXPECT_EQ (sendAndReceive (*output, 3.0f), "/wrapped f 3.000000"); // the first datagram to arrive
}

TEST_F (OscOutputTest, MutedOutputSendsNothingAndWarmSendsAllocateNothing)
{
    auto output = makeOutput ("/a 1 2.5 -3 hello");
    output->getTree().setProperty (IDs::Mute, true, nullptr);
    testing_support::pumpMessages(); // mute reaches the device asynchronously
    // Must go nowhere: the next read expects 2.0 and would find this 1.0 first if the mute had not
    // taken hold.
    output->sendIfNotSilenced (1.0f, false);

    output->getTree().setProperty (IDs::Mute, false, nullptr);
    testing_support::pumpMessages();
    // Doubles as the warm-up, since the first real send may still size its storage; the counted
    // send below repeats the same line with another value.
    EXPECT_EQ (sendAndReceive (*output, 2.0f), "/a ifisf 1 2.500000 -3 hello 2.000000");

    std::size_t allocations;
    {
        // The scope holds the send alone. Reading and rendering the datagram allocate, so they
        // come after the counter is gone, with the count carried out in a variable.
        testing_support::ScopedAllocationCounter counter;
        output->sendIfNotSilenced (3.0f, false);
        allocations = counter.getNumAllocations();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (render (peer.readDatagram()), "/a ifisf 1 2.500000 -3 hello 3.000000");
}

TEST_F (OscOutputTest, OscdumpPrintsWhatOutputsSend)
{
    // Checks the wire format with a decoder from outside the program, as render() above reads
    // datagrams with the same OscMessage class that the program uses. The expected texts differ in
    // one point: oscdump puts quotes around strings.
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    auto filter = makeOutput ("/synth/filter $ 2", dump.port);
    auto mixed = makeOutput ("/a 1 2.5 -3 hello", dump.port);

    filter->sendIfNotSilenced (0.5f, false);
    EXPECT_EQ (dump.nextMessage(), "/synth/filter fi 0.500000 2");

    mixed->sendIfNotSilenced (0.5f, false);
    EXPECT_EQ (dump.nextMessage(), "/a ifisf 1 2.500000 -3 \"hello\" 0.500000");
}

TEST_F (OscOutputTest, NamedDestinationsRedirectTheirOutputsAtOnce)
{
    auto& manager = engine->oscDestinations();
    auto destination = manager.addNewDestination();
    // A new destination starts on port 9000, so it is pointed at the peer before an output uses
    // it.
    destination.setProperty (IDs::Port, peer.port(), nullptr);
    const auto id = destination[IDs::UniqueId].toString();

    auto output = makeOutput ("/named");
    // The output's own port is deliberately not the peer's; a datagram arriving there proves that
    // the destination's port was used.
    output->getTree().setProperty (IDs::SendPort, 1, nullptr);
    output->getTree().setProperty (IDs::OscDestination, id, nullptr);
    output->getTree().setProperty (IDs::OscOutputType, OscOutputDevice::namedDestination, nullptr);
    EXPECT_EQ (sendAndReceive (*output, 1.0f), "/named f 1.000000");

    UdpPeer elsewhere;
    // The edit is made to the destination, not to the output, and the very next send must already
    // follow it without a message pump between.
    destination.setProperty (IDs::Port, elsewhere.port(), nullptr);
    output->sendIfNotSilenced (2.0f, false);
    EXPECT_EQ (render (elsewhere.readDatagram()), "/named f 2.000000");

    // A deleted destination leaves the target as it was until something refreshes it.
    manager.destinations.removeChild (destination, nullptr);
    EXPECT_EQ (output->getTargetPort(), elsewhere.port());
    EXPECT_EQ (manager.getDestinationName (id), "Missing OSC Destination");

    // Changing the id is such a refresh. An id that matches nothing gives an empty host with port
    // 8000, and the empty host is what makes the target invalid.
    output->getTree().setProperty (IDs::OscDestination, "no-such-destination", nullptr);
    EXPECT_EQ (output->getTargetHost(), "");
    EXPECT_EQ (output->getTargetPort(), 8000);
    EXPECT_FALSE (output->isDestinationValid());
    EXPECT_EQ (output->getDestinationError(), "") << "a missing destination sends nothing, without a message";

    // Back to the output's own target.
    output->getTree().setProperty (IDs::OscOutputType, OscOutputDevice::ownTarget, nullptr);
    // The own port still holds the 1 set earlier, so it has to be changed before the peer can hear
    // the output again.
    output->getTree().setProperty (IDs::SendPort, peer.port(), nullptr);
    EXPECT_EQ (sendAndReceive (*output, 3.0f), "/named f 3.000000");
}

TEST_F (OscOutputTest, DestinationsLiveInTheSettingsAndComeBackAtTheNextStart)
{
    {
        // The block ends the use of this manager before the engine that owns it is destroyed
        // below.
        auto& manager = engine->oscDestinations();
        auto destination = manager.addNewDestination();

        EXPECT_EQ (destination[IDs::Name].toString(), "Destination");
        EXPECT_EQ (destination[IDs::IPAddress].toString(), "127.0.0.1");
        EXPECT_EQ ((int) destination[IDs::Port], 9000);
        const auto id = destination[IDs::UniqueId].toString();
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));

        // In the settings at once.
        auto stored = settings->getXmlValue (IDs::OscDestinationList);
        ASSERT_EQ (stored.getNumChildren(), 1);
        EXPECT_EQ (stored.getChild (0)[IDs::UniqueId].toString(), id);

        destination.setProperty (IDs::Name, "Synth rack", nullptr);
        manager.addNewDestination();
        EXPECT_EQ (manager.getDestinationName (id), "Synth rack");
    }

    // The application quits (the settings file is written) and starts again.
    engine = nullptr;
    // The engine went first because it points at these settings. The new settings object can find
    // the list only through the files in the temporary user folders, which stay in place across
    // both steps.
    settings.reset();
    settings = std::make_unique<ApplicationSettings> (clock);
    engine = makeEngine();

    auto& restarted = engine->oscDestinations();
    // Fatal on a wrong count, as the children are then read by index. Their order matters too: the
    // renamed destination was added first and must come back first.
    ASSERT_EQ (restarted.destinations.getNumChildren(), 2);
    EXPECT_EQ (restarted.destinations.getChild (0)[IDs::Name].toString(), "Synth rack");
    EXPECT_EQ (restarted.destinations.getChild (1)[IDs::Name].toString(), "Destination");
}

TEST_F (OscOutputTest, SettingThatIsNoDestinationListGivesAnEmptyList)
{
    // The first text does not parse; the second is well-formed but has the wrong root, so its
    // child must not be taken over as a destination.
    for (auto* text : { "not xml at all", "<SOMETHINGELSE><OSCDESTINATION Name=\"x\"/></SOMETHINGELSE>" })
    {
        SCOPED_TRACE (text);
        KorvelEngine run; // a fresh start for each stored text
        settings->setValue (IDs::OscDestinationList, juce::String (text));

        auto& manager = run.oscDestinations();
        EXPECT_TRUE (manager.destinations.hasType (IDs::OSCDESTINATIONLIST));
        EXPECT_EQ (manager.destinations.getNumChildren(), 0);
    }
}

//==============================================================================
namespace
{
/** Hands one device input's values to a mapping output on the device thread, as a scene's mapping would. */
class MappingListener final : public DeviceInput::Listener
{
public:
    explicit MappingListener (std::shared_ptr<MappingOutput> outputToFeed) : output (std::move (outputToFeed)) {}

    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent& event) override
    {
        // Noted for the test, which compares it with the thread that asked for the host name. It
        // is atomic because the device thread writes it and the test's thread reads it.
        deviceThread.store (juce::Thread::getCurrentThreadId());
        output->processValue (event.value);
    }

    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    // Shared, so the mapping cannot vanish while a value is being passed to it.
    std::shared_ptr<MappingOutput> output;
    std::atomic<juce::Thread::ThreadID> deviceThread { nullptr };
};

class OscOutputOnTheDeviceThread : public DeviceThreadTest
{
protected:
    // The body runs after the members are constructed and before SetUp, so the resolver exists by
    // the time its address is stored.
    OscOutputOnTheDeviceThread() { platformSeams.set<HostResolver> (&resolver); }

    void handToEngine (Engine::Handed& engineMade) override
    {
        engineMade.provide<ApplicationSettings> (settings.get());
    }

    // The base class finishes with the engine first; freeing the settings before that would leave
    // the engine's raw pointer dangling.
    void TearDown() override
    {
        DeviceThreadTest::TearDown();
        settings.reset();
    }

    // The target is complete before a device sees the node, so no look-up starts for a default
    // host. The type is set explicitly so that host and port come from the node itself.
    static juce::ValueTree makeOscNode (const juce::String& line, const juce::String& host, int port)
    {
        return juce::ValueTree (IDs::OSCOUTPUT, { { IDs::AddressPattern, line },
                                                  { IDs::IPAddress, host },
                                                  { IDs::SendPort, port },
                                                  { IDs::OscOutputType, OscOutputDevice::ownTarget } });
    }

    TemporaryUserFolders folders;
    std::unique_ptr<ApplicationSettings> settings = std::make_unique<ApplicationSettings> (Clock::system());
    BlockingHostResolver resolver;
    UdpPeer peer;
};
} // namespace

// The name service never answers for the first output's host while values
// stream through the device thread: the second output, called after it in
// the same pass, still sends every one of them.
TEST_F (OscOutputOnTheDeviceThread, AnOutputAimedAtAnUnknownHostHoldsUpNoOtherOutput)
{
    // The order of the children is the point: the unreachable output is served first in each pass,
    // so a look-up made while sending would stall the second one.
    juce::ValueTree node (IDs::MAPPINGOUTPUT);
    node.appendChild (makeOscNode ("/lost $", "no-such-synth", 9000), nullptr);
    node.appendChild (makeOscNode ("/kept $", "127.0.0.1", peer.port()), nullptr);
    auto mapping = std::make_shared<MappingOutput> (node, *engine);
    auto lost = std::dynamic_pointer_cast<OscOutputDevice> (mapping->getDevice (0));
    ASSERT_NE (lost, nullptr);

    // Waits until the look-up is actually under way; a look-up merely queued would not show that a
    // stuck name service is harmless.
    ASSERT_TRUE (resolver.waitUntilAsked ("no-such-synth")); // and it stays stuck there
    // A pending look-up is a state of its own, not an error, so there is no message to show yet.
    EXPECT_EQ (lost->getDestinationState(), OscUdpSender::TargetState::lookingUp);
    EXPECT_EQ (lost->getDestinationError(), "");

    auto device = addTestDevice();
    MappingListener listener (mapping);
    manager().addDeviceInputListener (device->getUniqueId(), TestDevice::movement1, &listener);
    // Waits for the device thread after registering, so the first value is not set before the
    // listener is in place.
    ASSERT_TRUE (waitForDeviceThread());

    // Sends twenty values in one go and then expects twenty datagrams in the same order; a lost or
    // merged value would shift the rest and fail. stream (1) covers 1 to 20, stream (100) covers
    // 100 to 119, so leftovers of the first run cannot pass for the second.
    const auto stream = [&] (int first)
    {
        for (int i = first; i < first + 20; ++i)
            device->setInputValueFloat (TestDevice::movement1, (float) i);

        for (int i = first; i < first + 20; ++i)
            ASSERT_EQ (render (peer.readDatagram()), "/kept f " + std::to_string (i) + ".000000");
    };

    stream (1);
    EXPECT_EQ (lost->getDestinationState(), OscUdpSender::TargetState::lookingUp) << "still unanswered";
    ASSERT_TRUE (waitForDeviceThread());

    // Now the name service gives up: the output shows why it sends nothing.
    resolver.answer ("no-such-synth", std::nullopt);
    ASSERT_TRUE (lost->waitForDestination (5000));
    EXPECT_FALSE (lost->isDestinationValid());
    EXPECT_EQ (lost->getDestinationError(), "Socket error: failed to find host: no-such-synth");

    stream (100);
    ASSERT_TRUE (waitForDeviceThread());

    // Forty values later the name was still asked for once, and never by the device thread.
    const auto calls = resolver.getCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_NE (calls[0].thread, listener.deviceThread.load());
    EXPECT_NE (calls[0].thread, juce::Thread::getCurrentThreadId());

    // The listener is a local, so it is removed and the device thread waited for before it goes
    // out of scope.
    manager().removeDeviceInputListener (device->getUniqueId(), TestDevice::movement1, &listener);
    ASSERT_TRUE (waitForDeviceThread());
}
