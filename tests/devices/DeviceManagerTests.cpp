/*
 * Checks that a device manager keeps its device objects in step with the device nodes of a project
 * tree. The fixture binds the manager to an empty root, and the tests then add, select, remove and
 * convert devices and look at nodes, objects and announcements. Removal has two stages: the node
 * leaves the tree first and the object follows on the message thread, so tests pump messages in
 * between. Conversion instead opens a retyped copy of the whole project. Fakes handed to the
 * engine play the mappings, alerts, chooser and opener that the manager turns to.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/ProjectOpener.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceUsers.h"
#include "devices/GloveTypeChooser.h"
#include "devices/gloves/GloveKinds.h"
#include "devices/other/OtherKinds.h"
#include "devices/ring/RingKinds.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "support/EngineTest.h"
#include "support/ProvidedSettings.h"
#include "support/ScriptedAlerts.h"
#include "support/StubDevice.h"
#include "support/TemporaryUserFolders.h"

#include <set>

namespace
{
/** Records the announcements made on one node, in order. */
struct AnnouncementRecorder : juce::ValueTree::Listener
{
    // JUCE keeps listeners with the ValueTree object and not with the node behind it, so the
    // recorder listens through its own member, which lasts as long as it does.
    explicit AnnouncementRecorder (juce::ValueTree t) : tree (t) { tree.addListener (this); }
    ~AnnouncementRecorder() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& property) override
    {
        // A listener also hears of changes in the nodes below its own; those are left out.
        if (t == tree)
            announced.add (property.toString());
    }

    juce::ValueTree tree;
    juce::StringArray announced;
};

/** Mappings that use devices, as the arrangement manager will report them. */
struct FakeDeviceUsers : DeviceUsers
{
    explicit FakeDeviceUsers (Engine& engineToServe) : engine (engineToServe), handed (engineToServe, this) {}

    // Any count above zero means the device is in use. Removing the mappings erases the id, so the
    // same question asked afterwards gets zero.
    int countEntitiesThatUseDevice (int id) override { return usedIds.count (id) > 0 ? 2 : 0; }

    void removeAllEntitiesThatUseDevice (int id) override
    {
        auto node = engine.service<DeviceManager>().getDeviceTreeWithUniqueId (id);
        // Records whether the node still had a parent at this moment. That is how a test sees that
        // the mappings go before the node: had the node gone first, the entry would lack its
        // ending.
        log.add ("removeEntities " + juce::String (id) + (node.getParent().isValid() ? " (node present)" : ""));
        usedIds.erase (id);
    }

    Engine& engine;
    std::set<int> usedIds;
    juce::StringArray log;
    // Declared last, so that this object is handed over when its other members exist, and the hold
    // on it ends before they are destroyed.
    testing_support::HandedPart<DeviceUsers> handed;
};

// Does not register itself: a test adds it to a device and has to take it off again before it goes
// out of scope, if the device lives longer.
struct DeviceListenerRecorder : Device::Listener
{
    void deviceRemoved (int id) override { removed.push_back (id); }
    std::vector<int> removed;
};

class DeviceManagerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Binding puts the devices node into the root, and the two helpers below read it from
        // there, so this has to come before anything a test does.
        manager().setProjectTree (root);
    }

    juce::ValueTree devicesNode() { return root.getChildWithName (IDs::DEVICEMANGER); }
    // The index of the current device among the children of the devices node, or -1 for none.
    int currentDevice() { return devicesNode().getProperty (IDs::CurrentDevice); }

    /** Makes a kind creatable as a TestDevice that keeps a copy of each node as the factory received it. */
    void registerRecordingKind (const juce::Identifier& type)
    {
        engine->devices().registerDeviceKind (type, "Recorded",
                                              [this] (const juce::ValueTree& node, DeviceManager& manager)
                                              {
                                                  // Copied before the device is built, because the
                                                  // device is given the same node and may write to it.
                                                  // A ValueTree kept without a copy would show those
                                                  // later changes as well.
                                                  receivedNodes.push_back (node.createCopy());
                                                  return std::make_shared<TestDevice> (manager, node);
                                              });
    }

    juce::ValueTree root { IDs::KORVEL };
    std::vector<juce::ValueTree> receivedNodes;
};
} // namespace

TEST_F (DeviceManagerTest, TheDriverLayersNameEveryKindAndOnlyThoseWithAClassAreCreatable)
{
    // A bare engine's factory knows only the kinds registered with it (here the test device).
    EXPECT_EQ (manager().getDeviceTypeDisplayName (IDs::OndoGloveV2Device), "NAME-ERROR");
    EXPECT_FALSE (manager().isDeviceKindAvailable (IDs::OndoGloveV2Device));

    registerGloveKinds (manager());
    registerRingKinds (manager());
    registerOtherKinds (manager());

    // Eleven kinds have a class and four are known by name alone. A display name does not identify
    // a kind: "Ondo Glove" stands for three of them.
    const struct
    {
        juce::Identifier type;
        const char* name;
        bool built;
    } table[] = {
        { IDs::OndoGloveV2Device, "Ondo Glove", true },
        { IDs::OscInterfaceDevice, "OSC Interface", true },
        { IDs::MidiInterfaceDevice, "MIDI Interface", true },
        { IDs::SondiDevice, "Sondi", true },
        { IDs::DuverGloveDevice, "Ondo Glove", true },
        { IDs::MicrobitDevice, "Microbit", true },
        { IDs::XsensSuitDevice, "Xsens", true },
        { IDs::LeapMotionDevice, "Leap Motion", true },
        { IDs::HaloRingDevice, "Halo Ring", true },
        { IDs::SensorModuleDevice, "IMU Module", true },
        { IDs::IMUMocapDevice, "IMU Mocap", true },
        { IDs::OndoGloveDevice, "Ondo Glove (pioneer)", false },
        { IDs::GenericOndoGlove, "Ondo Glove", false },
        { IDs::DuvororevoDevice, "Duvororevo", false },
        { IDs::RoridoDevice, "Rorido", false },
    };

    for (const auto& kind : table)
    {
        EXPECT_EQ (manager().getDeviceTypeDisplayName (kind.type), kind.name) << kind.type.toString();
        EXPECT_EQ (manager().isDeviceKindAvailable (kind.type), kind.built) << kind.type.toString();
    }

    // The test device and the fifteen kinds of the layers, each once.
    EXPECT_EQ (manager().getDeviceKinds().size(), std::size (table) + 1);
    EXPECT_EQ (manager().getDeviceTypeDisplayName ("NoSuchDevice"), "NAME-ERROR");
}

TEST_F (DeviceManagerTest, ProjectWithoutDeviceNodeGetsOneWithNoCurrentDevice)
{
    ASSERT_TRUE (devicesNode().isValid());
    EXPECT_EQ (devicesNode().getNumProperties(), 1);
    EXPECT_EQ (currentDevice(), -1);
    EXPECT_EQ (manager().getDeviceManagerTree(), devicesNode());
}

TEST_F (DeviceManagerTest, BindingKeepsDeclaredValuesDropsOthersAndCreatesADeviceForEveryKnownNode)
{
    juce::ValueTree project (IDs::KORVEL);
    juce::ValueTree node (IDs::DEVICEMANGER);
    // One property that binding keeps and one that it has to drop, which leaves a single property
    // on the node.
    node.setProperty ("Stray", 5, nullptr).setProperty (IDs::CurrentDevice, 2, nullptr);

    for (auto type : { "TestDevice", "OndoGloveDevice", "TestDevice" })
    {
        juce::ValueTree device (IDs::DEVICE);
        device.setProperty (IDs::DeviceType, type, nullptr);
        node.appendChild (device, nullptr);
    }

    project.appendChild (node, nullptr);

    // The report on the kind that cannot be built goes to the standard error stream, so it is
    // captured around the binding.
    testing::internal::CaptureStderr();
    manager().setProjectTree (project);
    const auto report = testing::internal::GetCapturedStderr();

    EXPECT_EQ (node.getNumProperties(), 1);
    // The index counts nodes and not device objects: 2 is the third node, although only two
    // objects are made.
    EXPECT_EQ ((int) node.getProperty (IDs::CurrentDevice), 2);

    const auto devices = manager().getDevices();
    ASSERT_EQ (devices.size(), 2u);
    EXPECT_EQ (devices[0]->getTree(), node.getChild (0));
    EXPECT_EQ (devices[1]->getTree(), node.getChild (2));
    // The nodes came without ids, so the id found here was given during binding and written into
    // the node.
    EXPECT_EQ (devices[0]->getUniqueId(), (int) node.getChild (0).getProperty (IDs::DeviceUniqueId));
    EXPECT_NE (devices[0]->getUniqueId(), devices[1]->getUniqueId());

    // The device the program cannot build stays in the project, untouched, and is reported.
    EXPECT_EQ (node.getNumChildren(), 3);
    EXPECT_EQ (node.getChild (1).getNumProperties(), 1);
    EXPECT_NE (report.find ("OndoGloveDevice"), std::string::npos) << report;
}

TEST_F (DeviceManagerTest, UniqueIdsStayInRangeAndAvoidEveryIdInTheProject)
{
    for (int i = 0; i < 2000; ++i)
    {
        const auto id = manager().generateUniqueDeviceId();
        ASSERT_GE (id, 10000);
        ASSERT_LE (id, 65534);
    }

    // Take every id but a thousand; each new id must be one of those left.
    std::set<int> free;

    // Leaves every 55th id from 10000 free, 1010 out of 55535. A generator that did not look at
    // the project would return a taken id about 54 times in 55, so five good ones in a row are no
    // accident.
    for (int id = 10000; id <= 65534; id += 55)
        free.insert (id);

    for (int id = 10000; id <= 65534; ++id)
    {
        if (free.count (id) == 0)
        {
            juce::ValueTree taken (IDs::DEVICE);
            taken.setProperty (IDs::DeviceUniqueId, id, nullptr);
            devicesNode().appendChild (taken, nullptr);
        }
    }

    for (int i = 0; i < 5; ++i)
    {
        const auto id = manager().generateUniqueDeviceId();
        ASSERT_EQ (free.count (id), 1u) << id;
        // The id is used up at once, in the set and in the project, so handing it out a second
        // time would fail the check in the next round.
        free.erase (id);

        juce::ValueTree taken (IDs::DEVICE);
        taken.setProperty (IDs::DeviceUniqueId, id, nullptr);
        devicesNode().appendChild (taken, nullptr);
    }
}

TEST_F (DeviceManagerTest, NewDeviceGetsItsTypeAndHandAndJoinsTheProject)
{
    // A hand of 0 or 1 has to appear in the node, while 3 has to leave the property out. The cases
    // not created name kinds that this bare engine has no factory for.
    struct Case
    {
        const char* type;
        int hand;
        bool created;
    };

    registerRecordingKind (IDs::MicrobitDevice);

    for (auto c : std::vector<Case> { { "MicrobitDevice", 0, true },
                                      { "MicrobitDevice", 1, true },
                                      { "MicrobitDevice", 3, true },
                                      { "OndoGloveDevice", 1, false },
                                      { "SondiDevice", 0, false } })
    {
        receivedNodes.clear();
        const auto before = devicesNode().getNumChildren();
        testing::internal::CaptureStderr();
        auto device = manager().addNewDevice (c.type, c.hand);
        const auto report = testing::internal::GetCapturedStderr();

        if (! c.created)
        {
            EXPECT_EQ (device, nullptr) << c.type;
            EXPECT_EQ (devicesNode().getNumChildren(), before) << c.type;
            EXPECT_NE (report.find ("not available"), std::string::npos) << report;
            continue;
        }

        ASSERT_NE (device, nullptr);
        auto node = device->getTree();
        EXPECT_EQ (node.getParent(), devicesNode());
        // The new node joins at the end, so the indices of the devices already there do not move
        // and the current device stays the same one.
        EXPECT_EQ (devicesNode().indexOf (node), before);
        EXPECT_EQ (node.getProperty (IDs::DeviceType).toString(), c.type);
        EXPECT_EQ (manager().getDeviceWithUniqueId (device->getUniqueId()), device);
        EXPECT_EQ (manager().getDeviceTreeWithUniqueId (device->getUniqueId()), node);

        ASSERT_EQ (receivedNodes.size(), 1u);
        // Looks at what the factory received and not at the finished node: type and hand must be
        // set before the device is built, so that it can read them while it is made.
        EXPECT_EQ (receivedNodes[0].getProperty (IDs::DeviceType).toString(), c.type);

        if (c.hand == 3)
            EXPECT_FALSE (receivedNodes[0].hasProperty (IDs::Hand));
        else
            EXPECT_EQ ((int) receivedNodes[0].getProperty (IDs::Hand), c.hand);
    }

    EXPECT_EQ (manager().getDevices().size(), 3u);
    // Generated ids start at 10000, so 1 belongs to no device. The lookups then give an invalid
    // tree and a null pointer.
    EXPECT_FALSE (manager().getDeviceTreeWithUniqueId (1).isValid());
    EXPECT_EQ (manager().getDeviceWithUniqueId (1), nullptr);
}

TEST_F (DeviceManagerTest, SettingTheCurrentDeviceAgainReAnnouncesIt)
{
    auto first = addTestDevice();
    auto second = addTestDevice();
    AnnouncementRecorder recorder (devicesNode());

    EXPECT_FALSE (manager().isCurrentDevice (first->getTree()));
    manager().setCurrentDevice (second->getTree());
    EXPECT_EQ (currentDevice(), 1);
    EXPECT_TRUE (manager().isCurrentDevice (second->getTree()));
    EXPECT_FALSE (manager().isCurrentDevice (first->getTree()));

    // A ValueTree stays silent when a property is set to the value it already has, so the manager
    // has to announce this second choice itself.
    manager().setCurrentDevice (second->getTree());
    EXPECT_EQ (recorder.announced, juce::StringArray ({ "CurrentDevice", "CurrentDevice" }));
    EXPECT_EQ (currentDevice(), 1);

    // A node outside the device manager's node changes nothing.
    juce::ValueTree stranger (IDs::KORVEL);
    stranger.appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
    stranger.appendChild (juce::ValueTree (IDs::DEVICE), nullptr);
    // This node has index 0 under its own parent. Taking the index without checking the parent
    // would make the first device current. The node after it has no parent at all.
    manager().setCurrentDevice (stranger.getChild (0));
    manager().setCurrentDevice (juce::ValueTree (IDs::DEVICE));
    EXPECT_EQ (currentDevice(), 1);
    EXPECT_EQ (recorder.announced.size(), 2);
}

TEST_F (DeviceManagerTest, UnusedDeviceIsRemovedAtOnceAndItsObjectAfterTheAnnouncement)
{
    ScriptedAlerts alerts { *engine };
    auto device = addTestDevice();
    addTestDevice();
    const auto id = device->getUniqueId();
    auto node = device->getTree();
    manager().setCurrentDevice (node);

    DeviceListenerRecorder listener;
    device->addListener (&listener);
    // Made after the device was added and selected, so that it records the removal alone. Its own
    // ValueTree keeps the node alive once it has left the project.
    AnnouncementRecorder announcements (node);

    manager().askToRemoveDevice (node);
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_FALSE (node.getParent().isValid());
    // The index is reset together with the removal; left at 0, it would now point at the second
    // device.
    EXPECT_EQ (currentDevice(), -1);
    EXPECT_EQ (announcements.announced, juce::StringArray ({ "DeviceRemoved" }));

    // The object goes on the message thread, after the tree callback has returned.
    EXPECT_EQ (manager().getDevices().size(), 2u);
    EXPECT_TRUE (listener.removed.empty());
    testing_support::pumpMessages();
    EXPECT_EQ (manager().getDevices().size(), 1u);
    EXPECT_EQ (listener.removed, std::vector<int> { id });

    // The manager holds on to nothing: the device dies with its last holder.
    std::weak_ptr<Device> weak = device;
    // Taken off while the device still exists, because the next line may destroy it.
    device->removeListener (&listener);
    device.reset();
    EXPECT_TRUE (weak.expired());
    EXPECT_EQ (manager().getDeviceWithUniqueId (id), nullptr);
}

TEST_F (DeviceManagerTest, AManagerAsksItsOwnEnginesUsersAndAlertsWhileANewerEngineRuns)
{
    ScriptedAlerts alerts { *engine };
    FakeDeviceUsers users { *engine };
    // Taken before the second engine is made, so that the calls below surely go to the first
    // engine's manager.
    auto& devices = manager();
    auto device = addTestDevice();
    users.usedIds.insert (device->getUniqueId());

    // A newer engine (a test running the program) with parts of its own, in which nothing uses the device.
    KorvelEngine newer;
    ScriptedAlerts newerAlerts { newer };
    FakeDeviceUsers newerUsers { newer };

    // Had the manager asked the newer engine's users, it would have found the device unused and
    // removed it without a question.
    devices.askToRemoveDevice (device->getTree());
    EXPECT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (newerAlerts.shown.empty());
    EXPECT_EQ (devicesNode().getNumChildren(), 1) << "removed only once the question is answered";

    ASSERT_TRUE (alerts.answer ("Continue"));
    EXPECT_EQ (devicesNode().getNumChildren(), 0);
    EXPECT_EQ (users.log.size(), 1);
    EXPECT_TRUE (newerUsers.log.isEmpty());
}

TEST_F (DeviceManagerTest, UsedDeviceAsksFirstAndCancelChangesNothing)
{
    ScriptedAlerts alerts { *engine };
    FakeDeviceUsers users { *engine };
    auto device = addTestDevice();
    manager().setCurrentDevice (device->getTree());
    users.usedIds.insert (device->getUniqueId());

    manager().askToRemoveDevice (device->getTree());

    ASSERT_EQ (alerts.shown.size(), 1u);
    const auto& question = alerts.shown[0];
    EXPECT_EQ (question.title, "Device Is Used In Project");
    EXPECT_EQ (question.message,
               "This device is used in one or more mappings. If you continue, all the mappings that involve this "
               "device will be deleted (even if they involve other devices). Do you want to proceed?\n\n This action "
               "cannot be undone, so it is advised you save your project first to avoid losing data.");
    EXPECT_EQ (question.icon, AlertSpec::Icon::none);
    ASSERT_EQ (question.buttons.size(), 2u);
    EXPECT_EQ (question.buttons[0].text, "Continue");
    EXPECT_EQ (question.buttons[0].result, 1);
    EXPECT_EQ (question.buttons[1].text, "Cancel");
    EXPECT_EQ (question.buttons[1].result, 0);

    // Nothing happens while the question is open.
    EXPECT_EQ (devicesNode().getNumChildren(), 1);

    alerts.answer ("Cancel");
    // An object is removed only when messages are handled, so a removal started in spite of the
    // cancel would not show without this.
    testing_support::pumpMessages();
    EXPECT_EQ (devicesNode().getNumChildren(), 1);
    EXPECT_EQ (currentDevice(), 0);
    EXPECT_TRUE (users.log.isEmpty());
    EXPECT_EQ (manager().getDevices().size(), 1u);
}

TEST_F (DeviceManagerTest, UsedDeviceWithContinueLosesItsMappingsFirstThenItsNode)
{
    ScriptedAlerts alerts { *engine };
    FakeDeviceUsers users { *engine };
    auto device = addTestDevice();
    const auto id = device->getUniqueId();
    manager().setCurrentDevice (device->getTree());
    users.usedIds.insert (id);

    manager().askToRemoveDevice (device->getTree());
    alerts.answer ("Continue");

    EXPECT_EQ (users.log, juce::StringArray ({ "removeEntities " + juce::String (id) + " (node present)" }));
    EXPECT_EQ (devicesNode().getNumChildren(), 0);
    EXPECT_EQ (currentDevice(), -1);

    // Node and current index are settled as soon as the question is answered; only the object
    // waits for the message thread.
    testing_support::pumpMessages();
    EXPECT_TRUE (manager().getDevices().empty());
}

TEST_F (DeviceManagerTest, RemovingTheCurrentDeviceNeedsAValidCurrentDevice)
{
    addTestDevice();
    auto second = addTestDevice();

    EXPECT_FALSE (manager().removeCurrentDevice());
    // With two devices the valid indices are 0 and 1, so 2 is one past the end and is refused like
    // the -1 before it. It is written into the tree directly because setCurrentDevice takes a node
    // and not an index.
    devicesNode().setProperty (IDs::CurrentDevice, 2, nullptr);
    EXPECT_FALSE (manager().removeCurrentDevice());
    EXPECT_EQ (devicesNode().getNumChildren(), 2);

    manager().setCurrentDevice (second->getTree());
    EXPECT_TRUE (manager().removeCurrentDevice());
    EXPECT_EQ (devicesNode().getNumChildren(), 1);
    EXPECT_EQ (currentDevice(), -1);
    testing_support::pumpMessages();
    EXPECT_EQ (manager().getDevices().size(), 1u);
    EXPECT_NE (manager().getDevices()[0], second);
}

TEST_F (DeviceManagerTest, NodeRemovedByUndoTakesItsDeviceAlongButDeeperRemovalsDoNot)
{
    juce::UndoManager undo;
    auto device = addTestDevice();
    const auto id = device->getUniqueId();
    auto node = device->getTree();

    // A child of the device's node carrying the id is not a device.
    juce::ValueTree inner ("FEEDBACK");
    inner.setProperty (IDs::DeviceUniqueId, id, nullptr);
    node.appendChild (inner, nullptr);
    // A ValueTree reports the removal of a child to listeners further up as well, so the manager
    // hears of this one and has to notice that the parent is not the devices node.
    node.removeChild (inner, nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (manager().getDevices().size(), 1u);

    // Two transactions, so that each undo further down takes back one step: first the removal of
    // the device's node, then the addition of the blank one.
    undo.beginNewTransaction();
    devicesNode().appendChild (juce::ValueTree (IDs::DEVICE), &undo);
    undo.beginNewTransaction();
    devicesNode().removeChild (node, &undo);
    testing_support::pumpMessages();
    EXPECT_TRUE (manager().getDevices().empty());

    // Undoing the addition of a node without an id removes no device.
    auto other = addTestDevice();
    undo.undo();
    undo.undo();
    testing_support::pumpMessages();
    // The first undo brought the old device's node back, yet no object was made for it: objects
    // come from binding a project or adding a device, so the later device is the only one.
    EXPECT_EQ (manager().getDevices().size(), 1u);
    EXPECT_EQ (manager().getDevices()[0], other);
}

TEST_F (DeviceManagerTest, DefaultGloveTypeSkipsTheChooserOnlyWhenItNamesAGloveGeneration)
{
    TemporaryUserFolders folders;
    ProvidedSettings settings { *engine };

    struct Chooser : GloveTypeChooser
    {
        explicit Chooser (Engine& engine) : handed (engine, this) {}
        // Keeps the callback instead of calling it, so that a test can see the question still open
        // and answer it when it likes.
        void chooseGloveType (std::function<void (juce::String)> onChosen) override { pending.push_back (onChosen); }
        std::vector<std::function<void (juce::String)>> pending;
        testing_support::HandedPart<GloveTypeChooser> handed;
    } chooser { *engine };

    // The value has to match a glove type exactly: one that differs only in case still asks, and
    // so does a ring. "OndoGloveDevice" skips the chooser although no class for it is registered
    // here.
    for (auto [setting, asks] : std::vector<std::pair<const char*, bool>> { { "OndoGloveDevice", false },
                                                                            { "OndoGloveV2Device", false },
                                                                            { "DuverGloveDevice", false },
                                                                            { "", true },
                                                                            { "HaloRingDevice", true },
                                                                            { "duverglovedevice", true } })
    {
        settings.setValue (IDs::DefaultGloveType, juce::String (setting));
        // A callback kept from the round before refers to that round's list of choices, which no
        // longer exists.
        chooser.pending.clear();
        juce::StringArray chosen;

        manager().askForGloveType ([&] (juce::String type) { chosen.add (type); });

        if (asks)
        {
            ASSERT_EQ (chooser.pending.size(), 1u) << setting;
            EXPECT_TRUE (chosen.isEmpty());
            chooser.pending[0]("DuverGloveDevice");
            EXPECT_EQ (chosen, juce::StringArray ({ "DuverGloveDevice" }));
        }
        else
        {
            EXPECT_TRUE (chooser.pending.empty()) << setting;
            EXPECT_EQ (chosen, juce::StringArray ({ setting }));
        }
    }
}

namespace
{
/** A device that reports itself as one of the glove kinds. */
class FakeGlove final : public StubDevice
{
public:
    FakeGlove (DeviceManager& manager, const juce::ValueTree& node, juce::Identifier type)
        : StubDevice (manager, type, "Glove")
    {
        // Binds the node during construction, so that the device already answers for it when the
        // factory returns it.
        setTree (node);
    }

    juce::String getIconName() const override { return "glove"; }
};
} // namespace

TEST_F (DeviceManagerTest, DisconnectingAllGlovesReachesOnlyTheGloveKinds)
{
    // Each factory holds its own copy of the type, since the loop variable is gone by the time a
    // device is made.
    for (auto type : { IDs::DuverGloveDevice, IDs::OndoGloveV2Device })
        engine->devices().registerDeviceKind (type, "Ondo Glove",
                                              [type] (const juce::ValueTree& node, DeviceManager& manager)
                                              { return std::make_shared<FakeGlove> (manager, node, type); });

    auto duver = manager().addNewDevice ("DuverGloveDevice", 0);
    // Sits between the two gloves in the manager's list and has to be passed over.
    addTestDevice();
    auto ondo = manager().addNewDevice ("OndoGloveV2Device", 1);

    // The first glove was connected, the second was not: only the first is handed back, to connect again later.
    std::vector<Device*> disconnected;
    // The setter returns the disconnector that was in place. It is put back right after the call,
    // because this lambda refers to local variables of the test and must not stay in the engine.
    // The reconnector below is treated the same way.
    auto installed = engine->devices().setGloveDisconnector (
        [&] (Device& d)
        {
            disconnected.push_back (&d);
            return &d == duver.get();
        });
    const auto wereConnected = manager().disconnectAllGloves();
    engine->devices().setGloveDisconnector (std::move (installed));

    EXPECT_EQ (disconnected, (std::vector<Device*> { duver.get(), ondo.get() }));
    ASSERT_EQ (wereConnected.size(), 1u);
    // The gloves come back as weak pointers, so a glove removed before it could be reconnected is
    // not kept alive by the list.
    EXPECT_EQ (wereConnected[0].lock(), duver);

    std::vector<Device*> reconnected;
    auto reconnector = engine->devices().setGloveReconnector ([&] (Device& d) { reconnected.push_back (&d); });
    engine->devices().reconnectGloves (wereConnected);
    engine->devices().setGloveReconnector (std::move (reconnector));
    EXPECT_EQ (reconnected, (std::vector<Device*> { duver.get() }));
}

TEST_F (DeviceManagerTest, ConversionReloadsTheProjectWithTheNodeRetypedAndItsIdKept)
{
    Project project { *engine };
    // Loading binds the manager to the project's own tree. The fixture's root, and the helpers
    // that read it, no longer show the manager's devices from here on.
    project.loadProject (Project::createEmptyProjectTree());

    auto device = addTestDevice();
    const auto id = device->getUniqueId();
    // Three values that belong to the old kind. After the conversion the name and the serial
    // number have to be gone and the training set has to read as empty, while the id stays.
    device->getTree().setProperty (IDs::UserDeviceName, "Left Hand", nullptr);
    device->getTree().setProperty (IDs::PostureTrainingSet, "12.abcdef", nullptr);
    device->getTree().setProperty (IDs::SerialNumber, "OG-0001", nullptr);
    auto other = addTestDevice();

    // A mapping that refers to the device by its id.
    juce::ValueTree mapping ("MAPPINGINPUT");
    mapping.setProperty (IDs::DeviceUniqueId, id, nullptr);
    project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (mapping, nullptr);
    // Kept as a copy because == on trees asks whether they are the same node, whereas
    // isEquivalentTo compares their contents, which is what has to survive a reload.
    const auto arrangementsBefore = project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).createCopy();

    DeviceListenerRecorder oldDevice;
    device->addListener (&oldDevice);
    registerRecordingKind (IDs::SondiDevice);

    manager().convertDeviceType (id, "SondiDevice");

    // Only the converted node is of the recorded kind. The other device is made again too, but by
    // the test device's own factory, which records nothing.
    ASSERT_EQ (receivedNodes.size(), 1u);
    const auto& converted = receivedNodes[0];
    EXPECT_EQ (converted.getProperty (IDs::DeviceType).toString(), "SondiDevice");
    EXPECT_EQ ((int) converted.getProperty (IDs::DeviceUniqueId), id);
    EXPECT_FALSE (converted.hasProperty (IDs::UserDeviceName));
    EXPECT_EQ (converted.getProperty (IDs::PostureTrainingSet).toString(), "");
    EXPECT_FALSE (converted.hasProperty (IDs::CalibrationParameters));
    EXPECT_FALSE (converted.hasProperty (IDs::SerialNumber)) << "the serial number is the old kind's device's";

    // No messages are pumped here: on this path the old objects have been told of their end by the
    // time the call returns, unlike the object of a removed node.
    EXPECT_EQ (oldDevice.removed, std::vector<int> { id });
    EXPECT_EQ (manager().getDevices().size(), 2u);
    EXPECT_NE (manager().getDeviceWithUniqueId (id), device);
    // The reload rebuilds the whole list, so even the device that was not converted is a new
    // object under its old id. Pointers taken before a conversion have to be looked up again by
    // id.
    EXPECT_NE (manager().getDeviceWithUniqueId (other->getUniqueId()), other);
    EXPECT_EQ (manager().getDeviceManagerTree(), project.getTree().getChildWithName (IDs::DEVICEMANGER));
    EXPECT_TRUE (project.getTree().getChildWithName (IDs::ARRANGEMENTMANAGER).isEquivalentTo (arrangementsBefore));
    // The recorder was declared after the device and is destroyed before it, so it has to leave
    // the listener list first.
    device->removeListener (&oldDevice);
}

TEST_F (DeviceManagerTest, ConversionOpensTheConvertedCopyThroughTheProgramsOwnWayOfOpeningWhereItHasOne)
{
    // The program's open also gives the window the new tree: the project left alone here keeps the old one.
    struct RecordingOpener final : ProjectOpener
    {
        void openEditedProject (const juce::ValueTree& root) override { opened.push_back (root); }
        std::vector<juce::ValueTree> opened;
    } opener;

    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    const auto id = addTestDevice()->getUniqueId();
    registerRecordingKind (IDs::SondiDevice);
    // With an opener provided, the manager gives it the converted copy and does not reload the
    // project itself.
    const auto registration = engine->provide<ProjectOpener> (opener);
    const auto before = project.getTree();

    manager().convertDeviceType (id, "SondiDevice");

    ASSERT_EQ (opener.opened.size(), 1u);
    const auto node = opener.opened[0].getChildWithName (IDs::DEVICEMANGER).getChild (0);
    EXPECT_EQ (node[IDs::DeviceType].toString(), "SondiDevice");
    EXPECT_EQ ((int) node[IDs::DeviceUniqueId], id);
    EXPECT_NE (opener.opened[0], before);
    EXPECT_EQ (project.getTree(), before);
    // The kind is registered, so a reload would have built such a device and recorded its node; an
    // empty list shows that there was none.
    EXPECT_TRUE (receivedNodes.empty());
}

TEST_F (DeviceManagerTest, ConversionReloadsTheProjectOfItsOwnEngineWhileAnotherEngineHasAProject)
{
    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    auto& devices = manager();
    const auto id = addTestDevice()->getUniqueId();
    registerRecordingKind (IDs::SondiDevice);

    // Another engine with its project, both made later.
    KorvelEngine other (Engine::Options { .runsDeviceThread = false });
    Project otherProject { other };
    otherProject.loadProject (Project::createEmptyProjectTree());
    const auto otherDevicesBefore = otherProject.getTree().getChildWithName (IDs::DEVICEMANGER).createCopy();

    devices.convertDeviceType (id, "SondiDevice");

    ASSERT_EQ (receivedNodes.size(), 1u);
    EXPECT_EQ ((int) receivedNodes[0].getProperty (IDs::DeviceUniqueId), id);
    EXPECT_EQ (devices.getDeviceManagerTree(), project.getTree().getChildWithName (IDs::DEVICEMANGER));
    EXPECT_TRUE (otherProject.getTree().getChildWithName (IDs::DEVICEMANGER).isEquivalentTo (otherDevicesBefore));
}

TEST_F (DeviceManagerTest, ConversionToAKindNotAvailableOrOfAMissingDeviceChangesNothing)
{
    Project project { *engine };
    project.loadProject (Project::createEmptyProjectTree());
    auto device = addTestDevice();
    const auto treeBefore = project.getTree();

    // Two kinds that have no factory in this engine, then a kind that has one but an id below the
    // range in which ids are given out.
    for (auto [id, type] : std::vector<std::pair<int, const char*>> { { device->getUniqueId(), "HaloRingDevice" },
                                                                      { device->getUniqueId(), "OndoGloveDevice" },
                                                                      { 1, "TestDevice" } })
    {
        testing::internal::CaptureStderr();
        manager().convertDeviceType (id, type);
        const auto report = testing::internal::GetCapturedStderr();

        EXPECT_FALSE (report.empty()) << type;
        // This compares identity, so even a reload that ended with equal contents would fail here.
        // The list of devices is checked in the same way, by the object itself.
        EXPECT_EQ (project.getTree(), treeBefore) << type;
        EXPECT_EQ (manager().getDevices(), std::vector<std::shared_ptr<Device>> { device }) << type;
        EXPECT_EQ (device->getTree().getProperty (IDs::DeviceType).toString(), "TestDevice");
    }
}
