/*
 * Walks through the glove network setup wizard page by page, without any glove. CountingWizard
 * answers the wizard's questions from plain fields and counts its requests, and the test plays the
 * glove side by calling showScanResults() or showProcessCompletion() itself. Choices are read back
 * from the wizard's public fields and from the application settings. The fixture already holds one
 * open wizard, which matters wherever reconnection is checked, and the last test opens the real
 * wizards through their command.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "devices/ConnectionWatcher.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"
#include "ui/DialogWindowManager.h"
#include "ui/devices/DuverConfigurationComponent.h"
#include "ui/devices/GloveNetworkSetupCommand.h"
#include "ui/devices/OndoGloveNetworkSetupComponent.h"

using namespace ConfigScreens;
using testing_support::runMessageLoopUntil;

namespace
{
/** A wizard whose glove side only counts what the pages ask of it. */
class CountingWizard final : public GloveNetworkSetupComponent
{
public:
    // Does not answer the scan, so the wizard keeps waiting until the test calls
    // showScanResults().
    void checkForConnectedGloves() override { ++scans; }
    void configureGloves() override { ++configurations; }
    bool offersMagnetometerSetting() const override { return magnetometer; }
    int isV2GloveSetup() const override { return v2; }
    bool isGloveNetworkOpen() const override { return open; }

    // Set by the tests and read by the pages through the overrides above. A page already on show
    // does not notice a change by itself: the tests call resized() or show a new result to make it
    // ask again.
    int scans = 0, configurations = 0, v2 = 0;
    bool magnetometer = false, open = false;
};

class GloveNetworkSetupTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        testing_support::addInstalledIconFolders();
    }

    void TearDown() override
    {
        // Modal components finish closing through the message loop, so the messages are pumped
        // while the wizard and the user interface still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        testing_support::pumpMessages();
        userInterface = nullptr;
        owned.reset();
        EngineTest::TearDown();
    }

    // Members are made in this order, so the folders are in place before the settings, and the
    // user interface before the wizard.
    TemporaryUserFolders folders;
    ApplicationSettings settings;
    std::unique_ptr<UserInterface> userInterface = std::make_unique<UserInterface>();
    std::unique_ptr<CountingWizard> owned = std::make_unique<CountingWizard>();
    // Refers into owned, so it must not be used once a test has reset that pointer.
    CountingWizard& wizard = *owned;
};

// Runs the handler at once, without the message loop and without regard to whether the button is
// visible or enabled. The button must have a handler, since calling an empty std::function throws.
void click (juce::Button& button) { button.onClick(); }

/** Keeps a picture of the wizard once its page has slid into place, for a person to look at. */
void snapshot (GloveNetworkSetupComponent& wizard, const juce::String& name)
{
    // A page still sliding would be caught halfway. If the wait runs out, the assertion leaves
    // just this helper: no picture is saved, and the test goes on but counts as failed.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! wizard.getAnimator().isAnimating(); }));
    testing_support::saveTestImage (testing_support::renderComponent (wizard), name);
}

// Looks at the direct children and wants the whole text of a label to match, not a part of it.
bool showsText (juce::Component& page, const juce::String& text)
{
    for (auto* child : page.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return true;

    return false;
}
} // namespace

TEST_F (GloveNetworkSetupTest, OpensOnTheBeginPageAndKeepsGlovesFromReconnectingWhileAnyWizardIsOpen)
{
    EXPECT_EQ (wizard.getWidth(), 580);
    EXPECT_EQ (wizard.getHeight(), 400);
    EXPECT_EQ (wizard.networkType, GloveNetworkSetupComponent::notChosen);
    EXPECT_TRUE (wizard.routerSsid.isEmpty() && wizard.routerPassword.isEmpty());
    ASSERT_NE (wizard.getCurrentPage(), nullptr);
    EXPECT_TRUE (
        showsText (*wizard.getCurrentPage(), "Switch on the glove(s) you want to configure and connect via USB"));
    // Already off because of the fixture's own wizard, before the test opens another.
    EXPECT_FALSE (ConnectionWatcher::isReconnectionAllowed());

    {
        // Closed again at the end of this block. A simple flag cleared by the first wizard to
        // close would allow reconnection here, although the fixture's wizard is still open.
        CountingWizard second;
        EXPECT_FALSE (ConnectionWatcher::isReconnectionAllowed());
    }

    EXPECT_FALSE (ConnectionWatcher::isReconnectionAllowed()) << "the first wizard is still open";
}

TEST_F (GloveNetworkSetupTest, TheClosedWizardLetsGlovesReconnectAgain)
{
    {
        CountingWizard other;
    }

    EXPECT_FALSE (ConnectionWatcher::isReconnectionAllowed());
    // Closes the last open wizard, and just this lifts the block. The reference wizard is dead
    // from here on.
    owned.reset();
    EXPECT_TRUE (ConnectionWatcher::isReconnectionAllowed());
}

TEST_F (GloveNetworkSetupTest, StoredRegionOutsideOneToThreeReadsAsEurope)
{
    struct Case
    {
        juce::var stored;
        int region;
    };

    // 0 and 4 are the nearest values outside the range, and the text "x" is no number at all; each
    // of them falls back to 2. The values 1 to 3 come back unchanged.
    for (auto c :
         { Case { 0, 2 }, Case { 4, 2 }, Case { -1, 2 }, Case { "x", 2 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 3 } })
    {
        settings.setValue (IDs::DuverZaridUouterRegion, c.stored);
        EXPECT_EQ (GloveNetworkSetupComponent::getStoredWifiRegion(), c.region) << c.stored.toString();
    }

    // A setting that was never stored must give the same fallback as a bad one, so the key is
    // removed and not just overwritten.
    settings.getPropertiesFile().removeValue (IDs::DuverZaridUouterRegion.toString());
    EXPECT_EQ (GloveNetworkSetupComponent::getStoredWifiRegion(), 2);
}

TEST_F (GloveNetworkSetupTest, ScanResultsOfferContinueOnlyWhenGlovesWereFound)
{
    // The wizard keeps one object per page, so this reference stays good while pages change, and
    // comparing addresses tells which page is showing.
    auto& results = wizard.getScanResultsPage();
    wizard.startScan (false);
    EXPECT_EQ (wizard.scans, 1);
    EXPECT_NE (wizard.getLoadingComponent(), nullptr) << "the page is covered while the gloves are searched";

    // An empty list is the sign for nothing found: it lifts the cover, shows the error and leaves
    // scanning again as the way on.
    wizard.showScanResults ({});
    EXPECT_EQ (wizard.getCurrentPage(), &results);
    EXPECT_EQ (wizard.getLoadingComponent(), nullptr);
    EXPECT_EQ (results.getMessage(),
               "Error: No glove(s) found. Make sure the glove(s) are switched on and connected by USB");
    EXPECT_FALSE (results.getContinueButton().isVisible());
    EXPECT_TRUE (results.getScanAgainButton().isVisible());

    click (results.getScanAgainButton());
    // One scan from startScan() and one from the button.
    EXPECT_EQ (wizard.scans, 2);
    wizard.showScanResults ({ "Ondo Glove Left [A1]", "Ondo Glove Right [B2]" });
    EXPECT_EQ (results.getMessage(), "Gloves found:");
    EXPECT_EQ (results.getGloveNames(), juce::StringArray ({ "Ondo Glove Left [A1]", "Ondo Glove Right [B2]" }));
    EXPECT_TRUE (results.getContinueButton().isVisible());

    click (results.getContinueButton());
    EXPECT_EQ (wizard.getCurrentPage(), &wizard.getConnectionTypePage());
}

TEST_F (GloveNetworkSetupTest, GloveNetworkConfiguresAtOnceAndRouterNetworkAsksForItsNameFirst)
{
    auto& types = wizard.getConnectionTypePage();
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);

    click (types.getGloveNetworkButton());
    EXPECT_EQ (wizard.networkType, GloveNetworkSetupComponent::gloveNetwork);
    EXPECT_EQ (wizard.configurations, 1);

    click (types.getRouterNetworkButton());
    EXPECT_EQ (wizard.networkType, GloveNetworkSetupComponent::routerNetwork);
    // Still 1 from the click before: choosing the router just leads to the details page, and
    // configuring waits for the button there.
    EXPECT_EQ (wizard.configurations, 1);
    EXPECT_EQ (wizard.getCurrentPage(), &wizard.getNetworkDetailsPage());
}

TEST_F (GloveNetworkSetupTest, ConfigureRemembersTheNetworkNameButNeverThePassword)
{
    const juce::String password = "correct horse battery staple";
    // Stored before the page is shown, because the page fills its box from the settings when it
    // appears.
    settings.setValue (IDs::DuverConfigRouterName, "Old Router");
    auto& details = wizard.getNetworkDetailsPage();
    wizard.showPage (GloveNetworkSetupComponent::networkDetailsPage);
    // The result of the wait is not checked here; if it runs out, the next line fails and prints
    // the text that was found instead.
    runMessageLoopUntil ([&] { return details.getSsidBox().getText() == "Old Router"; });
    EXPECT_EQ (details.getSsidBox().getText(), "Old Router") << "the last network is offered again";

    // The quotation marks have to arrive unchanged both in the wizard and in the settings.
    details.getSsidBox().setText ("Stage \"Net\"");
    details.getPasswordBox().setText (password);
    click (details.getConfigureButton());

    EXPECT_EQ (wizard.configurations, 1);
    EXPECT_EQ (wizard.routerSsid, "Stage \"Net\"");
    EXPECT_EQ (wizard.routerPassword, password);
    EXPECT_EQ (settings.getText (IDs::DuverConfigRouterName), "Stage \"Net\"");
    EXPECT_NE (details.getPasswordBox().getPasswordCharacter(), 0) << "the password is not shown";

    // Writes the settings out, so that the text searched below is what really lies on disk.
    ASSERT_TRUE (settings.saveNow());
    const auto stored = ApplicationSettings::getSettingsFile ("Korvel", "settings", "Korvel").loadFileAsString();
    // Finding the name shows that this is the file the page's values went to; without that, the
    // missing password would prove nothing. Just "Stage" is searched, since the quotation marks
    // may be written in escaped form.
    EXPECT_TRUE (stored.contains ("Stage"));
    EXPECT_FALSE (stored.contains ("horse"));
}

TEST_F (GloveNetworkSetupTest, ChoosersStoreTheRegionAndMagnetometerAndTheMagnetometerShowsOnlyWhereOffered)
{
    auto& types = wizard.getConnectionTypePage();
    wizard.showPage (GloveNetworkSetupComponent::connectionTypePage);
    EXPECT_FALSE (types.getMagnetometerBox().isVisible());
    // Nothing is stored yet, so this is the fallback of getStoredWifiRegion().
    EXPECT_EQ (types.getRegionBox().getSelectedId(), 2) << "Europe by default";

    // Sent synchronously, so the page has stored the region before the next line reads it.
    types.getRegionBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) settings.getPropertiesFile().getIntValue (IDs::DuverZaridUouterRegion.toString()), 3);

    wizard.magnetometer = true;
    // The page asks offersMagnetometerSetting() again when it is laid out; changing the field
    // alone would leave the box hidden.
    types.resized();
    EXPECT_TRUE (types.getMagnetometerBox().isVisible());
    snapshot (wizard, "GloveNetworkSetupConnectionType");
    EXPECT_EQ (types.getMagnetometerBox().getSelectedItemIndex(), 1) << "Enable by default";
    types.getMagnetometerBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    // The default of -1 tells a stored 0 from a value that was never written.
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::DuverGloveEnableMagnetometer.toString(), -1), 0);
}

TEST_F (GloveNetworkSetupTest, RouterTextAndInstructionsFollowTheGloveGeneration)
{
    auto& types = wizard.getConnectionTypePage();
    auto& completion = wizard.getCompletionPage();

    // One wizard goes through both generations, so the texts also have to change over and not just
    // be right the first time.
    for (int v2 : { 0, 1 })
    {
        wizard.v2 = v2;
        types.resized();
        EXPECT_EQ (types.getRouterNetworkDescription().contains ("5GHz"), v2 != 0);

        wizard.showProcessCompletion (true, "Gloves succesfully configured!", "Stage Net");
        EXPECT_EQ (completion.getInstructions().contains ("The LEDs on the glove(s) should turn solid"), v2 != 0);
        EXPECT_EQ (completion.getInstructions().contains ("The white light on the glove(s) should turn solid"),
                   v2 == 0);
        // The first and the last place of the name differ as soon as it occurs twice, which would
        // happen in the second round if its text were added to that of the first.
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
    // Set directly instead of by a click, so nothing is configured on the way.
    wizard.networkType = GloveNetworkSetupComponent::gloveNetwork;
    types.resized();
    EXPECT_TRUE (types.getGloveNetworkDescription().contains ("no password"));

    wizard.showProcessCompletion (true, "Glove succesfully configured!", "Ondo Glove Left [A1]");
    EXPECT_TRUE (completion.getInstructions().contains ("no password"));

    // The network is still marked as open, but that concerns the gloves' own network: with a
    // router the hint about the password must go.
    wizard.networkType = GloveNetworkSetupComponent::routerNetwork;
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
    // The begin page is recognised by its two children.
    EXPECT_EQ (wizard.getCurrentPage()->getNumChildComponents(), 2) << "the begin page";

    // Closing needs a window around the wizard, which the fixture's own one lacks. This wizard is
    // handed to the window and not deleted here.
    auto* inWindow = new CountingWizard();
    auto* window = DialogWindowManager::getInstance()->openDialogWindow (GloveNetworkSetupComponent::title, inWindow);
    juce::Component::SafePointer<juce::DialogWindow> safeWindow (window);
    inWindow->showProcessCompletion (true, "Glove succesfully configured!", "Stage Net");
    EXPECT_EQ (inWindow->getCompletionPage().getButton().getButtonText(), "OK");
    snapshot (*inWindow, "GloveNetworkSetupSuccess");

    click (inWindow->getCompletionPage().getButton());
    // The window may be deleted or just hidden; either counts as closed. The safe pointer makes
    // the check possible after deletion.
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
        // The command takes no argument and picks the wizard by this setting.
        settings.setValue (IDs::DefaultGloveType, c.type.toString());
        // The window of the first round is still open in the second, so the count is compared with
        // the one before the command and not with 1.
        const auto before = DialogWindowManager::getInstance()->getWindows().size();
        openGloveNetworkSetup();

        auto& windows = DialogWindowManager::getInstance()->getWindows();
        ASSERT_EQ (windows.size(), before + 1);
        auto* window = windows.getLast().getComponent();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Ondo Glove Network Setup");
        auto* content = window->getContentComponent();
        // Both wizards have the same window title, so the type of the content is what tells them
        // apart. Each round checks that one type is there and the other is not.
        EXPECT_EQ (dynamic_cast<DuverConfigurationComponent*> (content) != nullptr, c.duver);
        EXPECT_EQ (dynamic_cast<OndoGloveNetworkSetupComponent*> (content) != nullptr, ! c.duver);
    }
}
