/*
 * Drives mapping outputs from a tree node to the messages that leave on a virtual MIDI port or
 * over OSC. A test builds a node, wraps it with make, feeds a value through processValue or the
 * receive port, and reads what was sent; the controller numbers show which child device sent it.
 * Mute, solo and the engine's global flags decide what gets through. Some effects arrive later on
 * the message or device thread, so the tests pump or drain those before they check. Other tests
 * cover the match between children and device slots, the defaults of new nodes, and the end of an
 * output's life.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/Palette.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceIDs.h"
#include "model/MappingOutput.h"
#include "model/Project.h"
#include "outputs/DeviceFeedbackOutputDevice.h"
#include "outputs/GlobalMuteOutputDevice.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OscDestinationManager.h"
#include "outputs/OscOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "outputs/SceneSwitchOutputDevice.h"
#include "outputs/SpeechOutputDevice.h"
#include "outputs/SystemControlOutputDevice.h"
#include "support/MidiOutputTest.h"
#include "support/Oscdump.h"
#include "support/ProvidedSettings.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryUserFolders.h"

#include <functional>

using Bytes = std::vector<juce::uint8>;
using ByteList = std::vector<Bytes>;

namespace
{
/** A control-change output on channel 1: the controller number tells which device sent. */
juce::ValueTree controller (int number)
{
    juce::ValueTree node (IDs::MIDIOUTPUT);
    node.setProperty (IDs::MessageType, MidiOutputDevice::controlChange, nullptr);
    node.setProperty (IDs::Channel, 1, nullptr);
    node.setProperty (IDs::MIDINumber, number, nullptr);
    return node;
}

// An empty slot holds a null pointer, for which the cast gives null and the result is false. The
// instances share one signature, so they can stand in a table of function pointers.
template <typename Device>
bool isA (const std::shared_ptr<OutputDevice>& device)
{
    return std::dynamic_pointer_cast<Device> (device) != nullptr;
}

// The children follow the order of the list, which fixes both their slot index and the order in
// which they send.
juce::ValueTree mappingOutputNode (std::initializer_list<int> controllers)
{
    juce::ValueTree node (IDs::MAPPINGOUTPUT);

    for (auto n : controllers)
        node.appendChild (controller (n), nullptr);

    return node;
}
} // namespace

// Adds an open virtual port and a read position in its log to the MIDI fixture, so that a test can
// tell what one step sent from what earlier steps sent.
class MappingOutputTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        MidiOutputTest::SetUp();
        openVirtualPort();
    }

    // A ValueTree is a handle to shared data, so later edits through the test's own node reach the
    // output made here.
    std::shared_ptr<MappingOutput> make (const juce::ValueTree& node)
    {
        return std::make_shared<MappingOutput> (node, *engine);
    }

    /** The controller numbers that reached the virtual port since the last call. */
    std::vector<int> sentControllers()
    {
        // Messages still waiting for their time would be missing from the log without this.
        deliverDue();
        std::vector<int> numbers;
        const auto sent = virtualDriver.getSentBytes();

        // The driver's log keeps growing, so reading starts where the last call stopped: after two
        // messages, seen is 2 and the next call begins at index 2. Byte 1 of a control change is
        // the controller number, so this helper suits control-change outputs.
        for (auto i = seen; i < sent.size(); ++i)
            numbers.push_back (sent[i][1]);

        seen = sent.size();
        return numbers;
    }

    size_t seen = 0;
};

TEST_F (MappingOutputTest, MuteSoloAndGlobalMuteSilenceWhatTheyShould)
{
    // Output A has controllers 1 and 2, output B has controller 3. The solo count is set by hand
    // through flags(), so it must agree with the solo properties in the same row.
    struct Case
    {
        const char* what;
        bool aMute, aSolo, firstSolo, secondMute;
        int soloCount;
        bool globalMute;
        std::vector<int> fromA, fromB;
    };

    // In the second row the count is 1 and A itself is not soloed, so just its soloed controller 1
    // gets through, and B falls silent. In the third row A is soloed as well, which opens both of
    // its devices although the second has no solo of its own. Mute is stronger than solo at both
    // levels.
    const Case cases[] = {
        { "nothing soloed", false, false, false, false, 0, false, { 1, 2 }, { 3 } },
        { "a device of A soloed", false, false, true, false, 1, false, { 1 }, {} },
        { "A soloed too", false, true, true, false, 2, false, { 1, 2 }, {} },
        { "A soloed alone", false, true, false, false, 1, false, { 1, 2 }, {} },
        { "A muted beats its soloed device", true, false, true, false, 1, false, {}, {} },
        { "one device muted", false, false, false, true, 0, false, { 1 }, { 3 } },
        { "global mute", false, false, false, false, 0, true, {}, {} },
    };

    for (const auto& c : cases)
    {
        // The properties are set before make, so this test covers the state read at construction.
        // Later changes are the subject of GatesFollowPropertyChanges.
        auto aNode = mappingOutputNode ({ 1, 2 });
        aNode.setProperty (IDs::Mute, c.aMute, nullptr);
        aNode.setProperty (IDs::Solo, c.aSolo, nullptr);
        aNode.getChild (0).setProperty (IDs::Solo, c.firstSolo, nullptr);
        aNode.getChild (1).setProperty (IDs::Mute, c.secondMute, nullptr);
        auto a = make (aNode);
        auto b = make (mappingOutputNode ({ 3 }));
        // The flags belong to the engine and outlive a round, so both are written for each case.
        flags().soloCount = c.soloCount;
        flags().globalMute = c.globalMute;

        a->getReceivePort (0)->receiveValue (10.0f);
        EXPECT_EQ (sentControllers(), c.fromA) << c.what;
        b->getReceivePort (0)->receiveValue (10.0f);
        EXPECT_EQ (sentControllers(), c.fromB) << c.what;
    }
}

TEST_F (MappingOutputTest, UnderTheGlobalMuteOnlyTheGlobalMuteOutputSends)
{
    // The project shares the engine with the output, so its GlobalMute property sets the flag that
    // the devices look at. The assertion makes sure that the flag has followed before anything is
    // sent.
    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    project.getTree().setProperty (IDs::GlobalMute, true, nullptr);
    settle();
    ASSERT_TRUE (flags().globalMute.load());

    auto node = mappingOutputNode ({ 1 });
    node.appendChild (juce::ValueTree (IDs::GLOBALMUTEOUTPUT), nullptr);
    auto output = make (node);

    // The gesture that switches the mute off still gets through; the MIDI output does not.
    output->processValue (0.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> {});
    settle();
    EXPECT_FALSE ((bool) project.getTree()[IDs::GlobalMute]);

    // The same value now reaches the MIDI output, which shows that the engine's flag was cleared
    // along with the property.
    output->processValue (0.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1 }));
    testing_support::pumpMessages();

    // A muted global-mute output does not send either.
    project.getTree().setProperty (IDs::GlobalMute, true, nullptr);
    // Child 1 is the global-mute output. With its own mute set, the gesture that cleared the
    // property above has to leave it true.
    node.getChild (1).setProperty (IDs::Mute, true, nullptr);
    testing_support::pumpMessages();
    output->processValue (0.0f);
    testing_support::pumpMessages();
    EXPECT_TRUE ((bool) project.getTree()[IDs::GlobalMute]);
}

TEST_F (MappingOutputTest, GatesFollowPropertyChanges)
{
    auto node = mappingOutputNode ({ 1, 2 });
    auto output = make (node);
    flags().soloCount = 1; // something elsewhere is soloed

    // The solo count is 1 but nothing in this node is soloed, so both devices are held back.
    output->processValue (5.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> {});

    node.getChild (1).setProperty (IDs::Solo, true, nullptr);
    testing_support::pumpMessages(); // the device's own flag follows asynchronously
    output->processValue (5.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 2 }));

    // The output's own solo takes effect without pumping, unlike the device's flag above. It opens
    // controller 1 as well, which has no solo itself.
    node.setProperty (IDs::Solo, true, nullptr);
    output->processValue (5.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1, 2 }));

    // Solo is still set on the output and on its second device, so the silence shows that mute
    // wins.
    node.setProperty (IDs::Mute, true, nullptr);
    output->processValue (5.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> {});
}

TEST_F (MappingOutputTest, DevicesFollowChildrenThroughRemovalAndUndo)
{
    juce::UndoManager undo;
    auto node = mappingOutputNode ({ 1, 2, 3 });
    auto output = make (node);

    // Removed through the undo manager, so that undo can put the child back at index 1.
    node.removeChild (1, &undo);
    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1, 3 }));

    undo.undo();
    // The restored device must return to the middle slot. Appending it would send 1, 3, 2 instead.
    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1, 2, 3 }));

    node.removeChild (2, nullptr);
    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1, 2 }));

    // With two children left, moving index 0 to 1 swaps them, and the devices have to send in the
    // new order.
    node.moveChild (0, 1, nullptr);
    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 2, 1 }));

    // The devices that left are deleted on the message thread, once the device thread let go.
    drainDeviceThread();
    advance (SafeDeleter::sweepIntervalMs);
    EXPECT_EQ (engine->deleter().getNumScheduled(), 0);
}

TEST_F (MappingOutputTest, ChildOfNoOutputKindGetsAnEmptySlotThatKeepsTheOthersInStep)
{
    auto node = mappingOutputNode ({ 1 });
    node.appendChild (juce::ValueTree ("SOMETHINGELSE"), nullptr);
    node.appendChild (controller (3), nullptr);
    // Slot numbers equal child indices. If the unknown child had no slot, controller 3 would sit
    // in slot 1, and the later removal of child 2 would not find it.
    auto output = make (node);
    EXPECT_EQ (output->getNumDeviceSlots(), 3);
    EXPECT_EQ (output->getDevice (1), nullptr);

    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1, 3 }));

    node.removeChild (2, nullptr);
    output->processValue (1.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> ({ 1 }));
}

TEST_F (MappingOutputTest, EveryKindOfOutputNodeGetsADeviceOfItsOwnClass)
{
    // The node types are spelled out as strings and not taken from IDs, so a change to one of
    // those identifiers shows up here.
    const struct
    {
        const char* type;
        bool (*hasItsClass) (const std::shared_ptr<OutputDevice>&);
    } kinds[] = {
        { "MIDIOUTPUT", &isA<MidiOutputDevice> },
        { "OSCOUTPUT", &isA<OscOutputDevice> },
        { "SCENESWITCHOUTPUT", &isA<SceneSwitchOutputDevice> },
        { "DEVICEFEEDBACKOUTPUT", &isA<DeviceFeedbackOutputDevice> },
        { "GLOBALMUTEOUTPUT", &isA<GlobalMuteOutputDevice> },
        { "SYSTEMCONTROLOUTPUT", &isA<SystemControlOutputDevice> },
        { "SPEECHOUTPUT", &isA<SpeechOutputDevice> },
    };

    for (const auto& kind : kinds)
    {
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        node.appendChild (juce::ValueTree (kind.type), nullptr);
        auto output = make (node);
        // Ends the test if the slot is missing, before getDevice (0) is asked for it.
        ASSERT_EQ (output->getNumDeviceSlots(), 1) << kind.type;
        EXPECT_TRUE (kind.hasItsClass (output->getDevice (0))) << kind.type;
    }
}

TEST_F (MappingOutputTest, SendButtonSendsOutputValueOnceOnTheDeviceThread)
{
    auto node = mappingOutputNode ({ 7 });
    node.setProperty (IDs::OutputValue, 64, nullptr);
    auto output = make (node);

    // The button is a signal and not a stored value: sendPropertyChangeMessage tells the listeners
    // without writing the property, so it is still absent afterwards. Nothing is sent on the
    // calling thread either; the message leaves once the device thread has run its task.
    node.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    EXPECT_FALSE (node.hasProperty (IDs::SendMessageButtonPressed));
    EXPECT_TRUE (virtualDriver.getSent().empty());

    drainDeviceThread();
    deliverDue();
    // 0xb0 is a control change on channel 1, 7 is the controller, and 64 comes from the
    // OutputValue property.
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0xb0, 7, 64 } }));

    // A press whose task runs after the output is gone does nothing.
    node.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
    // The output goes away between the press and the draining, while the task is still waiting.
    // The log must stay at the one message from the first press.
    output.reset();
    drainDeviceThread();
    deliverDue();
    EXPECT_EQ (virtualDriver.getSent().size(), 1u);
}

TEST_F (MappingOutputTest, FreshNodeGetsDefaultsAndTheConfiguredInitialContent)
{
    TemporaryUserFolders folders;
    ProvidedSettings settings { *engine };

    // Pairs the setting with the child it creates: 1 gives a MIDI output, 2 an OSC output. The
    // empty identifier is invalid and stands for no child, which is expected for 0 and also for
    // the unknown value 5.
    const std::pair<int, juce::Identifier> cases[] = {
        { 1, IDs::MIDIOUTPUT }, { 2, IDs::OSCOUTPUT }, { 0, {} }, { 5, {} }
    };

    for (const auto& [content, expected] : cases)
    {
        settings.setValue (IDs::MappingOutputInitialContent, content);
        // The node has neither properties nor children, which is what makes the output treat it as
        // new and add the configured child.
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        auto output = make (node);

        ASSERT_EQ (node.getNumChildren(), expected.isValid() ? 1 : 0) << content;

        if (expected.isValid())
        {
            EXPECT_EQ (node.getChild (0).getType(), expected);
            EXPECT_NE (output->getDevice (0), nullptr); // the child got its device
        }

        EXPECT_EQ ((bool) node[IDs::Mute], false);
        EXPECT_EQ ((int) node[IDs::OutputValue], 1);
        EXPECT_EQ (output->getUniqueId(), (juce::int64) node[IDs::UniqueId]);
        EXPECT_EQ (output->getNumDeviceSlots(), node.getNumChildren());
    }

    // A pasted node, with properties or children, never gets an extra child.
    settings.setValue (IDs::MappingOutputInitialContent, 1);
    // One property is enough to count as existing content, even without children. The setting is 1
    // here, so a node taken for new would gain a MIDI child.
    juce::ValueTree named (IDs::MAPPINGOUTPUT);
    named.setProperty (IDs::Name, "Lead", nullptr);
    // The returned output is dropped at once; the check needs just what its constructor did to the
    // node.
    make (named);
    EXPECT_EQ (named.getNumChildren(), 0);

    auto withChild = mappingOutputNode ({ 1 });
    make (withChild);
    EXPECT_EQ (withChild.getNumChildren(), 1);
}

TEST_F (MappingOutputTest, NewOutputsTakeConsecutiveLabelHuesFrom4To19)
{
    const auto hueOf = [] (const juce::ValueTree& node)
    {
        for (int hue = 0; hue < 20; ++hue)
            if (node[IDs::LabelColour].toString() == juce::String::toHexString (getPaletteSwatchColour (hue).getARGB()))
                return hue;

        return -1;
    };

    // The starting hue is taken as found, so the test does not depend on how many colours were
    // drawn before it. -1 means that there is nothing to compare with yet.
    int previous = -1;

    // The range 4 to 19 has 16 hues, so 17 draws are sure to include the step from 19 back to 4,
    // wherever they start. Starting at 10, they run 10 to 19, then 4 to 10.
    for (int i = 0; i < 17; ++i)
    {
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        make (node);
        const auto hue = hueOf (node);
        ASSERT_GE (hue, 4) << node[IDs::LabelColour].toString();

        if (previous >= 0)
        {
            EXPECT_EQ (hue, previous == 19 ? 4 : previous + 1);
        }

        previous = hue;
    }
}

TEST_F (MappingOutputTest, MidiOutputsAddedToAnArrangementGetTheNextControllers)
{
    // The node is placed below arrangement, scene and list before the children arrive, because the
    // controller number is filled in as each child is appended to the output.
    juce::ValueTree arrangement ("ARRANGEMENT"), scene ("SCENE"), list (IDs::MAPPINGOUTPUTLIST);
    arrangement.appendChild (scene, nullptr);
    scene.appendChild (list, nullptr);
    juce::ValueTree node (IDs::MAPPINGOUTPUT);
    list.appendChild (node, nullptr);
    auto output = make (node);

    for (int i = 0; i < 13; ++i)
        node.appendChild (juce::ValueTree (IDs::MIDIOUTPUT), nullptr);

    std::vector<int> numbers;

    for (const auto& child : node)
        numbers.push_back ((int) child[IDs::MIDINumber]);

    // The first twelve children take 20 to 31, and the thirteenth goes on at 85, not at 32.
    EXPECT_EQ (numbers, std::vector<int> ({ 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 85 }));

    // 127.6 must go out as 127. Rounding it up would give 128, which does not fit into a 7-bit
    // data byte.
    output->processValue (127.6f);
    deliverDue();
    ASSERT_EQ (virtualDriver.getSent().size(), 13u);
    EXPECT_EQ (virtualDriver.getSentBytes().front(), Bytes ({ 0xb0, 20, 127 }));
}

TEST_F (MappingOutputTest, SceneSwitchChildForbidsInitialiserWithAnAlert)
{
    ScriptedAlerts alerts { *engine };
    auto node = mappingOutputNode ({ 1 });
    // A permitted node must also stay silent: no alert is shown.
    EXPECT_TRUE (MappingOutput::canBeInitialiserOrExitMessage (node, alerts));
    EXPECT_TRUE (alerts.shown.empty());

    node.appendChild (juce::ValueTree (IDs::SCENESWITCHOUTPUT), nullptr);
    EXPECT_FALSE (MappingOutput::canBeInitialiserOrExitMessage (node, alerts));
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Scene Switches can't be Initialisers or Exit Messages");
    EXPECT_TRUE (alerts.shown[0].message.startsWith ("One of the items in your mapping output is a scene switch"));
    // The check just answers and alerts; it does not set the property. An absent property reads as
    // false.
    EXPECT_FALSE ((bool) node[IDs::Initialiser]);
}

TEST_F (MappingOutputTest, ANoteOnOutputsNoteEndsWhenMuteSoloOrRemovalKeepItsEndingValueAway)
{
    // What happens between the start of a note and the value 0 that should end it. If the device
    // is removed, no later value can reach it, so the end has to come from the removal itself.
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> meanwhile;
        bool endingValueArrives;
    };

    const Case cases[] = {
        { "mapping output muted", [] (juce::ValueTree& n) { n.setProperty (IDs::Mute, true, nullptr); }, true },
        { "device muted", [] (juce::ValueTree& n) { n.getChild (0).setProperty (IDs::Mute, true, nullptr); }, true },
        { "something else soloed", [this] (juce::ValueTree&) { flags().soloCount = 1; }, true },
        { "global mute", [this] (juce::ValueTree&) { flags().globalMute = true; }, true },
        { "device removed", [] (juce::ValueTree& n) { n.removeChild (0, nullptr); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree node (IDs::MAPPINGOUTPUT);
        // Channel 3 gives the status byte 0x92, since MIDI counts channels from 0 in the low four
        // bits.
        juce::ValueTree note (
            IDs::MIDIOUTPUT,
            { { IDs::MessageType, (int) MidiOutputDevice::noteOn }, { IDs::Channel, 3 }, { IDs::MIDINumber, 62 } });
        node.appendChild (note, nullptr);
        auto output = make (node);
        // The log collects the messages of earlier cases too, so the comparison below starts from
        // here.
        const auto before = virtualDriver.getSentBytes().size();

        output->processValue (90.0f);
        c.meanwhile (node);
        settle();

        if (c.endingValueArrives)
        {
            output->processValue (70.0f); // held back, and no ending
            // The gate is closed, but a zero still has to pass for a note that is sounding, or it
            // would hang. It goes out as a note-on with velocity 0, which MIDI treats as a
            // note-off.
            output->processValue (0.0f);
        }

        deliverDue();
        const auto sent = virtualDriver.getSentBytes();
        EXPECT_EQ (ByteList (sent.begin() + (std::ptrdiff_t) before, sent.end()),
                   ByteList ({ { 0x92, 62, 90 }, { 0x92, 62, 0 } }));

        // The flags live in the engine. Left set, they would silence the first note of the next
        // case.
        flags().soloCount = 0;
        flags().globalMute = false;
    }
}

TEST_F (MappingOutputTest, RetiredOutputReceivesNothingMore)
{
    auto output = make (mappingOutputNode ({ 4 }));
    auto port = output->getReceivePort (0);
    // The output object is still alive here, so the silence comes from the release and not from
    // its destruction.
    output->releaseOnDeviceThread();

    port->receiveValue (3.0f);
    EXPECT_EQ (sentControllers(), std::vector<int> {});
}

TEST_F (MappingOutputTest, OscChildrenSendWhatOscdumpPrints)
{
    TemporaryUserFolders folders;
    ProvidedSettings settings { *engine };
    Oscdump dump;
    ASSERT_TRUE (dump.ready) << "liblo's oscdump is needed (scripts/setup installs liblo-tools)";

    // The address pattern carries the whole line: the address, then the arguments separated by
    // spaces. SendPort is the port on which this test's oscdump listens.
    const auto osc = [&dump] (const char* line)
    {
        juce::ValueTree child (IDs::OSCOUTPUT);
        child.setProperty (IDs::AddressPattern, line, nullptr);
        child.setProperty (IDs::SendPort, dump.port, nullptr);
        return child;
    };

    juce::ValueTree node (IDs::MAPPINGOUTPUT);
    node.appendChild (osc ("/synth/filter $ 2"), nullptr);
    node.appendChild (osc ("/a 1 2.5 -3 hello"), nullptr);
    auto output = make (node);

    // Through the output's receive port, as a patch cord delivers it.
    output->getReceivePort (0)->receiveValue (0.25f);
    // The "$" is replaced by the value where it stands, so 0.25 comes before the 2. Without a "$",
    // as in the second line, the value is added at the end. The argument types follow from the
    // text: 1 is sent as an integer, 2.5 as a float and hello as a string.
    EXPECT_EQ (dump.nextMessage(), "/synth/filter fi 0.250000 2");
    EXPECT_EQ (dump.nextMessage(), "/a ifisf 1 2.500000 -3 \"hello\" 0.250000");

    output.reset();
}
