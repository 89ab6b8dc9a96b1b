/*
 * Checks how connections to sensor modules drive the link library, using a fake library that
 * records commands, connections and frees and hands back scripted responses. Tests that make a
 * connection create the fake first; locals are destroyed in reverse order, so the connection goes
 * while the fake still exists. The first tests send commands and follow completions through a UDP
 * connection, and the later ones check which connection or configuration a discovered device or
 * scanned module yields, with null for those that yield none.
 */
#include "devices/DiscoveredDevice.h"
#include "devices/sensormodule/SensorModuleConnection.h"
#include "devices/sensormodule/SensorModuleJson.h"
#include "devices/sensormodule/SensorModuleScanning.h"
#include "support/FakeSensorLinkLibrary.h"

#include <gtest/gtest.h>

using namespace sensorlink;

namespace
{
std::shared_ptr<SensorModuleConnection> makeUdpConnection()
{
    return std::make_shared<SensorModuleConnection> (UdpConnectionConfig ("127.0.0.1", 9001, 9002));
}
} // namespace

TEST (SensorModuleConnection, HandsTheLibraryTheExactCommandWithTwoRetriesAndHalfASecond)
{
    FakeSensorLinkLibrary library;
    library.setResponses ({ R"({"led":"#00FF00"})" });
    auto connection = makeUdpConnection();

    const auto command = makeJsonCommandString ("led", "#00FF00");
    // No retry count or timeout is passed, so the 2 retries and 500 ms expected below are the
    // defaults of sendCommand.
    const auto response = connection->sendCommand (command);

    ASSERT_EQ (library.sentCommands().size(), 1u);
    EXPECT_EQ (library.sentCommands()[0].text, R"({"led":"#00FF00"})");
    EXPECT_EQ (library.sentCommands()[0].retries, 2u);
    EXPECT_EQ (library.sentCommands()[0].timeoutMs, 500u);
    ASSERT_TRUE (response.has_value());
    EXPECT_EQ (response->json, R"({"led":"#00FF00"})");
    EXPECT_FALSE (response->error.has_value());
}

TEST (SensorModuleConnection, SeveralCommandsGiveOneResponseEachInOrderAndTheArrayIsFreed)
{
    FakeSensorLinkLibrary library;
    library.setResponses ({ R"({"a":1})", "", R"({"c":3})" });
    auto connection = makeUdpConnection();

    const auto responses =
        connection->sendCommands ({ makeJsonCommandNull ("a"), makeJsonCommandNull ("b"), makeJsonCommandNull ("c") });

    ASSERT_EQ (responses.size(), 3u);
    EXPECT_TRUE (responses[0].has_value());
    // An unanswered command keeps its place as an empty optional, so the third answer stays at
    // index 2 and callers can match responses to commands by position.
    EXPECT_FALSE (responses[1].has_value()) << "the second command got no answer";
    EXPECT_EQ (responses[2]->json, R"({"c":3})");
    // One array is freed for the whole batch of three, not one per response.
    EXPECT_EQ (library.numFreedArrays(), 1);

    bool called = false;
    connection->sendCommandsAsync (
        { makeJsonCommandNull ("self_test") },
        [&] (const std::vector<std::optional<CommandMessage>>& r)
        {
            // The flag is a local captured by reference and is read right after the call returns,
            // so the completion has to run before then.
            called = true;
            EXPECT_EQ (r.size(), 1u);
        },
        0, 5000);

    EXPECT_TRUE (called);
    EXPECT_EQ (library.sentCommands().back().text, R"({"self_test":null})");
    // The explicit 0 and 5000 must reach the library unchanged, not replaced by the 2 and 500 seen
    // in the first test.
    EXPECT_EQ (library.sentCommands().back().retries, 0u);
    EXPECT_EQ (library.sentCommands().back().timeoutMs, 5000u);
    EXPECT_EQ (library.numFreedArrays(), 2);
}

TEST (SensorModuleConnection, AnEmptyCompletionIsAllowedAndAnUncalledOneGoesWithTheConnection)
{
    FakeSensorLinkLibrary library;
    auto connection = makeUdpConnection();
    // With no completion given, the command must still be sent and the connection must not try to
    // call one.
    connection->sendCommandAsync (makeJsonCommandInt ("vibrate", 14), {});
    EXPECT_EQ (library.sentCommands().size(), 1u);

    // The double never completes an open, as when a connection is freed first.
    auto captured = std::make_shared<int> (0);
    connection->openAsync ([captured] (SENSORLINK_Result) {});
    // One owner is this test, the other the completion held for the pending open.
    EXPECT_EQ (captured.use_count(), 2);

    // This drops the test's only reference. If the pending open kept the connection alive, the
    // count below would stay at 2 and nothing would be freed.
    connection.reset();
    EXPECT_EQ (captured.use_count(), 1) << "the waiting completion was released with the connection";
    EXPECT_EQ (library.numFreedConnections(), 1);
}

TEST (SensorModuleConnection, ConnectionsForDiscoveredDevicesByKind)
{
    FakeSensorLinkLibrary library;

    auto udp = std::make_shared<UDPDiscoveredDevice> ("Ondo Glove Left", "OG-1", juce::IPAddress ("10.0.0.7"),
                                                      (juce::uint16) 9001, (juce::uint16) 9002);
    auto udpWithoutAddress = std::make_shared<UDPDiscoveredDevice> ("Ondo Glove Left", "OG-2", juce::IPAddress(),
                                                                    (juce::uint16) 7001, (juce::uint16) 7002);
    udpWithoutAddress->ipAddresses.clear();
    auto usb = std::make_shared<USBDiscoveredDevice> ("Ondo Glove Right", "OG-3", "/dev/ttyACM0");

    EXPECT_NE (makeConnectionForDiscoveredDevice (udp), nullptr);
    EXPECT_NE (makeConnectionForDiscoveredDevice (udpWithoutAddress), nullptr);
    EXPECT_NE (makeConnectionForDiscoveredDevice (usb), nullptr);

    const auto made = library.madeConnections();
    ASSERT_EQ (made.size(), 3u);
    EXPECT_EQ (made[0].type, SENSORLINK_ConnectionTypeUdp);
    EXPECT_EQ (made[0].address, "10.0.0.7");
    EXPECT_EQ (made[0].sendPort, 9001);
    EXPECT_EQ (made[0].receivePort, 9002);
    EXPECT_EQ (made[1].address, "127.0.0.1");
    EXPECT_EQ (made[1].sendPort, 7001);
    EXPECT_EQ (made[2].type, SENSORLINK_ConnectionTypeUsb);
    EXPECT_EQ (made[2].address, "/dev/ttyACM0");

    const std::shared_ptr<DiscoveredDevice> unreachable[] = {
        std::make_shared<SerialDiscoveredDevice> ("M", "S1", "/dev/ttyS0", 115200, false),
        std::make_shared<BluetoothDiscoveredDevice> ("M", "00:11:22", "info"),
        std::make_shared<TCPDiscoveredDevice> ("M", "T1", juce::IPAddress ("10.0.0.8"), (juce::uint16) 80),
        // A record whose kind does not match its class.
        std::make_shared<DiscoveredDevice> ("M", "X", DiscoveredDevice::udp),
        nullptr,
    };

    for (auto& device : unreachable)
        EXPECT_EQ (makeConnectionForDiscoveredDevice (device), nullptr);

    // Still the three from above: the rejected devices were turned away before the library was
    // asked for a connection.
    EXPECT_EQ (library.madeConnections().size(), 3u);
}

TEST (SensorModuleConnection, ConfigurationsForScannedModulesByType)
{
    using Library = FakeSensorLinkLibrary;

    auto usb = makeConnectionConfigForSensorModule (Library::usbDevice ("M", "1", "/dev/ttyACM3"));
    // The factory returns a base pointer, so the cast proves the concrete type; the assertion
    // stops the test before the next line could dereference null.
    ASSERT_NE (dynamic_cast<UsbConnectionConfig*> (usb.get()), nullptr);
    EXPECT_STREQ (dynamic_cast<UsbConnectionConfig*> (usb.get())->port_name, "/dev/ttyACM3");

    auto serial =
        makeConnectionConfigForSensorModule (Library::deviceOfType (SENSORLINK_ConnectionTypeSerial, "M", "1"));
    ASSERT_NE (dynamic_cast<SerialConnectionConfig*> (serial.get()), nullptr);
    EXPECT_EQ (dynamic_cast<SerialConnectionConfig*> (serial.get())->baud_rate, 115200u);

    EXPECT_NE (
        dynamic_cast<BluetoothConnectionConfig*> (
            makeConnectionConfigForSensorModule (Library::deviceOfType (SENSORLINK_ConnectionTypeBluetooth, "M", "1"))
                .get()),
        nullptr);

    // UDP gives no configuration here, although a discovered UDP device does get a connection
    // above; 99 covers a type number outside the handled ones.
    for (int type : { (int) SENSORLINK_ConnectionTypeTcp, (int) SENSORLINK_ConnectionTypeUdp, 99 })
        EXPECT_EQ (makeConnectionConfigForSensorModule (Library::deviceOfType (type, "M", "1")), nullptr);
}

TEST (SensorModuleConnection, ConfigurationsNameThemselvesThroughTheLibrary)
{
    const UsbConnectionConfig usb ("/dev/ttyACM0");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with USB.
    EXPECT_EQ (usb.toString().rfind ("USB", 0), 0u) << usb.toString();
    EXPECT_NE (usb.toString().find ("/dev/ttyACM0"), std::string::npos);

    // A long port name is cut to the record's 255 bytes, not past its end.
    const UsbConnectionConfig longName (std::string (400, 'x'));
    // Building the string stops at the first null character, so a length of 255 from 400
    // characters also shows that the cut name is terminated.
    EXPECT_EQ (std::string (longName.port_name).size(), 255u);
}
