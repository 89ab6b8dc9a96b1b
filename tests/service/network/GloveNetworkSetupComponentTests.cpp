/*
 * Checks the glove setup wizard's pages, texts, layout and stored choices with no glove attached.
 * A wizard subclass counts the scans and configurations the pages ask for. The tests supply the
 * outcome by calling showScanResults or showProcessCompletion, so control passes from a button
 * click to a counter and then back through the test. Engine, settings and wizard are shared
 * through one fixture, which builds them in member order and takes them down in TearDown. Pages
 * slide into place, so tests that picture a page first run the message loop until the animator is
 * idle.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "service/network/BeginComponent.h"
#include "service/network/ConnectionTypeSelectionComponent.h"
#include "service/network/DuverConfigurationComponent.h"
#include "service/network/GloveNetworkSetupCommand.h"
#include "service/network/GloveScanResultsComponent.h"
#include "service/network/NetworkDetailsComponent.h"
#include "service/network/OndoGloveNetworkSetupComponent.h"
#include "service/network/ProcessCompletionComponent.h"
#include "service/network/ScanningComponent.h"
#include "service/network/StringListBox.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestGlove.h"
#include "support/ThemeScope.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"

using namespace ConfigScreens;
using testing_support::runMessageLoopUntil;

namespace
{
/** A wizard whose glove side only counts what the pages ask of it. */
class CountingWizard final : public GloveNetworkSetupComponent
{
public:
    explicit CountingWizard (KorvelEngine& engine) : GloveNetworkSetupComponent (engine) {}

    // Sends no results back, so the loading component stays over the page until the test calls
    // showScanResults.
    void checkForConnectedGloves() override { ++scans; }
    // Reports no outcome either: a test that needs the completion page calls showProcessCompletion
    // itself.
    void configureGloves() override { ++configurations; }
    // A test that changes this flag on an open wizard calls resized() on the connection type page
    // before it looks at the box.
    bool hasMagnetometerOption() const override { return magnetometer; }
    // With 0 the completion text speaks of the white light; with 1 it speaks of the LEDs, and the
    // router description mentions 5GHz.
    std::int32_t getGloveKind() const override { return v2; }
    bool isGloveNetworkOpen() const override { return open; }

    // Public so that a test can read the counts and switch the glove kind between two checks on
    // the same wizard.
    int scans = 0, configurations = 0, v2 = 0;
    bool magnetometer = false, open = false;
};

// Builds the engine during member construction instead of in SetUp, because the wizard is a member
// too and needs an engine in its constructor. The declaration order of the members is therefore
// part of how this works.
class GloveNetworkSetupTest : public EngineTest
{
protected:
    // Reached while this class's members are still being constructed. The virtual call already
    // lands here at that point, because the base class is complete by then. The pages and the
    // tests thus work on the same settings object.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<ApplicationSettings> (&settings); }

    // GoogleTest calls this after construction. Running EngineTest::SetUp a second time here would
    // set up the engine again under a wizard that already refers to the first one.
    void SetUp() override {} // the engine is made with the members, before the wizard

    void TearDown() override
    {
        // Dismissed dialogs finish through the message loop, so the messages are pumped while the
        // engine and the wizard still exist. The wizard then goes before EngineTest::TearDown,
        // since it was made on that engine.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        testing_support::pumpMessages();
        userInterface = nullptr;
        owned.reset();
        EngineTest::TearDown();
    }

    // First of the members, so it is in place before the settings are made and is destroyed after
    // them.
    TemporaryUserFolders folders;
    // Has to come before engineMade, whose initialiser runs EngineTest::SetUp and hands out a
    // pointer to this object.
    ApplicationSettings settings { clock };
    // Before the wizard, which takes the gloves of the engine it opens in off their watch.
    const bool engineMade = (EngineTest::SetUp(), true);
    // Held by pointer so that a test can close the wizard early with owned.reset().
    std::unique_ptr<CountingWizard> owned = std::make_unique<CountingWizard> (*engine);
    // Dangles once owned has been reset; tests that close the wizard early must not use it
    // afterwards.
    CountingWizard& wizard = *owned;
};

// Runs the handler directly and synchronously, without a mouse event, so its effects can be
// checked on the next line. The button's visibility plays no part, which is why tests check that
// separately, and a handler must have been assigned.
void click (juce::Button& button) { button.onClick(); }

/** Keeps a picture of the wizard once its page has slid into place, for a person to look at. */
void snapshot (GloveNetworkSetupComponent& wizard, const juce::String& name)
{
    // A failed ASSERT returns from this helper alone: the calling test carries on without the
    // picture.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));
    testing_support::saveTestImage (testing_support::renderComponent (wizard), name);
}

// Looks at direct children that are labels and compares the whole text, so a label nested deeper
// or a partial match does not count.
bool showsText (juce::Component& page, const juce::String& text)
{
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return true;

    return false;
}
} // namespace

// Opening a wizard turns connection watching off. A second one that opens and closes in between
// must not turn it on again, so a plain on/off switch flipped by each destructor would fail the
// last check.
TEST_F (GloveNetworkSetupTest, OpensOnTheBeginPageAndKeepsGlovesFromReconnectingWhileAnyWizardIsOpen)
{
    EXPECT_EQ (wizard.getWidth(), 580);
    EXPECT_EQ (wizard.getHeight(), 400);
    EXPECT_EQ (wizard.connectionMode, GloveNetworkSetupComponent::notChosen);
    EXPECT_TRUE (wizard.routerNetworkName.isEmpty() && wizard.routerPassword.isEmpty());
    ASSERT_NE (wizard.getCurrentPage(), nullptr);
    EXPECT_TRUE (
        showsText (*wizard.getCurrentPage(), "Switch on the glove(s) you want to configure and connect via USB"));
    EXPECT_FALSE (manager().isConnectionWatchingEnabled());

    {
        CountingWizard second (*engine);
        EXPECT_FALSE (manager().isConnectionWatchingEnabled());
    }

    EXPECT_FALSE (manager().isConnectionWatchingEnabled()) << "the first wizard is still open";
}

TEST_F (GloveNetworkSetupTest, TheClosedWizardLetsGlovesReconnectAgain)
{
    {
        // Made and destroyed at once, leaving the fixture's wizard as the one that still holds
        // watching off.
        CountingWizard other (*engine);
    }

    EXPECT_FALSE (manager().isConnectionWatchingEnabled());
    owned.reset();
    EXPECT_TRUE (manager().isConnectionWatchingEnabled());
}

TEST_F (GloveNetworkSetupTest, AWizardTakesOffTheirWatchTheGlovesOfTheEngineItWasMadeWithWhileANewerOneRuns)
{
    // Closing the fixture's wizard lets its engine watch again; otherwise the check on ownDevices
    // below would pass whatever olderEngines did.
    owned.reset();
    auto& ownDevices = engine->devices();
    // Made after the fixture's engine, so a wizard that went by the latest engine instead of the
    // one passed to it would turn off the wrong watch.
    KorvelEngine newer (Engine::Options { .runsDeviceThread = false });
    auto& newerDevices = newer.devices();

    {
        CountingWizard olderEngines (*engine);
        EXPECT_FALSE (ownDevices.isConnectionWatchingEnabled());
        EXPECT_TRUE (newerDevices.isConnectionWatchingEnabled());
    }

    EXPECT_TRUE (ownDevices.isConnectionWatchingEnabled());
}

TEST_F (GloveNetworkSetupTest, StoredRegionOutsideOneToThreeReadsAsEurope)
{
    struct Case
    {
        juce::var stored;
        int region;
    };

    // Stored values 1, 2 and 3 come back unchanged. The neighbours 0 and 4, a negative number and
    // a text that is no number all give 2.
    for (auto c :
         { Case { 0, 2 }, Case { 4, 2 }, Case { -1, 2 }, Case { "x", 2 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 3 } })
    {
        // The same wizard is asked after each change, so the region has to be read from the
        // settings at the call and not kept from construction.
        settings.setValue (IDs::DuverZaridUouterRegion, c.stored);
        EXPECT_EQ (wizard.getStoredWifiRegion(), c.region) << c.stored.toString();
    }

    // A missing key is a case of its own, apart from a stored value that is out of range.
    settings.getPropertiesFile().removeValue (IDs::DuverZaridUouterRegion.toString());
    EXPECT_EQ (wizard.getStoredWifiRegion(), 2);
}

TEST_F (GloveNetworkSetupTest, ScanResultsOfferContinueOnlyWhenGlovesWereFound)
{
    auto& results = wizard.getScanResultsPage();
    wizard.startScan (false);
    EXPECT_EQ (wizard.scans, 1);
    EXPECT_NE (wizard.getLoadingComponent(), nullptr) << "the page is covered while the gloves are searched";

    // Plays the answer of a scan that found nothing. Any result, even an empty one, has to take
    // the loading component away, or the user could not reach Scan Again.
    wizard.showScanResults ({});
    EXPECT_EQ (wizard.getCurrentPage(), &results);
    EXPECT_EQ (wizard.getLoadingComponent(), nullptr);
    EXPECT_EQ (results.getMessage(),
               "Error: No glove(s) found. Make sure the glove(s) are switched on and connected by USB");
    EXPECT_FALSE (results.getContinueButton().isVisible());
    EXPECT_TRUE (results.getScanAgainButton().isVisible());

    click (results.getScanAgainButton());
    EXPECT_EQ (wizard.scans, 2);
    wizard.showScanResults ({ "Ondo Glove Left [A1]", "Ondo Glove Right [B2]" });
    EXPECT_EQ (results.getMessage(), "Gloves found:");
    EXPECT_EQ (results.getGloveNames(), juce::StringArray ({ "Ondo Glove Left [A1]", "Ondo Glove Right [B2]" }));
    EXPECT_TRUE (results.getContinueButton().isVisible());

    // Continue leads to the choice of network and starts no configuration of its own.
    click (results.getContinueButton());
    EXPECT_EQ (wizard.getCurrentPage(), &wizard.getConnectionTypePage());
}

TEST_F (GloveNetworkSetupTest, GloveNetworkConfiguresAtOnceAndRouterNetworkAsksForItsNameFirst)
{
    auto& types = wizard.getConnectionTypePage();
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);

    // The glove network needs no further input, so this one click both sets the mode and starts
    // the configuration.
    click (types.getGloveNetworkButton());
    EXPECT_EQ (wizard.connectionMode, GloveNetworkSetupComponent::gloveNetwork);
    EXPECT_EQ (wizard.configurations, 1);

    // The mode is set at the click, but the count stays at 1: configuring has to wait for the
    // details page.
    click (types.getRouterNetworkButton());
    EXPECT_EQ (wizard.connectionMode, GloveNetworkSetupComponent::routerNetwork);
    EXPECT_EQ (wizard.configurations, 1);
    EXPECT_EQ (wizard.getCurrentPage(), &wizard.getNetworkDetailsPage());
}

TEST_F (GloveNetworkSetupTest, ConfigureRemembersTheNetworkNameButNeverThePassword)
{
    const juce::String password = "correct horse battery staple";
    settings.setValue (IDs::DuverConfigRouterName, "Old Router");
    auto& details = wizard.getNetworkDetailsPage();
    wizard.showPage (GloveNetworkSetupComponent::networkDetailsPage);
    // The result is ignored on purpose of the next line: on a timeout, that check reports the text
    // the box really holds.
    runMessageLoopUntil ([&] { return details.getSsidBox().getText() == "Old Router"; });
    EXPECT_EQ (details.getSsidBox().getText(), "Old Router") << "the last network is offered again";

    // The quotes check that a name comes back from the settings exactly as typed. The file check
    // further down looks for the plain word Stage, which does not depend on how quotes are written
    // there.
    details.getSsidBox().setText ("Stage \"Net\"");
    details.getPasswordBox().setText (password);
    click (details.getConfigureButton());

    EXPECT_EQ (wizard.configurations, 1);
    EXPECT_EQ (wizard.routerNetworkName, "Stage \"Net\"");
    EXPECT_EQ (wizard.routerPassword, password);
    EXPECT_EQ (settings.getText (IDs::DuverConfigRouterName), "Stage \"Net\"");
    // A password character of 0 would make a JUCE text editor show the text as typed.
    EXPECT_NE (details.getPasswordBox().getPasswordCharacter(), 0) << "the password is not shown";

    // The file is read straight from disk below, so the pending write has to be finished first; an
    // older file could lack the password simply because nothing had been written yet.
    settings.saveNow();
    ASSERT_TRUE (settings.waitForWrites (30000));
    const auto stored = ApplicationSettings::getSettingsFile ("Korvel", "settings", "Korvel").loadFileAsString();
    EXPECT_TRUE (stored.contains ("Stage"));
    // One word from the middle of the password is enough to find it, however the spaces between
    // the words might be stored.
    EXPECT_FALSE (stored.contains ("horse"));
}

TEST_F (GloveNetworkSetupTest, ChoosersStoreTheRegionAndMagnetometerAndTheMagnetometerShowsOnlyWhereOffered)
{
    auto& types = wizard.getConnectionTypePage();
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);
    EXPECT_FALSE (types.getMagnetometerBox().isVisible());
    // Item ids match the region numbers 1 to 3, so with nothing stored the box shows the same 2
    // that getStoredWifiRegion falls back to.
    EXPECT_EQ (types.getRegionBox().getSelectedId(), 2) << "Europe by default";

    // The synchronous notification runs the change handler before this call returns, so the stored
    // value can be read on the next line.
    types.getRegionBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) settings.getPropertiesFile().getIntValue (IDs::DuverZaridUouterRegion.toString()), 3);

    wizard.magnetometer = true;
    types.resized();
    EXPECT_TRUE (types.getMagnetometerBox().isVisible());
    snapshot (wizard, "GloveNetworkSetupConnectionType");
    EXPECT_EQ (types.getMagnetometerBox().getSelectedItemIndex(), 1) << "Enable by default";
    types.getMagnetometerBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    // The fallback of -1 tells a stored 0, meaning Disable, from a key that was never written.
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::DuverGloveEnableMagnetometer.toString(), -1), 0);
}

TEST_F (GloveNetworkSetupTest, RouterTextAndInstructionsFollowTheGloveGeneration)
{
    auto& types = wizard.getConnectionTypePage();
    auto& completion = wizard.getCompletionPage();

    for (int v2 : { 0, 1 })
    {
        wizard.v2 = v2;
        types.resized();
        EXPECT_EQ (types.getRouterNetworkDescription().contains ("5GHz"), v2 != 0);

        // Called once per pass on the same completion page, so the second pass also shows whether
        // the first pass's text is gone.
        wizard.showProcessCompletion (true, "Gloves succesfully configured!", "Stage Net");
        EXPECT_EQ (completion.getInstructions().contains ("The LEDs on the glove(s) should turn solid"), v2 != 0);
        EXPECT_EQ (completion.getInstructions().contains ("The white light on the glove(s) should turn solid"),
                   v2 == 0);
        // First and last position agree when the name occurs once. Had the second result been
        // appended to the first, the name would occur twice and the positions would differ.
        EXPECT_EQ (completion.getInstructions().indexOf ("Stage Net"),
                   completion.getInstructions().lastIndexOf ("Stage Net"))
            << "each result replaces the last";
    }
}

TEST_F (GloveNetworkSetupTest, AnOpenGloveNetworkIsShownAsOpen)
{
    auto& types = wizard.getConnectionTypePage();
    auto& completion = wizard.getCompletionPage();
    wizard.open = true;
    wizard.connectionMode = GloveNetworkSetupComponent::gloveNetwork;
    // Lays the page out again so that its description follows the flag that was just changed.
    types.resized();
    EXPECT_TRUE (types.getGloveNetworkDescription().contains ("no password"));

    wizard.showProcessCompletion (true, "Glove succesfully configured!", "Ondo Glove Left [A1]");
    EXPECT_TRUE (completion.getInstructions().contains ("no password"));

    // The open flag is still true here: the wording depends on the chosen mode as well, since a
    // router's network is not the gloves' own.
    wizard.connectionMode = GloveNetworkSetupComponent::routerNetwork;
    wizard.showProcessCompletion (true, "Glove succesfully configured!", "Stage Net");
    EXPECT_FALSE (completion.getInstructions().contains ("no password"));
}

TEST_F (GloveNetworkSetupTest, SuccessClosesTheWindowAndFailureRestartsFromTheBeginning)
{
    auto& completion = wizard.getCompletionPage();
    wizard.showProcessCompletion (false, "Could not setup client for router mode", {});
    EXPECT_EQ (wizard.getCurrentPage(), &completion);
    EXPECT_EQ (completion.getHeading(), "Could not setup client for router mode");
    EXPECT_EQ (completion.getButton().getButtonText(), "Restart");
    EXPECT_TRUE (completion.getInstructions().isEmpty());
    snapshot (wizard, "GloveNetworkSetupFailure");

    click (completion.getButton());
    EXPECT_NE (wizard.getCurrentPage(), &completion);
    EXPECT_NE (dynamic_cast<ConfigScreens::BeginComponent*> (wizard.getCurrentPage()), nullptr) << "the begin page";

    // Success is meant to close the surrounding window, so this part needs a wizard inside a real
    // dialog; the fixture's wizard has none.
    auto* inWindow = new CountingWizard (*engine);
    auto* window = UserInterface::serviceOf<DialogWindowManager> (*engine)->openDialogWindow (
        GloveNetworkSetupComponent::title, inWindow);
    // Becomes null if the window is deleted, so the wait below can accept either a deleted or a
    // hidden window without touching freed memory.
    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    inWindow->showProcessCompletion (true, "Glove succesfully configured!", "Stage Net");
    EXPECT_EQ (inWindow->getCompletionPage().getButton().getButtonText(), "OK");
    snapshot (*inWindow, "GloveNetworkSetupSuccess");

    click (inWindow->getCompletionPage().getButton());
    EXPECT_TRUE (runMessageLoopUntil ([&] { return safeWindow == nullptr || ! safeWindow->isVisible(); }));
}

TEST_F (GloveNetworkSetupTest, TheCommandOpensTheWizardOfTheChosenGloveType)
{
    struct Case
    {
        juce::Identifier type;
        bool duver;
    };

    for (auto c : { Case { IDs::DuverGloveDevice, true }, Case { IDs::OndoGloveV2Device, false } })
    {
        settings.setValue (IDs::DefaultGloveType, c.type.toString());
        // Counted anew in each pass, because the window opened for the first glove type is not
        // closed before the second is opened.
        const auto before = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows().size();
        openGloveNetworkSetup (*engine);

        auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
        ASSERT_EQ (windows.size(), before + 1);
        auto* window = windows.getLast().getComponent();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Ondo Glove Network Setup");
        auto* content = window->getContentComponent();
        // Both casts are checked, so each glove type must open its own wizard and not the other
        // one.
        EXPECT_EQ (dynamic_cast<DuverConfigurationComponent*> (content) != nullptr, c.duver);
        EXPECT_EQ (dynamic_cast<OndoGloveNetworkSetupComponent*> (content) != nullptr, ! c.duver);
    }
}

TEST_F (GloveNetworkSetupTest, ChoosersOpenOnTheStoredItemAndStoreTheNewOne)
{
    struct Case
    {
        const char* name;
        juce::Identifier key;
        int stored;
        juce::String shown;
        // With -1 the case picks nothing and checks that merely opening the page leaves the stored
        // value alone.
        int pick; // item index chosen
        int written;
    };

    // The region is stored as item index plus one: picking index 0 writes 1 and index 1 writes 2.
    // The magnetometer is stored as the index itself, so picking 1 writes 1. Stored values that
    // match no item, 7 and 2 here, leave the box blank and stay in the settings as they were.
    const Case cases[] = {
        { "region", IDs::DuverZaridUouterRegion, 3, "Japan", 0, 1 },
        { "region", IDs::DuverZaridUouterRegion, 1, "USA", 1, 2 },
        { "magnetometer", IDs::DuverGloveEnableMagnetometer, 0, "Disable", 1, 1 },
        { "magnetometer", IDs::DuverGloveEnableMagnetometer, 1, "Enable", 0, 0 },
        { "region", IDs::DuverZaridUouterRegion, 7, "", -1, 7 },
        { "magnetometer", IDs::DuverGloveEnableMagnetometer, 2, "", -1, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.stored));
        settings.setValue (c.key, c.stored);
        // A new wizard for each case, so that its boxes open on the value stored just above.
        CountingWizard fresh (*engine);
        auto& types = fresh.getConnectionTypePage();
        auto& box = c.key == IDs::DuverZaridUouterRegion ? types.getRegionBox() : types.getMagnetometerBox();
        EXPECT_EQ (box.getText(), c.shown);

        if (c.pick >= 0)
            box.setSelectedItemIndex (c.pick, juce::sendNotificationSync);

        // The fallback of -100 matches none of the expected values, so a missing key cannot pass.
        EXPECT_EQ (settings.getPropertiesFile().getIntValue (c.key.toString(), -100), c.written);
    }
}

TEST_F (GloveNetworkSetupTest, GloveNetworkSkipsTheDetailsPageAndKeepsTheRouterChoices)
{
    // Set before the glove network is chosen, to show that this choice does not clear what was
    // entered for a router.
    wizard.routerNetworkName = "Stage Net";
    wizard.routerPassword = "secret";
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);
    click (wizard.getConnectionTypePage().getGloveNetworkButton());

    EXPECT_EQ (wizard.configurations, 1);
    // Compared with the bare number, which fixes the value of gloveNetwork at 1; routerNetwork is
    // held to 2 in the same way below.
    EXPECT_EQ (wizard.connectionMode, 1);
    EXPECT_NE (wizard.getCurrentPage(), &wizard.getNetworkDetailsPage());
    EXPECT_EQ (wizard.routerNetworkName, "Stage Net");
    EXPECT_EQ (wizard.routerPassword, "secret");

    // A failure, "Restart", and the other network this time.
    wizard.showProcessCompletion (false, "Could not setup host for access point mode", {});
    click (wizard.getCompletionPage().getButton());
    EXPECT_NE (dynamic_cast<ConfigScreens::BeginComponent*> (wizard.getCurrentPage()), nullptr);
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);
    click (wizard.getConnectionTypePage().getRouterNetworkButton());
    EXPECT_EQ (wizard.connectionMode, 2);
    EXPECT_EQ (wizard.getCurrentPage(), &wizard.getNetworkDetailsPage());
}

TEST_F (GloveNetworkSetupTest, TheNetworkNameIsStoredWhenItsBoxLosesTheFocusAndThePasswordShowsAsDots)
{
    // Keyboard focus can be taken by a component that is showing on screen, so this wizard has to
    // sit in a window.
    auto* inWindow = new CountingWizard (*engine);
    UserInterface::serviceOf<DialogWindowManager> (*engine)->openDialogWindow (GloveNetworkSetupComponent::title,
                                                                               inWindow);
    inWindow->showPage (GloveNetworkSetupComponent::networkDetailsPage);
    auto& details = inWindow->getNetworkDetailsPage();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! inWindow->getAnimator().isAnimating(); }));

    details.getSsidBox().grabKeyboardFocus();
    details.getSsidBox().setText (" Green Room ");
    // Moving the focus to the other box is what makes the first one lose it; no button is clicked,
    // so storing the name hangs on the focus change alone.
    details.getPasswordBox().grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return settings.getText (IDs::DuverConfigRouterName) == " Green Room "; }))
        << "taken as typed, spaces too";
    EXPECT_EQ (inWindow->routerNetworkName, " Green Room ");

    details.getPasswordBox().setText ("abc");
    details.getSsidBox().grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return inWindow->routerPassword == "abc"; }));
    EXPECT_EQ (details.getPasswordBox().getPasswordCharacter(), (juce::juce_wchar) 0x2022);

    // What the box draws is one dot per character: the same ink as three dots typed in a plain box.
    auto& box = details.getPasswordBox();
    juce::TextEditor plain;
    // Same bounds and same font as the password box, so that the drawn characters are the one
    // thing that could make the widths differ.
    plain.setBounds (box.getBounds());
    plain.setFont (box.getFont());
    plain.setText (juce::String::repeatedString (juce::String::charToString (0x2022), 3));
    // Distance from the caret before the first character to the caret after the third, which is
    // the width of three drawn characters.
    auto inkWidth = [] (juce::TextEditor& editor)
    { return editor.getCaretRectangleForCharIndex (3).getX() - editor.getCaretRectangleForCharIndex (0).getX(); };
    // Without this, two widths of zero would count as equal in the next check.
    EXPECT_GT (inkWidth (plain), 0);
    EXPECT_EQ (inkWidth (box), inkWidth (plain));

    // The page laid out again offers the stored name.
    details.getSsidBox().setText ("typed but not left");
    // JUCE lays a component out again when its size really changes, hence the extra pixel. The
    // text typed without leaving the box was never stored, so the layout replaces it.
    details.setSize (details.getWidth() + 1, details.getHeight());
    EXPECT_EQ (details.getSsidBox().getText(), " Green Room ");
    snapshot (*inWindow, "GloveNetworkSetupDetails");
}

TEST_F (GloveNetworkSetupTest, TheInstructionsNameTheNetworkInBoldUnderThePicture)
{
    // Wide letters make the bold and the plain width differ by more than the tolerance used below.
    const juce::String name = "WWWW Stage WWWW";
    wizard.v2 = 1;
    wizard.connectionMode = GloveNetworkSetupComponent::routerNetwork;
    wizard.showProcessCompletion (true, "Gloves succesfully configured!", name);
    auto& completion = wizard.getCompletionPage();

    EXPECT_EQ (completion.getInstructions(),
               "How to connect your gloves...\n\n"
               "1. Disconnect the USB cable between the computer and glove(s)\n"
               "2. Connect your computer to the following Wi-Fi network...\n\n" +
                   name +
                   "\n\n"
                   "3. The LEDs on the glove(s) should turn solid when the glove is connected to the network\n"
                   "4. Add a Ondo Glove device to Korvel or click the Wi-Fi/USB icon on an existing device to "
                   "connect");

    // The name's line is as wide as it is in the bold font, wider than in the plain one.
    auto& box = completion.getInstructionBox();
    const auto start = completion.getInstructions().indexOf (name);
    // The difference of the two caret positions is the drawn width, provided the name stays on one
    // line.
    const auto drawnWidth = box.getCaretRectangleForCharIndex (start + name.length()).getX() -
                            box.getCaretRectangleForCharIndex (start).getX();
    const auto boldWidth = juce::Font (14.0f, juce::Font::bold).getStringWidthFloat (name);
    const auto plainWidth = juce::Font (14.0f).getStringWidthFloat (name);
    // The bold width must exceed the plain one by over 2 pixels. A name drawn in the plain font
    // would then miss the bold width by more than the 1.5 allowed below.
    ASSERT_GT (boldWidth, plainWidth + 2.0f);
    EXPECT_NEAR (drawnWidth, boldWidth, 1.5f);

    // The embedded picture: 275 x 138 with alpha, drawn centred in the strip above the heading.
    const auto image = ProcessCompletionComponent::getSuccessImage();
    EXPECT_EQ (image.getWidth(), 275);
    EXPECT_EQ (image.getHeight(), 138);
    EXPECT_TRUE (image.hasAlphaChannel());
    EXPECT_TRUE (completion.getPicture().isVisible());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));
    const auto strip = completion.getPicture().getBounds();
    EXPECT_EQ (strip.getWidth(), completion.getWidth());
    EXPECT_NEAR (strip.getHeight(), 50, 1) << "the column is a pixel taller than the page";

    const auto rendered = testing_support::renderComponent (completion);
    int red = 0;

    // The strip may begin above the page's top edge, so the rows start at 0 at the earliest. A
    // pixel counts as red with red above 180 and green and blue both below 90.
    for (int y = juce::jmax (0, strip.getY()); y < strip.getBottom(); ++y)
        for (int x = 0; x < rendered.getWidth(); ++x)
            if (auto p = rendered.getPixelAt (x, y); p.getRed() > 180 && p.getGreen() < 90 && p.getBlue() < 90)
                ++red;

    EXPECT_GT (red, 40) << "the rainbow's outer band";
    snapshot (wizard, "GloveNetworkSetupInstructions");

    // The same page is used again for a failure, so the picture and the instructions of the
    // earlier success have to disappear.
    wizard.showProcessCompletion (false, "Could not setup client for router mode", {});
    EXPECT_FALSE (completion.getPicture().isVisible());
    EXPECT_FALSE (completion.getInstructionBox().isVisible());
}

TEST_F (GloveNetworkSetupTest, ListRowsPaintTheirTextAndRowsOutsideTheListNothing)
{
    StringListBox list;
    list.setItems ({ "Ondo Glove Left [A1]" });
    EXPECT_EQ (list.getNumRows(), 1);

    // One row before the list, the first one after it and one further out; a list of one item has
    // row 0 alone.
    for (int row : { -1, 1, 5 })
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        // The row is passed as selected, so even the selection fill must be left out when the row
        // does not exist.
        list.paintListBoxItem (row, g, 200, 20, true);
        // The image starts transparent and has 200 x 20 = 4000 pixels, so a count of 4000 means
        // nothing was drawn.
        EXPECT_EQ (testing_support::countPixels (image, image.getBounds(), juce::Colours::transparentBlack), 4000)
            << row;
    }

    for (int theme : { 0, 1 })
    {
        setThemeIndex (theme);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        list.paintListBoxItem (0, g, 200, 20, true);
        const auto fill = getThemedColour (28, 35);
        // The top right corner lies away from the text, so it shows the fill alone.
        EXPECT_EQ (image.getPixelAt (199, 0), fill) << "the selected row is filled";
        EXPECT_EQ (image.getPixelAt (2, 10), fill) << "the text starts 5 pixels in";
        // Fewer than 3900 of the 4000 pixels in the fill colour leaves more than 100 for the text.
        EXPECT_LT (testing_support::countPixels (image, image.getBounds(), fill), 3900) << "and is drawn";
    }

    // The theme is set without naming a list or an engine, so it would otherwise carry over into
    // tests that run later.
    setThemeIndex (0);
}

TEST_F (GloveNetworkSetupTest, PagesPlaceTheirControlsWhereTheWindowExpectsThem)
{
    // Set before the page is shown, so that the magnetometer box takes part in the layout.
    wizard.magnetometer = true;
    auto& types = wizard.getConnectionTypePage();
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));

    EXPECT_EQ (types.getGloveNetworkButton().getBounds(), juce::Rectangle<int> (80, 70, 80, 80));
    EXPECT_EQ (types.getRouterNetworkButton().getBounds(), juce::Rectangle<int> (80, 170, 80, 80));
    EXPECT_EQ (types.getRegionBox().getBounds(), juce::Rectangle<int> (200, 270, 80, 20));
    EXPECT_EQ (types.getMagnetometerBox().getBounds(), juce::Rectangle<int> (200, 300, 80, 20));

    wizard.showScanResults ({ "A", "B" });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));
    auto& results = wizard.getScanResultsPage();
    // On a page of 580 x 400 the area is 480 x 300 at (50, 50) with its centre at x = 290. The
    // list then starts at (140, 155), Scan Again ends at x = 280 and Continue begins at x = 300.
    const auto area = results.getLocalBounds().reduced (50);
    EXPECT_EQ (results.getList().getBounds(),
               juce::Rectangle<int> (area.getCentreX() - 150, area.getY() + area.getHeight() / 2 - 75 + 30, 300, 100));
    EXPECT_EQ (results.getScanAgainButton().getRight(), area.getCentreX() - 10);
    EXPECT_EQ (results.getContinueButton().getX(), area.getCentreX() + 10);
    snapshot (wizard, "GloveNetworkSetupScanResults");

    wizard.showScanResults ({});
    EXPECT_FALSE (results.getList().isVisible());
    EXPECT_EQ (results.getScanAgainButton().getWidth(), 80);
    // Child 0 is the message. With no gloves the hidden list takes up no room, so the button's top
    // lies 40 pixels below the message's bottom.
    EXPECT_EQ (results.getScanAgainButton().getY() - 20, results.getChildComponent (0)->getBottom() + 20)
        << "message, 20 and 20, then the button";
}

TEST_F (GloveNetworkSetupTest, TextsTakeTheThemesTextColour)
{
    for (int theme : { 0, 1 })
    {
        // Declared before the wizard, so the wizard is made under this theme and destroyed before
        // the scope ends.
        testing_support::ThemeScope scope (theme);
        CountingWizard themed (*engine);
        // The colour id for texts depends on the theme: 41 in theme 1 and 20 in theme 0.
        const auto text = getColourForId (theme == 1 ? 41 : 20);
        auto& details = themed.getNetworkDetailsPage();
        EXPECT_EQ (details.getSsidBox().findColour (juce::TextEditor::textColourId), text);
        EXPECT_EQ (details.getSsidBox().findColour (juce::TextEditor::outlineColourId), text);
        EXPECT_EQ (details.getSsidBox().findColour (juce::TextEditor::focusedOutlineColourId), text);
        EXPECT_EQ (details.getPasswordBox().findColour (juce::TextEditor::backgroundColourId),
                   juce::Colours::transparentBlack);

        themed.showProcessCompletion (true, "Glove succesfully configured!", "Stage Net");
        auto& completion = themed.getCompletionPage();
        EXPECT_EQ (completion.getInstructionBox().findColour (juce::TextEditor::textColourId), text);
        EXPECT_EQ (themed.getScanResultsPage().getList().findColour (juce::ListBox::outlineColourId), text);

        if (theme == 1)
            snapshot (themed, "GloveNetworkSetupInstructionsLight");
    }
}

TEST_F (GloveNetworkSetupTest, OkLetsTheProjectsGlovesGoAndScansBehindTheOverlayButScanAgainOnlyScans)
{
    juce::ValueTree project { IDs::KORVEL };
    manager().setProjectTree (project);
    // The type is registered first, so that addNewDevice below can make a glove of it.
    TestGlove::registerAs (engine->devices(), IDs::OndoGloveV2Device, 1);
    auto glove = manager().addNewDevice (IDs::OndoGloveV2Device.toString(), 0);
    ASSERT_NE (glove, nullptr);
    int disconnected = 0;
    // Replaces the engine's way of disconnecting a glove with a counter that reports success, and
    // keeps the former one to put back.
    auto installed = engine->devices().setGloveDisconnector (
        [&] (Device&)
        {
            ++disconnected;
            return true;
        });

    auto* begin = dynamic_cast<ConfigScreens::BeginComponent*> (wizard.getCurrentPage());
    ASSERT_NE (begin, nullptr);
    // OK on the begin page does two things in one click: it disconnects the project's one glove
    // and starts the scan.
    click (begin->getOkButton());
    EXPECT_EQ (disconnected, 1);
    EXPECT_EQ (wizard.scans, 1);
    auto* overlay = dynamic_cast<ScanningComponent*> (wizard.getLoadingComponent());
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getText(), "Scanning...");

    // Takes the first overlay away, so the overlay found after the next click must come from the
    // second scan.
    wizard.showScanResults ({});
    click (wizard.getScanResultsPage().getScanAgainButton());
    // Still 1: the repeated scan must not disconnect the glove a second time.
    EXPECT_EQ (disconnected, 1);
    EXPECT_EQ (wizard.scans, 2);
    EXPECT_NE (wizard.getLoadingComponent(), nullptr);

    // The counting function refers to a local variable of this test, so it must not stay installed
    // after the test returns.
    engine->devices().setGloveDisconnector (std::move (installed));
}
