// A project naming a kind of device this program does not have: the user is
// told when it opens, the device is not offered where it is not, opening it is
// no edit, and saving the project again keeps the device as the file held it.

#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/KorvelWindow.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/MusicIDs.h"
#include "model/ProjectFiles.h"
#include "support/ScriptedAlerts.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"

#include <gtest/gtest.h>

namespace
{
class UnknownDeviceKind : public ApplicationTest
{
protected:
    void SetUp() override
    {
        // No test kind registered: "TestDevice" of the project is a kind the program lacks.
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        start();
        alerts = std::make_unique<ScriptedAlerts> (*app->getEngine());
    }

    void TearDown() override
    {
        alerts = nullptr;
        ApplicationTest::TearDown();
    }

    /** The project's only DEVICE node as XML text. */
    static juce::String deviceXml (const juce::ValueTree& root)
    {
        return root.getChildWithName (IDs::DEVICEMANGER).getChild (0).createXml()->toString();
    }

    /** The Device Inputs panel of the main window. */
    DeviceInputSelectorComponent* deviceInputs()
    {
        DeviceInputSelectorComponent* found = nullptr;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* panel = dynamic_cast<DeviceInputSelectorComponent*> (&c))
                found = panel;

            for (auto* child : c.getChildren())
                visit (*child);
        };
        visit (*app->getMainWindow());
        return found;
    }

    std::unique_ptr<ScriptedAlerts> alerts;
};
} // namespace

TEST_F (UnknownDeviceKind, OpeningTellsWhichDeviceIsMissingListsNoneOfItAndSavingKeepsItAsItWas)
{
    const auto original = juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("projects/LiveSet.korvel");
    const auto file = folders.getRoot().getChildFile ("Live Set.korvel");
    ASSERT_TRUE (original.copyFileTo (file));
    const auto stored = deviceXml (juce::ValueTree::fromXml (original.loadFileAsString()));

    app->openProjectFile (file);
    waitForFileWork();
    ASSERT_EQ (app->getProject().getFile(), file);

    // The mappings' inputs name the missing device: the engine finds it missing before the test looks.
    const auto combination = app->getProjectTree()
                                 .getChildWithName (IDs::ARRANGEMENTMANAGER)
                                 .getChild (0)
                                 .getChild (1)
                                 .getChildWithName (IDs::MAPPINGINPUTLIST)
                                 .getChild (0)
                                 .getChildWithName (IDs::INPUTCOMBINATION);
    ASSERT_TRUE (combination.isValid());
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! (bool) combination[IDs::Valid]; }));
    testing_support::pumpMessages();

    // Told on screen, naming the device and its kind.
    EXPECT_EQ (alerts->shown.size(), 1u);

    for (const auto& shown : alerts->shown)
    {
        EXPECT_EQ (shown.title, "Device Not Available");
        EXPECT_TRUE (shown.message.contains ("\"Left Pad\"")) << shown.message;
        EXPECT_TRUE (shown.message.contains ("\"TestDevice\"")) << shown.message;
    }

    // Not offered in the Device Inputs, which has nothing else to offer.
    auto* inputs = deviceInputs();
    ASSERT_NE (inputs, nullptr);
    inputs->getDeviceList().updateContent();
    EXPECT_EQ (inputs->getDeviceModel().getNumRows(), 0);

    // Opening it is no edit.
    EXPECT_TRUE (app->getProject().isSaved());
    EXPECT_FALSE (app->getMainWindow()->getName().endsWith (" *")) << app->getMainWindow()->getName();
    EXPECT_EQ (deviceXml (app->getProjectTree()), stored);

    // Saved again (after an edit elsewhere), the file keeps the device as it held it.
    app->getProjectTree()
        .getChildWithName (IDs::ARRANGEMENTMANAGER)
        .getChild (0)
        .setProperty (IDs::Name, "Live Set 2", nullptr);
    testing_support::pumpMessages();
    ASSERT_TRUE (invoke (CommandIDs::save));
    waitForFileWork();
    EXPECT_TRUE (app->getProject().isSaved());
    const auto written = juce::ValueTree::fromXml (file.loadFileAsString());
    ASSERT_EQ (written.getChildWithName (IDs::ARRANGEMENTMANAGER).getChild (0)[IDs::Name].toString(), "Live Set 2");
    EXPECT_EQ (deviceXml (written), stored);
}
