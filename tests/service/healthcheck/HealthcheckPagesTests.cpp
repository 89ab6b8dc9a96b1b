/*
 * Drives the pages of the glove health check through their real buttons and reads the outcome from
 * the page, the wizard's record and the calls the test glove has logged. Clicks travel as
 * messages, so a test pumps them before it looks; delays run on the fixture's clock, which moves
 * when a test advances it. Button presses take the longer way, from the glove through the device
 * thread to the message thread. The wizard is the shared state: pages write their answers into it
 * and ask it to change page. Layout and painting are checked with fixed page bounds and rendered
 * images.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "service/healthcheck/BeginComponent.h"
#include "service/healthcheck/ButtonTestComponent.h"
#include "service/healthcheck/GloveSelfTestComponent.h"
#include "service/healthcheck/HealthcheckPage.h"
#include "service/healthcheck/LEDTestComponent.h"
#include "service/healthcheck/SaveResultsComponent.h"
#include "service/healthcheck/VibrationMotorTestComponent.h"
#include "support/ComponentImages.h"
#include "support/TemporaryUserFolders.h"
#include "support/healthcheck/HealthcheckTest.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace Healthcheck;

namespace
{
using Wizard = GloveHealthcheckComponent;

/** The health check of a test glove, with settings of its own. */
class HealthcheckPagesTest : public HealthcheckTest
{
protected:
    // Hands over the address of the fixture's settings, so a value a test stores in settings is
    // what the pages read, and what a page writes can be read back here.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<ApplicationSettings> (&settings); }

    // The reference is to a page of the current wizard. After wizard.reset() and makeWizard() it
    // has to be fetched again, as the tests that rebuild the wizard do.
    template <typename Page>
    Page& page (int id)
    {
        auto* p = dynamic_cast<Page*> (wizard->getPage (id));
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    /** Shows the page as the wizard does, and lets it hear that it was shown. */
    void show (int id)
    {
        wizard->showPage (id);
        testing_support::pumpMessages();
    }

    // Finds the id by comparing page pointers for ids 0 to 6. It gives -1 when none of them is
    // current, which fails a comparison with a page id.
    int currentPageId() const
    {
        for (int id = 0; id <= 6; ++id)
            if (wizard->getCurrentPage() == wizard->getPage (id))
                return id;

        return -1;
    }

    /** The glove's button, from the glove to the pages through the device thread and the 41 ms drain. */
    void pressButton (bool down)
    {
        // The order matters: the device thread has to pick up the new state before the drain can
        // pass it on. Each call also moves the clock on by one drain interval, which tests that
        // measure delays must count in.
        glove->setButtonState (down ? 1 : 0);
        runDeviceThread();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    // Copies the matching calls in the order they were made. Reading them this way leaves the
    // glove's log as it is, so counts add up from the last takeCalls(), which empties it.
    std::vector<TestGlove::Call> callsNamed (const juce::String& name)
    {
        std::vector<TestGlove::Call> found;

        for (auto& call : glove->getCalls())
            if (call.name == name)
                found.push_back (call);

        return found;
    }

    // Declared before the settings, so the folders exist when the settings are constructed and are
    // removed after the settings are gone.
    TemporaryUserFolders folders;
    ApplicationSettings settings { clock };
};

// One self test reply, as the lines received, with the error text the page has to show for it.
struct SelfTestCase
{
    std::vector<std::string> lines;
    juce::String errorText; // empty: rows
};
} // namespace

//==============================================================================
TEST_F (HealthcheckPagesTest, TheBeginPageStartsFromTheStoredNameAndTypeAndKeepsWhatIsChanged)
{
    // Stored before the wizard is made, because the begin page takes its starting values from the
    // settings.
    settings.setValue (IDs::DuverGloveHealthCheckTesterName, "Ada");
    settings.setValue (IDs::GloveHealthCheckTestType, 2);
    makeWizard();
    auto& begin = page<BeginComponent> (Wizard::beginPage);

    EXPECT_EQ (begin.getTitle().getText(), "Glove Health Check");
    EXPECT_EQ (begin.getNameLabel().getText(), "Name (optional):");
    EXPECT_EQ (begin.getNameBox().getText(), "Ada");
    EXPECT_EQ (begin.getTestTypeBox().getSelectedId(), 2);
    // getItemText counts from index 0, while the stored test type is an item id counting from 1:
    // type 2, selected above, is the item at index 1, "Test Vudari Only".
    EXPECT_EQ (begin.getTestTypeBox().getItemText (0), "Perform Full Test");
    EXPECT_EQ (begin.getTestTypeBox().getItemText (1), "Test Vudari Only");
    EXPECT_EQ (begin.getIcon().getColour(), juce::Colour (0xffff0000));
    EXPECT_EQ (begin.getDescription().getText(),
               "This health check will test your glove and save the results to a file, which can be sent to the Ondo "
               "team for analysis. \n\nIn the first test, simply open and close your hand once a second to display "
               "the range of the sensors to the software. After 20 seconds, you will be taken to screens which will "
               "test other parts of your glove.\n\nPress begin below when you are ready. Choose the option with Timer "
               "unless you have been told otherwise");
    EXPECT_TRUE (begin.getDescription().isReadOnly());

    // A name committed and a type chosen are what the next health check starts with, begun or not.
    begin.getNameBox().setText ("Grace", juce::sendNotificationSync);
    // The synchronous notification runs the listeners before the call returns, so the settings can
    // be checked straight away without pumping messages.
    begin.getTestTypeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (settings.getText (IDs::DuverGloveHealthCheckTesterName), "Grace");
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::GloveHealthCheckTestType.toString()), 1);

    wizard.reset();
    makeWizard();
    EXPECT_EQ (page<BeginComponent> (Wizard::beginPage).getNameBox().getText(), "Grace");
    EXPECT_EQ (page<BeginComponent> (Wizard::beginPage).getTestTypeBox().getSelectedId(), 1);

    // A stored type that is neither leaves the box without a selection.
    settings.setValue (IDs::GloveHealthCheckTestType, 7);
    wizard.reset();
    makeWizard();
    // Zero is what a combo box reports when nothing is selected, which is why the item ids start
    // at 1.
    EXPECT_EQ (page<BeginComponent> (Wizard::beginPage).getTestTypeBox().getSelectedId(), 0);
}

TEST_F (HealthcheckPagesTest, EachBeginButtonTakesTheNameAndStartsTheAnalysisTimedOrNot)
{
    for (const bool timed : { true, false })
    {
        // Stored again for each round, since the wizard is rebuilt and its begin page starts from
        // the settings. The name reaches the wizard's record when a begin button is clicked.
        settings.setValue (IDs::DuverGloveHealthCheckTesterName, "Lin");
        wizard.reset();
        makeWizard();
        auto& begin = page<BeginComponent> (Wizard::beginPage);
        EXPECT_EQ (begin.getTimedButton().getButtonText(), "Begin (with Timer)");
        EXPECT_EQ (begin.getUntimedButton().getButtonText(), "Begin (without Timer)");

        (timed ? begin.getTimedButton() : begin.getUntimedButton()).triggerClick();
        // triggerClick only posts the click. The button's handler runs while the messages are
        // pumped, so nothing would have happened yet without this.
        testing_support::pumpMessages();

        EXPECT_EQ (wizard->getTesterName(), "Lin");
        EXPECT_EQ (currentPageId(), Wizard::analysisPage);
        EXPECT_EQ (analysisPage().isTimed(), timed);
        // The countdown is already running once the page is shown by the timed button, and it does
        // not start at all for the untimed one.
        EXPECT_EQ (analysisPage().isCountingDown(), timed);
    }
}

TEST_F (HealthcheckPagesTest, TheBeginPageIsLaidOutAsDrawn)
{
    makeWizard();
    auto& begin = page<BeginComponent> (Wizard::beginPage);
    // The expected positions follow from the width of 852: the title keeps 20 on both sides (852 -
    // 40 = 812), the icon is centred at (852 - 100) / 2 = 376, and the 180 wide fields at (852 -
    // 180) / 2 = 336.
    begin.setBounds (0, 0, 852, 529);

    EXPECT_EQ (begin.getTitle().getBounds(), juce::Rectangle<int> (20, 20, 812, titleHeight));
    const auto icon = begin.getIcon().getBounds();
    EXPECT_EQ (icon, juce::Rectangle<int> (376, begin.getTitle().getBottom() + 30, 100, 100));
    const auto description = begin.getDescription().getBounds();
    EXPECT_EQ (description, juce::Rectangle<int> (120, icon.getBottom() + 30, 652, 150));
    EXPECT_EQ (begin.getNameLabel().getBounds(), juce::Rectangle<int> (336, description.getBottom() + 15, 180, 20));
    EXPECT_EQ (begin.getNameBox().getBounds(),
               juce::Rectangle<int> (336, begin.getNameLabel().getBottom() + 5, 180, 20));
    EXPECT_EQ (begin.getTestTypeBox().getBounds(),
               juce::Rectangle<int> (336, begin.getNameBox().getBottom() + 20, 180, 20));
    const auto buttonsY = begin.getTestTypeBox().getBottom() + 20;
    EXPECT_EQ (begin.getTimedButton().getBounds(), juce::Rectangle<int> (220, buttonsY, 130, 30));
    EXPECT_EQ (begin.getUntimedButton().getBounds(), juce::Rectangle<int> (852 - 220 - 130, buttonsY, 130, 30));
    // From the title's bottom to the buttons' bottom the gaps and heights add up to 460, and the
    // title starts at 20. That leaves at most 529 - 480 = 49 for titleHeight, so making the title
    // or a gap larger can push the buttons off the page.
    EXPECT_LE (begin.getTimedButton().getBottom(), 529) << "everything fits the wizard's page";
}

//==============================================================================
TEST_F (HealthcheckPagesTest, SixRightAnswersLightEveryColourTurnTheLedOffAndMoveOnASecondLater)
{
    makeWizard();
    auto& led = page<LEDTestComponent> (Wizard::ledTestPage);
    const std::vector<juce::Colour> palette { juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                              juce::Colour (0xff0000ff), juce::Colour (0xffffff00),
                                              juce::Colour (0xffff00ff), juce::Colour (0xffffffff) };

    // The buttons keep the palette's order; the glove shows a shuffle of it.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (led.getColourButton (i).getColour(), palette[(size_t) i]);
        EXPECT_EQ (led.getColourButton (i).getName(), "LEDColour");
        EXPECT_EQ (led.getResultCell (i).getState(), LEDTestResult::unanswered);
    }

    auto shown = led.getShownOrder();
    // The loops below index six entries, so a wrong size has to end the test here. It also
    // guarantees that is_permutation compares the whole palette, as that call takes its length
    // from the first range.
    ASSERT_EQ (shown.size(), 6u);
    EXPECT_TRUE (std::is_permutation (shown.begin(), shown.end(), palette.begin()));

    // Empties the log, so the "solid" calls counted from here on are those made by showing the
    // page and by the answers.
    glove->takeCalls();
    show (Wizard::ledTestPage);
    ASSERT_EQ (callsNamed ("solid").size(), 1u);
    EXPECT_EQ (callsNamed ("solid")[0].colour, ArgbColour (shown[0].getARGB()));
    EXPECT_EQ (glove->getLedColour(), ArgbColour (shown[0].getARGB()));

    for (size_t i = 0; i < 6; ++i)
    {
        // Looks up which button carries the colour now lit. If shown[0] is blue, 0xff0000ff, the
        // index is 2 and the third button is the right answer.
        const auto buttonIndex = (int) (std::find (palette.begin(), palette.end(), shown[i]) - palette.begin());
        led.getColourButton (buttonIndex).triggerClick();
        testing_support::pumpMessages();
        EXPECT_EQ (led.getResultCell ((int) i).getState(), LEDTestResult::right) << i;
        // Progress counts the answers given, so the third one (i = 2) brings it to 3 / 6 = 0.5.
        EXPECT_DOUBLE_EQ (led.getProgress(), (double) (i + 1) / 6.0);

        // Each of the first five answers lights the next colour. After the sixth there is no
        // shown[6] to compare with, and the LED goes black instead, which is checked after the
        // loop.
        if (i < 5)
        {
            EXPECT_EQ (glove->getLedColour(), ArgbColour (shown[i + 1].getARGB())) << i;
        }
    }

    // Every LED change went to the glove and into its status, the last one black.
    const auto solid = callsNamed ("solid");
    // One call from showing the page, five for the colours after the first, and one to turn the
    // LED off.
    ASSERT_EQ (solid.size(), 7u);
    EXPECT_EQ (solid.back().colour, ArgbColour (0xff000000));
    EXPECT_EQ (glove->getLedColour(), ArgbColour (0xff000000));
    EXPECT_EQ (wizard->getLedColoursShown(), shown);
    EXPECT_EQ (wizard->getLedColoursChosen(), shown);

    // A seventh answer in the second before the button page changes nothing.
    led.getNoColourButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (led.getChosenColours().size(), 6u);
    EXPECT_EQ (led.getResultCell (5).getState(), LEDTestResult::right);
    EXPECT_EQ (callsNamed ("solid").size(), 7u);

    // Pumping messages leaves the clock where it was, so the second is measured from the sixth
    // answer: at 999 ms the page is still there, and the next millisecond changes it.
    advance (999);
    EXPECT_EQ (currentPageId(), Wizard::ledTestPage);
    advance (1);
    EXPECT_EQ (currentPageId(), Wizard::buttonTestPage);
}

TEST_F (HealthcheckPagesTest, NoColourAndOtherColourAreAlwaysWrongAnswers)
{
    makeWizard();
    auto& led = page<LEDTestComponent> (Wizard::ledTestPage);
    show (Wizard::ledTestPage);

    // The six clicks are queued here and handled in order by the single pump below. "No Colour"
    // gives answers 0, 2 and 4, "Other Colour" gives 1, 3 and 5.
    for (int i = 0; i < 6; ++i)
        (i % 2 == 0 ? led.getNoColourButton() : led.getOtherColourButton()).triggerClick();

    testing_support::pumpMessages();

    std::vector<juce::Colour> expected;

    for (int i = 0; i < 6; ++i)
    {
        // Black and grey are recorded as the chosen colours. Neither is in the palette the glove
        // shows, so neither can equal the colour that is lit.
        expected.push_back (juce::Colour (i % 2 == 0 ? 0xff000000 : 0xff808080));
        EXPECT_EQ (led.getResultCell (i).getState(), LEDTestResult::wrong) << i;
    }

    EXPECT_EQ (wizard->getLedColoursChosen(), expected);
    EXPECT_EQ (led.getNoColourButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff000000));
    EXPECT_EQ (led.getOtherColourButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff808080));

    // Closing the wizard within the second drops the page change with it.
    wizard.reset();
    // There is no page left to ask, so running the clock past the moment of the page change is the
    // check itself: a callback still pending would now reach a destroyed wizard.
    advance (1000);
}

TEST_F (HealthcheckPagesTest, WizardsDrawTheirOwnLedOrders)
{
    // Kept as ARGB numbers because a set needs an ordering, which juce::Colour does not have.
    // Equal orders collapse into one entry, so the size is the number of different orders drawn.
    std::set<std::vector<juce::uint32>> orders;

    // Six colours have 720 orders: ten wizards drawing the same one would happen once in 10^25 runs.
    for (int i = 0; i < 10; ++i)
    {
        wizard.reset();
        makeWizard();
        show (Wizard::ledTestPage);
        std::vector<juce::uint32> order;

        for (auto& c : page<LEDTestComponent> (Wizard::ledTestPage).getShownOrder())
            order.push_back (c.getARGB());

        orders.insert (order);

        // Showing the page lights the first colour of its own order.
        EXPECT_EQ (glove->getLedColour(), ArgbColour (order.front()));
    }

    // Two different orders are enough. For this to fail by chance, the other nine wizards would
    // have to repeat the first one's order, which is 1 in 720 to the 9th power, or about 5 times
    // 10 to the 25th.
    EXPECT_GT (orders.size(), 1u);
}

TEST_F (HealthcheckPagesTest, TheResultCellsAndColourButtonsPaintTheirStates)
{
    makeWizard();
    auto& led = page<LEDTestComponent> (Wizard::ledTestPage);
    led.setBounds (0, 0, 852, 529);
    show (Wizard::ledTestPage);

    const auto shown = led.getShownOrder();
    // Has to differ from the first colour shown, whatever the shuffle gave: red in general, green
    // when red itself is lit.
    const auto wrongColour = shown[0] == juce::Colour (0xffff0000) ? 0xff00ff00 : 0xffff0000;
    // Called directly instead of through a button, so both answers are in place at once and no
    // messages need pumping before the page is rendered. The first makes cell 0 wrong, the second
    // makes cell 1 right, and cell 2 stays unanswered.
    led.processColourButtonClick (juce::Colour (wrongColour));
    led.processColourButtonClick (shown[1]);

    const auto image = testing_support::renderComponent (led);
    testing_support::saveTestImage (image, "healthcheck-led-page");

    const auto cell0 = led.getResultCell (0).getBounds(), cell1 = led.getResultCell (1).getBounds(),
               cell2 = led.getResultCell (2).getBounds();
    EXPECT_EQ (cell0.getWidth(), cell0.getHeight());
    EXPECT_EQ (cell1.getX() - cell0.getRight(), 20);

    // Wrong: red with a white cross; right: green with a white tick; unanswered: nothing but the outline.
    const auto inner = [] (juce::Rectangle<int> r) { return r.reduced (3); };
    // Counts bright pixels instead of pure white ones, since smoothed strokes blend with the fill
    // around them. The fills themselves stay below the limit of 0.75: red has a perceived
    // brightness of about 0.49 and the green 0xff008000 about 0.42.
    const auto lightPixels = [&image] (juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.75f)
                    ++count;

        return count;
    };
    EXPECT_GT (testing_support::countPixels (image, inner (cell0), juce::Colour (0xffff0000)), 60);
    EXPECT_GT (lightPixels (inner (cell0)), 3);
    EXPECT_GT (testing_support::countPixels (image, inner (cell1), juce::Colour (0xff008000)), 60);
    EXPECT_GT (lightPixels (inner (cell1)), 3);
    // An unanswered cell must hold neither fill. The 3 pixels taken off each side by inner keep
    // the outline out of the counts.
    EXPECT_EQ (testing_support::countPixels (image, inner (cell2), juce::Colour (0xff008000)), 0);
    EXPECT_EQ (testing_support::countPixels (image, inner (cell2), juce::Colour (0xffff0000)), 0);

    // A colour button is its colour, darker by 1/1.4 while the mouse is over it.
    const auto button = led.getColourButton (0).getBounds();
    EXPECT_EQ (image.getPixelAt (button.getCentreX(), button.getCentreY()), juce::Colour (0xffff0000));
    // Painted into an image of its own with the highlighted flag set, which shows the hover state
    // without a mouse.
    juce::Image hovered (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (hovered);
        led.getColourButton (0).paintButton (g, true, false);
    }
    EXPECT_EQ (hovered.getPixelAt (40, 40), juce::Colour (0xffff0000).darker (0.4f));
    // darker (0.4f) divides each channel by 1 + 0.4, so red falls from 255 to 182 once the
    // fraction is cut off, while green and blue stay at 0.
    EXPECT_EQ (hovered.getPixelAt (40, 40).getRed(), (juce::uint8) (255 / 1.4));

    // The block of buttons is 280 wide and centred, "No Colour" at its left edge.
    const auto first = led.getColourButton (0).getBounds(), third = led.getColourButton (2).getBounds();
    EXPECT_EQ (third.getRight() - first.getX(), 280);
    EXPECT_EQ (first.getX(), (852 - 280) / 2);
    EXPECT_EQ (led.getNoColourButton().getX(), first.getX());
    EXPECT_EQ (led.getOtherColourButton().getX(), led.getNoColourButton().getRight() + 20);
    // The bar spans the full width with its top at 529 - 30 - 20 = 479, leaving 30 free below it.
    // The result cells have to end above that line.
    EXPECT_EQ (led.getProgressBar().getBounds(), juce::Rectangle<int> (0, 529 - 30 - 20, 852, 20));
    EXPECT_LE (cell0.getBottom(), led.getProgressBar().getY());
}

//==============================================================================
TEST_F (HealthcheckPagesTest, APressBeforeTheButtonPageIsShownOnlyLightsTheIcon)
{
    makeWizard();
    auto& button = page<ButtonTestComponent> (Wizard::buttonTestPage);

    pressButton (true);
    EXPECT_TRUE (button.getIconButton().getToggleState());
    pressButton (false);
    EXPECT_FALSE (button.getIconButton().getToggleState());
    // Longer than the 500 ms a recorded press waits before the page changes, so a press wrongly
    // counted here would have moved the wizard off the begin page.
    advance (600);

    EXPECT_FALSE (button.isDetected());
    EXPECT_FALSE (wizard->isButtonPressDetected());
    EXPECT_EQ (currentPageId(), Wizard::beginPage);
}

TEST_F (HealthcheckPagesTest, OnePressOnTheButtonPageIsRecordedOnceAndMovesOnHalfASecondLater)
{
    makeWizard();
    auto& button = page<ButtonTestComponent> (Wizard::buttonTestPage);

    // Held before the page showed, let go on it: no press yet.
    pressButton (true);
    show (Wizard::buttonTestPage);
    // Being shown arms the page even while the button is still held. Detection then needs a change
    // to pressed, so the release that follows does not count.
    EXPECT_TRUE (button.isArmed());
    pressButton (false);
    EXPECT_FALSE (button.isDetected());

    pressButton (true);
    EXPECT_TRUE (button.isDetected());
    EXPECT_TRUE (wizard->isButtonPressDetected());
    EXPECT_TRUE (button.getIconButton().getToggleState());

    // The press reached the page at one drain within the last 41 ms: the page changes 500 ms after that.
    constexpr int drain = DeviceInputMessageThreadReceiver::drainIntervalMs;
    pressButton (false);
    pressButton (true);
    // With a drain of 41 ms this advances 500 - 123 - 1 = 376 ms. The two calls above already took
    // 82 ms, and the press was heard up to 41 ms before them, so between 458 and 499 ms have
    // passed and the page must still be there. The next 42 ms bring that to at least 500.
    advance (500 - 3 * drain - 1);
    EXPECT_EQ (currentPageId(), Wizard::buttonTestPage);
    advance (drain + 1);
    EXPECT_EQ (currentPageId(), Wizard::vibrationMotorTestPage);

    // The second press made no second page change.
    show (Wizard::buttonTestPage);
    // Back on the button page, a page change left over from the second press would come due within
    // this second and move the wizard away again.
    advance (1000);
    EXPECT_EQ (currentPageId(), Wizard::buttonTestPage);
}

TEST_F (HealthcheckPagesTest, NoResponseRecordsNoPressAndMovesOnAtOnce)
{
    makeWizard();
    auto& button = page<ButtonTestComponent> (Wizard::buttonTestPage);
    show (Wizard::buttonTestPage);
    // Set to true first, so that the false expected below can only come from the "no response"
    // click and not from the record's initial value.
    wizard->setButtonPressDetected (true);

    EXPECT_EQ (button.getNoResponseButton().getButtonText(), "(No Response From Button)");
    button.getNoResponseButton().triggerClick();
    testing_support::pumpMessages();

    EXPECT_FALSE (wizard->isButtonPressDetected());
    // The clock has not been advanced since the click, so this way on has no half second delay,
    // unlike a detected press.
    EXPECT_EQ (currentPageId(), Wizard::vibrationMotorTestPage);
    // Both flags are filled in by reference. Starting from true means a false below was really
    // reported by the icon.
    bool iconTakesClicks = true, childrenTakeClicks = true;
    button.getIconButton().getInterceptsMouseClicks (iconTakesClicks, childrenTakeClicks);
    EXPECT_FALSE (iconTakesClicks) << "the icon only shows the glove's button";
}

//==============================================================================
TEST_F (HealthcheckPagesTest, TheMotorPulsesEverySecondWithEffect14UntilTheTesterAnswers)
{
    makeWizard();
    auto& vibration = page<VibrationMotorTestComponent> (Wizard::vibrationMotorTestPage);
    vibration.setBounds (0, 0, 852, 529);
    show (Wizard::vibrationMotorTestPage);
    // Drops whatever was logged while the wizard was made and the page shown, so the next
    // comparison sees just the calls caused by the begin button.
    glove->takeCalls();

    EXPECT_TRUE (vibration.getInstruction().isVisible());
    EXPECT_TRUE (vibration.getBeginButton().isVisible());
    EXPECT_FALSE (vibration.getQuestion().isVisible());

    vibration.getBeginButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (vibration.getState(), VibrationMotorTestComponent::pulsing);
    // The first pulse comes with the click itself, before any time passes. The next one is due a
    // full second later.
    EXPECT_EQ (glove->takeCalls(), std::vector<TestGlove::Call> { TestGlove::Call ("vibrate", {}, 0.0f, 14) });

    advance (999);
    EXPECT_TRUE (glove->takeCalls().empty());
    advance (1);
    EXPECT_EQ (glove->countCalls ("vibrate"), 1);
    advance (3000);
    // countCalls leaves the log in place, unlike takeCalls: the pulse counted above is still in
    // it, and three more seconds make four.
    EXPECT_EQ (glove->countCalls ("vibrate"), 4);

    // The question and its answers take the instruction's place: "No", and "Yes" 200 to its right, centred.
    EXPECT_FALSE (vibration.getInstruction().isVisible());
    EXPECT_FALSE (vibration.getBeginButton().isVisible());
    EXPECT_TRUE (vibration.getQuestion().isVisible());
    EXPECT_EQ (vibration.getQuestion().getText(), "Can you feel at least 5 consecutive pulses?");
    EXPECT_EQ (vibration.getQuestion().getBounds().getY(), vibration.getIcon().getBottom() + 30);
    // The pair is 300 wide, two buttons of 100 with 100 between them, so "No" starts at (852 -
    // 300) / 2 = 276 and "Yes" at 476.
    EXPECT_EQ (vibration.getNoButton().getBounds(),
               juce::Rectangle<int> ((852 - 300) / 2, vibration.getQuestion().getBottom() + 30, 100, 30));
    EXPECT_EQ (vibration.getYesButton().getX(), vibration.getNoButton().getX() + 200);

    // A glove without a self test goes on to the save page, whatever the test type.
    vibration.getYesButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_TRUE (wizard->isVibrationMotorDetected());
    EXPECT_FALSE (vibration.isPulsing());
    EXPECT_EQ (currentPageId(), Wizard::saveResultsPage);
    glove->takeCalls();
    // Time enough for three more pulses, had the answer not stopped them.
    advance (3000);
    EXPECT_EQ (glove->countCalls ("vibrate"), 0);
}

//==============================================================================
TEST_F (HealthcheckPagesTest, TheSelfTestReplyIsReadIntoRowsOrTheReasonThereAreNone)
{
    // The reply must be exactly one line: none and two give the same error. That line must parse
    // to a JSON object, so an array or a bare 3 is refused although it is valid JSON, and "test"
    // inside it must be an object as well. An "error" entry wins over verdicts beside it, and its
    // text is shown unchanged, trailing space included.
    const SelfTestCase cases[] = {
        { {}, "Could not read test result" },
        { { R"({"test":{"Battery":"Passed"}})", R"({"test":{}})" }, "Could not read test result" },
        { { "not json" }, "Test result was not formatted as expected" },
        { { R"([{"test":{}}])" }, "Test result was not formatted as expected" },
        { { "3" }, "Test result was not formatted as expected" },
        { { R"({"result":{"Battery":"Passed"}})" }, "Could not find test result in response" },
        { { R"({"test":"Passed"})" }, "Could not find test result in response" },
        { { R"({ "test": { "error": "Glove was not connected "}})" }, "Glove was not connected " },
        { { R"({"test":{"error":"IMU busy","Battery":"Passed"}})" }, "IMU busy" },
    };

    for (const auto& c : cases)
    {
        // A new wizard for each case, so the page state and the empty record come from this reply
        // alone.
        wizard.reset();
        makeWizard();
        auto& selfTest = page<GloveSelfTestComponent> (Wizard::selfTestPage);
        selfTest.setBounds (0, 0, 852, 529);

        selfTest.processSelfTestResponse (c.lines);

        // Names the case in failure messages by its first line, which the case without lines does
        // not have.
        const auto described = c.lines.empty() ? std::string ("(none)") : c.lines[0];
        EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::error) << described;
        EXPECT_EQ (selfTest.getErrorText().getText(), c.errorText) << described;
        EXPECT_EQ (selfTest.getErrorHeading().getText(), "Could Not Run Test...");
        EXPECT_TRUE (selfTest.getErrorText().isVisible());
        EXPECT_TRUE (selfTest.getContinueButton().isVisible());
        EXPECT_FALSE (selfTest.getIcon().isVisible());
        EXPECT_TRUE (selfTest.getResultRows().empty());
        EXPECT_TRUE (wizard->getSelfTestResults().empty()) << "an error leaves the record alone";
    }
}

TEST_F (HealthcheckPagesTest, EachSubsystemGetsARowAndOnlyTheExactTextPassedPasses)
{
    makeWizard();
    auto& selfTest = page<GloveSelfTestComponent> (Wizard::selfTestPage);
    selfTest.setBounds (0, 0, 852, 529);

    // One reply covers every kind of verdict: the exact text, a different case, a number, and
    // "Wireless" missing altogether. "Extra" and "other" must not produce rows.
    selfTest.processSelfTestResponse (
        { R"({"test":{"Battery":"Passed","EEPROM":"passed","Inertial":3,"Extra":"Passed"},"other":1})" });

    ASSERT_EQ (selfTest.getState(), GloveSelfTestComponent::results);
    const struct
    {
        const char* name;
        const char* verdict;
        bool passed;
    } rows[] = { { "Battery", "Passed", true },
                 { "EEPROM", "passed", false },
                 { "Inertial", "3", false },
                 { "Wireless", "No Result", false } };

    // Stops the test on a wrong count, because the loop and the checks after it index the rows
    // directly.
    ASSERT_EQ (selfTest.getResultRows().size(), 4u);

    for (size_t i = 0; i < 4; ++i)
    {
        auto& row = *selfTest.getResultRows()[i];
        EXPECT_EQ (row.getSubsystemName(), rows[i].name);
        EXPECT_EQ (row.getVerdict(), rows[i].verdict);
        EXPECT_EQ (row.hasPassed(), rows[i].passed) << rows[i].name;
        EXPECT_TRUE (row.isVisible());
        EXPECT_EQ (row.getWidth(), 280);
        EXPECT_EQ (row.getHeight(), 40);
        // The record holds the same text as the row, whether or not the subsystem passed.
        EXPECT_EQ (wizard->getSelfTestResults().at (juce::Identifier (rows[i].name)), rows[i].verdict);
    }

    EXPECT_EQ (selfTest.getResultRows()[1]->getY() - selfTest.getResultRows()[0]->getBottom(), 30);
    EXPECT_TRUE (selfTest.getIcon().isVisible());
    EXPECT_TRUE (selfTest.getContinueButton().isVisible());
    EXPECT_FALSE (selfTest.getStartButton().isVisible());
    EXPECT_FALSE (selfTest.getErrorHeading().isVisible());

    // The rows draw the passed icon in the success colour, the failed one in the error colour.
    const auto image = testing_support::renderComponent (selfTest);
    testing_support::saveTestImage (image, "healthcheck-self-test-rows");
    // The square at the left end of a row, as wide as the row is high (40 by 40), is where the
    // icon is drawn. Leaving out the rest keeps other parts of the row from being counted.
    const auto iconOf = [&] (size_t i)
    {
        auto b = selfTest.getResultRows()[i]->getBounds();
        return b.withWidth (b.getHeight());
    };
    EXPECT_GT (testing_support::countPixels (image, iconOf (0), getColourForId (ColourIds::success)), 30);
    EXPECT_EQ (testing_support::countPixels (image, iconOf (0), getColourForId (ColourIds::error)), 0);
    EXPECT_GT (testing_support::countPixels (image, iconOf (1), getColourForId (ColourIds::error)), 30);

    selfTest.getContinueButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (currentPageId(), Wizard::saveResultsPage);
}

TEST_F (HealthcheckPagesTest, ATestGloveThatNeverAnswersLeavesThePageRunning)
{
    makeWizard();
    auto& selfTest = page<GloveSelfTestComponent> (Wizard::selfTestPage);
    selfTest.setBounds (0, 0, 852, 529);
    EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::ready);
    EXPECT_EQ (selfTest.getStartButton().getButtonText(), "Perform Self-test");
    EXPECT_TRUE (selfTest.getInstruction().isVisible());

    selfTest.getStartButton().triggerClick();
    testing_support::pumpMessages();

    // Pumping delivers the click, which starts the test, and no reply follows. The page therefore
    // stays in this state with neither the start nor the continue button to press.
    EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::running);
    EXPECT_TRUE (selfTest.getRunningNotice().isVisible());
    EXPECT_EQ (selfTest.getRunningNotice().getText(), "Performing Test...");
    EXPECT_FALSE (selfTest.getStartButton().isVisible());
    EXPECT_FALSE (selfTest.getContinueButton().isVisible());
    // The notice is centred between y = 60 and the page's bottom edge. Integer division makes (60
    // + 529) / 2 equal to 294.
    EXPECT_EQ (selfTest.getRunningNotice().getBounds().getCentreY(), (60 + 529) / 2);
}

//==============================================================================
TEST_F (HealthcheckPagesTest, AGloveWithoutFirmwareUpdatesShowsNoVersionsButIsStillCompared)
{
    // Both versions are set before the wizard is made, so that its device info carries them.
    glove->info.hardwareVersion = "v1.5.1";
    glove->info.firmwareVersion = "undefined";
    makeWizard();
    auto& save = page<SaveResultsComponent> (Wizard::saveResultsPage);
    save.setBounds (0, 0, 852, 529);
    show (Wizard::saveResultsPage);

    EXPECT_EQ (wizard->getDeviceInfo().hardwareVersion, "v1.5.1");

    // Before the confirm button is pressed a row shows neither mark, so a missing icon means "not
    // compared yet" and not "no match".
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (save.getRow (i).getValueLabel().getText().isEmpty()) << i;
        EXPECT_FALSE (save.getRow (i).getMatchIcon().isVisible());
        EXPECT_FALSE (save.getRow (i).getMismatchIcon().isVisible());
    }

    save.getConfirmButton().triggerClick();
    testing_support::pumpMessages();

    // Confirming compares all four rows even though their value labels are blank. Row 1 gets the
    // match icon; rows 0, 2 and 3 get the mismatch icon and the message.
    for (int i = 0; i < 4; ++i)
    {
        auto& row = save.getRow (i);
        const auto matches = i == 1; // its text is the base class's own "undefined"
        EXPECT_EQ (row.getMatchIcon().isVisible(), matches) << i;
        EXPECT_EQ (row.getMismatchIcon().isVisible(), ! matches) << i;
        EXPECT_EQ (row.getMessageLabel().isVisible(), ! matches) << i;

        if (! matches)
        {
            EXPECT_EQ (row.getMessageLabel().getText(), "Expected version undefined") << i;
        }
    }
}

TEST_F (HealthcheckPagesTest, APropertyRowIsLaidOutAroundItsMark)
{
    GlovePropertyComponent row ("Wrist PCB Firmware:");
    // At a width of 600 the row divides from left to right into the name up to 290, the value from
    // 310 to 420, the icon from 430 to 460, and the message from 470 to the right edge, which
    // leaves it 130.
    row.setBounds (0, 0, 600, 30);
    row.setValue ("v1.2.0");

    EXPECT_EQ (row.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 290, 30));
    EXPECT_EQ (row.getNameLabel().getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (row.getValueLabel().getBounds(), juce::Rectangle<int> (310, 0, 110, 30));

    // This one setter decides which mark is shown: a text means the versions differ, and an empty
    // text, as used further down, means they match.
    row.setExpectedVersionMessage ("Expected version v1.3.2");
    EXPECT_EQ (row.getMismatchIcon().getBounds(), juce::Rectangle<int> (430, 0, 30, 30));
    EXPECT_EQ (row.getMessageLabel().getBounds(), juce::Rectangle<int> (470, 0, 130, 30));
    EXPECT_EQ (row.getMessageLabel().getText(), "Expected version v1.3.2");
    EXPECT_EQ (row.getMessageLabel().findColour (juce::Label::textColourId), getThemedColour (41, 42));
    // A change of look and feel must leave the message in its themed colour, so the colour is
    // checked again after it.
    row.sendLookAndFeelChange();
    EXPECT_EQ (row.getMessageLabel().findColour (juce::Label::textColourId), getThemedColour (41, 42));

    // A match hides the message and its icon; the text stays behind, hidden.
    row.setExpectedVersionMessage ({});
    EXPECT_TRUE (row.getMatchIcon().isVisible());
    EXPECT_FALSE (row.getMismatchIcon().isVisible());
    EXPECT_FALSE (row.getMessageLabel().isVisible());
    EXPECT_EQ (row.getMatchIcon().getBounds(), juce::Rectangle<int> (430, 0, 30, 30));
    EXPECT_EQ (row.getMessageLabel().getText(), "Expected version v1.3.2");
}

//==============================================================================
TEST_F (HealthcheckPagesTest, RemovingTheGloveClosesItsHealthCheckWindow)
{
    auto* window = Wizard::openInWindow (*glove);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Glove Health Check");
    auto* check = dynamic_cast<Wizard*> (window->getContentComponent());
    ASSERT_NE (check, nullptr);
    // Compares addresses: the window's wizard works on the very glove it was opened for.
    EXPECT_EQ (&check->getGlove(), glove.get());

    // Pulsing when the glove goes: the pulses stop with the window, and the glove was never freed under it.
    check->showPage (Wizard::vibrationMotorTestPage);
    dynamic_cast<VibrationMotorTestComponent*> (check->getPage (Wizard::vibrationMotorTestPage))
        ->getBeginButton()
        .triggerClick();
    testing_support::pumpMessages();
    // The first pulse comes with the click, so this proves the motor test is running when the
    // glove is removed.
    ASSERT_EQ (glove->countCalls ("vibrate"), 1);

    // Turns null when the window is deleted, which lets the test watch for that without touching a
    // dead window.
    juce::Component::SafePointer<juce::DialogWindow> open (window);
    // Watches the glove without keeping it alive, so it expires once the last owner lets go.
    std::weak_ptr<TestGlove> removed = glove;
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    // The fixture's own reference goes after the removal, because the line above still reads the
    // id from the glove. From here on the test itself no longer keeps the glove alive.
    glove.reset();
    EXPECT_FALSE (open->isVisible());

    // The window is hidden as soon as the glove is removed, but the object may be deleted later,
    // so pending work has to run before the pointer is checked.
    settle();
    EXPECT_EQ (open.getComponent(), nullptr);
    // Lets three more pulse intervals go by after the window is gone; a pulse timer that survived
    // it would fire here. The expired pointer then shows that nothing still holds the glove.
    advance (3000);
    EXPECT_TRUE (removed.expired());
}
