/*
 * Checks the glove's inspector panel against a fake glove that records the commands it is sent.
 * The fixture gives each test an engine with one glove, and replaces the popup menus by a hook
 * that notes the items and answers with a preset choice. The tests build panels on that glove,
 * drive them with clicks or values, and read the outcome from the recorded calls, the glove's
 * stored tree, or the panel's bounds and pixels. Triggered clicks and the glove's announcements
 * arrive through the message loop, so messages must be pumped, or time advanced, before a result
 * is read.
 */
#include "XSession.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/TestGlove.h"
#include "ui/devices/GlovePanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

namespace
{
class GlovePanelTest : public EngineTest
{
protected:
    // A failed assertion here skips the test's body but not TearDown, which therefore has to cope
    // with a glove that was never made.
    void SetUp() override
    {
        EngineTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type2025.toString(), 1));
        ASSERT_NE (glove, nullptr);
        // Discards what was recorded while the glove was being added, so that a test counts its
        // own commands alone.
        glove->takeCalls();

        // The hook captures this fixture, so it must be taken out again before the fixture goes.
        // It runs in place of the menu on screen and returns the item picked.
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;

                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text + (it.getItem().isTicked ? " (ticked)" : ""));

                // One string for each menu, so the array's size is also the number of menus shown
                // so far.
                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // The modifier state is a static of JUCE and outlives the test; a Ctrl left in it would
        // change the clicks of the next one.
        juce::ModifierKeys::currentModifiers = {};
        SidebarMenus::install ({});

        // Dismissing only posts a message to the box, so the loop below has to run before the
        // boxes are really gone. The colour test can leave one open.
        for (auto* box : testing_support::findOpenCallOutBoxes())
            box->dismiss();

        testing_support::runMessageLoopUntil ([] { return testing_support::findOpenCallOutBoxes().isEmpty(); }, 2000);

        // The test's own reference is dropped before the base takes the engine down.
        glove = nullptr;
        EngineTest::TearDown();
    }

    std::shared_ptr<TestGlove> glove;
    juce::StringArray shownMenus;
    // The item ID the hook answers with; 0 stands for a menu dismissed without a choice.
    int chooseFromMenu = 0;
};

// The top left corner as fractions of the panel's inner area, and the turn in degrees, positive
// for clockwise.
struct BarPlace
{
    float fx, fy, degrees;
};
} // namespace

TEST_F (GlovePanelTest, TheFlexBarsLieOverTheFingersOfEitherHandAndNoneForOtherHands)
{
    // The bars' places over the picture, in the order of the flex inputs, for the right hand; the left mirrors them.
    const BarPlace right[] = {
        { 0.79f, 0.47f, 22 }, { 0.69f, 0.27f, 15 }, { 0.645f, 0.5f, 15 },  { 0.54f, 0.2f, 4 },
        { 0.53f, 0.44f, 4 },  { 0.395f, 0.2f, -4 }, { 0.405f, 0.44f, -4 }, { 0.14f, 0.75f, -35 }
    };
    // Mirrored means that each fx is 0.87 less the right hand's (0.79 gives 0.08), with the same
    // fy and the opposite angle. A bar moved in one table has to be moved in the other.
    const BarPlace left[] = {
        { 0.08f, 0.47f, -22 }, { 0.18f, 0.27f, -15 }, { 0.225f, 0.5f, -15 }, { 0.33f, 0.2f, -4 },
        { 0.34f, 0.44f, -4 },  { 0.475f, 0.2f, 4 },   { 0.465f, 0.44f, 4 },  { 0.73f, 0.75f, 35 }
    };

    // A 250 × 300 panel: content (0, 23, 250, 277), less 5 on every side: (5, 28, 240, 267).
    const int x = 5, y = 28, w = 240, h = 267;

    for (int hand : { 1, 0 })
    {
        SCOPED_TRACE (hand == 1 ? "right" : "left");
        GlovePanelComponent panel (*glove, hand);
        panel.setSize (250, 300);

        for (int i = 0; i < 8; ++i)
        {
            const auto& place = (hand == 1 ? right : left)[i];
            auto& bar = panel.getFlexBar (i);
            // Fractions are cut to whole pixels before the offset is added. The right hand's first
            // bar: 240 × 0.79 = 189.6 gives 189 + 5 = 194, 267 × 0.47 = 125.49 gives 125 + 28 =
            // 153, and the size is 5 × 53. Rounding, or adding the offset first in another way,
            // could shift a bar by a pixel.
            EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> ((int) (w * place.fx) + x, (int) (h * place.fy) + y,
                                                              (int) (w * 0.023f), (int) (h * 0.2f)))
                << i;

            // Turned about the middle of its top edge, which stays where it is.
            const auto radians = place.degrees * juce::MathConstants<float>::pi / 180.0f;
            // In a rotation this matrix entry is the sine of the angle, so its sign also proves
            // the direction of the turn.
            EXPECT_NEAR (bar.getTransform().mat10, std::sin (radians), 1.0e-4f) << i;
            const juce::Point<float> pivot ((float) bar.getBounds().getCentreX(), (float) bar.getY());
            EXPECT_EQ (pivot.transformedBy (bar.getTransform()), pivot) << i;
        }

        // For the right hand this is (77, 156, 26, 26). Both sides come from the height, which
        // keeps the button square.
        EXPECT_EQ (panel.getLedButton().getBounds(),
                   juce::Rectangle<int> (x + (int) (w * (hand == 1 ? 0.3f : 0.52f)), y + (int) (h * 0.48f),
                                         (int) (h * 0.1f), (int) (h * 0.1f)));

        // The three small buttons at the right, one under the other.
        EXPECT_EQ (panel.getCalibrateButton().getBounds(), juce::Rectangle<int> (218, 33, 22, 22));
        EXPECT_EQ (panel.getGloveButtonIndicator().getBounds(), juce::Rectangle<int> (218, 57, 22, 22));
        EXPECT_EQ (panel.getVibrationButton().getBounds(), juce::Rectangle<int> (218, 81, 22, 22));
    }

    // Hand 3 is neither left nor right: what lies over the picture gets empty bounds, while the
    // small buttons keep their place.
    GlovePanelComponent noHand (*glove, 3);
    noHand.setSize (250, 300);

    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (noHand.getFlexBar (i).getBounds().isEmpty());

    EXPECT_TRUE (noHand.getLedButton().getBounds().isEmpty());
    EXPECT_EQ (noHand.getCalibrateButton().getBounds(), juce::Rectangle<int> (218, 33, 22, 22));
}

TEST_F (GlovePanelTest, ThePanelExplainsItselfAndItsButtons)
{
    GlovePanelComponent panel (*glove, 1);
    EXPECT_EQ (panel.getPanelTitle(), "Glove");
    EXPECT_EQ (panel.getPreferredWidth(), 250);
    // Texts looked up by number follow the table when it is reworded. The LED button's text is
    // spelled out and has to be changed here as well.
    EXPECT_EQ (panel.getTooltip(), Tooltips::getTooltip (39));
    EXPECT_EQ (panel.getLedButton().getTooltip(), "Displaying the current colour of the LED on your glove");
    EXPECT_EQ (panel.getVibrationButton().getTooltip(), Tooltips::getTooltip (36));
    EXPECT_EQ (panel.getGloveButtonIndicator().getTooltip(), Tooltips::getTooltip (35));
    EXPECT_EQ (panel.getCalibrateButton().getTooltip(), Tooltips::getTooltip (40));
}

TEST_F (GlovePanelTest, ABarFillsFromTheBottomWithItsValue)
{
    GlovePanelComponent panel (*glove, 1);
    auto& bar = panel.getFlexBar (2);
    // 6 × 50 gives 300 pixels, and the even height lets a value of 0.5 end exactly between two
    // rows: 25 rows of 6 are 150.
    bar.setSize (6, 50);
    // The bar stands at the middle before any value has reached it.
    EXPECT_FLOAT_EQ (bar.getValue(), 0.5f);

    const auto amber = getColourForId (ColourIds::accent), background = getThemedColour (22, 33);
    const auto whole = juce::Rectangle<int> (0, 0, 6, 50);

    struct Case
    {
        float value;
        int amberPixels;
    };

    // The half comes last on purpose: the pixel check after the loop looks at the bar as this case
    // leaves it.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, 300 }, Case { 0.5f, 150 } })
    {
        panel.setFlexValue (2, c.value);
        const auto image = testing_support::renderComponent (bar);
        EXPECT_EQ (testing_support::countPixels (image, whole, amber), c.amberPixels) << c.value;
        // The two counts must add up to 300, so a blended edge or a border in a third colour would
        // fail here.
        EXPECT_EQ (testing_support::countPixels (image, whole, background), 300 - c.amberPixels) << c.value;
    }

    // The counts alone would also pass for a bar filled from the top. Row 45 lies within the lower
    // 25 rows, 25 to 49.
    EXPECT_EQ (testing_support::renderComponent (bar).getPixelAt (3, 45), amber) << "the bottom half is lit";
}

TEST_F (GlovePanelTest, ARightOrCtrlClickOnTheGloveButtonChoosesWhatTheButtonDoes)
{
    // Real clicks on the X server: the mouse button is read from the click, as the system reports it.
    XSession screen;
    ASSERT_TRUE (screen.isOpen());
    GlovePanelComponent panel (*glove, 1);
    panel.setBounds (100, 100, 250, 300);
    panel.addToDesktop (0);
    panel.setVisible (true);
    auto& indicator = panel.getGloveButtonIndicator();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return indicator.isShowing(); }));
    // Being visible to JUCE does not mean that the X server has drawn the window yet. A centre
    // pixel that is no longer black shows that it has, and only then is a click sent.
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return screen.getPixel (panel.getScreenBounds().getCentre()) != juce::Colours::black; }, 10000))
        << "the panel never showed";
    const auto centre = indicator.getScreenBounds().getCentre();

    // A plain click only shows the glove's button: the menu comes from the clicks after it alone.
    screen.click (centre);

    // The stored number is one less than the item chosen: item 2 stores 1 and item 3 stores 2. The
    // last click dismisses the menu, so the 2 stored before it must stay.
    const struct
    {
        const char* held; // nothing: a right click
        int chosen;       // the menu's item, 0 dismissed
        int stored;
    } clicks[] = { { nullptr, 2, 1 }, { "ctrl", 3, 2 }, { nullptr, 0, 2 } };

    for (const auto& click : clicks)
    {
        chooseFromMenu = click.chosen;
        const auto shownBefore = shownMenus.size();

        if (click.held != nullptr)
            screen.clickHolding (click.held, centre);
        else
            screen.click (centre, 3);

        // The click travels through the X server, so the test waits for the count of menus to grow
        // instead of reading it at once.
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return shownMenus.size() > shownBefore; }, 10000))
            << (click.held != nullptr ? click.held : "right") << " click showed no menu";
        EXPECT_EQ ((int) glove->getTree()[IDs::PredefinedButtonBehaviour], click.stored) << click.chosen;
    }

    panel.removeFromDesktop();
    // Three menus for four clicks: the plain click at the start added none.
    ASSERT_EQ (shownMenus.size(), 3);
    // Each menu ticks what was stored before it opened, so the ticks trail the choices by one
    // click.
    EXPECT_EQ (shownMenus[0], "No Behaviour (ticked), Link to Set Forwards, Link to Set Forwards with Feedback");
    EXPECT_EQ (shownMenus[1], "No Behaviour, Link to Set Forwards (ticked), Link to Set Forwards with Feedback");
    EXPECT_EQ (shownMenus[2], "No Behaviour, Link to Set Forwards, Link to Set Forwards with Feedback (ticked)");

    // The inspector shows the glove's ButtonDown on the indicator.
    panel.setGloveButtonState (true);
    EXPECT_TRUE (indicator.getToggleState());
    panel.setGloveButtonState (false);
    EXPECT_FALSE (indicator.getToggleState());
}

TEST_F (GlovePanelTest, TheVibrationButtonBuzzesTheTestEffectAndCalibrateShowsWhileCollecting)
{
    GlovePanelComponent panel (*glove, 1);

    // triggerClick only posts the click; without pumping, no command would have been recorded yet.
    panel.getVibrationButton().triggerClick();
    testing_support::pumpMessages();
    const auto calls = glove->takeCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].name, "vibrate");
    EXPECT_EQ (calls[0].code, 14);

    // Calibrating: the button is on while the glove collects flex ranges, off once it has finished.
    panel.getCalibrateButton().triggerClick();
    testing_support::pumpMessages();
    juce::Array<float> flex { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    // One value for each of the eight flex inputs; the state is checked only after this reading
    // has come in.
    glove->processFlexSensorValues (flex);
    ASSERT_EQ (glove->getCalibrationState(), SensorCalibration::collecting);
    // The glove is collecting already, but the button does not follow until time has passed, hence
    // the advance before each look at it.
    EXPECT_FALSE (panel.getCalibrateButton().getToggleState());
    advance (100);
    EXPECT_TRUE (panel.getCalibrateButton().getToggleState());

    panel.getCalibrateButton().triggerClick();
    testing_support::pumpMessages();
    advance (100);
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    EXPECT_FALSE (panel.getCalibrateButton().getToggleState());
}

TEST_F (GlovePanelTest, TheLedButtonShowsTheGlovesColourAndPicksAnOpaqueNewOne)
{
    // Set before the panel exists, so this first colour can only come from what the panel reads
    // when it is built.
    glove->updateDeviceWithColour (ArgbColour (0xff112233));
    GlovePanelComponent panel (*glove, 1);
    panel.setSize (250, 300);
    auto& led = panel.getLedButton();
    EXPECT_EQ (led.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff112233));

    // A colour the glove announces by any path.
    glove->updateDeviceWithColour (ArgbColour (0xff0000ff));
    testing_support::pumpMessages();
    EXPECT_EQ (led.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff0000ff));

    // The button opens a colour selector in a call-out box; a half-transparent pick reaches the glove opaque.
    juce::Component parent;
    // The panel is not owned by this parent, which only puts it on the desktop for the click.
    parent.setBounds (0, 0, 400, 400);
    parent.addToDesktop (0);
    parent.addAndMakeVisible (panel);
    led.triggerClick();
    testing_support::pumpMessages();

    auto* selector = panel.getColourSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "background");
    EXPECT_EQ (selector->getWidth(), 300);
    EXPECT_EQ (selector->getHeight(), 300);
    EXPECT_EQ (selector->getCurrentColour(), juce::Colour (0xff0000ff));
    EXPECT_EQ (testing_support::findOpenCallOutBoxes().size(), 1);

    // Drops the calls of the two colours set above, leaving those of the pick.
    glove->takeCalls();
    selector->setCurrentColour (juce::Colour (0x80ff8000));
    testing_support::pumpMessages();

    const auto calls = glove->takeCalls();
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back().name, "solid");
    // Only the alpha changes, from 80 to ff; red, green and blue arrive as picked. The last call
    // is the one that counts, as a pick may send several.
    EXPECT_EQ (calls.back().colour.getARGB(), 0xffff8000u);
    EXPECT_EQ (glove->getLedColour().getARGB(), 0xffff8000u);
    EXPECT_EQ (led.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffff8000));

    parent.removeChildComponent (&panel);
}

TEST_F (GlovePanelTest, APanelIsKeptAsAnImage)
{
    for (int hand : { 1, 0 })
    {
        GlovePanelComponent panel (*glove, hand);
        panel.setSize (250, 300);

        // Eight bars from 0 to 1 in steps of a seventh, so bar 3 stands at about 0.43. Nothing is
        // asserted: the images are for looking at.
        for (int i = 0; i < 8; ++i)
            panel.setFlexValue (i, (float) i / 7.0f);

        testing_support::saveTestImage (testing_support::renderComponent (panel),
                                        hand == 1 ? "glove-panel-right" : "glove-panel-left");
    }
}
