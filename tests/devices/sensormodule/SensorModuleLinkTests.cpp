/*
 * Runs the same checks on both kinds of device that hold a SensorModuleLink, so that neither can
 * drift from the shared behaviour. A table row supplies what differs: how to register the kind and
 * how to reach its link and its connection state. The fixture creates the device, the test
 * connects it through DeviceConnectionClient, and the fake library records the connections made
 * and delivers messages through them. Its record lasts across the rows of a test, so connections
 * are counted relative to an earlier count.
 */
#include "core/LivePathThread.h"
#include "devices/gloves/OndoGlove.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "support/FakeSensorLinkLibrary.h"
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"

#include <thread>

namespace
{
/** A kind of device reached through the sensor connection library, as a table row. */
struct LinkedKind
{
    const char* name;
    const juce::Identifier& type;
    void (*registerKind) (DeviceManager&);
    // Plain function pointers suffice because the lambdas capture nothing; a device of the wrong
    // kind makes the reference cast throw.
    SensorModuleLink& (*linkOf) (Device&);
    juce::Value& (*stateOf) (Device&);
};

const LinkedKind linkedKinds[] = {
    { "2025 glove", IDs::OndoGloveV2Device, &OndoGlove::registerKind,
      [] (Device& d) -> SensorModuleLink& { return dynamic_cast<OndoGlove&> (d).getLink(); },
      [] (Device& d) -> juce::Value& { return dynamic_cast<OndoGlove&> (d).getConnectionStateValue(); } },
    { "sensor module", IDs::SensorModuleDevice, &SensorModuleDevice::registerKind,
      [] (Device& d) -> SensorModuleLink& { return dynamic_cast<SensorModuleDevice&> (d).getLink(); },
      [] (Device& d) -> juce::Value& { return dynamic_cast<SensorModuleDevice&> (d).getConnectionStateValue(); } },
};
} // namespace

/** What every device on a sensor-module link shares: which devices it refuses and on which thread it hears. */
class SensorModuleLinkTest : public GloveTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<DeviceUserInterface> (&ui); }

    std::shared_ptr<Device> add (const LinkedKind& kind)
    {
        // The kind is registered before the node naming it in DeviceType is turned into a device.
        kind.registerKind (manager());
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, kind.type.toString(), nullptr);
        auto device = manager().createDevice (node);
        settle();
        return device;
    }

    FakeSensorLinkLibrary library;
    RecordingDeviceUserInterface ui;
};

TEST_F (SensorModuleLinkTest, NoDeviceToConnectToLeavesEitherKindDisconnectedWithoutAConnection)
{
    for (auto& kind : linkedKinds)
    {
        SCOPED_TRACE (kind.name);
        library.completeOpensWith (SENSORLINK_ResultOk);
        auto device = add (kind);
        auto& client = dynamic_cast<DeviceConnectionClient&> (*device);
        client.connectToDevice (std::make_shared<USBDiscoveredDevice> ("Module", "M-1", "/dev/ttyACM0"));
        settle();
        // Without a connection that is really open, the disconnected state checked below would
        // prove nothing.
        ASSERT_EQ ((int) kind.stateOf (*device).getValue(), SensorModuleLink::connectedUsb);
        const auto made = library.madeConnections().size();

        // A device the discovery let go of meanwhile: the open connection closes and nothing new is made.
        client.connectToDevice (nullptr);
        // No settle() comes in between: the state must already have changed when connectToDevice
        // returns.
        EXPECT_EQ ((int) kind.stateOf (*device).getValue(), SensorModuleLink::disconnected);
        EXPECT_EQ (kind.linkOf (*device).getConnection(), nullptr);
        EXPECT_EQ (library.madeConnections().size(), made);

        // The next row then starts without this row's device.
        manager().removeAllDevices();
        settle();
    }
}

TEST_F (SensorModuleLinkTest, EitherKindHearsItsMessagesOnTheReceiveThreadAtTheLivePathsPriority)
{
    for (auto& kind : linkedKinds)
    {
        SCOPED_TRACE (kind.name);
        auto device = add (kind);
        // If this is 1 after the first row, the second must bring the size to 2 and deliver
        // through index 1.
        const auto first = library.madeConnections().size();
        dynamic_cast<DeviceConnectionClient&> (*device).connectToDevice (std::make_shared<UDPDiscoveredDevice> (
            "Module", "M-2", juce::IPAddress ("127.0.0.1"), (juce::uint16) 9001, (juce::uint16) 9002));

        const auto made = library.madeConnections();
        ASSERT_EQ (made.size(), first + 1);
        // Comparing optionals also fails when no priority was given at all.
        EXPECT_EQ (made.back().receiveThreadPriority, std::optional<int> (getLivePathRealtimePriority()));

        // A message through the connection reaches the device, and tells the watcher it is not silent.
        advance (1000);
        // The clock has moved on since connecting, so a last message time equal to now can only
        // come from this delivery.
        library.deliverQuaternion (made.size() - 1, { 0, 1.0f, 0.0f, 0.0f, 0.0f });
        EXPECT_GT (device->getNumQueuedEvents(), 0);
        EXPECT_EQ (kind.linkOf (*device).getWatcher().getLastMessageTime(), clock.currentTimeMillis());

        manager().removeAllDevices();
        settle();
    }
}
