/*
 * Checks the glove's message layer without a device: OSC messages are built in memory, passed to
 * the readers, and the optional or plain value that comes back is compared. A refused message
 * shows as an empty optional, so the tests assert has_value before they look inside. The last
 * tests leave the messages for the packet counter and the connection settings, which are plain
 * values too. No state is shared between the tests.
 */
#include "devices/gloves/DuverConnectionSettings.h"
#include "devices/gloves/DuverMessages.h"
#include "devices/gloves/DuverPacketRateCounter.h"

#include <gtest/gtest.h>

using namespace DuverMessages;

namespace
{
// Builds an /ahoy answer from a string of type tags. The argument count is read before each add,
// so it is the index of the argument being added: "siis" gives the address at 0, 9000 at 1, 8000
// at 2 and the name at 3. A tag other than s or i adds a float, which is how a wrong type gets in.
OscMessage ahoyAnswer (const std::string& name, const std::string& tags = "siis")
{
    OscMessage m ("/ahoy");

    for (auto tag : tags)
    {
        if (tag == 's')
            m.addString (m.getNumArguments() == 0 ? "192.168.1.23" : name);
        else if (tag == 'i')
            m.addInt32 (m.getNumArguments() == 1 ? 9000 : 8000);
        else
            m.addFloat32 (1.0f);
    }

    return m;
}
} // namespace

// Both spellings of the prefix come out as "Ondo Glove", but the match is exact in case and allows
// no leading space. The serial is required, yet its length is not checked at this level: "X"
// passes.
TEST (DuverMessages, GloveNamesAreTakenApartByTheirPrefix)
{
    struct Case
    {
        const char* text;
        const char* displayName; // nullptr: refused
        const char* serial;
    };

    const Case cases[] = {
        { "Ondo Glove (Right) - AB12CD34", "Ondo Glove (Right)", "AB12CD34" },
        { "ON.DO Glove (Right) - AB12CD34", "Ondo Glove (Right)", "AB12CD34" },
        { "Ondo Glove (Left) - 00000001", "Ondo Glove (Left)", "00000001" },
        { "ON.DO Glove (Left) - X", "Ondo Glove (Left)", "X" },
        { "ondo glove (Right) - AB12CD34", nullptr, nullptr },
        { "ON.DO GLOVE (Right) - AB12CD34", nullptr, nullptr },
        { " Ondo Glove (Right) - AB12CD34", nullptr, nullptr },
        { "Ondo Glove (Right)", nullptr, nullptr },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = parseGloveName (c.text);
        // An assert, because a name that parses against expectation would otherwise be compared
        // with a null text below.
        ASSERT_EQ (parsed.has_value(), c.displayName != nullptr);

        if (parsed)
        {
            EXPECT_EQ (parsed->displayName, c.displayName);
            EXPECT_EQ (parsed->serialNumber, c.serial);
        }
    }
}

// The refused names have serials of seven and nine characters. The refused shapes have a float as
// third argument ("sifs") and a fifth argument after a complete answer ("siiss").
TEST (DuverMessages, AhoyAnswersNeedTheirShapeAndAnEightCharacterSerial)
{
    const auto wifi = readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD34"));
    ASSERT_TRUE (wifi.has_value());
    EXPECT_EQ (wifi->ipAddress, "192.168.1.23");
    EXPECT_EQ (wifi->secondArgument, 9000);
    EXPECT_EQ (wifi->thirdArgument, 8000);
    EXPECT_EQ (wifi->name.displayName, "Ondo Glove (Right)");

    EXPECT_TRUE (readWifiAnswer (ahoyAnswer ("ON.DO Glove (Right) - AB12CD34")).has_value());
    EXPECT_FALSE (readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD3")).has_value());
    EXPECT_FALSE (readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD345")).has_value());
    EXPECT_FALSE (readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD34", "sifs")).has_value());
    EXPECT_FALSE (readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD34", "siiss")).has_value());

    // Characters, not bytes: eight with an accented one is eight.
    EXPECT_TRUE (readWifiAnswer (ahoyAnswer ("Ondo Glove (Right) - AB12CD3\xc3\xa9")).has_value());

    OscMessage usb ("/ahoy");
    usb.addString ("Ondo Glove (Left) - 12345678");
    ASSERT_TRUE (readUsbAnswer (usb).has_value());
    EXPECT_EQ (readUsbAnswer (usb)->serialNumber, "12345678");

    OscMessage notAhoy ("/name");
    notAhoy.addString ("Ondo Glove (Left) - 12345678");
    EXPECT_FALSE (readUsbAnswer (notAhoy).has_value());
}

// The values go in as 0.1 to 0.8 and come out as 0.8 to 0.1, so index 0 holds the eighth sensor.
TEST (DuverMessages, BendValuesArriveLastSensorFirst)
{
    OscMessage bend ("/glove/bend");

    for (int i = 1; i <= 8; ++i)
        bend.addFloat32 (0.1f * (float) i);

    const auto values = readBendReversed (bend);
    ASSERT_TRUE (values.has_value());

    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ ((*values)[(size_t) i], 0.1f * (float) (8 - i));

    // A ninth value makes the whole message refused; it is not cut down to eight.
    bend.addFloat32 (0.9f);
    EXPECT_FALSE (readBendReversed (bend).has_value());
}

// The readers differ in strictness. A quaternion takes what is there, turns an integer into a
// float and fills the rest with 0. Sensors need nine arguments and a battery five, but a string
// among the sensor values reads as 0. A single bool refuses an integer 1, and an echo without an
// argument is refused.
TEST (DuverMessages, ShortOrOddlyTypedMessagesAreReadSafely)
{
    OscMessage quaternion ("/quaternion");
    quaternion.addFloat32 (0.5f);
    quaternion.addInt32 (1);
    const auto q = readQuaternion (quaternion);
    EXPECT_EQ (q.w, 0.5f);
    EXPECT_EQ (q.x, 1.0f);
    EXPECT_EQ (q.y, 0.0f);
    EXPECT_EQ (q.z, 0.0f);

    OscMessage sensors ("/sensors");

    for (int i = 0; i < 8; ++i)
        sensors.addFloat32 (1.0f);

    EXPECT_FALSE (readSensors (sensors).has_value());
    sensors.addString ("nine");
    ASSERT_TRUE (readSensors (sensors).has_value());
    EXPECT_EQ (readSensors (sensors)->magnetometerZ, 0.0f);

    OscMessage battery ("/battery");

    for (int i = 0; i < 4; ++i)
        battery.addFloat32 ((float) i);

    EXPECT_FALSE (readBattery (battery).has_value());
    battery.addString ("charging");
    ASSERT_TRUE (readBattery (battery).has_value());
    EXPECT_FALSE (readBattery (battery)->charging);
    // Changes the fifth argument in place. The state text is compared with its case: "charging"
    // did not count, "Charging" does.
    battery.getArgument (4).setString ("Charging");
    EXPECT_TRUE (readBattery (battery)->charging);

    OscMessage left ("/glove/left");
    left.addInt32 (1);
    EXPECT_FALSE (readSingleBool (left).has_value());
    EXPECT_FALSE (readEcho (OscMessage ("/echo")).has_value());
}

// A bool travels in the type tag itself, T or F, and an echo time as a double. An address without
// a leading slash leaves the message with an empty address.
TEST (DuverMessages, BuiltMessagesCarryTheirTypes)
{
    EXPECT_EQ (makeBoolMessage ("/x", true).getArgument (0).getTypeTag(), 'T');
    EXPECT_EQ (makeBoolMessage ("/x", false).getArgument (0).getTypeTag(), 'F');
    EXPECT_EQ (makeEchoMessage (12.5).getArgument (0).getTypeTag(), 'd');
    EXPECT_EQ (makeStringMessage ("no slash", "t").getAddress(), "");

    const auto led = makeLedMessage ("/glove/led/flash", 1, 2, 3, 0.5f);
    ASSERT_EQ (led.getNumArguments(), 4);
    EXPECT_EQ (led.getArgument (2).getInt32(), 3);
    EXPECT_EQ (led.getArgument (3).getFloat32(), 0.5f);
}

// A gap is the distance from the number expected next: 5, 6, 8 skips 7 and gives 1.
TEST (DuverPacketRateCounter, CountsTheGapsOfTheSequence)
{
    DuverHelpers::PacketRateCounter counter;
    counter.addPacket (5);
    counter.addPacket (6);
    counter.addPacket (8);
    EXPECT_EQ (counter.getGapTotal(), 1);
    EXPECT_EQ (counter.getNumStored(), 3);
    EXPECT_EQ (counter.getStored (2), 8u);

    // Backwards counts as well, and the ring keeps the last 512.
    counter.addPacket (4);
    // After 8 the next expected number is 9, so 4 is 5 away and the total goes from 1 to 6.
    EXPECT_EQ (counter.getGapTotal(), 6);

    for (int i = 0; i < 600; ++i)
        counter.addPacket (5 + (std::uint64_t) i);

    EXPECT_EQ (counter.getNumStored(), 512);
}

// The receive port is 8000 plus the last part of the address, 8000 + 23 = 8023. It is set on a
// copy, so the original keeps its 1.
TEST (DuverConnectionSettings, GloveAddressGivesTheReceivePortAndTheTexts)
{
    DuverHelpers::ConnectionSettings wifi;
    wifi.ipAddress = juce::IPAddress ("192.168.1.23");
    wifi.sendPort = 9000;
    wifi.receivePort = 1;
    wifi.deviceName = "Ondo Glove (Right)";

    const auto moved = wifi.withReceivePortFromAddress();
    EXPECT_EQ (moved.receivePort, 8023);
    EXPECT_EQ (wifi.receivePort, 1);
    EXPECT_EQ (DuverHelpers::describeConnection (moved), "Ondo Glove (Right)\n192.168.1.23\n9000\n8023");

    DuverHelpers::ConnectionSettings usb;
    usb.connectionType = 1;
    usb.serialPortName = "/dev/ttyACM0";
    EXPECT_EQ (DuverHelpers::formatConnectionDetails (usb), "/dev/ttyACM0");

    // Above 16 bits on purpose: 0x18000 + 8023 keeps its low 16 bits, 0x8000 + 8023 = 40791, when
    // the OSC settings are made.
    wifi.receivePort = 0x18000 + 8023;
    EXPECT_EQ (wifi.toOscSettings().receivePort, 8023 + 0x8000);
}
