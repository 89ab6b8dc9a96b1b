/*
 * Checks the licence agreement's layout, text and buttons, first as a bare component and then
 * inside a modal dialog. The fixture provides its own settings to the engine, so a click on a
 * button can be followed from the component through the engine to the stored property. The
 * dialog's answer comes back through a modal callback on the message loop, which is why the second
 * test waits for it instead of reading it straight after the click.
 */
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"
#include "support/ThemeScope.h"
#include "ui/DialogWindowManager.h"
#include "ui/EndUserLicenseAgreementComponent.h"
#include "ui/UserInterface.h"
#include "ui/look/KorvelLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

class LicenceWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        testing_support::pumpMessages();
        userInterface = nullptr; // its windows go before the look-and-feel
        // The default is a bare pointer to the fixture's member, so it is cleared before that
        // member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // The order of these members matters: the temporary folders are in place before the settings
    // are made, and both are destroyed after the engine and the user interface that use them.
    TemporaryUserFolders folders;
    ApplicationSettings settings { Clock::system() };
    // The callback hands over a pointer to settings, so settings has to be declared before the
    // engine and outlive it.
    KorvelEngine engine { Engine::Options {}, PlatformSeams {}, // the windows': the settings are provided to it
                          [this] (Engine::Handed& handed) { handed.provide<ApplicationSettings> (&settings); } };
    KorvelLookAndFeel lookAndFeel;
    std::unique_ptr<UserInterface> userInterface = std::make_unique<UserInterface> (engine);
};
} // namespace

TEST_F (LicenceWindowTest, ShowsTheAgreementReadOnlyWithTheTitlesAndButtonsInTheirPlaces)
{
    // Set before the component is made, so that fonts and colours are looked up in this
    // look-and-feel from the start.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    EndUserLicenseAgreementComponent licence { engine };

    EXPECT_EQ (licence.getWidth(), 660);
    EXPECT_EQ (licence.getHeight(), 470);
    // Margins are 30 px on each side: 660 - 2 * 30 leaves 600 for the texts, the Agree button ends
    // at 550 + 80 = 630, and both buttons end at 410 + 30 = 440, 30 above the bottom.
    EXPECT_EQ (licence.getTitle().getBounds(), Rect (30, 30, 600, 20));
    EXPECT_EQ (licence.getSubtitle().getBounds(), Rect (30, 60, 600, 20));
    EXPECT_EQ (licence.getAgreementView().getBounds(), Rect (30, 100, 600, 290));
    EXPECT_EQ (licence.getQuitButton().getBounds(), Rect (30, 410, 80, 30));
    EXPECT_EQ (licence.getAgreeButton().getBounds(), Rect (550, 410, 80, 30));

    EXPECT_EQ (licence.getTitle().getText(), "Welcome to Korvel");
    EXPECT_FLOAT_EQ (licence.getTitle().getFont().getHeight(), 20.0f);
    EXPECT_TRUE (licence.getTitle().getFont().isBold());
    EXPECT_EQ (licence.getSubtitle().getText(),
               "To use Korvel, you must agree to the terms of the software End User License Agreement below...");
    EXPECT_FLOAT_EQ (licence.getSubtitle().getFont().getHeight(), 14.0f);
    EXPECT_FALSE (licence.getSubtitle().getFont().isBold());
    EXPECT_EQ (licence.getAgreeButton().getButtonText(), "Agree");
    EXPECT_EQ (licence.getQuitButton().getButtonText(), "Quit");

    for (auto* child : licence.getChildren())
        EXPECT_TRUE (child->isVisible());

    // The whole agreement, plain, read-only and wrapped at the view's width.
    auto& view = licence.getAgreementView();
    EXPECT_TRUE (view.isReadOnly());
    EXPECT_TRUE (view.isMultiLine());
    EXPECT_EQ (view.getText(), EndUserLicenseAgreementComponent::getAgreementText());
    EXPECT_TRUE (view.getText().startsWith ("KORVEL END USER LICENSE AGREEMENT"));
    EXPECT_TRUE (view.getText().contains ("No warranty"));

    // It tells what the program does with crash reports: they stay on the computer, nothing is sent.
    EXPECT_TRUE (view.getText().contains ("Crash reports, when you allow them, are only written to a folder on your "
                                          "computer and are never sent"));
    EXPECT_FALSE (view.getText().contains ("crash reports are sent"));
    EXPECT_LE (view.getTextWidth(), view.getWidth());
    // A letter and a backspace are sent straight to the view: either would change the text if it
    // could be edited.
    view.keyPressed (juce::KeyPress ('x', 0, 'x'));
    view.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (view.getText(), EndUserLicenseAgreementComponent::getAgreementText());

    for (auto [theme, name] : { std::pair { 0, "licence-window-dark" }, std::pair { 1, "licence-window-light" } })
    {
        testing_support::ThemeScope scope (theme);
        // Tells the component and its children to take up the theme just set before they are
        // drawn.
        licence.sendLookAndFeelChange();
        testing_support::saveTestImage (testing_support::renderComponent (licence), name);
    }

    // Too small to hold the margins: the children collapse to nothing.
    for (auto size : { Rect (0, 0, 50, 470), Rect (0, 0, 660, 59) })
    {
        licence.setSize (size.getWidth(), size.getHeight());

        for (auto* child : licence.getChildren())
            EXPECT_TRUE (child->getBounds().isEmpty()) << size.toString();
    }
}

TEST_F (LicenceWindowTest, AgreeStoresTheAgreementAndBothButtonsEndTheEnclosingDialogWithTheirResult)
{
    struct Case
    {
        const char* button;
        int result;
        bool agreed;
    };

    for (auto c : { Case { "Quit", 0, false }, Case { "Agree", 1, true } })
    {
        SCOPED_TRACE (c.button);
        // Cleared on each pass, so a stored true can only come from this pass's click.
        settings.setValue (IDs::AgreedToEULA, false);

        // Neither button gives -1, so the wait below ends only once the callback has delivered 0
        // or 1.
        int result = -1;
        auto* window = userInterface->find<DialogWindowManager>()->openDialogWindow (
            "Korvel - End User License Agreement", new EndUserLicenseAgreementComponent (engine));
        ASSERT_NE (window, nullptr);
        // Attached while the window is modal, as the manager looks it up among its modal
        // components. The manager owns the callback.
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));

        // triggerClick posts the click, so nothing has happened yet when it returns; the loop
        // below delivers it.
        testing_support::findChild<juce::TextButton> (*window, c.button)->triggerClick();
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return result >= 0; }));

        EXPECT_EQ (result, c.result);
        // Read from the properties file itself, to show that the choice has reached what is
        // stored.
        EXPECT_EQ (settings.getPropertiesFile().getBoolValue (IDs::AgreedToEULA.toString()), c.agreed);
    }

    // Outside a dialog a button changes nothing but the setting.
    EndUserLicenseAgreementComponent loose { engine };
    // No dialog encloses this component, so the click has to run through without one to close.
    loose.getQuitButton().triggerClick();
    testing_support::pumpMessages();
}
