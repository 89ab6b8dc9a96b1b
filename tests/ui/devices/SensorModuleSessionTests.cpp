// A sensor module of a saved project, connected again through the simulated
// module on loopback: what the module tells on connecting is no edit of the
// project, and the Device Log tells its steady battery state once.

#include "devices/DeviceIDs.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "model/Project.h"
#include "support/SensorModuleProjectTest.h"
#include "ui/devices/DeviceLogComponent.h"

#include <gtest/gtest.h>

namespace
{
constexpr auto savedModuleSerial = "IMU-0042";
constexpr auto savedModuleName = "IMU Module 0042";

/** Notes the changes of the project tree that count as edits, "NODETYPE.Property". */
struct ModuleEditRecorder final : juce::ValueTree::Listener
{
    explicit ModuleEditRecorder (juce::ValueTree t) : tree (std::move (t)) { tree.addListener (this); }
    ~ModuleEditRecorder() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (Project::isEdit (node, property))
            edits.addIfNotAlreadyThere (node.getType().toString() + "." + property.toString());
    }

    juce::ValueTree tree;
    juce::StringArray edits;
};

/** Counts the battery reports a device makes. */
struct ModuleBatteryReports final : Device::StatusListener
{
    void statusChanged (int, const juce::Identifier& property, const juce::var&) override
    {
        if (property == IDs::BatteryPercentage)
            ++count;
    }

    int count = 0;
};
} // namespace

class SavedModuleSession : public SensorModuleProjectTest
{
protected:
    void releaseDevices() override { module.reset(); }

    /**
        The simulated module streaming at 50 frames a second, and the project's
        module as a project file holds it after an earlier connection to it:
        every value read back as text.
    */
    void openSavedModule()
    {
        Simulator::Options options;
        options.medium = Simulator::Medium::Udp;
        options.hostPort = hostPort;
        options.rateHz = 50;
        options.name = savedModuleName;
        options.serialNumber = savedModuleSerial;
        options.announcePort = timing.announcementPort;
        options.announceIntervalMs = 50;
        simulator = std::make_unique<Simulator> (options);

        engine->service<SensorModuleDeviceManager>().start();
        ASSERT_TRUE (advanceUntil ([&] { return listedOnTheNetwork (savedModuleSerial); }));

        const auto node = juce::ValueTree::fromXml (
            juce::String ("<DEVICE DeviceType=\"SensorModuleDevice\" DeviceUniqueId=\"23456\" UserDeviceName=\"") +
            savedModuleName + "\" Mute=\"0\" DeviceSerialNumber=\"" + savedModuleSerial + "\" ConnectionType=\"" +
            juce::String ((int) DiscoveredDevice::udp) + "\"/>");
        module = std::dynamic_pointer_cast<SensorModuleDevice> (manager().createDevice (node));
        ASSERT_NE (module, nullptr);
        ASSERT_TRUE (module->getTree().isAChildOf (project->getTree())) << "the module is the project's";
        settle();
        stored = module->getTree().createXml()->toString();
        project->setSaved (true);
    }

    void connect()
    {
        module->connect (false);
        advance (SensorModuleDevice::scanBeforeConnectingMs);
        ASSERT_TRUE (
            advanceUntil ([&] { return module->getConnectionState() == SensorModuleDevice::connectedWireless; }, 1));
    }

    /**
        Waits for the streaming module with the program's time following the real time, never ahead of it: ahead,
        on a loaded machine, the module's frames would seem to stop and the program would take it for silent.
    */
    bool streamUntil (const std::function<bool()>& condition)
    {
        auto last = juce::Time::getMillisecondCounter();

        return testing_support::runMessageLoopUntil (
            [&]
            {
                const auto now = juce::Time::getMillisecondCounter();
                advance ((int) (now - last));
                last = now;
                settle();
                return condition();
            },
            10000);
    }

    std::shared_ptr<SensorModuleDevice> module;
    juce::String stored;
};

TEST_F (SavedModuleSession, TheModuleConnectedAgainLeavesTheProjectSavedAndItsNodeAsStored)
{
    ASSERT_NO_FATAL_FAILURE (openSavedModule());
    ModuleEditRecorder recorder (project->getTree());
    ASSERT_NO_FATAL_FAILURE (connect());

    // Streaming a while: battery, orientation and the rest come in.
    ModuleBatteryReports reports;
    module->addStatusListener (&reports);
    EXPECT_TRUE (streamUntil ([&] { return reports.count >= 10; }));
    module->removeStatusListener (&reports);

    EXPECT_TRUE (project->isSaved()) << "edits: " << recorder.edits.joinIntoString (", ");
    EXPECT_EQ (module->getTree().createXml()->toString(), stored);
}

TEST_F (SavedModuleSession, TheDeviceLogTellsASteadyBatteryStateOnceAndEachChange)
{
    ASSERT_NO_FATAL_FAILURE (openSavedModule());
    ASSERT_NO_FATAL_FAILURE (connect());
    DeviceLogComponent log (*engine, project->getTree());
    ModuleBatteryReports reports;
    module->addStatusListener (&reports);

    const auto linesWith = [&log] (const juce::String& words)
    {
        int n = 0;

        for (const auto& line : log.getLines())
            n += line.endsWith (words) ? 1 : 0;

        return n;
    };

    // 80 % and not charging, reported with every frame: one line each, however long it streams.
    EXPECT_TRUE (streamUntil ([&] { return reports.count >= 30; }));
    EXPECT_EQ (linesWith (juce::String (savedModuleName) + ": battery 80 %"), 1)
        << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (linesWith (juce::String (savedModuleName) + ": not charging"), 1)
        << log.getLines().joinIntoString ("\n");
    EXPECT_EQ (log.getLines().size(), 3) << log.getLines().joinIntoString ("\n");

    // Plugged in, and later lower: each change is one line more.
    simulator->setBattery (80.0f, 3.9f, 1.0f);
    EXPECT_TRUE (streamUntil ([&] { return linesWith (": charging") == 1; }));
    simulator->setBattery (50.0f, 3.7f, 1.0f);
    EXPECT_TRUE (streamUntil ([&] { return linesWith (": battery 50 %") == 1; }));
    const auto count = reports.count;
    EXPECT_TRUE (streamUntil ([&] { return reports.count >= count + 30; }));
    EXPECT_EQ (log.getLines().size(), 5) << log.getLines().joinIntoString ("\n");
    module->removeStatusListener (&reports);
}
