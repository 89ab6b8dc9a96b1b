/*
 * Fills in the form that describes a new preset, saves it, and checks the file written, the alerts
 * shown and the state the form is left in. Tests share one Preset with the form, so they can see
 * what a save has stored in it. A scripted save dialog returns the file in `saveDialog.chosen`,
 * which is set before save() and stands for a cancelled dialog while empty; the test of failed
 * saves uses the real dialog with scripted choosers instead. The last test opens real windows and
 * reads their stacking order from the X server.
 */
#include "OwnWindowManager.h"
#include "XSession.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScopedSmallDisk.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/WindowAlerts.h"
#include "ui/look/Tooltips.h"
#include "ui/presets/PresetBuilderComponent.h"
#include "ui/presets/PresetFileSaveDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class PresetBuilderTest : public ArrangementManagerTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        ArrangementManagerTest::handToEngine (engineMade);
        engineMade.provide<PresetSaveDialog> (&saveDialog);
    }

    void TearDown() override
    {
        // The form was built on the engine, so it is destroyed, and the messages still queued are
        // run, before the base class tears down.
        builder.reset();
        testing_support::pumpMessages();
        ArrangementManagerTest::TearDown();
    }

    PresetBuilderComponent& make()
    {
        // The form shows the kinds' names; the kind stays one this engine cannot make.
        manager().registerDeviceKind ({ IDs::OscInterfaceDevice, "OSC Interface", {} });

        // The device is added before the form is built, so that the form can show it. The scene is
        // left without a title, which lets a later test see that saving gives it the preset's
        // name.
        juce::ValueTree tree (IDs::PRESET);
        preset = std::make_shared<Preset> (*engine, tree);
        preset->getTree()
            .getChildWithName (IDs::DEVICELIST)
            .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, "OscInterfaceDevice" } }), nullptr);
        preset->getTree().getChildWithName (IDs::SCENELIST).appendChild (juce::ValueTree (IDs::SCENE), nullptr);
        preset->setName ("Swell");
        builder = std::make_unique<PresetBuilderComponent> (*engine, preset);
        current = builder.get();
        return *builder;
    }

    void fill (const juce::String& name, const juce::String& creator, const juce::String& description)
    {
        // These are the three texts that a save insists on. Requirements and tags may stay empty,
        // so the tests that need them set them on their own.
        current->getNameBox().setText (name, juce::dontSendNotification);
        current->getCreatorBox().setText (creator, juce::dontSendNotification);
        current->getDescriptionEditor().setText (description);
    }

    juce::ValueTree savedTree() const
    {
        // A missing or unreadable file gives an invalid tree, whose properties all read as empty.
        // A test that expects an empty value has to check isValid() first.
        const auto xml = juce::parseXML (saveDialog.chosen);
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    TemporaryUserFolders userFolders;
    testing_support::TemporaryFolder folder;
    preset_testing::ChosenFileSaveDialog saveDialog;
    std::shared_ptr<Preset> preset;
    std::unique_ptr<PresetBuilderComponent> builder;
    PresetBuilderComponent* current = nullptr;
};
} // namespace

TEST_F (PresetBuilderTest, TheFormShowsThePresetsNameAndDevicesLaidOutInTwoColumns)
{
    auto& b = make();
    EXPECT_EQ (b.getWidth(), 600);
    EXPECT_EQ (b.getHeight(), 600);
    EXPECT_EQ (b.getNameBox().getText(), "Swell");
    EXPECT_EQ (b.getDevicesBox().getText(), "OSC Interface");
    EXPECT_FALSE (b.getDevicesBox().isEditableOnSingleClick());
    EXPECT_FALSE (b.getDevicesBox().isEditableOnDoubleClick());
    EXPECT_TRUE (b.getCreatorBox().isEditableOnSingleClick());
    EXPECT_EQ (b.getNameBox().getTooltip(), Tooltips::getTooltip (110));
    EXPECT_EQ (b.getCreatorBox().getTooltip(), Tooltips::getTooltip (111));
    EXPECT_TRUE (b.getRequirementsBox().getText().isEmpty());

    // 16 in at the sides, 24 at top and bottom; a 23 header, the title (24) and a 10 gap above the columns.
    EXPECT_EQ (b.getSaveButton().getBounds(), juce::Rectangle<int> (260, 556, 80, 20));
    // The columns share 600 - 2 * 16 = 568: 270 on the left, a gap of 10, and 288 on the right
    // from x = 296 to 584. Both end at y = 536 (379 + 157 and 104 + 432), 20 above the Save
    // button.
    EXPECT_EQ (b.getNameBox().getBounds(), juce::Rectangle<int> (16, 104, 270, 22));
    EXPECT_EQ (b.getTagsBox().getBounds(), juce::Rectangle<int> (16, 324, 270, 22));
    EXPECT_EQ (b.getAttachmentList().getBounds(), juce::Rectangle<int> (16, 379, 270, 157));
    EXPECT_EQ (b.getDescriptionEditor().getBounds(), juce::Rectangle<int> (296, 104, 288, 432));

    testing_support::saveTestImage (testing_support::renderComponent (b), "preset-builder");
}

TEST_F (PresetBuilderTest, OnlyTheFirstMissingTextIsReportedAndNothingChanges)
{
    struct Case
    {
        const char *name, *creator, *description, *title, *message;
    };

    // The rows fix the order of the checks: name, then creator, then description. With all three
    // empty only the name is reported, and each later row fills in what the row before it lacked.
    const Case cases[] = {
        { "", "", "", "No Preset Name Added", "Please add a preset name" },
        { "", "Ana", "Text", "No Preset Name Added", "Please add a preset name" },
        { "N", "", "", "No Creator Name Added", "Please enter the name of the preset creator" },
        { "N", "Ana", "", "No Description Added", "Please add a description of the preset" },
    };

    auto& b = make();

    for (const auto& c : cases)
    {
        alerts.shown.clear();
        fill (c.name, c.creator, c.description);
        b.save();
        ASSERT_EQ (alerts.shown.size(), 1u) << c.title;
        EXPECT_EQ (alerts.shown[0].title, c.title);
        EXPECT_EQ (alerts.shown[0].message, c.message);
        // The name stays as it was even in the rows that typed "N", so the texts are checked
        // before any of them is stored, and the save dialog is not reached.
        EXPECT_EQ (preset->getName(), "Swell");
        EXPECT_EQ (saveDialog.asked, 0);
    }
}

TEST_F (PresetBuilderTest, ANameOfOneSpacePassesAndTheSavedFileHoldsTheFormsTexts)
{
    auto& b = make();
    saveDialog.chosen = folder.getChildFile ("Saved.preset");
    // A single space is not empty and so gets past the check for a missing name, yet the saved
    // file holds an empty name.
    fill (" ", "Ana", "Bend to swell");
    b.getRequirementsBox().setText ("Synth, Pedal", juce::dontSendNotification);
    b.getTagsBox().setText ("Pads", juce::dontSendNotification);
    b.save();

    EXPECT_TRUE (alerts.shown.empty());
    const auto saved = savedTree();
    ASSERT_TRUE (saved.isValid());
    EXPECT_EQ (saved[IDs::Name].toString(), "");
    EXPECT_EQ (saved[IDs::Creator].toString(), "Ana");
    EXPECT_EQ (saved[IDs::Description].toString(), "Bend to swell");
    // "Synth, Pedal" is split at the comma into two entries, while "Pads" makes one.
    EXPECT_EQ (saved.getChildWithName (IDs::REQUIREMENTLIST).getNumChildren(), 2);
    EXPECT_EQ (saved.getChildWithName (IDs::TAGLIST).getNumChildren(), 1);
}

TEST_F (PresetBuilderTest, ACancelledSaveSaysNothingKeepsTheFormAndSavingAgainStoresTheListsOnce)
{
    auto& b = make();
    auto* window =
        UserInterface::serviceOf<DialogWindowManager> (*engine)->openDialogWindow ("Create Preset", builder.release());
    juce::Component::SafePointer<juce::DialogWindow> shown (window);
    testing_support::pumpMessages();

    fill ("Swell Pad", "Ana", "Text");
    b.getRequirementsBox().setText ("Synth", juce::dontSendNotification);
    b.getTagsBox().setText ("pads, keys", juce::dontSendNotification);
    b.save(); // no file chosen: the dialog was cancelled
    testing_support::pumpMessages();
    // gtest evaluates the streamed text only when the check fails, and then the list has an entry,
    // so reading shown[0] is in range.
    EXPECT_TRUE (alerts.shown.empty()) << "nothing failed: " << alerts.shown[0].title;
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (b.getNameBox().getText(), "Swell Pad");
    EXPECT_EQ (preset->getName(), "Swell Pad"); // the form's texts are in the preset already

    saveDialog.chosen = folder.getChildFile ("Swell Pad.preset");
    b.save();
    // A save that succeeds closes the window along with the form in it, so `b` is not used after
    // this wait.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return shown == nullptr; }));

    const auto saved = savedTree();
    EXPECT_EQ (saved[IDs::Name].toString(), "Swell Pad");
    EXPECT_EQ (saved.getChildWithName (IDs::SCENELIST).getChild (0)[IDs::Title].toString(), "Swell Pad");
    // The cancelled save had already stored both lists in the preset. If the second save added to
    // them, there would be 2 requirements and 4 tags here, so the lists are replaced.
    EXPECT_EQ (saved.getChildWithName (IDs::REQUIREMENTLIST).getNumChildren(), 1);
    EXPECT_EQ (saved.getChildWithName (IDs::TAGLIST).getNumChildren(), 2);
    EXPECT_EQ (saveDialog.asked, 2);
}

TEST_F (PresetBuilderTest, AnAddedAnalogLabConfigurationNamesArturiaAnalogLabAmongTheRequirementsOnce)
{
    // An entry that begins with "Analog Lab" gets "Arturia " put in front, and one already named
    // in full is left alone. With neither present the name is appended, after ", " or directly
    // after a comma that was already typed. The comparison respects case, so "analog lab" stays
    // and the full name is added behind it.
    const std::pair<const char*, const char*> cases[] = {
        { "", "Arturia Analog Lab" },
        { "Analog Lab", "Arturia Analog Lab" },
        { "Analog Lab, Analog Lab V", "Arturia Analog Lab, Arturia Analog Lab V" },
        { "Arturia Analog Lab, Pedal", "Arturia Analog Lab, Pedal" },
        { "Pedal", "Pedal, Arturia Analog Lab" },
        { "Pedal,", "Pedal,Arturia Analog Lab" },
        { "analog lab", "analog lab, Arturia Analog Lab" },
    };

    auto& b = make();

    for (const auto& [typed, expected] : cases)
    {
        b.getRequirementsBox().setText (typed, juce::dontSendNotification);
        b.addAnalogLabRequirement();
        EXPECT_EQ (b.getRequirementsBox().getText(), expected) << "typed \"" << typed << "\"";
    }
}

// A save the disk refused showed two alerts, "Save Failed / Failed to save the preset" over "Not Saved: Input/output
// error", hiding the reason: one alert says why, and the form stays as typed.
TEST_F (PresetBuilderTest, AFailedSaveSaysWhyInOneAlert)
{
    testing_support::ScopedSmallDisk disk (folder.getChildFile ("Disk"));
    auto& b = make();
    PresetFileSaveDialog realDialog (*engine);
    // Takes the place of the scripted dialog that the fixture handed over. It is declared after
    // `realDialog` and therefore goes first, before the dialog it refers to.
    const auto provided = engine->provide<PresetSaveDialog> (realDialog);
    ScriptedFileChoosers choosers (*engine);
    fill ("Swell Pad", "Ana", "Bend to swell");

    struct Case
    {
        const char* refusal;
        std::function<juce::File()> chosen; // an empty file when the refusal cannot be made here
        const char* title;
    };

    // The files are given as functions so that the disk is filled only when its own case is
    // reached.
    const Case cases[] = {
        { "a folder where the file would go", [&] { return folder.get(); }, "Not Saved: " },
        { "a full disk",
          [&] {
              // The disk is filled only if it could be mounted. If either step fails, the empty
              // file returned makes the loop skip the case.
              return disk.isActive() && disk.fill() ? disk.getFolder().getChildFile ("Swell Pad.preset") : juce::File();
          },
          "Not Saved: No space left on the disk" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refusal);
        // Called once and kept, because for the second case the call itself fills the disk.
        const auto chosen = c.chosen();

        if (chosen == juce::File())
            continue; // this run may not mount a disk of its own

        alerts.shown.clear();
        choosers.answerWith = chosen;
        b.save();

        // The file is written on its folder's worker, and the refusal said once its answer comes.
        testing_support::runMessageLoopUntil ([&] { return ! alerts.shown.empty(); }, 30000);
        // Finishing the file work after the first alert lets a second one turn up before the count
        // is checked.
        ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
        ASSERT_EQ (alerts.shown.size(), 1u);
        // Only the start of the title is compared. The first case names no reason, while the full
        // disk has to be named as such.
        EXPECT_TRUE (alerts.shown[0].title.startsWith (c.title)) << alerts.shown[0].title;
        EXPECT_TRUE (alerts.shown[0].message.contains (chosen.getFullPathName())) << alerts.shown[0].message;
        EXPECT_EQ (b.getNameBox().getText(), "Swell Pad");
    }
}

// Seen without a window manager: once the chooser that opened over both had closed, the notice stood behind the
// builder, which then took no input until the notice was answered blind.
using PresetBuilderWindow = UnderWindowManagerOrNone;

TEST_P (PresetBuilderWindow, AFoldersNoticeStandsInFrontOfTheBuilderOnceTheChooserHasClosed)
{
    TemporaryUserFolders userFolders;
    testing_support::TemporaryFolder folder;
    const auto show = folder.getChildFile ("Show");
    // create() also makes the folder "Show" itself. Dropping a folder that holds only this text
    // file is what brings up the notice about a launch file.
    ASSERT_TRUE (show.getChildFile ("run.txt").create());

    KorvelEngine engine;
    WindowAlerts alerts;
    const auto providedAlerts = engine.provide<Alerts> (alerts);
    UserInterface userInterface (engine);

    // The windows go before the engine their contents use.
    struct ClosingWindows
    {
        ~ClosingWindows()
        {
            // As `closing` is declared last, this runs first at the end of the test, also when an
            // ASSERT returns early. Dismissing the modal windows and pumping lets them go while
            // the engine and the user interface still exist.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            testing_support::pumpMessages();
        }
    } closing;

    // The raw pointer is handed to the dialog window, so the test does not delete the builder.
    auto* builder =
        new PresetBuilderComponent (engine, std::make_shared<Preset> (engine, juce::ValueTree (IDs::PRESET)));
    userInterface.service<DialogWindowManager>().openDialogWindow ("Create Preset", builder);
    testing_support::pumpMessages();
    builder->getAttachmentList().filesDropped ({ show.getFullPathName() }, 0, 0);

    // The chooser comes, over the notice; it is closed.
    auto* chooser = testing_support::waitForFileChooser();
    ASSERT_NE (chooser, nullptr);
    // The title is copied before the chooser is closed, since the chooser may be gone afterwards
    // and its name is still needed to look for it on the screen.
    const auto chooserTitle = chooser->getName().toStdString();
    chooser->exitModalState (0);

    // The X server stacks the windows as the program asked by the time it has taken the chooser away; a window
    // manager shows the builder in its own time.
    std::vector<std::string> titles;
    // The result of the wait is not checked. `titles` keeps the last order read, and the checks
    // below then tell which condition was not met. A place below 0 means that the window is not on
    // the screen, and a higher place is nearer the front.
    testing_support::runMessageLoopUntil (
        [&]
        {
            titles = screen.getStackedTitles();
            const auto builderPlace = XSession::placeOf (titles, "Create Preset");
            return XSession::placeOf (titles, chooserTitle) < 0 && builderPlace >= 0 &&
                   XSession::placeOf (titles, "Provide Launch File For Directory") > builderPlace;
        },
        20000);
    ASSERT_LT (XSession::placeOf (titles, chooserTitle), 0);

    ASSERT_GE (XSession::placeOf (titles, "Create Preset"), 0);
    EXPECT_GT (XSession::placeOf (titles, "Provide Launch File For Directory"),
               XSession::placeOf (titles, "Create Preset"))
        << "the notice stands behind the builder";
    // Being in front is not enough: the notice must also be the modal component, the one that
    // takes the input.
    auto* notice = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Provide Launch File For Directory");
}

// The same test runs once for each value, so the stacking is checked both with a window manager
// and without one.
INSTANTIATE_TEST_SUITE_P (WindowManagers, PresetBuilderWindow, ::testing::Values (false, true), nameWindowManagerRun);
