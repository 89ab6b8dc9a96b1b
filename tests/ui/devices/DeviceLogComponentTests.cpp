/*
 * Drives a device log through the devices of a test project and compares its lines, mostly as
 * exact text. The fixture fixes the time zone before the engine starts and time moves on by a
 * manual clock, so the stamps can be spelled out in the expectations. A test adds devices, opens a
 * log on the engine and the project tree, makes a device report something and reads the new line
 * by its index. Reports come before, during and after the life of a log, which covers what it
 * picks up on opening, what it leaves out as a repeat and that it stops listening when closed.
 */
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "model/ArrangementManager.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "ui/devices/DeviceLogComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace
{
class DeviceLogTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        // Two hours east of UTC, so that a stamp in UTC would show; the manual clock starts at 22:13:20 UTC.
        if (const auto* zone = std::getenv ("TZ"))
            previousZone = zone;

        // The sign in a POSIX zone string is reversed: "UTC-2" is two hours ahead of UTC, so
        // 22:13:20 UTC reads 00:13:20. It is set before the base SetUp so that whatever starts
        // there already sees this zone.
        setenv ("TZ", "UTC-2", 1);
        tzset();
        ProjectEngineTest::SetUp();
    }

    void TearDown() override
    {
        // The project goes first, while the test zone still holds. The zone belongs to the whole
        // process, so leaving it changed would shift local times in tests that run later.
        ProjectEngineTest::TearDown();

        if (previousZone)
            setenv ("TZ", previousZone->c_str(), 1);
        else
            unsetenv ("TZ");

        // The C library reads TZ again here; changing the variable alone need not affect later
        // time conversions.
        tzset();
    }

    juce::ValueTree devicesNode() { return project->getTree().getChildWithName (IDs::DEVICEMANGER); }

    // The name is put in the node before the manager creates the device from it, so the device has
    // its name from the start. The result is null when the created device is not a TestDevice,
    // which is why the tests assert on it before use.
    std::shared_ptr<TestDevice> addDevice (const juce::String& name)
    {
        auto node = TestDevice::makeNode();
        node.setProperty (IDs::UserDeviceName, name, nullptr);
        return std::dynamic_pointer_cast<TestDevice> (manager().createDevice (node));
    }

    // Empty when TZ was not set at all, which TearDown restores by unsetting it rather than by
    // setting an empty string. It is a copy because setenv may invalidate the text that getenv
    // pointed to.
    std::optional<std::string> previousZone;
};
} // namespace

TEST_F (DeviceLogTest, OpensWithOneLineForEachDeviceOfTheProjectStampedWithTheLocalTime)
{
    {
        // The inner block closes this log before any device is added, so it shows the placeholder
        // line for an empty project and nothing else.
        DeviceLogComponent empty (*engine, project->getTree());
        EXPECT_EQ (empty.getLines(), juce::StringArray ("00:13:20  No devices in the project"));
    }

    auto left = addDevice ("Ondo Glove Left");
    auto right = addDevice ("Ondo Glove Right");
    ASSERT_NE (right, nullptr);

    DeviceLogComponent log (*engine, project->getTree());
    EXPECT_EQ (log.getLines(), juce::StringArray ("00:13:20  Ondo Glove Left (Test Device)",
                                                  "00:13:20  Ondo Glove Right (Test Device)"));
    EXPECT_EQ (log.getTextView().getText(), log.getLines().joinIntoString ("\n"));
    EXPECT_TRUE (log.getTextView().isReadOnly());
    EXPECT_EQ (log.getNumWatchedDevices(), 2);

    // 3,661,000 ms are 1 h 1 min 1 s, so the next stamp is 00:13:20 + 01:01:01 = 01:14:21. A step
    // in hours, minutes and seconds shows that each part of the stamp moves.
    advance (3'661'000);
    right->callStatusListeners (IDs::FirmwareVersion, juce::String ("1.4.2"));
    EXPECT_EQ (log.getLines()[2], "01:14:21  Ondo Glove Right: firmware 1.4.2");

    log.setSize (600, 400);
    testing_support::saveTestImage (testing_support::renderComponent (log), "DeviceLog");
}

TEST_F (DeviceLogTest, EachStatusChangeOfADeviceBecomesOneReadableLine)
{
    auto glove = addDevice ("Glove");
    ASSERT_NE (glove, nullptr);
    DeviceLogComponent log (*engine, project->getTree());

    // One report and the words expected after the device's name. The type held in the value
    // decides below how the report is sent.
    struct Case
    {
        juce::Identifier property;
        juce::var value;
        const char* words;
    };

    // One log stays open for the whole table, so the order matters: a charging state equal to the
    // last one reported would add no line. Both charging properties count as the same state, hence
    // 1, 0, 1 across the three rows.
    const Case cases[] = {
        { IDs::BatteryPercentage, 0.87f, "battery 87 %" },
        { IDs::BatteryIsCharging, 1, "charging" },
        { IDs::BatteryIsCharging, 0, "not charging" },
        { IDs::BatteryChargingStatus, 1, "charging" },
        { IDs::FirmwareVersion, "2.0.1", "firmware 2.0.1" },
        { IDs::HandChanged, 0, "now the left hand" },
        { IDs::HandChanged, 1, "now the right hand" },
        { IDs::LEDColour, "ff25cdbd", "LED colour #25CDBD" },
        { IDs::ConnectionAttemptFailed, {}, "connection attempt failed" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.words);
        // The count before the report is also the index of the line the report should add.
        const auto before = log.getLines().size();

        // A float stored in a var is held as a double, so it is cast back to call the listeners
        // with a float. The void value marks the failed connection attempt, which carries no value
        // and has its own call.
        if (c.value.isDouble())
            glove->callStatusListeners (c.property, (float) c.value);
        else if (c.value.isInt())
            glove->callStatusListeners (c.property, (int) c.value);
        else if (c.value.isVoid())
            glove->sendConnectionAttemptFailed();
        else
            glove->callStatusListeners (c.property, c.value.toString());

        ASSERT_EQ (log.getLines().size(), before + 1);
        EXPECT_EQ (log.getLines()[before], juce::String ("00:13:20  Glove: ") + c.words);
    }
}

TEST_F (DeviceLogTest, AConnectionProblemIsLoggedAlsoWhenItBeganBeforeTheLogOpenedAndWhenItIsOver)
{
    auto module = addDevice ("Module");
    ASSERT_NE (module, nullptr);
    const juce::String problem ("UDP port 10000 is in use by another program.");
    // Sent before a log exists, so no listener of the log can have heard it. The log must ask the
    // device for its present problem on opening, and lists it after the device's own line.
    module->sendConnectionProblem (problem);

    DeviceLogComponent log (*engine, project->getTree());
    EXPECT_EQ (log.getLines(), juce::StringArray ("00:13:20  Module (Test Device)", "00:13:20  Module: " + problem));

    module->sendConnectionProblem (problem);
    EXPECT_EQ (log.getLines().size(), 2) << "the same problem again is no news";

    // An empty text means that the problem has ended. It gets a line because a problem was known
    // before.
    module->sendConnectionProblem ({});
    ASSERT_EQ (log.getLines().size(), 3);
    EXPECT_EQ (log.getLines()[2], "00:13:20  Module: the connection problem is over");
}

TEST_F (DeviceLogTest, OpensAtItsNewestLineScrolledToTheLeftWhereTheDeviceNamesAre)
{
    auto phone = addDevice ("Sondi");
    ASSERT_NE (phone, nullptr);

    // A line far wider than the log, as a held port's reason is.
    phone->sendConnectionProblem ("UDP port 24991 is in use by another program, so no phone can be heard. Korvel "
                                  "takes the port as soon as it is free.");

    // Both passes open with the long problem line, which the phone still holds. The second also
    // adds a line of over 300 characters afterwards, since appending text could scroll the view
    // sideways as well.
    for (const bool lineAfterOpening : { false, true })
    {
        SCOPED_TRACE (lineAfterOpening);
        DeviceLogComponent log (*engine, project->getTree());

        if (lineAfterOpening)
            phone->callStatusListeners (IDs::FirmwareVersion,
                                        juce::String ("1.4.2 ") + juce::String::repeatedString ("x", 300));

        // The text editor keeps its scrolling viewport as a child component, so it is found by
        // type among the children.
        juce::Viewport* scrolled = nullptr;

        for (auto* child : log.getTextView().getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                scrolled = viewport;

        ASSERT_NE (scrolled, nullptr);
        EXPECT_EQ (scrolled->getViewPositionX(), 0) << "the names at the start of the lines are in view";
        // Without this the check above would prove little: a view whose text fits stays at x = 0
        // anyway.
        EXPECT_GT (scrolled->getViewedComponent()->getWidth(), scrolled->getViewWidth()) << "the lines are wider";
    }
}

TEST_F (DeviceLogTest, FollowsDevicesAddedAndRemovedAndLetsGoOfThem)
{
    // Held by pointer so that the test can close the log while devices are still alive.
    auto log = std::make_unique<DeviceLogComponent> (*engine, project->getTree());

    auto ring = addDevice ("Halo Ring");
    ASSERT_NE (ring, nullptr);
    EXPECT_EQ (log->getLines()[1], "00:13:20  Halo Ring (Test Device): added");
    // The log is the one listener here, so the count shows directly whether it has attached or let
    // go.
    EXPECT_EQ (ring->getNumStatusListeners(), 1);

    ring->callStatusListeners (IDs::BatteryPercentage, 0.5f);
    EXPECT_EQ (log->getLines()[2], "00:13:20  Halo Ring: battery 50 %");

    // Removed from the project: the line, and no listener left behind on a device that others may still hold.
    devicesNode().removeChild (ring->getTree(), nullptr);
    EXPECT_EQ (log->getLines()[3], "00:13:20  Halo Ring (Test Device): removed");
    EXPECT_EQ (ring->getNumStatusListeners(), 0);
    EXPECT_EQ (log->getNumWatchedDevices(), 0);

    // Once pending messages have run the manager no longer finds the device, but the test's own
    // pointer keeps the object alive. Its next report must therefore leave the log at four lines:
    // no devices, added, battery and removed.
    settle();
    EXPECT_EQ (manager().getDeviceWithUniqueId (ring->getUniqueId()), nullptr);
    ring->callStatusListeners (IDs::BatteryPercentage, 0.4f);
    EXPECT_EQ (log->getLines().size(), 4);
    ring = nullptr;

    // Closing the log lets go of the devices still in the project; one already gone is passed over.
    auto kept = addDevice ("Kept");
    auto gone = addDevice ("Gone");
    ASSERT_NE (gone, nullptr);
    EXPECT_EQ (log->getNumWatchedDevices(), 2);
    // The test drops its pointer straight after the removal, without letting messages run, so the
    // log is closed right after a device has left.
    manager().removeDeviceWithUniqueId (gone->getUniqueId());
    gone = nullptr;

    log = nullptr;
    EXPECT_EQ (kept->getNumStatusListeners(), 0);
    // A report after the log is destroyed: a listener left behind would be called on a dead
    // object.
    kept->callStatusListeners (IDs::BatteryPercentage, 0.3f);
}

TEST_F (DeviceLogTest, ARepeatedBatteryOrChargingReportAddsNoLineAndEachChangeOne)
{
    auto left = addDevice ("Left");
    auto right = addDevice ("Right");
    ASSERT_NE (right, nullptr);
    DeviceLogComponent log (*engine, project->getTree());
    const auto before = log.getLines().size();

    // As a device streaming its battery state reports it, frame after frame; the same on another device is news.
    for (int frame = 0; frame < 50; ++frame)
    {
        // The log compares what it would show, not the raw value: 0.87 and 0.8712 both read 87 %,
        // so alternating them is no change.
        left->callStatusListeners (IDs::BatteryPercentage, frame % 2 == 0 ? 0.87f : 0.8712f); // 87 % either way
        left->callStatusListeners (IDs::BatteryChargingStatus, 1);
        // Says the same as the charging status just before, through the other property, so it adds
        // no line.
        left->callStatusListeners (IDs::BatteryIsCharging, 1);
    }

    right->callStatusListeners (IDs::BatteryPercentage, 0.87f);
    left->callStatusListeners (IDs::BatteryPercentage, 0.86f);
    left->callStatusListeners (IDs::BatteryChargingStatus, 0);
    left->callStatusListeners (IDs::BatteryChargingStatus, 0);
    left->callStatusListeners (IDs::FirmwareVersion, juce::String ("1.0")); // other lines as before, repeats too
    left->callStatusListeners (IDs::FirmwareVersion, juce::String ("1.0"));

    // The 150 reports of the loop leave two lines, battery and charging. After it come one for the
    // right device, one for 86 %, one for the end of charging and two for the repeated firmware: 2
    // + 1 + 1 + 1 + 2 = 7.
    EXPECT_EQ (log.getLines().size() - before, 7) << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (log.getLines()[before], "00:13:20  Left: battery 87 %");
    EXPECT_EQ (log.getLines()[before + 1], "00:13:20  Left: charging");
    EXPECT_EQ (log.getLines()[before + 2], "00:13:20  Right: battery 87 %");
    EXPECT_EQ (log.getLines()[before + 3], "00:13:20  Left: battery 86 %");
    EXPECT_EQ (log.getLines()[before + 4], "00:13:20  Left: not charging");
}

TEST_F (DeviceLogTest, KeepsTheLastThousandLines)
{
    auto glove = addDevice ("Glove");
    ASSERT_NE (glove, nullptr);
    DeviceLogComponent log (*engine, project->getTree());

    // With the device's opening line this makes 1005 lines, five over the limit. The opening line
    // and firmware 1 to 4 drop out, so firmware 5 comes first.
    for (int i = 1; i <= 1004; ++i)
        glove->callStatusListeners (IDs::FirmwareVersion, juce::String (i));

    ASSERT_EQ (log.getLines().size(), 1000);
    EXPECT_EQ (log.getLines()[0], "00:13:20  Glove: firmware 5");
    EXPECT_EQ (log.getLines()[999], "00:13:20  Glove: firmware 1004");
    // The text view has to lose the same old lines as the list, or the two would drift apart.
    EXPECT_EQ (log.getTextView().getText(), log.getLines().joinIntoString ("\n"));
}

TEST_F (DeviceLogTest, AValueAScenesCutShortIsLoggedOnceAlsoWhenItWasBeforeTheLogOpened)
{
    auto managerNode = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
    juce::ValueTree arrangementNode (IDs::ARRANGEMENT, { { IDs::Name, "Set" }, { IDs::CurrentScene, 0 } });

    for (auto* title : { "Verse", "Chorus" })
        arrangementNode.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, title } }), nullptr);

    managerNode.appendChild (arrangementNode, nullptr);
    // The reference is taken before the tree is set and used after it; the scene count below
    // confirms that this same object has taken up the two scenes.
    auto& arrangement = engine->arrangements().getArrangement();
    engine->arrangements().setTree (managerNode);
    settle();
    ASSERT_EQ (arrangement.getNumScenes(), 2);

    // Cut before the log opens: the log opens with it.
    arrangement.getScene (0)->getFlags()->noteDeliveryCut (1);
    settle();
    DeviceLogComponent log (*engine, project->getTree());
    ASSERT_EQ (log.getLines().size(), 2);
    EXPECT_TRUE (log.getLines()[1].contains ("Scene \"Verse\": ")) << log.getLines()[1];
    EXPECT_TRUE (log.getLines()[1].contains ("cut short")) << log.getLines()[1];

    // While it is open: one line for the scene, however many values are cut after.
    for (int value = 0; value < 3; ++value)
    {
        // Messages run after each cut, so the three cuts reach the log separately and the single
        // line is not merely the result of merging them.
        arrangement.getScene (1)->getFlags()->noteDeliveryCut (1);
        settle();
    }

    ASSERT_EQ (log.getLines().size(), 3);
    EXPECT_TRUE (log.getLines()[2].contains ("Scene \"Chorus\": ")) << log.getLines()[2];

    // Takes the scenes away and lets the resulting messages run while the log and the engine both
    // still exist.
    engine->arrangements().setTree ({});
    settle();
}
