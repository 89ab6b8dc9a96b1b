#include "devices/ring/RingTestValues.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/MockBluez.h"

#include "devices/ring/BleIDs.h"
#include "devices/ring/HaloRing.h"
#include "devices/ring/HaloRingIDs.h"
#include "devices/ring/RingKinds.h"
#include "platform/BluezBleStack.h"

using testing_support::runMessageLoopUntil;

namespace
{
using namespace ring_test;

struct LatestStatus final : public Device::StatusListener
{
    void statusChanged (int, const juce::Identifier& property, const juce::var& value) override
    {
        entries.set (property.toString(), value);
    }

    juce::NamedValueSet entries;
};
} // namespace

/**
    The ring device over the program's BlueZ stack, against the simulated ring
    of the mock BlueZ on a private bus: found, connected, set up, streaming,
    answering and taking commands.
*/
class HaloRingOnBluezTest : public EngineTest
{
protected:
    void SetUp() override
    {
        stack = std::make_unique<BluezBleStack>();
        platformSeams.set<BleStack> (stack.get()); // the ring's discovery is made with the engine
        EngineTest::SetUp();
        ASSERT_TRUE (bluez.isReady()) << "dbus-daemon and python3-dbusmock are needed";
        registerRingKinds (engine->devices());

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::HaloRingDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20003, nullptr);
        device = std::dynamic_pointer_cast<HaloRing> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        device = nullptr;
        EngineTest::TearDown(); // the discoverer goes with the engine, while the stack is still there
        stack = nullptr;
        testing_support::pumpMessages();
    }

    /** The decoded messages the ring was sent, as hexadecimal text. */
    juce::StringArray frames()
    {
        juce::StringArray found;

        for (auto& line : bluez.command ("frames"))
            if (line.rfind ("frame ", 0) == 0)
                found.add (line.substr (6));

        return found;
    }

    /** The events of one input queued so far, dropping the others. */
    std::vector<float> take (const juce::Identifier& input)
    {
        DeviceInputEvent e;

        while (device->popEvent (e))
            if (device->getInput (e.inputIndex)->getIdentifier() == input)
                taken.push_back (e.value);

        return taken;
    }

    MockBluez bluez;
    std::unique_ptr<BluezBleStack> stack;
    std::shared_ptr<HaloRing> device;
    std::vector<float> taken;
};

TEST_F (HaloRingOnBluezTest, TheRingIsFoundConnectedAndStreamsAnswersAndTakesCommands)
{
    auto* discoverer = engine->find<HaloRingDiscoverer>();
    ASSERT_NE (discoverer, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return discoverer->getNumDevices ({}) == 1; }, busWaitMs))
        << "the radio comes on, the discoverer scans and the peripheral named \"Halo 12\" is listed";

    const auto entry = discoverer->getDevice ("ab-89-67-45-23-01", DiscoveredDevice::bluetooth);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, "Halo 12");

    device->connectToDevice (entry);
    EXPECT_EQ ((int) device->getConnectionStateValue().getValue(), 3);

    // The set-up runs until the ring notifies.
    bool notifying = false;

    for (int tries = 0; tries < 100 && ! notifying; ++tries)
    {
        runMessageLoopUntil ([] { return false; }, 100);
        notifying = bluez.command ("notifying") == std::vector<std::string> { "notifying yes" };
    }

    ASSERT_TRUE (notifying);

    bluez.command ("stream 0 0 0 1.7");
    ASSERT_TRUE (
        runMessageLoopUntil ([&] { return (int) device->getConnectionStateValue().getValue() == 1; }, busWaitMs));
    // The state is posted before the record's inputs are set, on another thread: wait for them too.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! take (IDs::TapEvent).empty(); }, busWaitMs));
    EXPECT_EQ (taken, std::vector<float> { 1.0f });

    bluez.command ("button 2 2");
    taken.clear();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! take (IDs::ButtonLongPressC).empty(); }, busWaitMs));

    // The timer asks for the battery and the firmware, and the ring answers.
    LatestStatus status;
    device->addStatusListener (&status);
    advance (HaloRing::timerIntervalMs);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return status.entries.contains ("FirmwareVersion"); }, busWaitMs));
    device->removeStatusListener (&status);
    EXPECT_FLOAT_EQ ((float) status.entries["BatteryPercentage"], 0.87f);
    EXPECT_EQ ((int) status.entries["BatteryIsCharging"], 0);
    EXPECT_EQ (status.entries["FirmwareVersion"].toString(), "1.7.5");

    // Set Forwards and a display with the first LED lit reach the ring whole.
    device->setForwards();
    juce::MemoryBlock leds (45, true);
    static_cast<std::uint8_t*> (leds.getData())[0] = 1;
    device->sendDisplay (leds.toBase64Encoding());

    const auto display = "01082d00ff" + juce::String::repeatedString ("00", 44);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return frames().contains (display); }, busWaitMs));
    EXPECT_EQ (frames(), juce::StringArray ("01020000", "01030000", "01070000", display));
}
