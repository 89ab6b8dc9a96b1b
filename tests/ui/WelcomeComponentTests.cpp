/*
 * Checks the welcome window's layout, texts, tick box, links and preset buttons, and that the
 * build carries the preset and hex files. The fixture makes the component on a KorvelEngine with
 * its own settings and look and feel. Tests press buttons through triggerClick, which only posts
 * the click, so messages have to be pumped before the result is checked. Web pages and alerts are
 * recorded and then compared. The last test does without the fixture and looks up the build's own
 * resources.
 */
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "platform/InstalledResources.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "ui/WelcomeComponent.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

class WelcomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the component is made, so that it is built with this look. The default is a
        // plain pointer to the fixture's member.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        welcome = std::make_unique<WelcomeComponent> (engine);
    }

    void TearDown() override
    {
        // The component goes while its look is still the default; the default is then cleared
        // before the lookAndFeel member is destroyed, or it would dangle.
        welcome = nullptr;
        // The preset test points this at a temporary folder that is gone by now; later tests must
        // not look there.
        InstalledResources::redirectBaseFolder ({});
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    bool storedShowAtStartup()
    {
        // A value that was never stored reads as false.
        return settings.getPropertiesFile().getBoolValue (IDs::ShowWelcomeWindowOnStartup.toString());
    }

    TemporaryUserFolders folders;
    ApplicationSettings settings { Clock::system() };
    KorvelLookAndFeel lookAndFeel;
    // The engine is handed a plain pointer to settings, which is therefore declared before it and
    // destroyed after it.
    KorvelEngine engine { Engine::Options {}, PlatformSeams {}, // the welcome's, to which a test hands its alerts
                          [this] (Engine::Handed& handed) { handed.provide<ApplicationSettings> (&settings); } };
    std::unique_ptr<WelcomeComponent> welcome;
};
} // namespace

TEST_F (WelcomeTest, TheLayoutAt660PutsEveryPartInItsPlace)
{
    EXPECT_EQ (welcome->getBounds(), Rect (0, 0, 660, 660));
    EXPECT_EQ (welcome->getTitle().getBounds(), Rect (50, 50, 560, 50));
    EXPECT_EQ (welcome->getInstruction().getBounds(), Rect (50, 150, 560, 40));

    // The last of the four columns begins at 50 + 140 * 3 = 470 and ends at 610, level with the
    // title's right edge (50 + 560).
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (welcome->getPictureButtons()[(size_t) i].getBounds(), Rect (50 + 140 * i, 220, 140, 100));
        EXPECT_EQ (welcome->getPictureCaptions()[(size_t) i].getBounds(), Rect (50 + 140 * i, 330, 140, 20));
    }

    using W = WelcomeComponent;
    // The links share the 520 pixels from 70 to 590 with gaps of 10. Three are 123 wide, a step of
    // 133, and the last takes what is left: 520 - 3 * 133 = 121.
    EXPECT_EQ (welcome->getLinkButton (W::phoneApp).getBounds(), Rect (70, 415, 123, 80));
    EXPECT_EQ (welcome->getLinkButton (W::manual).getBounds(), Rect (203, 415, 123, 80));
    EXPECT_EQ (welcome->getLinkButton (W::tutorials).getBounds(), Rect (336, 415, 123, 80));
    EXPECT_EQ (welcome->getLinkButton (W::community).getBounds(), Rect (469, 415, 121, 80));
    EXPECT_EQ (welcome->getStartButton().getBounds(), Rect (205, 550, 250, 50));
    // Box and caption share the middle line y = 630 (623 + 7 and 620 + 10).
    EXPECT_EQ (welcome->getTickBox().getBounds(), Rect (593, 623, 14, 14));
    EXPECT_EQ (welcome->getTickBoxCaption().getBounds(), Rect (440, 620, 150, 20));

    // Texts as the page shows them, white and centred.
    EXPECT_EQ (welcome->getTitle().getText(), "Welcome to Korvel!");
    EXPECT_FLOAT_EQ (welcome->getTitle().getFont().getHeight(), 28.0f);
    EXPECT_EQ (welcome->getInstruction().getText(),
               "To get started quickly, choose your device \n and we'll load a fun preset for you");
    EXPECT_EQ (welcome->getLinkButton (W::manual).getButtonText(), "Korvel\nManual");
    EXPECT_EQ (welcome->getLinkButton (W::phoneApp).getButtonText(), "Download\nSondi");
    EXPECT_EQ (welcome->getTickBoxCaption().getText(), "Show this window at startup");
    EXPECT_EQ (welcome->getTickBox().getName(), "TickBox");
    const juce::StringArray captions { "Ondo Gloves", "Sondi", "Leap Motion", "Micro:bit" };

    for (int i = 0; i < 4; ++i)
    {
        auto& caption = welcome->getPictureCaptions()[(size_t) i];
        EXPECT_EQ (caption.getText(), captions[i]);
        EXPECT_EQ (caption.findColour (juce::Label::textColourId), juce::Colours::white);
        EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    }

    // The two white frames around the pictures and around the links; the box in the accent colour, without a cross
    // through its middle: unticked.
    const auto image = testing_support::renderComponent (*welcome);
    EXPECT_EQ (image.getPixelAt (50, 200), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (608, 140), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (300, 528), juce::Colours::white);
    // The box begins at x = 593, so 594 is by its left edge, and (593 + 7, 623 + 7) is its middle.
    EXPECT_EQ (image.getPixelAt (594, 630), getColourForId (ColourIds::accent));
    EXPECT_EQ (image.getPixelAt (600, 630), getColourForId (ColourIds::accent));
    EXPECT_FALSE (welcome->getTickBox().getToggleState());
    testing_support::saveTestImage (image, "WelcomeWindow");
}

TEST_F (WelcomeTest, TheTickBoxShowsThatTheWindowDoesNotOpenAtStartupWhateverIsStored)
{
    // The program opens the window only when asked (Help > Show Welcome Window): the box says so, unticked, whatever
    // an earlier version stored, and a click, a hover or a press neither ticks it nor stores anything.
    for (const bool stored : { true, false })
    {
        settings.setValue (IDs::ShowWelcomeWindowOnStartup, stored);
        // Made anew, because the component from SetUp was built before this value was stored.
        welcome = std::make_unique<WelcomeComponent> (engine);
        auto& box = welcome->getTickBox();
        EXPECT_FALSE (box.getToggleState()) << stored;

        box.setState (juce::Button::buttonOver);
        box.setState (juce::Button::buttonDown);
        box.setState (juce::Button::buttonNormal);
        box.triggerClick();
        // Without this the click would still be queued, and the checks below would pass without
        // having tested it.
        testing_support::pumpMessages();
        EXPECT_FALSE (box.getToggleState()) << stored;
        // The round with true would catch an unticked state being written back, the round with
        // false a ticked one.
        EXPECT_EQ (storedShowAtStartup(), stored);
    }
}

TEST_F (WelcomeTest, LinksOpenTheirPagesAndAMissingOrBrokenPresetIsReported)
{
    std::vector<juce::URL> opened;
    // Collects the pages in place of opening them.
    welcome->openWebPage = [&] (const juce::URL& page) { opened.push_back (page); };

    for (auto link : { WelcomeComponent::manual, WelcomeComponent::tutorials, WelcomeComponent::community,
                       WelcomeComponent::phoneApp })
        welcome->getLinkButton (link).triggerClick();

    testing_support::pumpMessages();
    ASSERT_EQ (opened.size(), 4u);

    for (auto& page : opened)
        EXPECT_TRUE (page.toString (false).startsWith ("https://")) << page.toString (false);

    testing_support::TemporaryFolder share;
    // The folder is still empty, so the preset behind each of the four pictures is missing and
    // each click gives one alert.
    InstalledResources::redirectBaseFolder (share.get());
    ScriptedAlerts alerts { engine };

    for (auto& picture : welcome->getPictureButtons())
        picture.triggerClick();

    testing_support::pumpMessages();
    ASSERT_EQ (alerts.shown.size(), 4u);
    EXPECT_EQ (alerts.shown[0].title, "Cannot Load Preset");
    EXPECT_EQ (alerts.shown[0].message, "This preset file cannot be found, please try re-installing Korvel");
    EXPECT_EQ (alerts.shown[0].buttons.size(), 1u);
    EXPECT_EQ (alerts.shown[0].buttons[0].text, "OK");

    // A file of that name that is not XML is not turned into a preset.
    ASSERT_TRUE (share.get().getChildFile ("Presets/Examples/Swell Chords.preset").create().wasOk());
    // Called directly, so the alert has to be there on return, without pumping. It is the fifth,
    // at index 4, after the four for missing files.
    welcome->loadExamplePreset (WelcomeComponent::examplePresetFileName);
    ASSERT_EQ (alerts.shown.size(), 5u);
    EXPECT_EQ (alerts.shown[4].title, "Cannot Load Preset");
}

TEST (WelcomeResources, TheBuildCarriesTheExamplePresetAndTheHexFiles)
{
    const auto presets = InstalledResources::getFolder ("Presets");
    const auto example = presets.getChildFile (WelcomeComponent::examplePresetFileName);
    // Asserted, since the parsing below needs the file.
    ASSERT_TRUE (example.existsAsFile()) << example.getFullPathName();

    const auto xml = juce::parseXML (example);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESET");
    EXPECT_EQ (xml->getStringAttribute ("Name"), "Swell Chords");

    for (auto* name : { "universal/Microbit for Korvel (Universal).hex", "v1/Microbit for Korvel (v1).hex",
                        "v2/Microbit for Korvel (v2).hex" })
        EXPECT_TRUE (InstalledResources::getFolder ("microbit").getChildFile (name).existsAsFile()) << name;
}
