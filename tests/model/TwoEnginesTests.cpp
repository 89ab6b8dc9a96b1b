#include "core/Clock.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "devices/other/PhoneDiscoverer.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/MappingInput.h"
#include "model/Project.h"
#include "model/Scene.h"
#include "outputs/GlobalMuteOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
using MessageList = std::vector<std::vector<juce::uint8>>;

/** One engine of the test's with the project open in it, playing into a MIDI port double of its own. */
struct PlayingEngine
{
    PlayingEngine (Engine::Options options, const juce::ValueTree& projectTree)
        : engine (std::make_unique<KorvelEngine> (options, PlatformSeams().set<VirtualMidiDriver> (driver.get()))),
          devices (engine->devices()),
          midi (engine->midiOutputs()),
          phones (engine->service<PhoneDiscoverer>())
    {
        // Made while this engine is the one running: the kind and the project are this engine's.
        devices.registerDeviceKind (TestDevice::type, "Test Device",
                                    [] (const juce::ValueTree& node, DeviceManager& manager)
                                    { return std::make_shared<TestDevice> (manager, node); });
        midi.openVirtualPort();
        project = std::make_unique<Project> (*engine);
        project->loadProject (projectTree);
        arrangements = engine->find<ArrangementManager>();
        arrangements->setTree (project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER));
        settle();
    }

    ~PlayingEngine()
    {
        project = nullptr;
        settle();
        engine = nullptr;
        driver = nullptr;
    }

    void settle()
    {
        do
            while (devices.getNumQueuedTasks() > 0)
                devices.runOnePass();
        while (testing_support::pumpMessages() > 0);

        devices.runOnePass();
    }

    /** Presses the pad of the project; returns the MIDI messages this engine's port double got for it. */
    MessageList press (float value)
    {
        auto pad = std::dynamic_pointer_cast<TestDevice> (devices.getDeviceWithUniqueId (21569));

        if (pad == nullptr)
        {
            ADD_FAILURE() << "the project's pad was not made";
            return {};
        }

        const auto before = driver->getSentBytes().size();
        pad->setInputValueFloat (TestDevice::event1, value);
        settle();
        midi.processDueMessages();
        const auto sent = driver->getSentBytes();
        return { sent.begin() + (std::ptrdiff_t) before, sent.end() };
    }

    std::unique_ptr<RecordingVirtualMidiDriver> driver = std::make_unique<RecordingVirtualMidiDriver>();
    std::unique_ptr<KorvelEngine> engine;
    DeviceManager& devices;
    MidiOutputManager& midi;
    PhoneDiscoverer& phones;
    std::unique_ptr<Project> project;
    ArrangementManager* arrangements = nullptr;
};

juce::ValueTree liveSet()
{
    const auto file = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects").getChildFile ("LiveSet.korvel");
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

Engine::Options optionsWithPhonePort (int port)
{
    Engine::Options options { .runsDeviceThread = false, .startsMidiSenderThreads = false };
    options.phones = { 0x7f000001, { port, 0, -1 } }; // answers on any free port; no broadcast leaves the machine
    return options;
}
} // namespace

TEST (TwoEngines, TheSameProjectPlaysOnEachIntoItsOwnPortWithItsOwnSettings)
{
    const auto project = liveSet();
    ASSERT_TRUE (project.isValid());

    // The second is made while the first still runs, and becomes the one running.
    PlayingEngine first (optionsWithPhonePort (24980), project.createCopy());
    first.arrangements->getArrangement().setCurrentActiveScene (1); // "Verse": the pad sends controller 20 on 2
    first.settle();

    PlayingEngine second (optionsWithPhonePort (24981), project.createCopy());
    second.arrangements->getArrangement().setCurrentActiveScene (2); // "Chorus": controller 21 on 3
    second.settle();

    ASSERT_NE (&first.devices, &second.devices);
    ASSERT_NE (&first.midi, &second.midi);

    EXPECT_EQ (first.phones.getPorts().phone, 24980);
    EXPECT_EQ (second.phones.getPorts().phone, 24981);

    EXPECT_EQ (first.press (1.0f), (MessageList { { 0xb1, 20, 127 } }));
    EXPECT_EQ (second.driver->getSentBytes(), MessageList()) << "the first engine's pad plays into its own port only";

    EXPECT_EQ (second.press (0.5f), (MessageList { { 0xb2, 21, 64 } }));
    EXPECT_EQ (first.driver->getSentBytes(), (MessageList { { 0xb1, 20, 127 } }));

    // The channel a new output takes is each engine's own.
    first.midi.setLastChannel (7);
    EXPECT_EQ (second.midi.getLastChannel(), 1);

    // A kind registered with one engine's factory is unknown to the other's.
    first.devices.registerDeviceKind ("OnlyFirst", "Only First",
                                      [] (const juce::ValueTree& node, DeviceManager& manager)
                                      { return std::make_shared<TestDevice> (manager, node); });
    EXPECT_TRUE (first.devices.isDeviceKindAvailable ("OnlyFirst"));
    EXPECT_FALSE (second.devices.isDeviceKindAvailable ("OnlyFirst"));
}

TEST (TwoEngines, AnOlderEnginesSceneBindsItsInputsToItsOwnDevicesWhileANewerOneRuns)
{
    const auto project = liveSet();
    ASSERT_TRUE (project.isValid());

    PlayingEngine first (optionsWithPhonePort (24983), project.createCopy());
    first.arrangements->getArrangement().setCurrentActiveScene (1); // "Verse": the pad sends controller 20 on 2
    first.settle();

    // The second, the one running from now on, has the same scenes but none of the devices.
    auto withoutDevices = project.createCopy();
    withoutDevices.getChildWithName (IDs::DEVICEMANGER).removeAllChildren (nullptr);
    PlayingEngine second (optionsWithPhonePort (24984), withoutDevices);

    // The first engine's verse lets go of its pad and names it again: it must find the pad among its own
    // engine's devices, not the running engine's.
    auto* verse = first.arrangements->getArrangement().getCurrentScene();
    ASSERT_NE (verse, nullptr);
    auto combination =
        verse->getTree().getChildWithName (IDs::MAPPINGINPUTLIST).getChild (0).getChildWithName (IDs::INPUTCOMBINATION);
    ASSERT_EQ (combination.getNumChildren(), 1);
    const auto pad = combination.getChild (0).createCopy();

    combination.removeAllChildren (nullptr);
    combination.appendChild (pad, nullptr);
    first.settle();
    second.settle();

    EXPECT_TRUE ((bool) combination[IDs::Valid]);
    EXPECT_EQ (first.press (1.0f), (MessageList { { 0xb1, 20, 127 } }));
    EXPECT_EQ (second.driver->getSentBytes(), MessageList());
}

TEST (TwoEngines, EachEnginesServicesAreMadeWithThatEnginesOptionsWhicheverWasMadeLast)
{
    auto first = std::make_unique<KorvelEngine> (optionsWithPhonePort (24982));
    auto second = std::make_unique<KorvelEngine> (optionsWithPhonePort (24983));

    auto* phones = first->find<PhoneDiscoverer>();
    ASSERT_NE (phones, nullptr);
    EXPECT_EQ (phones->getPorts().phone, 24982) << "made with the first engine's options";
    EXPECT_EQ (second->service<PhoneDiscoverer>().getPorts().phone, 24983);
}

TEST (TwoEngines, OutputsUseThePortAndProjectOfTheEngineTheyWereMadeForWhicheverWasMadeLast)
{
    const Engine::Options options { .runsDeviceThread = false, .startsMidiSenderThreads = false };

    // Each engine with its own port double and its own project.
    auto firstDriver = std::make_unique<RecordingVirtualMidiDriver>();
    auto first = std::make_unique<KorvelEngine> (options, PlatformSeams().set<VirtualMidiDriver> (firstDriver.get()));
    auto firstProject = std::make_unique<Project> (*first);
    firstProject->loadProject (Project::createEmptyProjectTree());

    auto secondDriver = std::make_unique<RecordingVirtualMidiDriver>();
    auto second = std::make_unique<KorvelEngine> (options, PlatformSeams().set<VirtualMidiDriver> (secondDriver.get()));
    auto secondProject = std::make_unique<Project> (*second);
    secondProject->loadProject (Project::createEmptyProjectTree());

    first->midiOutputs().openVirtualPort();
    EXPECT_TRUE (firstDriver->hasOpenPort());
    EXPECT_FALSE (secondDriver->hasOpenPort());

    juce::ValueTree muteNode (IDs::GLOBALMUTEOUTPUT);
    auto mute = std::make_shared<GlobalMuteOutputDevice> (muteNode, *first);
    mute->sendValueToOutput (1.0f);
    testing_support::pumpMessages();
    EXPECT_TRUE ((bool) firstProject->getTree()[IDs::GlobalMute]);
    while (first->devices().getNumQueuedTasks() > 0)
        first->devices().runOnePass(); // the engine's mirror follows on its device thread
    EXPECT_TRUE (first->getFlags().globalMute.load());
    EXPECT_FALSE ((bool) secondProject->getTree()[IDs::GlobalMute]) << "the project opened last is the other engine's";

    // The engines go before the doubles their ports were made with.
    mute = nullptr;
    secondProject = nullptr;
    firstProject = nullptr;
    second = nullptr;
    first = nullptr;
}

TEST (TwoEngines, EachEngineHandsItsNewNodesTheNextOfItsOwnLabelColours)
{
    const Engine::Options options { .runsDeviceThread = false, .startsMidiSenderThreads = false };
    auto first = std::make_unique<KorvelEngine> (options);
    auto second = std::make_unique<KorvelEngine> (options);

    const auto labelHue = [] (Engine& engine)
    {
        const auto input = std::make_shared<MappingInput> (juce::ValueTree (IDs::MAPPINGINPUT), nullptr, engine);
        const auto colour =
            ArgbColour ((juce::uint32) input->getProperty (IDs::LabelColour).toString().getHexValue32());

        for (int hue = Fuchsia; hue <= Pink; ++hue)
            if (getPaletteSwatchColour (hue) == colour)
                return hue;

        return -1;
    };

    // The other engine's new inputs in between take nothing from this one's turn.
    const auto before = labelHue (*first);

    for (int i = 0; i < 5; ++i)
        EXPECT_NE (labelHue (*second), -1);

    EXPECT_EQ (labelHue (*first), before == Pink ? Fuchsia : before + 1);
}

TEST (TwoEngines, EachEngineHandsItsNewNodesIdsOfItsOwnCount)
{
    ManualClock clock; // standing still: every node is made in the same millisecond
    const Engine::Options options { .runsDeviceThread = false, .startsMidiSenderThreads = false, .clock = &clock };
    auto first = std::make_unique<KorvelEngine> (options);
    auto second = std::make_unique<KorvelEngine> (options);

    const auto newNodeId = [] (Engine& engine)
    {
        const auto input = std::make_shared<MappingInput> (juce::ValueTree (IDs::MAPPINGINPUT), nullptr, engine);
        return (juce::int64) input->getProperty (IDs::UniqueId);
    };

    const auto firstId = newNodeId (*first);
    EXPECT_GE (firstId, clock.currentTimeMillis());
    EXPECT_NE (newNodeId (*second), newNodeId (*second));

    EXPECT_EQ (newNodeId (*first), firstId + 1) << "the other engine's nodes take nothing from this one's count";
}

namespace
{
/** An engine whose real device thread runs, with one test device whose inputs a listener counts on that thread. */
struct RunningEngine final : DeviceInput::Listener
{
    explicit RunningEngine (int phonePort)
    {
        auto options = optionsWithPhonePort (phonePort);
        options.runsDeviceThread = true;
        engine = std::make_unique<KorvelEngine> (options);
        TestDevice::registerKind (engine->devices());
        device = std::dynamic_pointer_cast<TestDevice> (engine->devices().createDevice (TestDevice::makeNode()));
        engine->devices().addDeviceInputListener (device->getUniqueId(), TestDevice::event1, this);
    }

    ~RunningEngine() override
    {
        engine->devices().removeDeviceInputListener (device->getUniqueId(), TestDevice::event1, this);
        device = nullptr;
        engine = nullptr;
    }

    void inputValueReceived (int, const juce::Identifier&, const DeviceInputEvent&) override { ++received; }
    void deviceRemoved (int) override {}
    void deviceInputsShouldBeRebuilt() override {}

    bool waitForReceived (int count) const
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (received.load() < count)
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    std::unique_ptr<KorvelEngine> engine;
    std::shared_ptr<TestDevice> device;
    std::atomic<int> received { 0 };
};
} // namespace

TEST (TwoEngines, ADevicesEventWakesOnlyTheDeviceThreadOfItsOwnEngine)
{
    RunningEngine first (24985), second (24986);

    // The listeners are in place once each thread has run what was posted to it.
    first.device->setInputValueFloat (TestDevice::event1, 0.5f);
    second.device->setInputValueFloat (TestDevice::event1, 0.5f);
    ASSERT_TRUE (first.waitForReceived (1));
    ASSERT_TRUE (second.waitForReceived (1));

    for (auto [from, other] : { std::pair { &first, &second }, std::pair { &second, &first } })
    {
        const auto otherWakes = other->engine->getDeviceEvents().getNumWakeUps();
        const auto otherReceived = other->received.load();

        // Each event waits to be delivered, so the thread is back asleep, or going there, for the next.
        for (int i = 1; i <= 50; ++i)
        {
            const auto before = from->received.load();
            from->device->setInputValueFloat (TestDevice::event1, (float) (i % 2));
            ASSERT_TRUE (from->waitForReceived (before + 1)) << "its own thread takes each event";
        }

        EXPECT_EQ (other->engine->getDeviceEvents().getNumWakeUps(), otherWakes) << "the other thread slept on";
        EXPECT_EQ (other->received.load(), otherReceived);
    }
}
