/*
 * Checks how a wizard shows one page at a time: where the page goes, how the next one slides in,
 * which messages pages hear, how the loading overlay comes and goes, and what is painted. The
 * fixture adds two recording pages under ids 1 and 2 and shows the wizard at 400 by 300. The tests
 * drive showPage and showLoadingComponent, and run the message loop wherever a slide or a posted
 * message must finish before the result is read.
 */
#include "ui/WizardComponent.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
/** A page that records the command messages it hears. */
class RecordingPage : public juce::Component
{
public:
    // Ids are kept in order of arrival and none is dropped, so comparing the whole vector also
    // catches a repeated or surplus message. The tests expect 1 for shown and 0 for left.
    void handleCommandMessage (int commandId) override { commands.push_back (commandId); }
    std::vector<int> commands;
};

/** A wizard with an overlay of its own, as the network set-up shows while it scans. */
class LoadingWizard : public WizardComponent
{
public:
    LoadingWizard() : WizardComponent ("Network Setup", "settings_24px") {}

    std::shared_ptr<juce::Component> createLoadingComponent() override
    {
        // Counts each call, so a test can tell a new overlay from one used again.
        ++overlaysMade;
        return std::make_shared<juce::Component> ("Scanning");
    }

    int overlaysMade = 0;
};
} // namespace

class Wizard : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        window.setBounds (0, 0, 600, 400);
        first = std::make_shared<RecordingPage>();
        second = std::make_shared<RecordingPage>();
        wizard.addPage (1, first);
        wizard.addPage (2, second);
        show (wizard, { 0, 0, 400, 300 });
    }

    void TearDown() override
    {
        // The wizard is a fixture member and is destroyed only after this returns, so it leaves
        // the base fixture's window before the base tears down.
        window.removeChildComponent (&wizard);
        WidgetTest::TearDown();
    }

    static void waitForSlides (WizardComponent& w)
    {
        // A failed ASSERT leaves only this helper, so the calling test still goes on to its own
        // checks after five seconds.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! w.getAnimator().isAnimating(); }, 5000));
    }

    // What getPageArea gives for the size set in SetUp. A page that has left stands one wizard
    // width further left: x is 24 - 400 = -376 and its right edge -24, so none of it shows.
    const juce::Rectangle<int> area { 24, 47, 352, 229 };
    std::shared_ptr<RecordingPage> first, second;
    LoadingWizard wizard;
};

TEST_F (Wizard, PageAreaIsThePanelBodyWithAMarginOf16)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };

    // The numbers fit a panel inset by 8, a header of up to 23 and the margin of 16: 8 + 23 + 16 =
    // 47 for the top. At height 20 only 4 are left for the header, so the top is 8 + 4 + 16 = 28.
    // Sizes stop at 0 and never turn negative.
    const Case cases[] = {
        { 400, 300, { 24, 47, 352, 229 } }, { 48, 300, { 24, 47, 0, 229 } }, { 49, 300, { 24, 47, 1, 229 } },
        { 400, 71, { 24, 47, 352, 0 } },    { 400, 72, { 24, 47, 352, 1 } }, { 400, 39, { 24, 47, 352, 0 } },
        { 400, 20, { 24, 28, 352, 0 } },    { 0, 0, { 24, 24, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WizardComponent::getPageArea (c.width, c.height), c.expected) << c.width << " × " << c.height;
}

TEST_F (Wizard, FirstPageIsPlacedAtOnceAndTheNextSlidesInFromTheRightIn250Ms)
{
    EXPECT_EQ (wizard.getCurrentPage(), nullptr);
    wizard.showPage (1);
    EXPECT_EQ (wizard.getCurrentPage(), first.get());
    EXPECT_EQ (first->getParentComponent(), &wizard);
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), area);
    EXPECT_FALSE (wizard.getAnimator().isAnimating());

    // Read before the slide starts, so the measured span cannot come out shorter than the slide;
    // the check below allows 5 ms of clock difference.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    wizard.showPage (2);
    EXPECT_EQ (wizard.getCurrentPage(), second.get());
    EXPECT_TRUE (wizard.getAnimator().isAnimating (second.get()));
    EXPECT_TRUE (wizard.getAnimator().isAnimating (first.get()));
    EXPECT_EQ (wizard.getAnimator().getComponentDestination (second.get()), area);
    EXPECT_EQ (wizard.getAnimator().getComponentDestination (first.get()), area.translated (-400, 0));
    EXPECT_EQ (wizard.getIndexOfChildComponent (second.get()), wizard.getNumChildComponents() - 1) << "on top";

    waitForSlides (wizard);
    // The animator ends a move only once its time has passed.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 250 - 5);
    EXPECT_EQ (second->getBounds(), area);
    EXPECT_EQ (first->getBounds(), area.translated (-400, 0)) << "left off to the left";
    EXPECT_EQ (first->getParentComponent(), &wizard) << "and kept";
    EXPECT_TRUE (second->isVisible());

    wizard.setSize (500, 300);
    EXPECT_EQ (second->getBounds(), WizardComponent::getPageArea (500, 300)) << "the current page follows the size";
}

TEST_F (Wizard, PagesHearShownAndLeftInOrderAndTheCurrentIdChangesNothing)
{
    wizard.showPage (1);
    wizard.showPage (1);
    // Command messages arrive through the message loop, so the page has heard nothing until it is
    // pumped.
    pumpMessages();
    EXPECT_EQ (first->commands, std::vector<int> ({ 1 }));
    EXPECT_FALSE (wizard.getAnimator().isAnimating());

    wizard.showPage (2);
    waitForSlides (wizard);
    wizard.showPage (1);
    waitForSlides (wizard);
    pumpMessages();

    EXPECT_EQ (first->commands, std::vector<int> ({ 1, 0, 1 }));
    EXPECT_EQ (second->commands, std::vector<int> ({ 1, 0 }));
    EXPECT_EQ (first->getBounds(), area);
    // Going back to a lower id moves the same way: the page being left goes off to the left here
    // too.
    EXPECT_EQ (second->getBounds(), area.translated (-400, 0));
}

TEST_F (Wizard, AnUnknownIdOnlyDropsTheOverlay)
{
    wizard.showPage (1);
    wizard.showLoadingComponent (true);
    auto* overlay = wizard.getLoadingComponent();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getBounds(), area);
    EXPECT_EQ (wizard.getIndexOfChildComponent (overlay), wizard.getNumChildComponents() - 1) << "over the page";

    wizard.showPage (99);
    EXPECT_EQ (wizard.getLoadingComponent(), nullptr);
    // The one child left is page 1; page 2 was never shown and is not yet a child.
    EXPECT_EQ (wizard.getNumChildComponents(), 1) << "the released overlay is gone";
    EXPECT_EQ (wizard.getCurrentPage(), first.get());
    EXPECT_FALSE (wizard.getAnimator().isAnimating());
    pumpMessages();
    EXPECT_EQ (first->commands, std::vector<int> ({ 1 }));
}

TEST_F (Wizard, TheOverlayComesFromTheSubclassAndGoesWithFalseOrTheNextPage)
{
    wizard.showLoadingComponent (true);
    wizard.showLoadingComponent (true);
    EXPECT_EQ (wizard.overlaysMade, 2);
    EXPECT_EQ (wizard.getNumChildComponents(), 1) << "the first overlay was replaced";

    wizard.showLoadingComponent (false);
    EXPECT_EQ (wizard.getLoadingComponent(), nullptr);
    EXPECT_EQ (wizard.getNumChildComponents(), 0);

    wizard.showLoadingComponent (true);
    wizard.showPage (1);
    EXPECT_EQ (wizard.getLoadingComponent(), nullptr);
    EXPECT_EQ (wizard.getNumChildComponents(), 1);

    WizardComponent plain ("Health Check", "settings_24px");
    plain.showLoadingComponent (true);
    EXPECT_EQ (plain.getLoadingComponent(), nullptr) << "the base has no overlay";
    EXPECT_EQ (plain.getNumChildComponents(), 0);
}

TEST_F (Wizard, PaintsThePanelWithItsTitleOnTheWindowBackground)
{
    wizard.showPage (1);

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        const auto image = renderComponent (wizard);
        // Column 2 is outside the panel's inset of 8. Column 12 lies between the panel's edge and
        // the page at 24, so the page cannot cover it.
        EXPECT_EQ (image.getPixelAt (2, 150), getThemedColour (25, 32)) << theme;
        EXPECT_EQ (image.getPixelAt (12, 150), getThemedColour (27, 33)) << "the panel " << theme;
        EXPECT_EQ (image.getPixelAt (200, 10), getThemedColour (29, 36)) << "its header " << theme;
        saveTestImage (image, juce::String ("wizard-") + (theme == 0 ? "dark" : "light"));
    }
}
