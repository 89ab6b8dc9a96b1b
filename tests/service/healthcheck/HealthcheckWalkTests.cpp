#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "service/healthcheck/BeginComponent.h"
#include "service/healthcheck/ButtonTestComponent.h"
#include "service/healthcheck/GloveAnalysisComponent.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/GloveSelfTestComponent.h"
#include "service/healthcheck/LEDTestComponent.h"
#include "service/healthcheck/SaveResultsComponent.h"
#include "service/healthcheck/VibrationMotorTestComponent.h"
#include "support/ComponentImages.h"
#include "support/FileWorkWaits.h"
#include "support/OndoGloveCommandTest.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/GloveInspectorComponent.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace Healthcheck;

namespace
{
using Wizard = GloveHealthcheckComponent;

/** The health check of a 2025 glove connected over a pseudo-terminal to the simulated glove. */
class HealthcheckWalkTest : public OndoGloveCommandTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        OndoGloveCommandTest::handToEngine (engineMade);
        engineMade.provide<ApplicationSettings> (&settings);
        engineMade.provide<FileChoosers> (&choosers);
    }

    void SetUp() override
    {
        OndoGloveCommandTest::SetUp();
        savedLocation = Wizard::reportSaveLocation();
        Wizard::reportSaveLocation() = folder.get();
        settings.setValue (IDs::GloveHealthCheckTestType, 1);
    }

    void TearDown() override
    {
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        Wizard::reportSaveLocation() = savedLocation;

        if (glove != nullptr)
            glove->disconnect();

        waitForExchanges();
        OndoGloveCommandTest::TearDown();
    }

    /** Connects, and waits until the glove has stated its versions. */
    void connectAndReadVersions (Simulator::Options options = gloveOptions())
    {
        ASSERT_NO_FATAL_FAILURE (connect (options));

        // The versions read from this glove, not those a glove connected earlier in the test left behind.
        const juce::String firmware (options.firmwareVersion);
        ASSERT_TRUE (runMessageLoopUntil (
            [&]
            {
                const auto info = glove->getDeviceInfo (false);
                return info.wifiFirmwareVersion.isNotEmpty() && info.firmwareVersion == firmware;
            },
            10000));
    }

    /** Opens the health check as the glove's inspector page does in the program. */
    Wizard& openFromInspector()
    {
        // The program's own user interface, given the opener as the application gives it.
        WindowDeviceUserInterface windows { {}, &Wizard::openInWindow };
        {
            const auto provided = engine->provide<DeviceUserInterface> (windows);
            settle();
            GloveInspectorComponent inspector (*glove);
            inspector.getHealthCheckButton().triggerClick();
            pumpMessages();
        }

        provideToEngine<DeviceUserInterface> (ui);

        const auto& open = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
        EXPECT_FALSE (open.isEmpty());
        window = open.getLast().getComponent();
        EXPECT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Glove Health Check");
        auto* check = dynamic_cast<Wizard*> (window->getContentComponent());
        EXPECT_NE (check, nullptr);
        return *check;
    }

    template <typename Page>
    Page& page (Wizard& check, int id)
    {
        return *dynamic_cast<Page*> (check.getPage (id));
    }

    /** Keeps a picture of the wizard once its page has slid into place. */
    void snapshot (Wizard& check, const juce::String& name)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! check.getAnimator().isAnimating(); }));
        saveTestImage (renderComponent (check), name);
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages();
    }

    /** The palette colour that the simulated glove's LED shows now. */
    juce::Colour ledOfSimulator()
    {
        const auto text = simulator->getLedColour();

        for (auto& c : LEDTestComponent::palette)
            if (text == ("#" + c.toDisplayString (false).toUpperCase()).toStdString())
                return c;

        ADD_FAILURE() << "the LED shows " << text;
        return juce::Colours::black;
    }

    TemporaryUserFolders folders;
    ApplicationSettings settings { clock };
    TemporaryFolder folder;
    ScriptedFileChoosers choosers;
    juce::File savedLocation;
    juce::Component::SafePointer<juce::DialogWindow> window;
};
} // namespace

TEST_F (HealthcheckWalkTest, TheWholeCheckOfASimulatedGloveEndsInASavedReport)
{
    connectAndReadVersions();
    auto& check = openFromInspector();
    ASSERT_NE (window, nullptr);

    // Begin, untimed.
    snapshot (check, "healthcheck-walk-0-begin");
    auto& begin = page<BeginComponent> (check, Wizard::beginPage);
    begin.getNameBox().setText ("Tess", juce::sendNotificationSync);
    click (begin.getUntimedButton());
    EXPECT_EQ (check.getCurrentPage(), check.getPage (Wizard::analysisPage));

    // The flex sensors, from the glove's own flex lines. A real glove streams without pause; this one
    // sends a line now and then, the little finger moving a hair each time, so that a line that comes
    // before the page listens (a loaded machine) is followed by a change the page does hear.
    std::array<float, 8> bends { 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f };
    int turns = 0;
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            if (turns++ % 10 == 0)
            {
                bends[7] = bends[7] == 0.9f ? 0.905f : 0.9f;
                simulator->sendFlexValuesNow (bends);
            }

            settle();
            advance (41);
            return std::abs (page<GloveAnalysisComponent> (check, Wizard::analysisPage)
                                 .getGraphs()[7]
                                 ->getSamplesInTimeOrder()
                                 .back() -
                             0.9f) < 0.01f;
        },
        10000));
    snapshot (check, "healthcheck-walk-1-analysis");
    click (page<GloveAnalysisComponent> (check, Wizard::analysisPage).getNextButton());
    pumpMessages();

    // LED: each answer is what the simulated glove's LED shows.
    auto& led = page<LEDTestComponent> (check, Wizard::ledTestPage);
    ASSERT_EQ (check.getCurrentPage(), &led);

    for (size_t i = 0; i < 6; ++i)
    {
        const auto expected = led.getShownOrder()[i];
        ASSERT_TRUE (waitForLedColour (("#" + expected.toDisplayString (false).toUpperCase()).toStdString()))
            << i << " " << simulator->getLedColour();

        if (i == 2)
            snapshot (check, "healthcheck-walk-2-led");

        led.processColourButtonClick (ledOfSimulator());
    }

    EXPECT_TRUE (waitForLedColour ("#000000"));
    EXPECT_EQ (check.getLedColoursChosen(), check.getLedColoursShown());
    advance (1000);

    // Button: the simulated glove's button line.
    auto& button = page<ButtonTestComponent> (check, Wizard::buttonTestPage);
    ASSERT_EQ (check.getCurrentPage(), &button);
    snapshot (check, "healthcheck-walk-3-button");
    simulator->setButton (true);
    ASSERT_TRUE (runMessageLoopUntil (
        [&]
        {
            settle();
            advance (41);
            return button.isDetected();
        },
        10000));
    simulator->setButton (false);
    advance (500);
    EXPECT_TRUE (check.isButtonPressDetected());

    // Vibration: each pulse is the haptic driver's effect 14.
    auto& vibration = page<VibrationMotorTestComponent> (check, Wizard::vibrationMotorTestPage);
    ASSERT_EQ (check.getCurrentPage(), &vibration);
    click (vibration.getBeginButton());
    advance (1000);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return simulator->accessoryTexts().size() >= 2; }, 5000));
    EXPECT_EQ (simulator->accessoryTexts()[0], "14\n");
    snapshot (check, "healthcheck-walk-4-vibration");
    click (vibration.getYesButton());

    // Self test: the 2025 glove has one, and the full test was chosen.
    auto& selfTest = page<GloveSelfTestComponent> (check, Wizard::selfTestPage);
    ASSERT_EQ (check.getCurrentPage(), &selfTest);
    snapshot (check, "healthcheck-walk-5-self-test-ready");
    click (selfTest.getStartButton());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return selfTest.getState() == GloveSelfTestComponent::results; }, 10000))
        << selfTest.getErrorText().getText();
    EXPECT_TRUE (waitForLine (R"({"test":null})"));

    for (auto& row : selfTest.getResultRows())
        EXPECT_TRUE (row->hasPassed()) << row->getSubsystemName();

    snapshot (check, "healthcheck-walk-5-self-test-results");
    click (selfTest.getContinueButton());

    // Save: the versions the glove stated match the latest hardware's.
    auto& save = page<SaveResultsComponent> (check, Wizard::saveResultsPage);
    ASSERT_EQ (check.getCurrentPage(), &save);
    const char* const values[] = { "v1.5.1", "v1.3.2", "v1.0.3", "1610.2.8.1.0.20" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (save.getRow (i).getValueLabel().getText(), values[i]) << i;

    click (save.getConfirmButton());

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (save.getRow (i).getMatchIcon().isVisible()) << i;
        EXPECT_FALSE (save.getRow (i).getMessageLabel().isVisible()) << i;
    }

    snapshot (check, "healthcheck-walk-6-save");

    const auto target = folder.getChildFile ("report.html");
    choosers.answerWith = target;
    click (save.getSaveButton());
    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));

    ASSERT_TRUE (target.existsAsFile());
    const auto report = target.loadFileAsString();
    EXPECT_TRUE (report.contains ("Tess"));
    EXPECT_TRUE (report.contains ("OG-2025-0042"));
    EXPECT_TRUE (report.contains ("Passed"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window == nullptr; }, 5000)) << "saving ends the check";
}

TEST_F (HealthcheckWalkTest, OtherVersionsAreMarkedWithTheExpectedOneEveryTimeTheButtonIsPressed)
{
    struct Case
    {
        const char* firmware;
        const char* bootloader;
    };

    // Only a whole, exact text matches: letter case and a trailing blank count as other versions.
    const Case cases[] = { { "v1.2.0", "v1.0.3" }, { "V1.3.2", "v1.0.3 " } };

    for (const auto& c : cases)
    {
        auto options = gloveOptions();
        options.firmwareVersion = c.firmware;
        connectAndReadVersions (options);

        Wizard check (*glove);
        check.showPage (Wizard::saveResultsPage);
        pumpMessages();
        auto& save = page<SaveResultsComponent> (check, Wizard::saveResultsPage);
        EXPECT_EQ (save.getRow (1).getValueLabel().getText(), c.firmware);

        // The driver passes on no trailing blank: the record the page compares is given one here.
        auto info = check.getDeviceInfo();
        info.bootloaderVersion = c.bootloader;
        check.setDeviceInfo (info);

        for (int press = 0; press < 2; ++press)
        {
            click (save.getConfirmButton());

            const bool bootloaderDiffers = juce::String (c.bootloader) != "v1.0.3";
            const bool mismatched[] = { false, true, bootloaderDiffers, false };
            const char* const expected[] = { "", "Expected version v1.3.2", "Expected version v1.0.3", "" };

            for (int i = 0; i < 4; ++i)
            {
                auto& row = save.getRow (i);
                EXPECT_EQ (row.getMismatchIcon().isVisible(), mismatched[i]) << c.firmware << " row " << i;
                EXPECT_EQ (row.getMatchIcon().isVisible(), ! mismatched[i]) << c.firmware << " row " << i;

                if (mismatched[i])
                {
                    EXPECT_EQ (row.getMessageLabel().getText(), expected[i]) << i;
                }
            }
        }
    }
}

/** Notes whether the self-test page's running notice was shown while the page was running, however briefly. */
struct RunningNoticeWatch : private juce::ComponentListener
{
    explicit RunningNoticeWatch (GloveSelfTestComponent& pageToWatch) : page (pageToWatch)
    {
        page.getRunningNotice().addComponentListener (this);
    }

    ~RunningNoticeWatch() override { page.getRunningNotice().removeComponentListener (this); }

    void componentVisibilityChanged (juce::Component& notice) override
    {
        if (notice.isVisible() && page.getState() == GloveSelfTestComponent::running)
            shownWhileRunning = true;
    }

    GloveSelfTestComponent& page;
    bool shownWhileRunning = false;
};

TEST_F (HealthcheckWalkTest, TheGlovesSelfTestAnswerOrItsSilenceIsShown)
{
    struct Case
    {
        std::string answer; // the "test" value the glove sends; empty: no answer at all
        bool answered;
        juce::String errorText;
    };

    const Case cases[] = {
        { R"({"error":"Battery too low"})", true, "Battery too low" },
        { R"({"Battery":"Passed","EEPROM":"Failed: no ack"})", true, {} },
    };

    for (const auto& c : cases)
    {
        auto options = gloveOptions();
        options.answeredValues["test"] = c.answer;
        ASSERT_NO_FATAL_FAILURE (connect (options));

        Wizard check (*glove);
        check.setBounds (0, 0, 900, 600);
        auto& selfTest = page<GloveSelfTestComponent> (check, Wizard::selfTestPage);
        // The glove may answer while the click is still being handled: what the page showed in the meantime is
        // seen as it is shown, not afterwards.
        RunningNoticeWatch watch (selfTest);
        click (selfTest.getStartButton());
        EXPECT_TRUE (watch.shownWhileRunning) << "the page said it was running while the glove was asked";

        ASSERT_TRUE (
            runMessageLoopUntil ([&] { return selfTest.getState() >= GloveSelfTestComponent::results; }, 10000));

        if (c.errorText.isNotEmpty())
        {
            EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::error);
            EXPECT_EQ (selfTest.getErrorText().getText(), c.errorText);
            continue;
        }

        ASSERT_EQ (selfTest.getState(), GloveSelfTestComponent::results);
        ASSERT_EQ (selfTest.getResultRows().size(), 4u);
        EXPECT_TRUE (selfTest.getResultRows()[0]->hasPassed());
        EXPECT_EQ (selfTest.getResultRows()[1]->getVerdict(), "Failed: no ack");
        EXPECT_EQ (selfTest.getResultRows()[2]->getVerdict(), "No Result");
        EXPECT_EQ (check.getSelfTestResults().at ("EEPROM"), "Failed: no ack");
    }

    // A glove that is not connected answers at once, through the message queue all the same.
    glove->disconnect();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return glove->getConnectionState() == Glove::disconnected; }, 5000));
    Wizard check (*glove);
    auto& selfTest = page<GloveSelfTestComponent> (check, Wizard::selfTestPage);
    selfTest.performSelfTest();
    EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::running);
    pumpMessages();
    EXPECT_EQ (selfTest.getState(), GloveSelfTestComponent::error);
    EXPECT_EQ (selfTest.getErrorText().getText(), "Glove was not connected ");
}
