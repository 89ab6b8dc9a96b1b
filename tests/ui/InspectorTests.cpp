/*
 * Checks the inspector area and the page it shows for an inspected object, by their bounds,
 * painted pixels and bound values. The fixture builds a whole user interface on an engine and
 * finds the area in it. A test hands a TestInspectable to the area, which asks it for a TestPage
 * of three RecordingPanels; page and panels note the rectangles they are given, for comparison
 * with fixed numbers. At the fixture's 600 × 266 the header takes y 0 to 38, the body starts at
 * 46, and the 8 pixels between stay clear.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/ThemeScope.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <array>

using namespace testing_support;

namespace
{
bool interceptsClicks (const juce::Component& component)
{
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self || children;
}

/** A panel that records the content area it was last given. */
class RecordingPanel final : public InspectorPanelComponent
{
public:
    RecordingPanel (const juce::String& title, int width) : InspectorPanelComponent (title), preferredWidth (width) {}

    void paintContent (juce::Graphics&, juce::Rectangle<int> area) override { paintedArea = area; }
    void layoutContent (juce::Rectangle<int> area) override { laidOutArea = area; }
    int getPreferredWidth() override { return preferredWidth; }

    int preferredWidth;
    // Both stay empty until the base class calls back: laidOutArea is set by a layout, paintedArea
    // only by a real paint, so a test has to render the page before it reads the latter.
    juce::Rectangle<int> paintedArea, laidOutArea;
};

/** A page with three panels of 100, 150 and 250 pixels; any of them can be hidden. */
class TestPage final : public InspectorComponent
{
public:
    TestPage() : InspectorComponent ("sensors_24px")
    {
        // The order here gives the indices 0, 1 and 2 that panel() and the layout cases use. The
        // panels list shares ownership of each panel; adding it as a child component only places
        // it in the page.
        for (auto [title, width] : { std::pair { "One", 100 }, std::pair { "Two", 150 }, std::pair { "Three", 250 } })
        {
            panels.push_back (std::make_shared<RecordingPanel> (title, width));
            addAndMakeVisible (*panels.back());
        }
    }

    void inspectorWasShown() override { ++timesShown; }
    void layoutHeaderContent (juce::Rectangle<int> area) override { headerContent = area; }
    // The page leaves out the one panel that hidden points to. A null hidden matches none of the
    // panels made in the constructor, so the three show by default.
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override { return panel != hidden; }

    RecordingPanel& panel (int index) { return static_cast<RecordingPanel&> (*panels[(size_t) index]); }

    std::shared_ptr<InspectorPanelComponent> hidden;
    juce::Rectangle<int> headerContent;
    int timesShown = 0;
};

/** Something to inspect that counts the pages it makes. */
struct TestInspectable final : public Inspectable
{
    std::unique_ptr<InspectorComponent> createInspectorComponent() override
    {
        ++pagesMade;
        return std::make_unique<TestPage>();
    }

    int pagesMade = 0;
};

class InspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        area().setSize (600, 266);
    }

    void TearDown() override
    {
        userInterface = nullptr; // the area goes before the look-and-feel
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    InspectorContainerComponent& area() { return *userInterface->find<InspectorContainerComponent>(); }

    // Use it only while a page shows: the current inspector is null otherwise. The cast to a
    // reference throws std::bad_cast if the page is not a TestPage.
    TestPage& shownPage() { return dynamic_cast<TestPage&> (*area().getCurrentInspector()); }

    KorvelLookAndFeel lookAndFeel;
    KorvelEngine engine;
    std::unique_ptr<UserInterface> userInterface = std::make_unique<UserInterface> (engine);
};
} // namespace

TEST_F (InspectorTest, ShowingTheSameObjectAgainKeepsItsPageAndAnotherObjectGetsANewOne)
{
    TestInspectable first, second;

    area().showInspectable (first);
    const auto page = area().getCurrentInspector();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getParentComponent(), &area());
    EXPECT_EQ (page->getBounds(), area().getLocalBounds()) << "the page covers the area";
    EXPECT_EQ (shownPage().timesShown, 1);

    area().showInspectable (first);
    EXPECT_EQ (area().getCurrentInspector(), page);
    EXPECT_EQ (first.pagesMade, 1);

    area().showInspectable (second);
    EXPECT_EQ (page->getParentComponent(), nullptr) << "the old page left the area";
    area().showInspectable (first);
    EXPECT_NE (area().getCurrentInspector(), page);
    EXPECT_EQ (first.pagesMade, 2);
    EXPECT_EQ (area().getNumChildComponents(), 1);
    EXPECT_EQ (area().getTitle(), "Inspector");
}

TEST_F (InspectorTest, DeletingTheInspectedObjectBringsBackThePlaceholder)
{
    const auto placeholderColour = getThemedColour (23, 36);
    auto other = std::make_unique<TestInspectable>();

    {
        // The inner scope ends this object's life while its page is up. Nothing tells the area to
        // close the page, so the checks after the brace see what the deletion alone does.
        TestInspectable shown;
        area().showInspectable (shown);
        ASSERT_NE (area().getCurrentInspector(), nullptr);

        // An object that is not shown leaves the page alone when it goes.
        other = nullptr;
        EXPECT_NE (area().getCurrentInspector(), nullptr);

        // While a page shows, the placeholder is not drawn: only the page's own children paint.
        const auto image = renderComponent (area());
        EXPECT_EQ (countPixels (image, { 285, 112, 30, 30 }, placeholderColour), 0);
    }

    EXPECT_EQ (area().getCurrentInspector(), nullptr);
    EXPECT_EQ (area().getCurrentInspectable(), nullptr);
    EXPECT_EQ (area().getNumChildComponents(), 0);

    // The icon in a 30 × 30 box centred in the body, "Inspector" below it.
    const auto image = renderComponent (area());
    saveTestImage (image, "inspector-placeholder");
    // The body is 266 - 46 = 220 high and the stack in it 58: 30 for the icon, 8 between, 20 for
    // the text. That leaves (220 - 58) / 2 = 81 above, so the icon starts at 127 and the text at
    // 127 + 38 = 165.
    const auto iconTop = 46 + (266 - 46 - 58) / 2;
    EXPECT_GT (countPixels (image, { 285, iconTop, 30, 30 }, placeholderColour), 20);
    const juce::Rectangle<int> textArea { 250, iconTop + 38, 100, 20 };
    // Counts what is left of the body's colour: of 100 × 20 = 2000 pixels fewer than 1960 may have
    // it, so more than 40 must differ.
    EXPECT_LT (countPixels (image, textArea, getThemedColour (24, 32)), textArea.getWidth() * textArea.getHeight() - 40)
        << "the text is drawn";
    EXPECT_EQ (countPixels (image, { 0, iconTop + 60, 600, 266 - iconTop - 60 }, placeholderColour), 0);
}

TEST_F (InspectorTest, TheAreaPaintsAHeaderAndABodyWithAGapBetween)
{
    for (auto theme : { 0, 1 })
    {
        ThemeScope scope (theme);
        SCOPED_TRACE (theme);

        // The pass before left the area 30 high. Its inspected object went with the pass, so the
        // area is back to header, gap and body without a page.
        area().setSize (600, 266);
        auto image = renderComponent (area());
        EXPECT_EQ (image.getPixelAt (300, 19), getThemedColour (29, 36)) << "header";
        EXPECT_EQ (image.getPixelAt (300, 42).getAlpha(), 0) << "gap";
        EXPECT_EQ (image.getPixelAt (300, 60), getThemedColour (24, 32)) << "body";

        // 30 high: all header, and the body has no height (a page keeps the placeholder away).
        TestInspectable inspected;
        area().showInspectable (inspected);
        area().setSize (600, 30);
        image = renderComponent (area());
        // Right of the page's name box nothing covers the header.
        EXPECT_EQ (countPixels (image, { 200, 0, 390, 30 }, getThemedColour (29, 36)), 390 * 30);
    }
}

TEST_F (InspectorTest, ThePageLaysOutItsHeaderRowFromTheLeftAndItsSwitchesFromTheRight)
{
    TestInspectable inspected;
    area().setSize (600, 38);
    area().showInspectable (inspected);
    auto& page = shownPage();

    EXPECT_EQ (page.getIcon().getBounds(), juce::Rectangle<int> (8, 8, 22, 22));
    EXPECT_EQ (page.getTitleTextBox().getBounds(), juce::Rectangle<int> (38, 6, 150, 26));
    EXPECT_EQ (page.headerContent, juce::Rectangle<int> (191, 6, 401, 26));
    EXPECT_FALSE (page.getPowerButton().isVisible());
    EXPECT_FALSE (page.getSoloButton().isVisible());
    EXPECT_FALSE (interceptsClicks (page.getIcon()));

    juce::ValueTree node ("NODE");
    node.setProperty ("On", true, nullptr);
    node.setProperty ("Solo", false, nullptr);
    // Binding makes a switch visible and has to lay out the header row again by itself: nothing
    // here resizes the page before the bounds below are read.
    page.bindPowerButton (node.getPropertyAsValue ("On", nullptr));
    page.bindSoloButton (node.getPropertyAsValue ("Solo", nullptr));

    EXPECT_TRUE (page.isPowerButtonShown());
    EXPECT_TRUE (page.isSoloButtonShown());
    // From the right margin at 592 each switch takes 26, with a gap of 4 before it: power starts
    // at 566, solo at 536, and the header content ends at 532, hence its width of 532 - 191 = 341.
    EXPECT_EQ (page.getPowerButton().getBounds(), juce::Rectangle<int> (566, 6, 26, 26));
    EXPECT_EQ (page.getSoloButton().getBounds(), juce::Rectangle<int> (536, 6, 26, 26));
    EXPECT_EQ (page.headerContent, juce::Rectangle<int> (191, 6, 341, 26));
    EXPECT_EQ (getComponentStyle (page.getSoloButton()), "ButtonStyleSecondary");
    EXPECT_EQ (getComponentStyle (page.getPowerButton()), "ButtonStyleSecondaryMute");

    // The switches mirror their properties both ways.
    EXPECT_TRUE (page.getPowerButton().getToggleState());
    node.setProperty ("Solo", true, nullptr);
    // A juce::Value tells its listeners by an asynchronous message, so the button follows the
    // property only once messages run. The other way, the button's synchronous notification has to
    // write the property at once.
    pumpMessages();
    EXPECT_TRUE (page.getSoloButton().getToggleState());
    page.getPowerButton().setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) node["On"]);

    // The name box edits the name it is given.
    node.setProperty ("Name", "Left Glove", nullptr);
    page.setTitleValue (node.getPropertyAsValue ("Name", nullptr), "Device Name");
    EXPECT_EQ (page.getTitleTextBox().getText(), "Left Glove");
    EXPECT_EQ (page.getTitleTextBox().getTooltip(), "Device Name");
    page.getTitleTextBox().setText ("Right Glove", juce::sendNotificationSync);
    EXPECT_EQ (node["Name"].toString(), "Right Glove");

    // Without room every part shrinks to nothing rather than below it.
    page.setSize (20, 10);
    EXPECT_EQ (page.getTitleTextBox().getWidth(), 0);
    EXPECT_EQ (page.getPowerButton().getWidth(), 0);
    EXPECT_EQ (page.panel (0).getHeight(), 0);
}

TEST_F (InspectorTest, PanelsSitSideBySideAndAHiddenPanelTakesNoRoom)
{
    TestInspectable inspected;
    area().showInspectable (inspected);
    auto& page = shownPage();

    // The row: 8 in from the sides, 8 below the header's gap, 8 above the bottom.
    struct Case
    {
        int width, hidden;
        std::array<int, 3> x, widths;
    };

    // Each panel starts 8 after the one before: 8 + 100 + 8 = 116, then 116 + 150 + 8 = 274. A
    // hidden panel takes no gap either, so the third moves to 116. At width 200 the row ends at
    // 192: the second panel is cut to 192 - 116 = 76 and the third gets width 0 at x 192. The -1
    // entries are not compared.
    for (const auto& c :
         { Case { 600, -1, { 8, 116, 274 }, { 100, 150, 250 } }, Case { 600, 1, { 8, -1, 116 }, { 100, -1, 250 } },
           Case { 200, -1, { 8, 116, 192 }, { 100, 76, 0 } } })
    {
        SCOPED_TRACE (juce::String (c.width) + " hidden " + juce::String (c.hidden));
        page.hidden = c.hidden >= 0 ? page.getPanelList()[(size_t) c.hidden] : nullptr;
        page.setSize (c.width, 266);
        page.resized(); // the same size again lays nothing out by itself

        for (int i = 0; i < 3; ++i)
        {
            auto& panel = page.panel (i);
            EXPECT_EQ (panel.isVisible(), i != c.hidden);

            if (i != c.hidden)
            {
                EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (c.x[(size_t) i], 54, c.widths[(size_t) i], 204));
            }
        }
    }

    // A panel's content lies below its title strip.
    page.hidden = nullptr;
    // The last case left the page 200 wide, so this changes its size and lays it out without a
    // call of resized(). The panels are 204 high, which leaves 204 - 23 = 181 below the strip.
    page.setSize (600, 266);
    EXPECT_EQ (page.panel (0).laidOutArea, juce::Rectangle<int> (0, 23, 100, 181));
    const auto image = renderComponent (page);
    saveTestImage (image, "inspector-page-panels");
    EXPECT_EQ (page.panel (2).paintedArea, juce::Rectangle<int> (0, 23, 250, 181));

    page.panel (1).setPanelTitle ("Renamed");
    EXPECT_EQ (page.panel (1).getPanelTitle(), "Renamed");
}
