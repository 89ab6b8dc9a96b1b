// The program's shortcuts from every kind of window it opens: a key pressed
// in that window, which nothing in it uses, reaches the program's commands as
// it does from the main window. Ctrl+Q pressed in the Device Log did nothing.

#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "core/Alerts.h"
#include "devices/DeviceManager.h"
#include "devices/other/Microbit.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/devices/GloveTypeSelectionComponent.h"
#include "ui/look/ErrorCallout.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
bool quitAskedFor() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

class ProgramShortcutsTest : public ApplicationTest,
                             public ::testing::WithParamInterface<const char*>
{
protected:
    std::map<std::string, std::function<void()>> openers()
    {
        auto& toolbar = app->getMainWindow()->getMainComponent()->getToolbar();

        return {
            { "ArrangementManager", [this] { command (CommandIDs::arrangementManager); } },
            { "MidiMappingOverview", [this] { command (CommandIDs::midiMappingOverview); } },
            { "Licence", [this] { command (CommandIDs::showEula); } },
            { "WifiAnalyser", [this] { command (CommandIDs::wifiAnalyser); } },
            { "Preferences", [this] { command (CommandIDs::preferences); } },
            { "OscDestinations", [this] { command (CommandIDs::oscDestinations); } },
            { "StyleGuide", [this] { command (CommandIDs::showStyleGuide); } },
            { "WelcomeWindow", [this] { command (CommandIDs::showWelcomeWindow); } },
            { "DeviceLog", [this] { command (CommandIDs::showDeviceLog); } },
            { "GloveSelector", [this] { command (CommandIDs::gloveNetworkSetup); } },
            { "GloveNetworkSetup",
              [this]
              {
                  command (CommandIDs::gloveNetworkSetup);

                  // "Ondo Glove (2025+)" in the glove selector opens the wizard in its place.
                  if (auto* selector = findNewest<GloveTypeSelectionComponent>())
                      selector->getButton (0).triggerClick();
              } },
            { "FirmwareUpdate", [this] { command (CommandIDs::gloveFirmwareUpdate); } },
            { "SaveDeviceChooser",
              [this]
              {
                  command (CommandIDs::saveDevice);
                  testing_support::waitForFileChooser();
              } },
            { "FileOpenChooser",
              [this]
              {
                  command (CommandIDs::open);
                  testing_support::waitForFileChooser();
              } },
            { "About", [this] { command (CommandIDs::about); } },
            { "SaveQuestion",
              [this]
              {
                  app->getProject().setSaved (false);
                  command (CommandIDs::newProject); // "Save Project" stays open
              } },
            { "Notice",
              [this] {
                  engine().getAlerts().tell ({ "Remote Control Message Ignored", "A mistake.", {}, {} });
              } },
            { "PresetBrowser", [&toolbar] { toolbar.getPresetsButton().triggerClick(); } },
            { "SceneNotes", [&toolbar] { toolbar.getSceneNotesButton().triggerClick(); } },
            { "InstrumentChooser", [&toolbar] { toolbar.getInstrumentMenuButton().triggerClick(); } },
            { "MicrobitConnectionWindow",
              [this]
              {
                  if (auto* microbit =
                          dynamic_cast<Microbit*> (devices().addNewDevice (IDs::MicrobitDevice.toString(), 3).get()))
                      microbit->openConnectionWindow();
              } },
            { "GloveHealthCheck",
              [this]
              {
                  TestGlove::registerKinds (devices());
                  auto* glove = dynamic_cast<Glove*> (devices().addNewDevice (TestGlove::type2025.toString(), 0).get());

                  if (auto* ui = devices().getUserInterface(); glove != nullptr && ui != nullptr)
                      ui->openHealthCheck (*glove);
              } },
        };
    }

    DeviceManager& devices() { return *engine().find<DeviceManager>(); }

    void command (juce::CommandID id) { EXPECT_TRUE (invoke (id)); }

    template <typename Content>
    static Content* findNewest()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
                if (auto* content = dynamic_cast<Content*> (window->getContentComponent()))
                    return content;

        return nullptr;
    }

    /** The windows on the desktop that take keys: every one but tooltips. */
    static std::vector<juce::Component*> windowsTakingKeys()
    {
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i);
                window->isVisible() && dynamic_cast<juce::TooltipWindow*> (window) == nullptr)
                windows.push_back (window);

        return windows;
    }

    /** As the key comes from the system to a window that has the keyboard: nothing in any other window holds it. */
    static void pressIn (juce::Component& window, const juce::KeyPress& key)
    {
        juce::Component::unfocusAllComponents();
        window.toFront (true);

        if (auto* peer = window.getPeer())
            peer->handleKeyPress (key);

        testing_support::pumpMessages();
    }

    bool isMuted() { return (bool) app->getProjectTree()[IDs::GlobalMute]; }
};
} // namespace

TEST_P (ProgramShortcutsTest, APressInTheWindowReachesTheProgramsCommands)
{
    ASSERT_NE (startShowingMainComponent(), nullptr);
    const auto before = windowsTakingKeys();

    const auto all = openers();
    const auto opener = all.find (GetParam());
    ASSERT_NE (opener, all.end());
    opener->second();
    testing_support::pumpMessages();

    std::vector<juce::Component*> opened;

    for (auto* window : windowsTakingKeys())
        if (std::find (before.begin(), before.end(), window) == before.end())
            opened.push_back (window);

    ASSERT_FALSE (opened.empty()) << "nothing opened";

    // Alt+M, the global mute, pressed in each window that opened: each press switches it.
    for (auto* window : opened)
    {
        SCOPED_TRACE (window->getName());
        const auto muted = isMuted();
        pressIn (*window, juce::KeyPress ('m', juce::ModifierKeys::altModifier, 0));
        EXPECT_NE (isMuted(), muted) << "the shortcut did not reach the program";
    }

    // Ctrl+Q in the window: the project has nothing to save, so the program ends.
    app->getProject().setSaved (true);
    pressIn (*opened.back(), juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitAskedFor)) << "Ctrl+Q did not quit";
}

INSTANTIATE_TEST_SUITE_P (EachKind, ProgramShortcutsTest,
                          ::testing::Values ("ArrangementManager", "MidiMappingOverview", "Licence", "WifiAnalyser",
                                             "Preferences", "OscDestinations", "StyleGuide", "WelcomeWindow",
                                             "DeviceLog", "GloveSelector", "GloveNetworkSetup", "FirmwareUpdate",
                                             "SaveDeviceChooser", "FileOpenChooser", "About", "SaveQuestion", "Notice",
                                             "PresetBrowser", "SceneNotes", "InstrumentChooser",
                                             "MicrobitConnectionWindow", "GloveHealthCheck"),
                          [] (const ::testing::TestParamInfo<const char*>& info) { return std::string (info.param); });

// The callout that explains a refused entry (the 2019 glove's "another tile", a number out of range) took every
// key until Escape or a click.
TEST_F (ProgramShortcutsTest, AnErrorCalloutLeavesTheKeyboardWhereItWasAndTheShortcutsWorking)
{
    auto* main = startShowingMainComponent();
    ASSERT_NE (main, nullptr);
    auto& nameBox = main->getToolbar().getSceneNameBox();
    auto* window = app->getMainWindow();
    window->toFront (true);

    // The window takes the keyboard once the server has told it so.
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [] { return juce::Component::getCurrentlyFocusedComponent() != nullptr; }));
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_TRUE (window->getPeer()->isFocused());

    const juce::Component::SafePointer<juce::CallOutBox> callout (
        &launchErrorCallout (nameBox, "Board is connected to another tile already."));
    testing_support::runMessageLoopUntil ([] { return false; }, 300); // the framework's callout took it by now
    ASSERT_NE (callout, nullptr);
    EXPECT_TRUE (callout->isShowing());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused);
    EXPECT_TRUE (window->getPeer()->isFocused()) << "the callout's window took the keyboard";

    // Keys pressed where the user was still reach the program; the callout stays until a click.
    const auto muted = isMuted();
    window->getPeer()->handleKeyPress (juce::KeyPress ('m', juce::ModifierKeys::altModifier, 0));
    testing_support::pumpMessages();
    EXPECT_NE (isMuted(), muted);
    EXPECT_NE (callout, nullptr);

    app->getProject().setSaved (true);
    window->getPeer()->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitAskedFor)) << "Ctrl+Q did not quit";
}
