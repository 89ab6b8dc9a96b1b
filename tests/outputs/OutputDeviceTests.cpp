/*
 * Checks the rules output devices share: how mute and solo get into a ValueTree node and back,
 * when a value may pass, and how kinds map to names and node types. A recording device ends the
 * path, so a value that gets through sendIfNotSilenced lands in its sent list and a silenced one
 * leaves no trace. Devices built by the fixture use its one EngineFlags, so a test changes global
 * state there and per-device state on the node. Node edits made after construction reach the
 * device's flags through the message loop, which has to be pumped before they are checked.
 */
#include "core/EngineFlags.h"
#include "devices/DeviceIDs.h"
#include "outputs/OutputDevice.h"
#include "outputs/OutputKinds.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier testOutputType { "TESTOUTPUT" };
const juce::Identifier extraProperty { "Extra" };

class RecordingOutput final : public OutputDevice
{
public:
    // PropertyOwner is a virtual base, so this most derived class has to construct it itself and
    // thereby picks the node type.
    RecordingOutput (const juce::ValueTree& node, const EngineFlags& flags, bool ignoresMute)
        : PropertyOwner (testOutputType),
          OutputDevice (flags),
          ignores (ignoresMute)
    {
        // Declared before setTree, so that binding a fresh node also writes Extra with its default
        // 7, behind the base's Mute and Solo.
        declareProperty (extraProperty, 7);
        setTree (node);
    }

    void refreshFromTree() override { bindMuteAndSolo(); }
    void sendValueToOutput (float value) override { sent.push_back (value); }
    bool ignoresGlobalMute() const override { return ignores; }

    std::vector<float> sent;
    bool ignores;
};

class OutputDeviceBase : public ::testing::Test
{
protected:
    // Delivers what the test's node edits left queued while engineFlags still exists; the test's
    // own devices are gone by then.
    void TearDown() override { testing_support::pumpMessages(); }

    // The default argument is evaluated on each call, so two devices made without a node do not
    // share one.
    std::shared_ptr<RecordingOutput> make (juce::ValueTree node = juce::ValueTree (testOutputType),
                                           bool ignoresGlobalMute = false)
    {
        return std::make_shared<RecordingOutput> (node, engineFlags, ignoresGlobalMute);
    }

    EngineFlags& flags() { return engineFlags; }

    EngineFlags engineFlags;
};
} // namespace

TEST_F (OutputDeviceBase, FreshNodeGetsMuteAndSoloBeforeTheKindsProperties)
{
    juce::ValueTree node (testOutputType);
    auto device = make (node);

    ASSERT_EQ (node.getNumProperties(), 3);
    EXPECT_EQ (node.getPropertyName (0), IDs::Mute);
    EXPECT_EQ (node.getPropertyName (1), IDs::Solo);
    EXPECT_EQ (node.getPropertyName (2), extraProperty);
    EXPECT_FALSE (device->isMuted());
    EXPECT_FALSE (device->isSoloed());
}

TEST_F (OutputDeviceBase, NodeSavedMutedIsSilentFromCreation)
{
    juce::ValueTree node (testOutputType);
    node.setProperty (IDs::Mute, true, nullptr);
    node.setProperty (IDs::Solo, "1", nullptr); // another type still reads as a bool
    auto device = make (node);

    EXPECT_TRUE (device->isMuted());
    EXPECT_TRUE (device->isSoloed());
    device->sendIfNotSilenced (1.0f, false);
    EXPECT_TRUE (device->sent.empty());
}

TEST_F (OutputDeviceBase, FlagsFollowTheNodeOnceTheMessageLoopDeliversTheChange)
{
    juce::ValueTree node (testOutputType);
    auto device = make (node);

    node.setProperty (IDs::Mute, true, nullptr);
    node.setProperty (IDs::Solo, true, nullptr);
    // Setting a property only queues the update of the device's flags; without the pump they could
    // still hold the old values.
    testing_support::pumpMessages();
    EXPECT_TRUE (device->isMuted());
    EXPECT_TRUE (device->isSoloed());

    node.setProperty (IDs::Mute, false, nullptr);
    testing_support::pumpMessages();
    EXPECT_FALSE (device->isMuted());
    EXPECT_TRUE (device->isSoloed());

    // Rebinding to another node follows that node, not the old one.
    juce::ValueTree other (testOutputType);
    device->setTree (other);
    // No pump is needed here: setTree takes over the fresh node's Solo, false by default, at once,
    // although the old node still says true.
    EXPECT_FALSE (device->isSoloed());
    node.setProperty (IDs::Mute, true, nullptr);
    testing_support::pumpMessages();
    EXPECT_FALSE (device->isMuted());
}

TEST_F (OutputDeviceBase, SilencingRule)
{
    // One row of inputs: mute and solo go on the node, globalMute and soloCount into the shared
    // flags, ignoresGlobalMute into the device and ownerSoloed into the call. The last field is
    // the expected outcome.
    struct Case
    {
        bool globalMute, ignoresGlobalMute, mute, solo;
        int soloCount;
        bool ownerSoloed, sends;
    };

    const Case cases[] = {
        { false, false, false, false, 0, false, true },
        { true, false, false, false, 0, false, false },  // global mute silences
        { true, true, false, false, 0, false, true },    // except a device that ignores it
        { true, true, true, false, 0, false, false },    // which its own mute still silences
        { false, false, true, true, 0, true, false },    // mute beats solo
        { false, false, false, false, 1, false, false }, // something else is soloed
        { false, false, false, true, 1, false, true },   // this device is the soloed one
        { false, false, false, false, 1, true, true },   // its mapping output is soloed
    };

    for (const auto& c : cases)
    {
        juce::ValueTree node (testOutputType);
        node.setProperty (IDs::Mute, c.mute, nullptr);
        node.setProperty (IDs::Solo, c.solo, nullptr);
        auto device = make (node, c.ignoresGlobalMute);
        // Written after the device exists, so the rule has to read the flags when the value is
        // sent. soloCount is set by hand: in the sixth row it is 1 while this device is not
        // soloed, which silences it.
        flags().globalMute = c.globalMute;
        flags().soloCount = c.soloCount;

        device->sendIfNotSilenced (0.5f, c.ownerSoloed);
        EXPECT_EQ (device->sent.size(), c.sends ? 1u : 0u)
            << "global " << c.globalMute << " ignores " << c.ignoresGlobalMute << " mute " << c.mute << " solo "
            << c.solo << " count " << c.soloCount << " owner " << c.ownerSoloed;
    }
}

TEST_F (OutputDeviceBase, KindNamesAndNodeTypes)
{
    const struct
    {
        const char* type;
        const char* name;
    } kinds[] = {
        { "MIDIOUTPUT", "MIDI" },
        { "OSCOUTPUT", "OSC" },
        { "SCENESWITCHOUTPUT", "Scene Switch" },
        { "DEVICEFEEDBACKOUTPUT", "Device Feedback" },
        { "GLOBALMUTEOUTPUT", "Global Mute" },
        { "SYSTEMCONTROLOUTPUT", "System Control" },
        { "SPEECHOUTPUT", "Speech" },
    };

    ASSERT_EQ (OutputKinds::all().size(), std::size (kinds));

    // A kind is its position in the list, so the table's order is part of the check: 1 gives
    // "OSC", and "OSCOUTPUT" must lead back to 1.
    for (int kind = 0; kind < (int) std::size (kinds); ++kind)
    {
        EXPECT_EQ (OutputKinds::getName (kind), kinds[kind].name);
        EXPECT_EQ (OutputKinds::getNodeType (kind).toString(), kinds[kind].type);
        EXPECT_EQ (OutputKinds::indexOf (kinds[kind].type), kind);
    }

    // Valid kinds run from 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ (OutputKinds::getName (7), "ERROR!");
    EXPECT_EQ (OutputKinds::getName (-1), "ERROR!");
    EXPECT_FALSE (OutputKinds::getNodeType (7).isValid());
    EXPECT_EQ (OutputKinds::indexOf ("MAPPINGOUTPUT"), -1);
    EXPECT_EQ (OutputKinds::find ("MAPPINGOUTPUT"), nullptr);
}
