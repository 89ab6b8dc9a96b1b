#include "model/EngineFlags.h"
#include "model/ModelIDs.h"
#include "outputs/KorvelOscControl.h"
#include "outputs/OscBundle.h"
#include "outputs/OscUdpSender.h"
#include "support/EngineTest.h"
#include "support/PeerProcess.h"

#include <variant>

namespace
{
using Argument = std::variant<int, float, std::string>;

OscMessage makeMessage (const std::string& address, const std::vector<Argument>& arguments)
{
    OscMessage message (address);

    for (auto& argument : arguments)
    {
        if (auto* i = std::get_if<int> (&argument))
            message.addInt32 (*i);
        else if (auto* f = std::get_if<float> (&argument))
            message.addFloat32 (*f);
        else
            message.addString (std::get<std::string> (argument));
    }

    return message;
}

/** Remote control on a port of the system's choosing, sent real datagrams over loopback. */
class OscControlTest : public ProjectEngineTest,
                       private juce::ValueTree::Listener
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        control = std::make_unique<KorvelOscControl> (0);
        ASSERT_GT (control->getBoundPort(), 0);
        project->getTree().addListener (this);
    }

    void TearDown() override
    {
        control = nullptr;
        ProjectEngineTest::TearDown();
    }

    void send (const std::string& address, const std::vector<Argument>& arguments = {})
    {
        ASSERT_TRUE (sender.sendTo (makeMessage (address, arguments), "127.0.0.1", control->getBoundPort()));
    }

    void sendBytes (const void* data, int size)
    {
        juce::DatagramSocket socket;
        ASSERT_EQ (socket.write ("127.0.0.1", control->getBoundPort(), data, size), size);
    }

    bool globalMute() { return (bool) project->getTree()[IDs::GlobalMute]; }

    /** Every change of the project's global mute so far. */
    std::vector<bool> muteChanges;

    std::unique_ptr<KorvelOscControl> control;
    OscUdpSender sender;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == IDs::GlobalMute)
            muteChanges.push_back ((bool) tree[property]);
    }
};
} // namespace

TEST_F (OscControlTest, GlobalMuteFollowsAnInt)
{
    send ("/global/mute", { 1 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    EXPECT_TRUE (EngineFlags::globalMute.load());

    send ("/global/mute", { 0 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! globalMute(); }));

    send ("/global/mute", { -3 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    EXPECT_EQ (muteChanges, (std::vector<bool> { true, false, true }));
}

TEST_F (OscControlTest, IgnoresWhatIsNotExactlyAnAddressWithItsArguments)
{
    const std::pair<std::string, std::vector<Argument>> ignored[] = {
        { "/global/mute", { 1.0f } }, { "/global/mute", { std::string ("1") } },
        { "/global/mute", { 1, 1 } }, { "/global/mute", {} },
        { "/Global/mute", { 1 } },    { "/global/mut?", { 1 } },
        { "/global/*", { 1 } },
    };

    // Each would mute when taken; the unmute after it would then show as a change.
    for (auto& [address, arguments] : ignored)
    {
        send (address, arguments);
        send ("/global/mute", { 0 });
    }

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> (makeMessage ("/global/mute", { 1 })));
    std::vector<std::uint8_t> bytes (bundle.getEncodedSize());
    bundle.encode (bytes.data(), bytes.size());
    sendBytes (bytes.data(), (int) bytes.size());
    send ("/global/mute", { 0 });

    const char junk[] = "/global/mute\0\0\0\0,i\0\0\0\0"; // the int is cut off
    sendBytes (junk, 18);
    sendBytes ("#bundle", 7);

    send ("/global/mute", { 1 });
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
    EXPECT_EQ (muteChanges, (std::vector<bool> { true }));
}

TEST_F (OscControlTest, ThePortIsItsAlone)
{
    juce::DatagramSocket other (false);
    EXPECT_FALSE (other.bindToPort (control->getBoundPort()));

    // And a port held by another program leaves a second control deaf.
    KorvelOscControl second (control->getBoundPort());
    EXPECT_EQ (second.getBoundPort(), -1);
}

// The program's port, to which another OSC implementation (liblo's oscsend) sends.
TEST_F (OscControlTest, ListensOnPort8888ByDefault)
{
    control = nullptr;
    KorvelOscControl onDefaultPort;

    if (onDefaultPort.getBoundPort() == -1)
        GTEST_SKIP() << "UDP port 8888 is taken by another program on this machine";

    ASSERT_EQ (onDefaultPort.getBoundPort(), 8888);
    ASSERT_TRUE (PeerProcess::run ({ "oscsend", "127.0.0.1", "8888", "/global/mute", "i", "1" }).has_value());
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return globalMute(); }));
}
