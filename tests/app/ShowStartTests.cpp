// A show starts with its project: the initialisers of the current scene
// reach the program's own MIDI port, once, whichever way the project opens
// as the program starts.

#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/ScenesAtThePort.h"
#include "devices/GloveTypeChooser.h"
#include "model/ArrangementManager.h"
#include "outputs/MidiOutputManager.h"
#include "platform/InstalledResources.h"
#include "support/HandedPart.h"
#include "support/TemporaryFolder.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/WelcomeComponent.h"

#include <algorithm>

namespace
{
const std::vector<juce::uint8> controller7To10 { 0xb0, 7, 10 };

/** A scene whose one mapping output sets controller 7 of channel 1 to the value as the scene starts. */
juce::String sceneSettingController7 (const juce::String& title, int value, juce::int64 uniqueId)
{
    return testing_support::sceneAtThePort (title, uniqueId, testing_support::ControllerSet { 7, value });
}

/** A show of two scenes on the program's own port, the first current: it sets controller 7 to 10, the second to 11. */
juce::String showProject()
{
    return "<KORVEL version=\"2.0.5\" GlobalMute=\"0\" PerformMode=\"0\">"
           "<ARRANGEMENTMANAGER CurrentArrangement=\"0\"><ARRANGEMENT Name=\"Show\" NumScenes=\"2\" "
           "CurrentScene=\"0\">" +
           sceneSettingController7 ("Opening", 10, 1765800000001) +
           sceneSettingController7 ("Second", 11, 1765800000002) +
           "</ARRANGEMENT></ARRANGEMENTMANAGER><DEVICEMANGER CurrentDevice=\"-1\"/></KORVEL>";
}

/** Answers the preset's question for the glove type with the first kind there is: the test's preset has no glove. */
struct FirstGloveType final : GloveTypeChooser
{
    explicit FirstGloveType (Engine& engine) : handed (engine, this) {}

    void chooseGloveType (std::function<void (juce::String)> onChosen) override { onChosen ("GenericOndoGlove"); }

    testing_support::HandedPart<GloveTypeChooser> handed;
};

class ShowStartTest : public ApplicationTest
{
protected:
    ShowStartTest() { storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } }); }

    void TearDown() override
    {
        ApplicationTest::TearDown();
        InstalledResources::redirectBaseFolder ({});
    }

    juce::File writeShow()
    {
        const auto file = folder.getChildFile ("Show.korvel");
        EXPECT_TRUE (file.replaceWithText (showProject()));
        return file;
    }

    /**
        How many times the port has sent controller 7 set to 10 so far, for
        certain: a marker sent through the port after everything asked of it
        until now comes out after all of it.
    */
    int initialisersSent()
    {
        const std::vector<juce::uint8> marker { 0xbf, 127, (juce::uint8) ++markers };
        engine().devices().callOnDeviceThread (
            [&outputs = engine().midiOutputs(), n = markers] {
                outputs.sendMessage (MidiOutputManager::virtualPortIndex,
                                     juce::MidiMessage::controllerEvent (16, 127, n));
            });

        const auto sent = [&] { return virtualMidi.getSentBytes(); };
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
                const auto s = sent();
                return std::find (s.begin(), s.end(), marker) != s.end();
            }))
            << "the marker never came out of the port";

        const auto s = sent();
        return (int) std::count (s.begin(), std::find (s.begin(), s.end(), marker), controller7To10);
    }

    testing_support::TemporaryFolder folder;
    int markers = 0;
};
} // namespace

TEST_F (ShowStartTest, AProjectOnTheCommandLineSendsItsInitialisersOnceAsItOpens)
{
    start (writeShow().getFullPathName().quoted());
    ASSERT_TRUE (app->getMainWindow()->getName().startsWith ("[Show.korvel]"));
    EXPECT_EQ (initialisersSent(), 1);
}

TEST_F (ShowStartTest, AProjectReopenedFromTheRecentFilesAtTheNextStartSendsItsInitialisersOnce)
{
    // The show of the last run, opened again from the recent files as the program has just started.
    start (writeShow().getFullPathName().quoted());
    stop();

    auto* component = startShowingMainComponent();
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (app->getRecentFiles().getFile (0), folder.getChildFile ("Show.korvel"));
    const auto before = initialisersSent();

    component->menuItemSelected (61440, 0);
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        { return app->getMainWindow() != nullptr && app->getMainWindow()->getName().startsWith ("[Show.korvel]"); }));
    EXPECT_EQ (initialisersSent() - before, 1);
}

TEST_F (ShowStartTest, TheWelcomeWindowsPresetSendsItsInitialisersOnceAsItsSceneStarts)
{
    // The example preset, its scene setting controller 7 to 10 as it starts; no device to ask about.
    const auto share = folder.getChildFile ("share");
    const auto preset = share.getChildFile ("Presets/Examples").getChildFile (WelcomeComponent::examplePresetFileName);
    ASSERT_TRUE (preset.create().wasOk());
    ASSERT_TRUE (preset.replaceWithText (
        "<PRESET Name=\"Swell Chords\" Creator=\"Korvel\" Description=\"\" KorvelVersion=\"2.0.5\">"
        "<SCENELIST>" +
        sceneSettingController7 ("Swell Chords", 10, 1765800000003) +
        "</SCENELIST><ASSOCIATEDPROJECTLIST/><DEVICELIST/><REQUIREMENTLIST/><TAGLIST/></PRESET>"));
    InstalledResources::redirectBaseFolder (share);

    auto* component = startShowingMainComponent();
    ASSERT_NE (component, nullptr);
    FirstGloveType gloveType { engine() };
    const auto before = initialisersSent();

    component->getCommandManager().setFirstCommandTarget (component);
    ASSERT_TRUE (component->getCommandManager().invokeDirectly (CommandIDs::showWelcomeWindow, false));
    component->getCommandManager().setFirstCommandTarget (nullptr);
    testing_support::pumpMessages();

    auto* windows = UserInterface::serviceOf<DialogWindowManager> (engine());
    ASSERT_NE (windows, nullptr);
    ASSERT_FALSE (windows->getWindows().isEmpty());
    auto* window = windows->getWindows().getLast().getComponent();
    ASSERT_NE (window, nullptr);
    auto* welcome = dynamic_cast<WelcomeComponent*> (window->getContentComponent());
    ASSERT_NE (welcome, nullptr);

    welcome->getPictureButtons()[0].triggerClick();
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return (int) engine().arrangements().getCurrentArrangementTree()[IDs::CurrentScene] == 1; }))
        << "the preset's scene did not become current";
    EXPECT_EQ (initialisersSent() - before, 1);
}

TEST_F (ShowStartTest, AProjectOnTheCommandLineOpenedOnALaterSceneSendsOnlyThatScenesInitialisersOnce)
{
    testing_support::SentAtThePort port { virtualMidi };

    // Three scenes: scene n sets controller 7 to 10 + n as it starts and controller 8 to 30 + n as it stops.
    for (const int current : { 1, 2 })
    {
        juce::StringArray scenes;

        for (int n = 0; n < 3; ++n)
            scenes.add (testing_support::sceneAtThePort ("Scene " + juce::String (n + 1), 1765800000100 + 10 * n,
                                                         testing_support::ControllerSet { 7, 10 + n },
                                                         testing_support::ControllerSet { 8, 30 + n }));

        const auto file = folder.getChildFile ("Show.korvel");
        ASSERT_TRUE (file.replaceWithText (testing_support::projectOfArrangements (
            { "<ARRANGEMENT Name=\"Show\" NumScenes=\"3\" CurrentScene=\"" + juce::String (current) + "\">" +
              scenes.joinIntoString ({}) + "</ARRANGEMENT>" })));

        start (file.getFullPathName().quoted());
        ASSERT_TRUE (app->getMainWindow()->getName().startsWith ("[Show.korvel]"));
        EXPECT_EQ (port.takeNew (engine()), (std::vector<testing_support::MidiBytes> {
                                                testing_support::ControllerSet { 7, 10 + current }.bytes() }))
            << "opened on scene " << current + 1 << ": its initialiser, once, and nothing else";
        EXPECT_EQ ((int) engine().arrangements().getCurrentArrangementTree()[IDs::CurrentScene], current);
        stop();
    }
}
