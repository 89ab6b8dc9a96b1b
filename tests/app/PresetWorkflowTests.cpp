/*
 * Walks one preset through its whole life in the running program: a scene with a device-bound
 * input is saved through the builder, the project is replaced, and the preset is searched for and
 * loaded in the browser. The fixture puts scripted answers in place of the alerts, the file
 * choosers and the glove question, so no step waits for a person. Each stage rests on the one
 * before: the file written by the builder is what the browser finds, and the emptied project
 * proves that the scene and device seen at the end came from it.
 */
#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/GloveTypeChooser.h"
#include "model/ArrangementManager.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TestDevice.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/presets/PresetBrowserComponent.h"
#include "ui/presets/PresetBuilderComponent.h"
#include "ui/sidebar/SceneListComponent.h"

namespace
{
/** Answers the glove question at once; the preset here carries no glove. */
struct WorkflowGloveAnswer final : GloveTypeChooser
{
    explicit WorkflowGloveAnswer (Engine& engine) : handed (engine, this) {}

    // Calls back before returning, so whatever the caller does with the answer has already run
    // when this call ends.
    void chooseGloveType (std::function<void (juce::String)> onChosen) override
    {
        onChosen (IDs::OndoGloveV2Device.toString());
    }

    testing_support::HandedPart<GloveTypeChooser> handed;
};

class PresetWorkflowTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        makesTestDevices = true;
        component = startShowingMainComponent();
        // A failed assertion here ends SetUp early, and TearDown still runs; resetting pointers
        // that were never filled does no harm there.
        ASSERT_NE (component, nullptr);
        component->setSize (1240, 900);
        alerts = std::make_unique<ScriptedAlerts> (*app->getEngine());
        provideToEngine<FileChoosers> (choosers);
        // After the start, which hands the program's glove window to its engine.
        gloveAnswer = std::make_unique<WorkflowGloveAnswer> (*app->getEngine());
    }

    void TearDown() override
    {
        // Both helpers were built on the engine of the running program, so they go before the base
        // class tears down, the last made first.
        gloveAnswer = nullptr;
        alerts = nullptr;
        ApplicationTest::TearDown();
    }

    /** The last tool window's content as the given class, when its title is the one given. */
    template <typename ContentClass>
    ContentClass* lastToolWindow (const juce::String& title)
    {
        // An empty list and a last entry whose window is gone both end as null.
        auto& windows = UserInterface::serviceOf<DialogWindowManager> (*app->getEngine())->getWindows();
        auto* window = windows.isEmpty() ? nullptr : windows.getLast().getComponent();

        // Only the newest window is looked at, so a window opened after the wanted one also gives
        // null.
        if (window == nullptr || window->getName() != title)
            return nullptr;

        return dynamic_cast<ContentClass*> (window->getContentComponent());
    }

    juce::ValueTree currentScene()
    {
        auto arrangement = engine().arrangements().getCurrentArrangementTree();
        // CurrentScene is an index from 0; one out of range gives an invalid tree. The tree
        // returned shares its data with the project, so setting a property on it edits the project
        // itself.
        return arrangement.getChild ((int) arrangement[IDs::CurrentScene]);
    }

    juce::StringArray sceneTitles()
    {
        juce::StringArray titles;

        for (const auto& scene : engine().arrangements().getCurrentArrangementTree())
            titles.add (scene[IDs::Title].toString());

        return titles;
    }

    static void click (juce::Button& button)
    {
        // triggerClick only posts the click; without the pump, the button's action would not have
        // run when this returns.
        button.triggerClick();
        testing_support::pumpMessages();
    }

    KorvelComponent* component = nullptr;
    std::unique_ptr<ScriptedAlerts> alerts;
    // A plain member, so it outlives TearDown, while the engine may still refer to it.
    ScriptedFileChoosers choosers;
    std::unique_ptr<WorkflowGloveAnswer> gloveAnswer;
};
} // namespace

TEST_F (PresetWorkflowTest, APresetBuiltFromTheCurrentSceneIsFoundBySearchAndLoadsIntoANewProject)
{
    // A scene whose mapping input listens to a device of the project.
    auto device = engine().devices().createDevice (TestDevice::makeNode());
    ASSERT_NE (device, nullptr);
    testing_support::pumpMessages();

    auto scene = currentScene();
    ASSERT_TRUE (scene.isValid());
    scene.setProperty (IDs::Title, "Night Drive", nullptr);
    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    // The input names its device by unique id alone, which is the link that has to be made anew
    // when the preset is loaded.
    combination.appendChild (juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, device->getUniqueId() },
                                                                      { IDs::InputId, TestDevice::event1.toString() },
                                                                      { IDs::InputType, 1 } }),
                             nullptr);
    juce::ValueTree input (IDs::MAPPINGINPUT);
    input.appendChild (combination, nullptr);
    scene.getOrCreateChildWithName (IDs::MAPPINGINPUTLIST, nullptr).appendChild (input, nullptr);
    testing_support::pumpMessages();

    // The scene list's "Save As Preset" opens the builder over that scene.
    auto* scenes = testing_support::findChild<SceneListComponent> (*component);
    ASSERT_NE (scenes, nullptr);
    scenes->performMenuItem (SceneListComponent::saveAsPresetItem,
                             (int) engine().arrangements().getCurrentArrangementTree()[IDs::CurrentScene], {});
    testing_support::pumpMessages();
    auto* builder = lastToolWindow<PresetBuilderComponent> ("Create Preset");
    ASSERT_NE (builder, nullptr);
    EXPECT_EQ (builder->getNameBox().getText(), "Night Drive");
    EXPECT_EQ (builder->getDevicesBox().getText(), builder->getPreset()->getDeviceNames()[0]);

    builder->getCreatorBox().setText ("Ana", juce::dontSendNotification);
    builder->getTagsBox().setText ("ambient, slow", juce::dontSendNotification);
    builder->getDescriptionEditor().setText ("Slow pads for the last song");
    testing_support::saveTestImage (testing_support::renderComponent (*builder), "e2e-preset-builder");

    // The save dialog offers the user library, made for it, and the preset's name: a performer only saves.
    const auto saved = Preset::getUserPresetsFolder().getChildFile ("Night Drive.preset");
    // The folder must be missing now, or finding it after the click would not show that saving
    // made it.
    ASSERT_FALSE (Preset::getUserPresetsFolder().exists());
    // Set before the click, because the chooser is asked while the click is being handled.
    choosers.answerWith = saved;
    // Saving closes the window and takes the builder with it, so the test watches a pointer that
    // turns null and leaves the builder alone afterwards.
    juce::Component::SafePointer<juce::Component> builderWindow (builder->getTopLevelComponent());
    click (builder->getSaveButton());
    EXPECT_EQ (choosers.asked.back().wildcard, "*.preset");
    EXPECT_EQ (choosers.asked.back().initialLocation, saved);
    EXPECT_TRUE (Preset::getUserPresetsFolder().isDirectory());
    // The file may not be written yet when the click returns.
    waitForFileWork();
    ASSERT_TRUE (saved.existsAsFile());
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return builderWindow == nullptr; }));
    EXPECT_TRUE (alerts->shown.empty());

    // A new project, without the scene and the device.
    app->getProject().setSaved (true);
    alerts->answerWith = 1;
    ASSERT_TRUE (invoke (CommandIDs::newProject));
    testing_support::pumpMessages();
    EXPECT_FALSE (sceneTitles().contains ("Night Drive"));
    // With no devices left, the single one counted after loading can only have come with the
    // preset.
    EXPECT_EQ (app->getProjectTree().getChildWithName (IDs::DEVICEMANGER).getNumChildren(), 0);
    // Drops the prepared answer and the alerts recorded so far, so the later check that none were
    // shown covers the browser and the loading alone.
    alerts->answerWith.reset();
    alerts->shown.clear();
    component = app->getMainWindow()->getMainComponent(); // a new project brings a new main component
    ASSERT_NE (component, nullptr);

    // The toolbar's Presets button opens the browser; the search finds the preset.
    click (component->getToolbar().getPresetsButton());
    auto* browser = lastToolWindow<PresetBrowserComponent> ("Presets");
    ASSERT_NE (browser, nullptr);
    waitForFileWork(); // the libraries are read off the message thread
    // One word is in the name "Night Drive" and the other in the tags "ambient, slow", both in
    // another case, so the match must span fields and ignore case. Passing true sends the change
    // message that the filtering waits for.
    browser->getSearchComponent().getSearchEditor().setText ("night AMBIENT", true);
    testing_support::pumpMessages();
    // Asserted, since the lines below read the first entry.
    ASSERT_EQ (browser->getShownPresets().size(), 1u);
    EXPECT_EQ (browser->getShownPresets()[0]->getName(), "Night Drive");
    EXPECT_TRUE (browser->getShownPresets()[0]->isUserPreset());

    // Row 0 is the only preset shown; selecting it fills the summary and picks what the Load
    // button takes.
    browser->getTable().selectRow (0);
    EXPECT_EQ (browser->getSummary().getCreatorText(), "Ana");
    testing_support::saveTestImage (testing_support::renderComponent (*browser), "e2e-preset-browser-search");

    juce::Component::SafePointer<juce::Component> browserWindow (browser->getTopLevelComponent());
    click (browser->getLoadButton());
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return browserWindow == nullptr; }));
    EXPECT_TRUE (alerts->shown.empty());

    // The scene is in the new project's arrangement, current, listening to a new device of the same kind.
    EXPECT_TRUE (sceneTitles().contains ("Night Drive")) << sceneTitles().joinIntoString (", ");
    const auto loaded = currentScene();
    EXPECT_EQ (loaded[IDs::Title].toString(), "Night Drive");
    const auto devices = app->getProjectTree().getChildWithName (IDs::DEVICEMANGER);
    ASSERT_EQ (devices.getNumChildren(), 1);
    EXPECT_EQ (devices.getChild (0)[IDs::DeviceType].toString(), TestDevice::type.toString());
    // A missing step in this chain gives an invalid tree, not a crash, and its id then reads as 0.
    const auto reference = loaded.getChildWithName (IDs::MAPPINGINPUTLIST)
                               .getChild (0)
                               .getChildWithName (IDs::INPUTCOMBINATION)
                               .getChild (0);
    // Compared with the device now in the project, whatever id the first device had.
    EXPECT_EQ ((int) reference[IDs::DeviceUniqueId], (int) devices.getChild (0)[IDs::DeviceUniqueId]);

    testing_support::saveTestImage (testing_support::renderComponent (*component), "e2e-preset-loaded");
}
