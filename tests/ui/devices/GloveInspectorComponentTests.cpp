#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/ScriptedAlerts.h"
#include "support/TestGlove.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/GloveInspectorComponent.h"
#include "ui/devices/GlovePanelComponent.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/Tooltips.h"

#include <gtest/gtest.h>

namespace
{
class GloveInspectorTest : public EngineTest
{
protected:
    // Hands the engine a pointer to the fixture's own member, so a test can read in alerts.shown
    // what the user would have been told.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    // The glove kinds have to be registered before addGlove() asks the manager for a device by its
    // type name.
    void SetUp() override
    {
        EngineTest::SetUp();
        TestGlove::registerKinds (engine->devices());
    }

    void TearDown() override
    {
        // Windows a test left open hold components that refer to its gloves, so they go before the
        // base class tears down. An entry whose window has already gone gives a null pointer,
        // which delete ignores.
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        drainDeviceThread();
        EngineTest::TearDown();
    }

    // Adds the glove through the device manager, as a device of that type, with hand 1 for right
    // and 0 for left. The name is "Left Hand" whichever hand is passed: it is just a known text
    // for the page title and the window titles. The type must be one registered in SetUp(), or the
    // cast has no TestGlove to return.
    std::shared_ptr<TestGlove> addGlove (const juce::Identifier& type, int hand)
    {
        auto glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (type.toString(), hand));
        glove->getTree().setProperty (IDs::UserDeviceName, "Left Hand", nullptr);
        return glove;
    }

    // Gives an empty list both when no window is open and when the engine has no window manager.
    // Entries of windows that were deleted meanwhile are skipped.
    juce::StringArray openWindowTitles()
    {
        juce::StringArray titles;

        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                if (window != nullptr)
                    titles.add (window->getName());

        return titles;
    }

    ScriptedAlerts alerts;
};
} // namespace

TEST_F (GloveInspectorTest, TheHeaderShowsTheGlovesPictureAndItsToolButtons)
{
    // The first argument picks the 2025 picture (1) or the 2019 one (0), the second the right hand
    // (1) or the left (0).
    EXPECT_EQ (GloveInspectorComponent::getHeaderIconName (1, 1), "ondo_glove_2025_right");
    EXPECT_EQ (GloveInspectorComponent::getHeaderIconName (1, 0), "ondo_glove_2025_left");
    EXPECT_EQ (GloveInspectorComponent::getHeaderIconName (0, 1), "ondo_glove_2019_right");
    EXPECT_EQ (GloveInspectorComponent::getHeaderIconName (0, 0), "ondo_glove_2019_left");

    // Both generations run through the same checks; is2025 changes just the expected picture and
    // whether the sleep button is visible.
    for (const auto& [type, is2025] : { std::pair { TestGlove::type2025, true }, { TestGlove::type, false } })
    {
        SCOPED_TRACE (type.toString());
        auto glove = addGlove (type, 1);
        GloveInspectorComponent page (*glove);
        page.setSize (1000, 300);

        EXPECT_EQ (page.getIcon().getIconName(), is2025 ? "ondo_glove_2025_right" : "ondo_glove_2019_right");
        EXPECT_EQ (page.getTitleTextBox().getText(), "Left Hand");
        EXPECT_TRUE (page.isPowerButtonShown());
        EXPECT_EQ (page.getConnectionInfoButton().getTooltip(), Tooltips::getTooltip (4));
        EXPECT_EQ (page.getHealthCheckButton().getTooltip(), "Perform a Glove health check");
        EXPECT_TRUE (page.getConnectionInfoButton().isVisible());
        EXPECT_TRUE (page.getHealthCheckButton().isVisible());
        EXPECT_EQ (page.getSleepButton().isVisible(), is2025);

        // From the right: connection info, health check, sleep, square and 5 apart.
        const auto info = page.getConnectionInfoButton().getBounds();
        const auto health = page.getHealthCheckButton().getBounds();
        // The 2019 glove's sleep button is hidden but still given its place, so the spacing checks
        // hold for both generations.
        const auto sleep = page.getSleepButton().getBounds();
        EXPECT_EQ (info.getWidth(), info.getHeight());
        EXPECT_EQ (health.getRight() + 5, info.getX());
        EXPECT_EQ (sleep.getRight() + 5, health.getX());
        EXPECT_EQ (health.getY(), info.getY());

        // The panels left to right at their widths: glove 250, orientation 150, drum hits 100, and the nine
        // postures in three columns of 120.
        const auto& panels = page.getPanelList();
        // Fatal, because the entries are read by index from here on.
        ASSERT_EQ (panels.size(), 4u);
        EXPECT_EQ (panels[0]->getPanelTitle(), "Glove");
        EXPECT_EQ (panels[1]->getPanelTitle(), "Orientation");
        EXPECT_EQ (panels[2]->getPanelTitle(), "Drum Hits");
        EXPECT_EQ (panels[3]->getPanelTitle(), "Posture");
        // The cast makes both sides pointers to the base class, so the same object compares equal.
        EXPECT_EQ (panels[3].get(), static_cast<InspectorPanelComponent*> (&page.getPosturePanel()));

        const int widths[] = { 250, 150, 100, 360 };

        for (size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ (panels[i]->getWidth(), widths[i]);

        EXPECT_EQ (panels[1]->getX(), panels[0]->getRight() + 8);
        EXPECT_EQ (page.getOrientationPanel().getSetForwardsButton().getParentComponent(), panels[1].get());
    }
}

TEST_F (GloveInspectorTest, TheGlovesInputsReachThePanelsThatShowThem)
{
    auto glove = addGlove (TestGlove::type2025, 1);
    GloveInspectorComponent page (*glove);
    page.setSize (1000, 300);
    // Lets work queued by adding the glove and making the page finish before the inputs are set.
    drainDeviceThread();

    glove->setInputValueFloat (IDs::RingDistal, 0.8f);
    glove->setInputValueFloat (IDs::Thumb, 0.1f);
    glove->setInputValueFloat (IDs::Pitch, 0.25f);
    glove->setInputValueFloat (IDs::Yaw, 0.75f);
    glove->setInputValueFloat (IDs::Roll, 0.4f);
    glove->setInputValueFloat (IDs::WristFlick, 1.0f);
    glove->setInputValueFloat (IDs::ButtonDown, 1.0f);
    glove->setInputValueFloat (IDs::CurrentDirection, 2.0f);
    runDeviceThread();
    // The device thread has to run first; the page then takes the values over when its interval of
    // 41 ms has passed. In the other order the panels would still show the old values.
    advance (41);

    auto& glovePanel = page.getGlovePanel();
    // The bars are addressed by index: RingDistal is shown by bar 1 and Thumb by bar 7. Bar 0 got
    // no input and so stays at its middle value of 0.5.
    EXPECT_FLOAT_EQ (glovePanel.getFlexBar (1).getValue(), 0.8f);
    EXPECT_FLOAT_EQ (glovePanel.getFlexBar (7).getValue(), 0.1f);
    EXPECT_FLOAT_EQ (glovePanel.getFlexBar (0).getValue(), 0.5f) << "untouched";

    auto& orientation = page.getOrientationPanel();
    EXPECT_FLOAT_EQ (orientation.getPitchSlider().getValue(), 0.25f);
    EXPECT_FLOAT_EQ (orientation.getYawSlider().getValue(), 0.75f);
    EXPECT_FLOAT_EQ (orientation.getRollDial().getValue(), 0.4f);
    // The direction arrives as a float, and 2.0 is shown as the word "Left".
    EXPECT_EQ (orientation.getDirectionLabel().getText(), "Left");

    EXPECT_FLOAT_EQ (page.getDrumHitPanel().getIntensity (DrumHitPanelComponent::Hit::wristFlick), 1.0f);
    EXPECT_EQ (page.getDrumHitPanel().getIntensity (DrumHitPanelComponent::Hit::drumHit), 0.0f);
    EXPECT_TRUE (glovePanel.getGloveButtonIndicator().getToggleState());

    // Only ButtonDown drives the indicator.
    glove->setInputValueFloat (IDs::ButtonUp, 1.0f);
    runDeviceThread();
    advance (41);
    EXPECT_TRUE (glovePanel.getGloveButtonIndicator().getToggleState());
    // ButtonUp is still 1 at this point, so the indicator going off shows that it follows the
    // value of ButtonDown and is neither held on nor switched by the other input.
    glove->setInputValueFloat (IDs::ButtonDown, 0.0f);
    runDeviceThread();
    advance (41);
    EXPECT_FALSE (glovePanel.getGloveButtonIndicator().getToggleState());

    // The set-forwards button sets the glove's forwards.
    glove->takeCalls();
    // The record of calls was just emptied, so the count of 1 belongs to this click.
    // triggerClick() posts the click as a message, which is why messages are pumped before
    // counting.
    orientation.getSetForwardsButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (glove->countCalls ("setForwards"), 1);
}

TEST_F (GloveInspectorTest, TheHealthCheckNeedsAGloveOnUsbWithoutCalibration)
{
    // Records the health checks it is asked to open. Declared before the page, so it is destroyed
    // after it.
    RecordingDeviceUserInterface ui { *engine };
    auto glove = addGlove (TestGlove::type2025, 1);
    GloveInspectorComponent page (*glove);

    struct Case
    {
        int state;
        juce::String calibration, message;
    };

    // The connection is checked before the calibration: the disconnected glove in the second case
    // has calibration too, yet gets the USB message. The calibration message appears once USB is
    // given, as in the third case.
    const Case refused[] = {
        { Glove::connectedWireless, {}, "To run a glove health check, your glove must be connected by USB" },
        { Glove::disconnected, "abc", "To run a glove health check, your glove must be connected by USB" },
        { Glove::connectedUsb, "abc",
          "To run a glove health check, you must have an uncalibrated glove. Your glove currently has calibration "
          "applied in this project. To run a health check, open a new project and try again." },
    };

    for (const auto& c : refused)
    {
        glove->setConnectionState (c.state);
        glove->getTree().setProperty (IDs::CalibrationParameters, c.calibration, nullptr);
        settle();
        // Emptied after settle(), so that an alert raised by the change of state itself would not
        // count as the answer to the click.
        alerts.shown.clear();
        page.getHealthCheckButton().triggerClick();
        testing_support::pumpMessages();

        ASSERT_EQ (alerts.shown.size(), 1u) << c.state;
        EXPECT_EQ (alerts.shown[0].title, "Glove Health Check");
        EXPECT_EQ (alerts.shown[0].message, c.message);
        EXPECT_TRUE (openWindowTitles().isEmpty());
        EXPECT_TRUE (ui.healthChecks.empty());
    }

    // The wizard is the service tools': the inspector asks the installed user interface to open it for the glove.
    glove->getTree().setProperty (IDs::CalibrationParameters, "", nullptr);
    // The last refused case left the glove on USB, so with its calibration emptied both conditions
    // now hold.
    alerts.shown.clear();
    page.runHealthCheck();
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_EQ (ui.healthChecks, std::vector<Glove*> { glove.get() });

    page.openConnectionInfo();
    EXPECT_TRUE (openWindowTitles().contains ("Connection Info - Left Hand"));
    // The newest window is at the end of the list.
    const auto* window = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows().getLast().getComponent();
    ASSERT_NE (window, nullptr);
    // The title alone would not prove that the right component is inside.
    EXPECT_NE (dynamic_cast<ConnectionAnalysisComponent*> (window->getContentComponent()), nullptr);
}

TEST_F (GloveInspectorTest, A2019GlovesPageHasItsPictureAndNoSleepMode)
{
    auto glove = addGlove (TestGlove::type, 0);
    GloveInspectorComponent page (*glove);
    EXPECT_EQ (page.getIcon().getIconName(), "ondo_glove_2019_left");

    // Sleep mode is for the 2025 glove only: for any other glove it opens nothing.
    page.putGloveToSleep();
    // The button is hidden for this glove, so the method was called directly: the check of the
    // generation has to be in the method and not just in the button's visibility.
    EXPECT_TRUE (openWindowTitles().isEmpty());
}
