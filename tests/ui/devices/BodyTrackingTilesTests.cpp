/*
 * Tests the tiles and inspector pages of two body-tracking devices, together with the panel that
 * draws a stick figure. Data goes in as counted packets, raw datagrams or movement updates and is
 * read back from meters, joints, rendered pixels and window titles. The tiles poll their device,
 * so the tests move time on with advance before they read a meter. Devices get ports picked at run
 * time, so no fixed port has to be free.
 */
#include "devices/other/IMUMocap.h"
#include "devices/other/XsensController.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/IMUMocapComponent.h"
#include "ui/devices/IMUMocapInspectorComponent.h"
#include "ui/devices/StickPersonPanel.h"
#include "ui/devices/XsensComponent.h"
#include "ui/devices/XsensInspectorComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
int freeUdpPort()
{
    // Binding to port 0 lets the system pick a free port. The probe closes when the function
    // returns, which releases the port for the device that is to bind it.
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** The suit with its handshake kept on loopback and its ports free. */
std::shared_ptr<XsensController> makeSuit (DeviceManager& devices)
{
    // Nothing is started here to answer the handshake, so a connection attempt by this suit ends
    // in its timeout.
    XsensController::Network network;
    network.handshakeTarget = { 0x7F000001u, (std::uint16_t) freeUdpPort() };
    network.basePort = freeUdpPort();
    return XsensController::create (devices, juce::ValueTree (IDs::DEVICE), network);
}

/** Pixels of the area drawn in anything but black: the bones are smoothed across two pixels. */
int countDrawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Whatever is not exactly black counts, so one faint edge pixel is enough, and 0 means bare
    // background.
    return area.getWidth() * area.getHeight() - testing_support::countPixels (image, area, juce::Colours::black);
}

using BodyTrackingTilesTest = EngineTest;
} // namespace

TEST_F (BodyTrackingTilesTest, StickFigureDrawsItsFourteenBonesAndTheHead)
{
    StickPersonPanel panel;
    panel.setBounds (0, 0, 300, 223);
    const auto area = panel.getContentArea();
    const auto accent = getColourForId (ColourIds::accent);

    // Before any data: one point at the centre under the white head dot.
    auto image = testing_support::renderComponent (panel);
    // The dot must fill more than 40 of the 100 pixels in the centre square. The next check shows
    // that joints lying on one point draw no stray bones below it.
    EXPECT_GT (testing_support::countPixels (image, area.withSizeKeepingCentre (10, 10), juce::Colours::white), 40);
    EXPECT_EQ (testing_support::countPixels (image, area.withTrimmedTop (area.getHeight() / 2 + 10), accent), 0);

    // A figure standing with its arms out: head up, feet down, hands at the edges.
    const float joints[StickPersonPanel::numJoints][2] = {
        { 0.0f, -0.8f },  { 0.0f, -0.5f },  { 0.0f, 0.0f },  { -1.0f, -0.5f }, { -0.7f, -0.5f }, { -0.4f, -0.5f },
        { -0.2f, -0.5f }, { 1.0f, -0.5f },  { 0.7f, -0.5f }, { 0.4f, -0.5f },  { 0.2f, -0.5f },  { -0.2f, 0.1f },
        { 0.2f, 0.1f },   { -0.25f, 0.5f }, { 0.25f, 0.5f }, { -0.3f, 0.9f },  { 0.3f, 0.9f }
    };

    // Coordinates run from -1 to 1 across the content area, with y growing downwards: the head is
    // at -0.8 and the feet are at 0.9.
    for (int j = 0; j < StickPersonPanel::numJoints; ++j)
        panel.joints[(size_t) j] = { joints[j][0], joints[j][1] };

    image = testing_support::renderComponent (panel);
    testing_support::saveTestImage (image, "stick-person");

    EXPECT_EQ (StickPersonPanel::mapJoint ({ 1.0f, 0.0f }, area).x, (float) area.getRight());
    EXPECT_EQ (StickPersonPanel::mapJoint ({ -1.0f, 0.0f }, area).x, (float) area.getX());

    // Every bone's middle is drawn; the shoulders are not joined to the neck.
    for (const auto& bone : StickPersonPanel::bones)
    {
        const auto a = StickPersonPanel::mapJoint (panel.joints[(size_t) bone[0]], area);
        const auto b = StickPersonPanel::mapJoint (panel.joints[(size_t) bone[1]], area);
        // toInt cuts off the fraction, so the check looks at a 3 by 3 square around the middle and
        // not at a single pixel.
        const auto middle = ((a + b) / 2.0f).toInt();
        EXPECT_GT (countDrawnPixels (image, juce::Rectangle<int> (3, 3).withCentre (middle)), 0)
            << bone[0] << "-" << bone[1];
    }

    const auto neck = StickPersonPanel::mapJoint (panel.joints[1], area);
    const auto leftShoulder = StickPersonPanel::mapJoint (panel.joints[6], area);
    // Joint 1 is at (0, -0.5) and joint 6 at (-0.2, -0.5), so a bone between them would cross this
    // point at (-0.1, -0.5).
    const auto gap = (((neck + leftShoulder) / 2.0f)).toInt();
    EXPECT_EQ (countDrawnPixels (image, juce::Rectangle<int> (3, 3).withCentre (gap)), 0);

    // The bones are in the accent colour, smoothed over black: the spine's pixels have its hue.
    const auto spine = image.getPixelAt (150, area.getY() + 80);
    EXPECT_GT (spine.getBrightness(), 0.2f);
    EXPECT_NEAR (spine.getHue(), accent.getHue(), 0.03f);
}

TEST_F (BodyTrackingTilesTest, SuitTileConnectsOnEveryClickAndClampsItsMeter)
{
    auto suit = makeSuit (manager());
    XsensComponent tile (*suit);
    EXPECT_EQ (tile.getIconScale(), 0.7f);

    // The handler is called directly, so the state has changed by the next line without a message
    // loop. After the timeout the same click must start a new attempt.
    tile.getConnectButton().onClickWithModifiers ({});
    EXPECT_EQ ((int) suit->getConnectionStateValue().getValue(), XsensController::connecting);
    advance (XsensController::connectTimeoutMs);
    EXPECT_EQ ((int) suit->getConnectionStateValue().getValue(), XsensController::disconnected);
    tile.getConnectButton().onClickWithModifiers ({});
    EXPECT_EQ ((int) suit->getConnectionStateValue().getValue(), XsensController::connecting);

    // 100 packets a second would be a meter of 2: it stops at full.
    for (int i = 0; i < 100; ++i)
        suit->getPacketStream()->packetReceived();

    advance (1000);
    // The rate is checked before the meter, so a wrong rate is not mistaken for a wrong meter. The
    // further poll interval lets the tile read the settled rate.
    ASSERT_FLOAT_EQ (suit->getPacketStream()->getPacketRate(), 100.0f);
    advance (XsensComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f);

    // Half of the 50 packets a second that fill the meter, so it must show 25 / 50 = 0.5 and come
    // down again from full.
    for (int i = 0; i < 25; ++i)
        suit->getPacketStream()->packetReceived();

    advance (1000);
    EXPECT_FLOAT_EQ (tile.getConnectionStrength().getStrength(), 0.5f);
}

TEST_F (BodyTrackingTilesTest, SuitInspectorFeedsTheFigureFromSegmentPositions)
{
    auto suit = makeSuit (manager());
    XsensInspectorComponent page (*suit);
    page.setBounds (0, 0, 1000, 300);

    ASSERT_EQ (page.getPanelList().size(), 3u);
    EXPECT_EQ (page.getPanelList()[0]->getPanelTitle(), "Lower Body Posture");
    EXPECT_EQ (page.getPanelList()[1]->getPanelTitle(), "Upper Body Posture");
    EXPECT_EQ (page.getPanelList()[2]->getPanelTitle(), "Body");
    EXPECT_EQ (page.getConnectionInfoButton().getButtonText(), "Connection Info");
    EXPECT_EQ (page.getConnectionInfoButton().getWidth(), 90);

    // positionInput takes a segment and an axis: 0 for x, 1 for y, 2 for z. Each call sets one
    // coordinate and the value goes in unscaled, so joint 0 takes two calls, and the 0.9 for z
    // must leave it at (0.25, -0.5).
    page.movementUpdate (XsensController::positionInput (10, 0), 0.25f); // head
    page.movementUpdate (XsensController::positionInput (10, 1), -0.5f);
    page.movementUpdate (XsensController::positionInput (16, 0), 0.75f); // right lower arm: joint 8
    page.movementUpdate (XsensController::positionInput (10, 2), 0.9f);  // z is not shown
    EXPECT_EQ (page.getStickPersonPanel().joints[0], juce::Point<float> (0.25f, -0.5f));
    EXPECT_EQ (page.getStickPersonPanel().joints[8].x, 0.75f);
}

TEST_F (BodyTrackingTilesTest, MocapTileDropsToNoSignalThreeHundredMillisecondsAfterTheLastDatagram)
{
    auto mocap = IMUMocap::create (engine->devices(), juce::ValueTree (IDs::DEVICE), freeUdpPort());
    IMUMocapComponent tile (*mocap);
    EXPECT_EQ (tile.getIconScale(), 0.6f);
    tile.setBounds (0, 0, 158, 181);
    EXPECT_TRUE (tile.getConnectButton().getBounds().isEmpty());

    // The second argument is the length of the text, 2 here and 12 below. An object without joints
    // still counts as signal. The meter stays full for two ticks and falls straight to 0 at the
    // third.
    mocap->processDatagram ("{}", 2);
    advance (IMUMocapComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f);
    advance (IMUMocapComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f);
    advance (IMUMocapComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 0.0f);

    // Back at the first tick after a new datagram.
    mocap->processDatagram ("{\"neck\": {}}", 12);
    advance (IMUMocapComponent::pollIntervalMs);
    EXPECT_EQ (tile.getConnectionStrength().getStrength(), 1.0f);

    IMUMocapInspectorComponent page (*mocap);
    page.setBounds (0, 0, 800, 300);
    ASSERT_EQ (page.getPanelList().size(), 1u);
    EXPECT_EQ (page.getPanelList()[0]->getPanelTitle(), "Upper Body Posture");
    EXPECT_EQ (page.getConnectionInfoButton().getTooltip(), Tooltips::getTooltip (4));
}

TEST_F (BodyTrackingTilesTest, ConnectionInfoOpensTheAnalysisWindowTitledWithTheDeviceName)
{
    auto suit = makeSuit (manager());
    auto mocap = IMUMocap::create (engine->devices(), juce::ValueTree (IDs::DEVICE), freeUdpPort());
    suit->getTree().setProperty (IDs::UserDeviceName, "Dancer", nullptr);
    XsensInspectorComponent suitPage (*suit);
    IMUMocapInspectorComponent mocapPage (*mocap);

    auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
    // The list is held by reference and grows when windows open, so its size is copied first. New
    // windows are then found from that index on, whatever was open before.
    const auto before = windows.size();

    // triggerClick only posts the click, so both windows open inside pumpMessages, in the order of
    // the clicks. The mocap device was given no name here, so its title shows "IMU Mocap".
    suitPage.getConnectionInfoButton().triggerClick();
    mocapPage.getConnectionInfoButton().triggerClick();
    testing_support::pumpMessages();

    ASSERT_EQ (windows.size(), before + 2);
    EXPECT_EQ (windows[before]->getName(), "Connection Info - Dancer");
    EXPECT_EQ (windows[before + 1]->getName(), "Connection Info - IMU Mocap");

    for (int i = before; i < windows.size(); ++i)
        EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (windows[i]->getContentComponent()), nullptr);

    // Closes the windows while both devices still exist; as locals they go at the end of the test.
    UserInterface::serviceOf<DialogWindowManager> (*engine)->hideAllWindows();
}
