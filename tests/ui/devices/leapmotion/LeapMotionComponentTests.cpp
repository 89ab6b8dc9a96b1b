/*
 * Drives the hand-tracker tile, its inspector page and their panels with hands and camera images
 * from a simulated runtime, and checks the values they hold and the pixels they paint. A hand goes
 * from the simulated runtime to the device, which queues its values until a receiver's timer hands
 * them to the components. Tests therefore let both sides settle before they advance the clock by
 * one drain interval. Tests of a single panel set its values directly and read the rendered image.
 * The last test has a plain engine of its own and covers a machine without the runtime.
 */
#include "devices/other/LeapMotion.h"
#include "devices/other/LeapMotionIDs.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/SimulatedLeapRuntime.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/devices/leapmotion/HandPositionPanel.h"
#include "ui/devices/leapmotion/LeapMotionComponent.h"
#include "ui/devices/leapmotion/LeapMotionFlexPanel.h"
#include "ui/devices/leapmotion/LeapMotionInspectorComponent.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
constexpr int tileWidth = 158, tileHeight = 181;

/** A hand-tracker device over the simulated runtime, connected, with no hand seen yet. */
class LeapMotionTileTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The simulated runtime is put in place before the base class sets up, and the device kind
        // is registered before createDevice, which gets no more than a DeviceType name to go by.
        platformSeams.set<LeapRuntime> (simulated.getRuntime());
        EngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        LeapMotion::registerKind (engine->devices());
        simulated.connect();

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
        node.setProperty (IDs::DeviceUniqueId, 20021, nullptr);
        device = std::dynamic_pointer_cast<LeapMotion> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        // The fixture lets go of its device before the base class tears down; simulated and ui are
        // members and still exist at that point.
        device = nullptr;
        EngineTest::TearDown();
    }

    /** Frames travel, then the receivers' timers deliver what the device queued. */
    void play (std::initializer_list<leapsim::HandPose> frames)
    {
        for (const auto& hand : frames)
            simulated.sendHand (hand);

        // Both sides have to be idle before the clock moves, or the timer could find an empty
        // queue. A failed ASSERT_TRUE ends this helper but not the calling test.
        ASSERT_TRUE (simulated.settle());
        settle();
        advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    }

    /** Camera images of one grey level each. */
    void sendImages (int width, int height, std::uint8_t grey0, std::uint8_t grey1)
    {
        // One byte a pixel, so 64 × 24 makes 1536 bytes for each image. The vectors live until
        // settle() has returned, which keeps the bytes readable while the image travels.
        const std::vector<std::uint8_t> first ((size_t) (width * height), grey0),
            second ((size_t) (width * height), grey1);
        simulated.control.pushImage (1, (std::uint32_t) width, (std::uint32_t) height, first.data(), second.data());
        ASSERT_TRUE (simulated.settle());
    }

    // Members are destroyed in reverse order, so simulated and ui, declared first, outlast the
    // device.
    SimulatedLeapRuntime simulated;
    RecordingDeviceUserInterface ui;
    std::shared_ptr<LeapMotion> device;
};

juce::Colour accent() { return getColourForId (ColourIds::accent); }

/** The flex panel's bar area as the panel paints it: shrunk by 5, less the 10-pixel margin above the bars. */
struct BarGeometry
{
    explicit BarGeometry (InspectorPanelComponent& panel)
    {
        area = panel.getContentArea().reduced (5);
        // An area lower than 10 pixels is all margin and gives a height of 0, never a negative
        // one. An area 170 high gives 160.
        height = area.getHeight() - juce::jmin (area.getHeight(), 10);
        // One past the last row of the area, which is why the tests sample at bottom - 1.
        bottom = area.getY() + juce::jmin (area.getHeight(), 10) + height;
    }

    juce::Rectangle<int> area;
    int height, bottom;
};
} // namespace

TEST_F (LeapMotionTileTest, ThePostureLabelShowsTheRecognisedPostureByItsName)
{
    LeapMotionComponent tile (*device);
    tile.setSize (tileWidth, tileHeight);
    auto& label = tile.getPostureLabel();

    EXPECT_EQ (label.getText(), "Fist");
    EXPECT_EQ (label.getBounds().getHeight(), 20);
    EXPECT_EQ (label.getFont().getHeight(), 11.0f);
    EXPECT_EQ (label.findColour (juce::Label::textColourId), getThemedColour (23, 39));
    EXPECT_EQ (tile.getIconScale(), 0.7f);

    // -1 is the one negative state with a text of its own; compare -2 below.
    tile.qualifierSetUpdate (IDs::PostureState, -1);
    EXPECT_EQ (label.getText(), "No Posture");

    tile.qualifierSetUpdate (IDs::PostureState, 1);
    EXPECT_EQ (label.getText(), "Open Hand");

    // States count from 0 but the name properties from 1, so state 2 shows PostureName3.
    device->getTree().setProperty (IDs::PostureName3, "Claw", nullptr);
    tile.qualifierSetUpdate (IDs::PostureState, 2);
    EXPECT_EQ (label.getText(), "Claw");

    // States outside the known postures leave the last text standing, so "Claw" has to be on the
    // label before the loop.
    for (int outside : { 6, 7, -2 })
    {
        tile.qualifierSetUpdate (IDs::PostureState, outside);
        EXPECT_EQ (label.getText(), "Claw") << outside;
    }
}

TEST_F (LeapMotionTileTest, TheStrengthMeterIsFullWhileAHandIsTracked)
{
    LeapMotionComponent tile (*device);
    // The tile has to be subscribed before the hand is played, or the frame could pass it by.
    settle();

    play ({ synthetic_hands::makeHand (leap::rightHand, { 0, 200, 0 }) });
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f);

    // A tile made while the hand is seen (after the project was opened, say) shows it from the start.
    {
        LeapMotionComponent later (*device);
        EXPECT_EQ (later.getConnectionStrength().getStrength(), 1.0f);
    }

    // A frame without hands. play() sends one frame for each pose, so an empty list there would
    // send nothing; its remaining steps are repeated here instead.
    simulated.sendHands ({});
    ASSERT_TRUE (simulated.settle());
    settle();
    advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 0.0f);
}

TEST_F (LeapMotionTileTest, AClickOnTheFlexPanelCyclesItsThreeViews)
{
    LeapMotionFlexPanel panel (*device);
    panel.setSize (250, 200);
    EXPECT_EQ (panel.getPanelTitle(), "Flex");
    EXPECT_EQ (panel.getTooltip(), Tooltips::getTooltip (60));
    EXPECT_EQ (panel.getPreferredWidth(), 250);

    std::vector<int> modes;

    for (int i = 0; i < 3; ++i)
    {
        // The mode is read after each click: 1 and 2 are the two camera views, and the third click
        // wraps round to 0, the bars.
        panel.mouseDown (testing_support::mouseEventOn (panel, { 50.0f, 50.0f }));
        modes.push_back (panel.getViewMode());
    }

    EXPECT_EQ (modes, (std::vector<int> { 1, 2, 0 }));

    // A click that belongs to another component does not count.
    juce::Component other;
    panel.mouseDown (testing_support::mouseEventOn (other));
    EXPECT_EQ (panel.getViewMode(), 0);
}

TEST_F (LeapMotionTileTest, FlexBarsRiseFromAThreeQuarterShareOfTheAreaHeight)
{
    LeapMotionFlexPanel panel (*device);
    panel.setSize (250, 200);
    panel.setFingerFlex (0, 1.0f);
    panel.setFingerFlex (1, 0.0f);
    // The fourteen bars have the indices 0 to 13. -1 and 14 lie just beyond either end and must
    // neither fail nor add a bar.
    panel.setFingerFlex (-1, 1.0f);
    panel.setFingerFlex (14, 1.0f);

    const BarGeometry bars (panel);
    const auto image = testing_support::renderComponent (panel);
    // Bars start 3 pixels inside the area. With firstX at 8 the second bar starts at 22, after 10
    // pixels of bar and 4 of gap.
    const auto firstX = bars.area.getX() + 3, secondX = firstX + 10 + 4;

    // Flex 1: the top at (1 − 0.75) × H from the panel's top; flex 0: at H.
    const auto fullTop = (int) (0.25f * (float) bars.height);
    // Each edge is pinned by two pixels in the middle of a bar: accent on its top row, something
    // else one row higher. With a height of 160 the full bar starts at row 40 and the empty one at
    // row 160, both counted from the panel's top and not the area's.
    EXPECT_EQ (image.getPixelAt (firstX + 5, fullTop), accent());
    EXPECT_NE (image.getPixelAt (firstX + 5, fullTop - 1), accent());
    EXPECT_EQ (image.getPixelAt (secondX + 5, bars.height), accent());
    EXPECT_NE (image.getPixelAt (secondX + 5, bars.height - 1), accent());
    EXPECT_EQ (image.getPixelAt (secondX + 5, bars.bottom - 1), accent());

    // Ten wide, four apart, fourteen after the thumb's two.
    EXPECT_EQ (testing_support::countPixels (image, { firstX, bars.bottom - 1, 250, 1 }, accent()), 14 * 10);
    // The gap after the thumb is 14 instead of 4: with secondX at 22, the next bar starts at 46.
    const auto indexX = secondX + 10 + 14;
    EXPECT_EQ (image.getPixelAt (indexX, bars.bottom - 1), accent());
    EXPECT_NE (image.getPixelAt (indexX - 1, bars.bottom - 1), accent());
    testing_support::saveTestImage (image, "leap-motion-flex-bars");
}

TEST_F (LeapMotionTileTest, TheCameraViewsShowTheSimulatedGreyImagesStretched)
{
    LeapMotionFlexPanel panel (*device);
    panel.setSize (250, 200);
    // One click leaves the bars for the first camera view.
    panel.mouseDown (testing_support::mouseEventOn (panel));
    // The image lies 2 pixels inside the usual 5-pixel margin.
    const auto inner = panel.getContentArea().reduced (5).reduced (2);

    // Before any image: only the caption.
    auto image = testing_support::renderComponent (panel);
    EXPECT_NE (image.getPixelAt (inner.getCentreX(), inner.getCentreY()), juce::Colour::greyLevel (0.5f));
    EXPECT_GT (testing_support::countPixels (image, inner.withHeight (20), juce::Colours::white), 0);

    sendImages (64, 24, 128, 40);
    image = testing_support::renderComponent (panel);
    EXPECT_EQ (image.getPixelAt (inner.getCentreX(), inner.getCentreY()), juce::Colour (128, 128, 128));
    // Near the corner, where a 64 × 24 image centred at its own size or proportions would not
    // reach.
    EXPECT_EQ (image.getPixelAt (inner.getRight() - 3, inner.getBottom() - 3), juce::Colour (128, 128, 128));
    testing_support::saveTestImage (image, "leap-motion-camera-1");

    // Both images came with the same push, so the second view has its picture without another one
    // being sent.
    panel.mouseDown (testing_support::mouseEventOn (panel));
    image = testing_support::renderComponent (panel);
    EXPECT_EQ (image.getPixelAt (inner.getCentreX(), inner.getCentreY()), juce::Colour (40, 40, 40));
}

TEST_F (LeapMotionTileTest, TheHandPositionPanelPlacesTheDotAndTheHeightBar)
{
    HandPositionPanel panel;
    panel.setSize (100, 200);
    EXPECT_EQ (panel.getPanelTitle(), "Hand Position");
    EXPECT_EQ (panel.getTooltip(), Tooltips::getTooltip (61));
    EXPECT_EQ (panel.getPreferredWidth(), 100);

    panel.setLeftToRight (1.0f);
    panel.setFrontToBack (1.0f);
    panel.setHeight (0.5f);
    const auto image = testing_support::renderComponent (panel);

    // A 90 × 90 view from above at the bottom: the dot at its right, front (top) corner.
    const auto area = panel.getContentArea().reduced (5);
    const auto viewTop = area.getBottom() - 90;
    // The corner positions mirror each other: 3 + 4 = 7 pixels from one edge, 76 of travel and 7
    // to the other edge make up the 90.
    EXPECT_EQ (image.getPixelAt (area.getX() + 3 + 4 + 76, viewTop + 3 + 4), accent());
    // The opposite corner stays dark; the dot would be here if both axes ran the other way.
    EXPECT_NE (image.getPixelAt (area.getX() + 3 + 4, viewTop + 3 + 4 + 76), accent());

    // The height bar above it, filled from its middle down.
    const auto columnHeight = area.getHeight() - 90;
    // Takes off 5 pixels above the bar and 3 at each of its ends: a column of 77 leaves a bar of
    // 66, with its middle 33 below barTop.
    const auto barTop = area.getY() + 5 + 3, barHeight = columnHeight - 5 - 6;
    EXPECT_EQ (image.getPixelAt (area.getCentreX(), barTop + barHeight / 2 + 1), accent());
    // Sampling 1 below and 2 above the middle leaves room for the rounding of an odd height.
    EXPECT_EQ (image.getPixelAt (area.getCentreX(), barTop + barHeight / 2 - 2), juce::Colours::black);
}

TEST_F (LeapMotionTileTest, TheTileAndItsInspectorWithTheSimulatedHand)
{
    WindowDeviceUserInterface windowUi;
    const auto windowUiProvided = engine->provide<DeviceUserInterface> (windowUi);
    // Runs before windowUiProvided and windowUi are destroyed, so the engine has the fixture's
    // interface again by the time the window one goes.
    const juce::ScopeGuard recordingAgain { [this] { provideToEngine<DeviceUserInterface> (ui); } };
    std::unique_ptr<juce::Component> made (device->createDeviceComponent());
    auto* tile = dynamic_cast<LeapMotionComponent*> (made.get());
    ASSERT_NE (tile, nullptr);
    tile->setSize (tileWidth, tileHeight);

    auto inspector = tile->createInspectorComponent();
    auto* page = dynamic_cast<LeapMotionInspectorComponent*> (inspector.get());
    ASSERT_NE (page, nullptr);
    page->setSize (900, 260);
    settle(); // the subscriptions are made on the device thread

    EXPECT_EQ (page->getTitleTextBox().getText(), "Leap Motion");
    EXPECT_TRUE (page->isPowerButtonShown());
    // Asserted, not just expected, because the indices 0 to 4 are read next.
    ASSERT_EQ (page->getPanelList().size(), 5u);
    EXPECT_EQ (page->getPanelList()[0].get(), &page->getFlexPanel());
    EXPECT_EQ (page->getPanelList()[1].get(), &page->getOrientationPanel());
    EXPECT_EQ (page->getPanelList()[2].get(), &page->getHandPositionPanel());
    EXPECT_EQ (page->getPanelList()[3].get(), &page->getDrumHitPanel());
    EXPECT_EQ (page->getOrientationPanel().getPanelTitle(), "Orientation");
    EXPECT_EQ (page->getPanelList()[4]->getPanelTitle(), "Posture");
    EXPECT_EQ (page->getHandLabel().getText(), "Hand:");
    EXPECT_EQ (page->getHandLabel().getTooltip(), Tooltips::getTooltip (62));

    // A hand to the right, raised, with its fingers bent halfway, and a drum hit down.
    play ({ synthetic_hands::makeHand (leap::rightHand, { 200, 400, -200 }, juce::MathConstants<float>::pi / 4.0f,
                                       { 0, -400, 0 }) });
    // Messages posted while the hand came in are handled only when the loop runs.
    testing_support::pumpMessages();

    // From the hand's position, x 200 reads as 1 (right), z -200 as 1 (front) and y 400 as a
    // height of 0.8; the finger bend of pi / 4 reads as a flex of 0.5.
    EXPECT_EQ (page->getHandPositionPanel().getLeftToRight(), 1.0f);
    EXPECT_EQ (page->getHandPositionPanel().getFrontToBack(), 1.0f);
    EXPECT_NEAR (page->getHandPositionPanel().getHeightValue(), 0.8f, 1e-6f);
    EXPECT_NEAR (page->getFlexPanel().getFingerFlex (4), 0.5f, 1e-5f);
    EXPECT_NEAR (page->getOrientationPanel().getPitchSlider().getValue(), 0.5, 1e-6);
    // The downward 400 lights the slap row. Its light fades with time, so only a value above 0 is
    // asked for.
    EXPECT_GT (page->getDrumHitPanel().getIntensity (DrumHitPanelComponent::Hit::slap), 0.0f);
    EXPECT_EQ (tile->getConnectionStrength().getStrength(), 1.0f);

    testing_support::saveTestImage (testing_support::renderComponent (*tile), "leap-motion-tile");
    testing_support::saveTestImage (testing_support::renderComponent (*page), "leap-motion-inspector");

    // The images are sent before the click, so the first camera view, of grey 90, has something to
    // show in the saved picture.
    sendImages (160, 60, 90, 200);
    page->getFlexPanel().mouseDown (testing_support::mouseEventOn (page->getFlexPanel()));
    testing_support::saveTestImage (testing_support::renderComponent (*page), "leap-motion-inspector-camera");
}

TEST_F (LeapMotionTileTest, TheHandChooserIsTheDevicesHandToUse)
{
    LeapMotionInspectorComponent page (*device);
    page.setSize (900, 260);
    auto& chooser = page.getHandChooser();
    ASSERT_EQ (chooser.getNumItems(), 3);
    EXPECT_EQ (chooser.getItemText (0), "Nearest");
    EXPECT_EQ (chooser.getItemText (1), "Left");
    // Ids are one more than the index, as 0 is JUCE's id for no selection.
    EXPECT_EQ (chooser.getItemId (2), 3);
    EXPECT_EQ (chooser.getText(), "Nearest");
    EXPECT_EQ (chooser.getWidth(), 75);
    EXPECT_EQ (page.getHandLabel().getWidth(), 50);
    EXPECT_EQ (page.getHandLabel().getRight(), chooser.getX());

    // Sent synchronously, so the tree can be read on the next line without pumping messages.
    chooser.setSelectedId (3, juce::sendNotificationSync);
    // The chooser's id is stored unchanged: 1 is Nearest, 2 Left, and 3 the last item.
    EXPECT_EQ (device->getTree()[IDs::HandToUse], juce::var (3));
    EXPECT_EQ (device->getHandMode(), 3);

    // A change made elsewhere shows at once.
    device->getTree().setProperty (IDs::HandToUse, 2, nullptr);
    testing_support::pumpMessages();
    EXPECT_EQ (chooser.getText(), "Left");
}

TEST (LeapMotionWithoutRuntimeTest, TheTileSaysTheRuntimeIsMissing)
{
    // Only a machine without the runtime can show the message, so elsewhere the test is skipped
    // and does not fail.
    if (LeapRuntime::openSystemRuntime() != nullptr)
        GTEST_SKIP() << "The vendor's runtime is installed here";

    // Built without the fixture, so no simulated runtime is put in place.
    KorvelEngine engine (Engine::Options { .runsDeviceThread = false });
    RecordingDeviceUserInterface ui { engine };
    {
        // The inner block destroys the tile first, then the device it refers to, and both before
        // ui and engine.
        auto device =
            LeapMotion::create (engine.devices(),
                                []
                                {
                                    juce::ValueTree node (IDs::DEVICE);
                                    node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
                                    return node;
                                }());
        LeapMotionComponent tile (*device);
        // The posture label doubles as the place for the message; with a runtime it starts with a
        // posture name.
        EXPECT_EQ (tile.getPostureLabel().getText(), LeapMotionComponent::noRuntimeText);
        EXPECT_EQ (tile.getTooltip(), LeapMotionComponent::noRuntimeTooltip);
    }
}
