/*
 * Checks the first glove's tile, its glove panel and its inspector page against a live
 * OscBoardGlove. State goes in through the glove's setters, its received-data methods, its tree or
 * a button on the component. From there advance (100) runs one timer tick, in which the components
 * copy what the glove holds, and pumpMessages() delivers posted clicks and tree changes, so a
 * check must follow the one its change depends on. What the glove sends is read back from a
 * loopback board over UDP on this machine. The fixture keeps the glove, the board, and the menu
 * texts and answers that the tests share.
 */
#include "devices/DeviceIDs.h"
#include "devices/gloves/OscBoardGlove.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "devices/orientation/OrientationProcessor.h"
#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/LoopbackOscBoard.h"
#include "support/MessageLoop.h"
#include "ui/DialogWindowManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/OscBoardGloveComponent.h"
#include "ui/devices/OscBoardGloveInspectorComponent.h"
#include "ui/devices/OscBoardGlovePanelComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/Tooltips.h"
#include "ui/sidebar/SidebarMenus.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The expected bounds below are worked out from this size: the tile's labels, for example, start
// at y = 181 - 23 = 158.
constexpr int firstGloveTileWidth = 158, firstGloveTileHeight = 181;

/**
    A first-generation glove made directly, as nothing in the program makes
    one, with a loopback board to connect to; menus are answered by the test.
*/
class FirstGloveTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        // The base comes first because makeGlove() needs the engine's device manager.
        ProjectEngineTest::SetUp();
        // Hand 1 is the right hand and 0 the left throughout these tests.
        glove = makeGlove (1);

        // Stands in for the popup: the menu's items are recorded as one line of text and the
        // test's answer is returned at once, so nothing waits for a user. The lambda holds `this`,
        // which is why TearDown() replaces it.
        SidebarMenus::install (
            [this] (const juce::PopupMenu& menu)
            {
                juce::StringArray items;

                // The iterator starts before the first item, so next() both advances it and ends
                // the loop; getItem() is valid only after next() has returned true.
                for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                    items.add (it.getItem().text + (it.getItem().isTicked ? " (ticked)" : ""));

                shownMenus.add (items.joinIntoString (", "));
                return chooseFromMenu;
            });
    }

    void TearDown() override
    {
        // JUCE keeps the current modifiers in a static, so a Ctrl left set here would carry over
        // into the next test.
        juce::ModifierKeys::currentModifiers = {};
        // The installed handler points at this fixture and must be gone before the fixture is
        // destroyed.
        SidebarMenus::install ({});

        for (auto* box : findOpenCallOutBoxes())
            box->dismiss();

        // dismiss() closes a box later, through the message loop. The loop therefore runs until
        // none is left, for at most two seconds, while the glove and the engine still exist.
        runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); }, 2000);
        // The glove was made on the engine's devices, so the test's reference to it goes before
        // the base takes the engine down.
        glove.reset();
        ProjectEngineTest::TearDown();
    }

    // Builds the device node by hand and constructs the glove from it, because addNewDevice()
    // returns null for this type. The glove is not added to the device manager's list here; the
    // caller's shared pointer keeps it.
    std::shared_ptr<OscBoardGlove> makeGlove (int hand)
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::OndoGloveDevice.toString(), nullptr);
        node.setProperty (IDs::Hand, hand, nullptr);
        auto made = std::make_shared<OscBoardGlove> (engine->devices(), node);
        made->getBoard().getBoardFinder().setBroadcastAddress ("127.0.0.1"); // pings stay on this machine
        return made;
    }

    /** Points the glove at the loopback board and connects, as far as the board being found. */
    void connectToBoard()
    {
        // The two ports cross over: the glove sends to the port the board listens on, and receives
        // on the port the board was given as its host port. The settings are written first, then
        // taken over by refreshFromTree(), and only then is the connection requested.
        auto tree = glove->getTree();
        tree.setProperty (IDs::CustomConnectionData, true, nullptr);
        tree.setProperty (IDs::IPAddress, "127.0.0.1", nullptr);
        tree.setProperty (IDs::SendPort, board.getListenPort(), nullptr);
        tree.setProperty (IDs::ReceivePort, receivePort, nullptr);
        glove->refreshFromTree();
        glove->requestConnection();
        // The board's answer comes in while the message loop runs, so the state is polled there
        // instead of being read straight after the request. ASSERT_TRUE needs a function that
        // returns void, which this helper is.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getBoard().isConnected(); }));
    }

    // The addresses of the messages taken from the board, in the order it hands them over. A test
    // that compares the whole list first empties the board with takeReceived(), or the messages
    // from connecting would be in it too.
    std::vector<std::string> boardAddresses()
    {
        std::vector<std::string> addresses;

        for (auto& m : board.takeReceived())
            addresses.push_back (m.getAddress());

        return addresses;
    }

    std::shared_ptr<OscBoardGlove> glove;
    // Must stay declared above `board`: members are initialised in order of declaration, and the
    // board's initialiser reads this port.
    int receivePort = LoopbackOscBoard::findFreeUdpPort();
    LoopbackOscBoard board { { .hostPort = receivePort } };
    // One entry for each menu shown, its items joined by commas and a ticked one marked, so an
    // empty list means that no menu opened.
    juce::StringArray shownMenus;
    // The item ID the handler returns; 0 is what a JUCE menu gives when it is closed without a
    // choice.
    int chooseFromMenu = 0;
};

/** Bar places from the table of the glove panel: relative x and y of the content area, and the lean in degrees. */
struct FirstGloveBar
{
    // fx and fy place the top left corner of the bar before it is turned. Positive degrees lean it
    // clockwise, as y runs downwards on screen.
    float fx, fy, degrees;
};
} // namespace

//==============================================================================
TEST_F (FirstGloveTest, TheTileShowsStrengthAsSignalOver114AndTheLedFromPinkOn)
{
    OscBoardGloveComponent tile (*glove);
    tile.setSize (firstGloveTileWidth, firstGloveTileHeight);

    // Pink until the first tick, drawn as a dot on the grey tile.
    EXPECT_EQ (tile.getShownLedColour(), 0xffff69b4u);
    // The centre is kept for the second colour check below; the dot stays in place because the
    // hand does not change in this test.
    const auto dot = tile.getLedDotArea().getCentre().roundToInt();
    EXPECT_EQ (renderComponent (tile).getPixelAt (dot.x, dot.y), juce::Colour (0xffff69b4));
    EXPECT_EQ (renderComponent (tile).getPixelAt (2, firstGloveTileHeight / 2), juce::Colour (0xff808080));
    EXPECT_EQ (tile.getTimerInterval(), 100);

    // Each signal is read at the next 100 ms tick, and 57 / 114 gives 0.5. Ending on 0 shows that
    // the meter also falls again.
    for (auto [signal, strength] : { std::pair { 57, 0.5f }, std::pair { 114, 1.0f }, std::pair { 0, 0.0f } })
    {
        glove->setSignalStrength (signal);
        advance (100);
        EXPECT_FLOAT_EQ (tile.getConnectionStrength().getStrength(), strength) << signal;
    }

    // The glove's own colour once it has one; it shows at the next tick.
    glove->showLedColour (0xff00ff00);
    // The ticks in the loop above have already replaced pink with the glove's own value, which was
    // 0. Pink is therefore the colour before the first tick, not a fallback for a glove without a
    // colour.
    EXPECT_EQ (tile.getShownLedColour(), 0u) << "the glove had no colour at the first tick";
    advance (100);
    EXPECT_EQ (tile.getShownLedColour(), 0xff00ff00u);
    EXPECT_EQ (renderComponent (tile).getPixelAt (dot.x, dot.y), juce::Colour (0xff00ff00));
}

TEST_F (FirstGloveTest, TheTileShowsPostureAndDirectionInWhiteBelowTheHand)
{
    OscBoardGloveComponent tile (*glove);
    tile.setSize (firstGloveTileWidth, firstGloveTileHeight);

    auto& posture = tile.getPostureLabel();
    auto& direction = tile.getDirectionLabel();
    // The two labels share the width left by a margin of 5 at either side: (158 - 10) / 2 = 74
    // each, so the second starts at 5 + 74 = 79. At 20 high from y = 158 they end 3 above the
    // bottom edge.
    EXPECT_EQ (posture.getBounds(), juce::Rectangle<int> (5, firstGloveTileHeight - 23, 74, 20));
    EXPECT_EQ (direction.getBounds(), juce::Rectangle<int> (79, firstGloveTileHeight - 23, 74, 20));
    EXPECT_EQ (posture.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_TRUE (posture.getFont().isBold());
    EXPECT_EQ (direction.getJustificationType(), juce::Justification::centred);

    // The text the label is built with; the first tick replaces it with the glove's actual
    // posture.
    EXPECT_EQ (posture.getText(), "Fist");
    advance (100);
    EXPECT_EQ (posture.getText(), "No Posture");
    EXPECT_EQ (direction.getText(), "") << "no direction yet";

    // The direction input's display name, or its identifier when the name is empty.
    glove->facingDirectionChanged (3);
    // Direction inputs lie in a row from firstDirectionInput, so direction 3 is the input at that
    // index plus 3. Its identifier is \"Right\", the text expected once the name is cleared.
    auto right = glove->getInput (OscBoardGlove::firstDirectionInput + 3);
    right->setName ("Stage Right");
    advance (100);
    EXPECT_EQ (direction.getText(), "Stage Right");
    right->setName ({});
    advance (100);
    EXPECT_EQ (direction.getText(), "Right");

    // Connect button, then the battery below it, then set forwards, all at the right.
    const auto connect = tile.getConnectButton().getBounds();
    EXPECT_EQ (connect.getRight(), firstGloveTileWidth - 5);
    EXPECT_LE (connect.getWidth(), 36);
    EXPECT_EQ (tile.getBatteryMeter().getY(), connect.getBottom() + 2);
    EXPECT_LE (tile.getBatteryMeter().getHeight(), 15);
    EXPECT_GT (tile.getSetForwardsButton().getY(), tile.getBatteryMeter().getBottom());
    EXPECT_EQ (tile.getSetForwardsButton().getTooltip(), Tooltips::getTooltip (119));
}

TEST_F (FirstGloveTest, TheTileConnectsFollowsTheBatteryAndRedrawsForAnotherHand)
{
    OscBoardGloveComponent tile (*glove);
    tile.setSize (firstGloveTileWidth, firstGloveTileHeight);

    // No tick is needed here: the tile is a status listener, and the level changes within this
    // call.
    glove->callStatusListeners (IDs::BatteryPercentage, 0.4f);
    EXPECT_FLOAT_EQ (tile.getBatteryMeter().getLevel(), 0.4f);

    // The hand decides the outline and where the LED dot sits.
    const auto rightDot = tile.getLedDotArea();
    glove->getTree().setProperty (IDs::Hand, 0, nullptr);
    // The tile takes up the new hand through the message loop, so the dot is compared only after
    // the messages have run.
    pumpMessages();
    EXPECT_NE (tile.getLedDotArea(), rightDot);
    saveTestImage (renderComponent (tile), "first-glove-tile-left");

    // A click on the connect button pings for the board: the glove is connecting.
    tile.getConnectButton().triggerClick();
    // triggerClick() only posts the click; the button's handler runs when the messages are pumped.
    // The same pair of calls appears wherever these tests press a button.
    pumpMessages();
    // The button's state is a juce::Value holding a var, so both sides are cast to int to be
    // compared.
    EXPECT_EQ ((int) tile.getConnectButton().state.getValue(), (int) OscBoardGlove::connecting);
    EXPECT_TRUE (glove->isConnecting());
}

TEST_F (FirstGloveTest, TheFactoryMakesNoneButAGloveMadeOtherwiseGetsThisTileAndItsInspector)
{
    EXPECT_EQ (manager().addNewDevice (IDs::OndoGloveDevice.toString(), 1), nullptr);

    WindowDeviceUserInterface ui;
    // Locals are destroyed in reverse order: the inspector and the tile go before `provided`, and
    // `provided` before the `ui` it was given.
    const auto provided = engine->provide<DeviceUserInterface> (ui);
    std::unique_ptr<juce::Component> made (glove->createDeviceComponent());
    // `made` owns the component; `tile` is a typed view of it and must not be deleted.
    auto* tile = dynamic_cast<OscBoardGloveComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (firstGloveTileWidth, firstGloveTileHeight);
    advance (100);
    saveTestImage (renderComponent (*tile), "first-glove-tile-right");

    auto inspector = tile->createInspectorComponent();
    EXPECT_NE (dynamic_cast<OscBoardGloveInspectorComponent*> (inspector.get()), nullptr);
}

//==============================================================================
TEST_F (FirstGloveTest, ThePanelPlacesItsBarsForEitherHandAndKeepsThemForAnyOther)
{
    const FirstGloveBar right[] = { { 0.855f, 0.45f, 25 }, { 0.745f, 0.22f, 15 }, { 0.695f, 0.5f, 15 },
                                    { 0.595f, 0.14f, 5 },  { 0.575f, 0.44f, 5 },  { 0.445f, 0.16f, 2 },
                                    { 0.44f, 0.42f, 2 },   { 0.155f, 0.72f, -30 } };
    // Close to a mirror image of the right hand but not an exact one, so neither table can be
    // computed from the other. Mirroring bar 0 would give 1 - 0.855 - 0.04 = 0.105 where the table
    // has 0.11, and the last bar leans 32 degrees against -30.
    const FirstGloveBar left[] = { { 0.11f, 0.45f, -25 }, { 0.22f, 0.22f, -15 }, { 0.27f, 0.5f, -15 },
                                   { 0.37f, 0.14f, -5 },  { 0.39f, 0.44f, -5 },  { 0.52f, 0.16f, -2 },
                                   { 0.525f, 0.42f, -2 }, { 0.78f, 0.72f, 32 } };

    for (int hand : { 1, 0 })
    {
        SCOPED_TRACE (hand == 1 ? "right" : "left");
        OscBoardGlovePanelComponent panel (*glove, hand);
        panel.setSize (250, 300);
        EXPECT_EQ (panel.getPanelTitle(), "Glove");
        EXPECT_EQ (panel.getPreferredWidth(), 250);

        const auto content = panel.getContentArea();
        const auto w = (float) content.getWidth(), h = (float) content.getHeight();

        for (int i = 0; i < 8; ++i)
        {
            const auto& place = (hand == 1 ? right : left)[i];
            auto& bar = panel.getFlexBar (i);
            // Each product is cut to an int on its own before the content's offset is added. With
            // a content 240 wide, for example, 0.04 * 240 = 9.6 gives a bar 9 wide. Rounding or
            // adding in another order can move an edge by a pixel and fail the exact comparison.
            // getBounds() leaves out the component's transform, so the lean does not affect it.
            EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (content.getX() + (int) (w * place.fx),
                                                              content.getY() + (int) (h * place.fy), (int) (0.04f * w),
                                                              (int) (0.26f * h)))
                << i;

            // Leaning by its angle about its own centre, which stays put.
            const auto radians = place.degrees * juce::MathConstants<float>::pi / 180.0f;
            // In a rotation matrix mat10 is the sine of the angle, so its sign also checks the
            // side the bar leans to: 25 degrees gives about 0.423 and -30 gives -0.5.
            EXPECT_NEAR (bar.getTransform().mat10, std::sin (radians), 1.0e-4f) << i;
            const auto centre = bar.getBounds().toFloat().getCentre();
            // A rotation leaves just its own pivot in place, so a centre that does not move proves
            // the bar turns about it. Turning about the origin of the panel would give the same
            // sine but shift the bar.
            EXPECT_NEAR (centre.transformedBy (bar.getTransform()).getDistanceFrom (centre), 0.0f, 1.0e-3f) << i;
        }

        // The four buttons in a 22-wide column on the side away from the fingers.
        const auto column = panel.getGloveButtonIndicator().getBounds();
        EXPECT_EQ (column.getWidth(), 22);
        // The right hand's column has its left edge 5 inside the content, the left hand's its
        // right edge 5 inside the other end.
        EXPECT_EQ (hand == 1 ? column.getX() : column.getRight(),
                   hand == 1 ? content.getX() + 5 : content.getRight() - 5);
        EXPECT_EQ (panel.getLedButton().getX(), column.getX());
        EXPECT_EQ (panel.getVibrationButton().getX(), column.getX());
        EXPECT_EQ (panel.getCalibrateButton().getX(), column.getX());
        EXPECT_GT (panel.getCalibrateButton().getY(), panel.getVibrationButton().getY());

        // Any other hand leaves the bars where they were.
        const auto before = panel.getFlexBar (0).getBounds();
        // 4 is neither of the two known hands, so no table applies to it.
        panel.setHand (4);
        EXPECT_EQ (panel.getFlexBar (0).getBounds(), before);

        saveTestImage (renderComponent (panel), hand == 1 ? "first-glove-panel-right" : "first-glove-panel-left");
    }
}

TEST_F (FirstGloveTest, TheGloveButtonsBehaviourMenuOpensOnlyOnCtrlClick)
{
    OscBoardGlovePanelComponent panel (*glove, 1);
    EXPECT_EQ (panel.getGloveButtonIndicator().getTooltip(), Tooltips::getTooltip (35));
    EXPECT_EQ (panel.getLedButton().getTooltip(), Tooltips::getTooltip (37));
    EXPECT_EQ (panel.getCalibrateButton().getTooltip(), Tooltips::getTooltip (40));
    EXPECT_EQ (panel.getTooltip(), Tooltips::getTooltip (39));

    // buttonClicked() is called directly and the modifiers come from JUCE's static, so they have
    // to be set before the call.
    for (auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) })
    {
        juce::ModifierKeys::currentModifiers = mods;
        panel.buttonClicked (&panel.getGloveButtonIndicator());
    }

    EXPECT_TRUE (shownMenus.isEmpty()) << "a plain click and a right click open nothing";

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    // Menu item IDs start at 1 and the stored behaviour at 0: choosing 3 stores 2 and choosing 2
    // stores 1. The last pair closes the menu without a choice, which leaves the 1 stored before
    // it.
    for (auto [chosen, stored] : { std::pair { 3, 2 }, std::pair { 2, 1 }, std::pair { 0, 1 } })
    {
        chooseFromMenu = chosen;
        panel.buttonClicked (&panel.getGloveButtonIndicator());
        EXPECT_EQ ((int) glove->getTree()[IDs::PredefinedButtonBehaviour], stored) << chosen;
    }

    ASSERT_EQ (shownMenus.size(), 3);
    // A menu is recorded before its answer is applied, so its tick shows the behaviour from before
    // that choice. The first shows the default, the second the result of choosing 3.
    EXPECT_EQ (shownMenus[0], "No Behaviour (ticked), Link to Set Forwards, Link to Set Forwards with Feedback");
    EXPECT_EQ (shownMenus[1], "No Behaviour, Link to Set Forwards, Link to Set Forwards with Feedback (ticked)");
    EXPECT_FALSE (UndoController::getUndoManager (*engine)->canUndo()) << "the behaviour is no undo step";
}

TEST_F (FirstGloveTest, ThePanelsLedVibrationAndCalibrationReachTheBoard)
{
    connectToBoard();
    OscBoardGlovePanelComponent panel (*glove, 1);
    panel.setSize (250, 300);
    EXPECT_EQ (panel.getLedButton().findColour (juce::TextButton::buttonColourId), juce::Colour (0xff008000));
    // Drops what the board received while connecting, so that the exact list compared below holds
    // the vibration's messages alone.
    board.takeReceived();

    // Vibration: one pulse on each of outputs 8 and 9.
    panel.getVibrationButton().triggerClick();
    pumpMessages();
    // Waits for the second of the two pulses, so that both are in before the list is taken.
    ASSERT_TRUE (board.waitForAddress ("/outputs/pulse/width/9"));
    EXPECT_EQ (boardAddresses(), (std::vector<std::string> { "/outputs/pulse/width/8", "/outputs/pulse/width/9" }));

    // The LED button opens a 300 × 300 selector; a half-transparent pick goes to the board opaque.
    juce::Component parent;
    // The parent goes on the desktop to give the panel a real window, inside which the selector
    // can be opened.
    parent.setBounds (0, 0, 400, 400);
    parent.addToDesktop (0);
    parent.addAndMakeVisible (panel);
    panel.getLedButton().triggerClick();
    pumpMessages();

    auto* selector = panel.getColourSelector();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "background");
    EXPECT_EQ (selector->getBounds().getWidth(), 300);
    EXPECT_EQ (selector->getCurrentColour(), juce::Colour (0xff008000));

    // The pick has alpha 0x80. The board gets three bytes, red, green and blue, with no alpha, and
    // the glove keeps the colour as 0xff336699.
    selector->setCurrentColour (juce::Colour (0x80336699));
    pumpMessages();
    ASSERT_TRUE (board.waitForAddress ("/outputs/rgb/5"));
    const auto sent = board.takeReceived();
    ASSERT_FALSE (sent.empty());
    // Only the last message is checked, because the board may have received others before it.
    EXPECT_EQ (sent.back().getAddress(), "/outputs/rgb/5");
    EXPECT_EQ (sent.back().getArgument (0).getBlob(), (std::vector<std::uint8_t> { 0x33, 0x66, 0x99 }));
    EXPECT_EQ (glove->getLedColour(), 0xff336699u);

    // Calibrating: on while the glove collects, off once it has finished.
    panel.getCalibrateButton().triggerClick();
    pumpMessages();
    // Hands the glove one set of readings, all zero from the empty braces, in place of data from
    // the board, before its state is checked.
    glove->analogueInputsReceived (glove->getBoard(), {});
    ASSERT_EQ (glove->getCalibrationState(), SensorCalibration::collecting);
    advance (100);
    EXPECT_TRUE (panel.getCalibrateButton().getToggleState());
    // The second click ends the calibration the first one began. The button follows the glove's
    // state at the next tick, hence the advance before the check.
    panel.getCalibrateButton().triggerClick();
    pumpMessages();
    advance (100);
    EXPECT_FALSE (panel.getCalibrateButton().getToggleState());

    // The parent does not own the panel, which is a local declared before it and outlives it, so
    // the panel is detached and not deleted.
    parent.removeChildComponent (&panel);
}

//==============================================================================
TEST_F (FirstGloveTest, TheInspectorShowsFourPanelsAndABatteryAndButtonsInItsHeader)
{
    OscBoardGloveInspectorComponent page (*glove);
    page.setSize (1200, 300);

    juce::StringArray titles;

    for (auto& panel : page.getPanelList())
        titles.add (panel->getPanelTitle());

    EXPECT_EQ (titles, (juce::StringArray { "Glove", "Orientation", "Posture", "Drum Hits" }));
    EXPECT_TRUE (page.getOrientationPanel().getSetForwardsButton().isVisible());
    EXPECT_TRUE (page.isPowerButtonShown());
    EXPECT_EQ (page.getHealthCheckButton().getTooltip(), "Perform a Glove health check");

    // From the left: 5 free, the battery 2.4 heights wide, 5 free, the square health-check button.
    const auto battery = page.getBatteryMeter().getBounds();
    const auto health = page.getHealthCheckButton().getBounds();
    // The product is cut to an int: a height of 22 would give 52.8 and so a width of 52.
    EXPECT_EQ (battery.getWidth(), (int) (battery.getHeight() * 2.4));
    EXPECT_EQ (health.getX(), battery.getRight() + 5);
    EXPECT_EQ (health.getWidth(), health.getHeight());
    EXPECT_EQ (health.getHeight(), battery.getHeight());

    glove->callStatusListeners (IDs::BatteryPercentage, 0.75f);
    EXPECT_FLOAT_EQ (page.getBatteryMeter().getLevel(), 0.75f);

    saveTestImage (renderComponent (page), "first-glove-inspector");

    // The glove's hand reaches the glove panel.
    glove->getTree().setProperty (IDs::Hand, 0, nullptr);
    // The page hears of the tree change through the message loop and then passes the hand on to
    // its glove panel.
    pumpMessages();
    EXPECT_EQ (page.getGlovePanel().getHand(), 0);

    // The connection-info button opens the glove's connection analysis.
    page.getConnectionInfoButton().triggerClick();
    pumpMessages();
    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    ASSERT_FALSE (windows.isEmpty());
    const auto* window = windows.getLast().getComponent();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->getName().startsWith ("Connection Info - "));
    EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (window->getContentComponent()), nullptr);

    // The analysis window was opened for this glove, so it is deleted here, before the page and
    // the glove go.
    for (auto& open : windows)
        delete open.getComponent();
}

TEST_F (FirstGloveTest, TheInspectorCopiesTheGlovesStateEveryTenthOfASecondAndFlashesItsGestures)
{
    OscBoardGloveInspectorComponent page (*glove);
    page.setSize (1200, 300);
    EXPECT_EQ (page.getTimerInterval(), 100);

    // Starts at zero throughout. The loop fills the first 16 inputs with rising steps from 0 to 15
    // / 16 = 0.9375, so neighbouring inputs differ.
    std::array<float, OscBoard::numAnalogueInputs> analogue {};

    for (int i = 0; i < 16; ++i)
        analogue[(size_t) i] = (float) i / 16.0f;

    glove->analogueInputsReceived (glove->getBoard(), analogue);
    std::array<bool, OscBoard::numDigitalInputs> digital {};
    // The digital inputs are active low: true means released, so the one input set to false is the
    // pressed button.
    digital.fill (true);
    digital[OscBoardGlove::buttonDigitalInput] = false; // pressed
    glove->digitalInputsReceived (glove->getBoard(), digital);
    const float identity[] = { 1.0f, 0.0f, 0.0f, 0.0f };
    glove->quaternionReceived (identity);
    glove->showLedColour (0xff123456);

    // A single tick must carry over everything set above: flex, orientation, button and LED
    // colour.
    advance (100);

    // The expected values are read from the glove itself, so this checks that the page copies them
    // and not how the glove calculates them. The orientation checks below do the same.
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (page.getGlovePanel().getFlexBar (i).getValue(), glove->getCalibratedFlex (i)) << i;

    auto& orientation = page.getOrientationPanel();
    EXPECT_FLOAT_EQ ((float) orientation.getPitchSlider().getValue(), glove->getPitch());
    EXPECT_FLOAT_EQ ((float) orientation.getYawSlider().getValue(), glove->getYaw());
    EXPECT_FLOAT_EQ ((float) orientation.getRollDial().getValue(), glove->getRoll());
    EXPECT_TRUE (page.getGlovePanel().getGloveButtonIndicator().getToggleState());
    EXPECT_EQ (page.getGlovePanel().getLedButton().findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xff123456));

    // The header's calibrate button starts a calibration and shows it while the glove collects.
    page.getCalibrateButton().triggerClick();
    pumpMessages();
    // As in the panel test, the glove gets a set of readings after the click, and the tick that
    // follows shows its state on the button.
    glove->analogueInputsReceived (glove->getBoard(), analogue);
    advance (100);
    EXPECT_TRUE (page.getCalibrateButton().getToggleState());

    // Gestures, reported on the board's thread, flash their rows at the next tick.
    auto& drumHits = page.getDrumHitPanel();
    glove->gestureDetected (OrientationProcessor::drumHit, 0.8f);
    glove->gestureDetected (OrientationProcessor::slap, 0.8f);
    // Messages are pumped without a tick first, to show that a gesture waits for the page's timer
    // even when the message loop has run.
    pumpMessages();
    EXPECT_EQ (drumHits.getIntensity (DrumHitPanelComponent::Hit::drumHit), 0.0f) << "not before the tick";
    advance (100);
    pumpMessages();
    EXPECT_GT (drumHits.getIntensity (DrumHitPanelComponent::Hit::drumHit), 0.5f);
    EXPECT_GT (drumHits.getIntensity (DrumHitPanelComponent::Hit::slap), 0.5f);
    // Checks that the two gestures lit their own rows and left this one dark.
    EXPECT_EQ (drumHits.getIntensity (DrumHitPanelComponent::Hit::wristFlick), 0.0f);

    // The intensity expected below is above 0.5 although the force is exactly 0.5, so a row's
    // brightness is not simply the force of its gesture.
    glove->gestureDetected (OrientationProcessor::wristFlick, 0.5f);
    advance (100);
    pumpMessages();
    EXPECT_GT (drumHits.getIntensity (DrumHitPanelComponent::Hit::wristFlick), 0.5f);
}
