/*
 * Checks how the program asks a version service for the latest release, with a local service
 * giving the answers. The Help menu's command reports its outcome in an alert, while the silent
 * check after start-up only sets a flag, and only with the user's consent. Settings and the clock
 * have to be in place before the program starts, so the fixture's SetUp stores settings and leaves
 * the starting to the test. Alerts are scripted on the running engine and have to be released
 * before that engine stops.
 */
#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/VersionCheck.h"
#include "support/ScriptedAlerts.h"
#include "support/VersionService.h"

#include <optional>

namespace
{
// Holds the local service and the scripted alerts. A test may change settings or the clock first
// and then calls startWithScriptedAlerts.
class VersionCheckTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.getAddress().isNotEmpty());
        // Declining crash reports keeps that question from appearing at the start; the address
        // sends the requests to the local service.
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined },
                         { IDs::VersionServiceAddress, service.getAddress() } });
    }

    void startWithScriptedAlerts()
    {
        start();
        // Can only be made after start, since it needs the running engine.
        alerts.emplace (*app->getEngine());
    }

    void TearDown() override
    {
        alerts.reset(); // out of the program's engine before it goes
        ApplicationTest::TearDown();
    }

    /** Runs the Help menu's check and waits for the alert it shows. */
    const AlertSpec* checkWithMessages()
    {
        // Alerts pile up over a test, so a new one is recognised by the count growing.
        const auto before = alerts->shown.size();
        invoke (CommandIDs::checkForUpdates);

        // The request runs on the worker: nothing can be shown before the message loop runs again.
        EXPECT_EQ (alerts->shown.size(), before);

        // Null means that no alert came in time; callers assert on it before reading.
        if (! testing_support::runMessageLoopUntil ([&] { return alerts->shown.size() > before; }))
            return nullptr;

        // Points into the list of alerts, so it should be read before another check adds to that
        // list.
        return &alerts->shown.back();
    }

    // The same number as the running version in these tests, so by default there is nothing newer.
    VersionService service { "2.0.5" };
    // Optional because it exists only while an engine runs; the tests with several starts fill and
    // empty it for each one.
    std::optional<ScriptedAlerts> alerts;
};

constexpr auto latestTitle = "Korvel Latest Version";
constexpr auto latestText = "You have the latest version of Korvel available";
constexpr auto invalidText =
    "One of the version strings was invalid so could not compare the latest version to current "
    "one.";
} // namespace

TEST_F (VersionCheckTest, TheCommandReportsEveryAnswerOfTheServiceInAnAlert)
{
    startWithScriptedAlerts();

    struct Case
    {
        const char* answer;
        const char* title;
        const char* text; // nullptr: the newer-version text
    };

    // The parts are compared as numbers, from the left: 1.99.99 is older than 2.0.5, and 10.0.0 is
    // newer although it sorts before it as text. An empty part is skipped, so "2..0.5" equals
    // 2.0.5, and a leading v is accepted. A trailing newline or too few parts makes the answer
    // invalid, which is shown under the same title as being up to date.
    for (auto c : {
             Case { "2.0.5", latestTitle, latestText },
             Case { "2.0.4", latestTitle, latestText },
             Case { "1.99.99", latestTitle, latestText },
             Case { "2..0.5", latestTitle, latestText },
             Case { "2.0.6", "Please Update Korvel", nullptr },
             Case { "2.1.0", "Please Update Korvel", nullptr },
             Case { "v2.1.0", "Please Update Korvel", nullptr },
             Case { "10.0.0", "Please Update Korvel", nullptr },
             Case { "2.0.5\n", latestTitle, invalidText },
             Case { "2.0", latestTitle, invalidText },
             Case { "<html>Not found</html>", latestTitle, invalidText },
         })
    {
        SCOPED_TRACE (juce::String (c.answer).quoted().toStdString());
        service.setAnswer (c.answer);

        const auto* shown = checkWithMessages();
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->title, c.title);
        EXPECT_EQ (shown->icon, AlertSpec::Icon::none);
        ASSERT_EQ (shown->buttons.size(), 1u);
        EXPECT_EQ (shown->buttons[0].text, "OK");

        if (c.text != nullptr)
        {
            EXPECT_EQ (shown->message, c.text);
        }
        else
        {
            // Five lines: the news, a gap, the running version, a gap, the latest exactly as received.
            const auto lines = juce::StringArray::fromLines (shown->message);
            // Checked apart from the text so that a wrong number of lines is reported as such.
            EXPECT_EQ (lines.size(), 5);
            EXPECT_EQ (shown->message,
                       "There is a newer version of Korvel.\n\nYour Version: 2.0.5\n\nLatest Version: " +
                           juce::String (c.answer));
        }
    }

    // The command never touches the flag of the silent check.
    EXPECT_FALSE ((bool) app->getNewVersionAvailable().getValue());

    // The request line shows both the method and the fixed path added to the configured address.
    const auto requests = service.getRequestLines();
    ASSERT_FALSE (requests.isEmpty());
    EXPECT_EQ (requests[0], "GET /api/korvel_version/ HTTP/1.1");
}

TEST_F (VersionCheckTest, AServiceThatCannotBeReachedIsReportedAsSuch)
{
    juce::String closedAddress;
    {
        // The inner scope ends this service before its address is used, leaving a well-formed
        // address with nobody behind it.
        VersionService gone ("2.0.5");
        closedAddress = gone.getAddress();
    }
    storeSettings ({ { IDs::VersionServiceAddress, closedAddress } });
    startWithScriptedAlerts();

    const auto* shown = checkWithMessages();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->title, latestTitle);
    EXPECT_EQ (shown->message, "Unable to check for the latest version of Korvel at this time.");

    // Without a setting the maker's service is asked, at the fixed path.
    app->getSettings().setValue (IDs::VersionServiceAddress, juce::String());
    EXPECT_EQ (VersionCheck::getServiceUrl (app->getSettings()).toString (false),
               "https://korvel.app/api/korvel_version/");
}

TEST_F (VersionCheckTest, TheCheckFollowsFiveRedirectsAndNoMore)
{
    startWithScriptedAlerts();
    // Newer than the running version, so an answer that gets through is told from a failure by its
    // title.
    service.setAnswer ("2.1.0");

    // The two sides of the limit: five redirects still reach the answer, a sixth ends in the
    // message for an unreachable service.
    for (const auto& [redirects, reached] : { std::pair { 5, true }, std::pair { 6, false } })
    {
        SCOPED_TRACE (redirects);
        service.setRedirects (redirects);
        const auto* shown = checkWithMessages();
        ASSERT_NE (shown, nullptr);

        if (reached)
            EXPECT_EQ (shown->title, "Please Update Korvel");
        else
            EXPECT_EQ (shown->message, "Unable to check for the latest version of Korvel at this time.");
    }
}

TEST_F (VersionCheckTest, AServiceThatMakesNoConnectionIsGivenUpAfterThreeSeconds)
{
    UnreachableService unreachable;
    ASSERT_TRUE (unreachable.getAddress().isNotEmpty());
    storeSettings ({ { IDs::VersionServiceAddress, unreachable.getAddress() } });
    startWithScriptedAlerts();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    invoke (CommandIDs::checkForUpdates);
    // Waits up to a minute, so that a slow give-up still produces an alert and is judged by the
    // measured time below.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! alerts->shown.empty(); }, 60000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (alerts->shown.back().message, "Unable to check for the latest version of Korvel at this time.");
    // 50 ms of slack for differences between timers: anything from 2950 ms on passes.
    EXPECT_GE (elapsed, 3000.0 - 50.0);
    EXPECT_LT (elapsed, 30000.0); // a busy machine may add to it, but no default of minutes
}

TEST_F (VersionCheckTest, TheSilentCheckRunsThreeSecondsAfterStartUpAndOnlyRaisesTheFlag)
{
    struct Case
    {
        const char* answer;
        bool newer;
    };

    // Without this consent the silent check would not run at all.
    storeSettings ({ { IDs::ConsentToVersionCheck, CrashReporter::consentGiven } });

    for (auto c : { Case { "2.0.5", false }, Case { "2.0.5\n", false }, Case { "2.1.0", true } })
    {
        SCOPED_TRACE (c.answer);
        // The engine is given a pointer to this clock, so the program is stopped at the end of
        // each round, before the clock goes out of scope.
        ManualClock clock;
        engineOptions.clock = &clock;
        service.setAnswer (c.answer);
        // The service outlives the rounds and keeps its earlier requests, so each round compares
        // with its own starting count.
        const auto requestsBefore = service.getRequestLines().size();
        startWithScriptedAlerts();

        // One millisecond short of the three seconds: nothing may have been asked yet. The single
        // step below then makes the check due.
        clock.advance (3000 - 1);
        testing_support::pumpMessages();
        EXPECT_EQ (service.getRequestLines().size(), requestsBefore);

        clock.advance (1);
        ASSERT_TRUE (
            testing_support::runMessageLoopUntil ([&] { return service.getRequestLines().size() > requestsBefore; }));

        // A check queued behind it on the same worker: once its alert shows, whatever the silent one posted ran.
        ASSERT_NE (checkWithMessages(), nullptr);
        // An invalid answer, such as the one with the newline, must leave the flag down just as an
        // equal version does.
        EXPECT_EQ ((bool) app->getNewVersionAvailable().getValue(), c.newer);
        EXPECT_EQ (alerts->shown.size(), 1u); // the command's own, and nothing from the silent check

        // The alerts refer to the engine, so they go before stop ends it.
        alerts.reset();
        stop();
    }
}

TEST_F (VersionCheckTest, AtStartUpNothingIsAskedOfTheServiceUnlessTheUserAllowedIt)
{
    // Not asked (an earlier run settled only the crash reports), or "No Thanks": no request, however long it runs.
    for (auto consent : { CrashReporter::consentNotAsked, CrashReporter::consentDeclined })
    {
        SCOPED_TRACE (consent);
        ManualClock clock;
        engineOptions.clock = &clock;
        storeSettings ({ { IDs::ConsentToVersionCheck, consent } });
        const auto requestsBefore = service.getRequestLines().size();
        startWithScriptedAlerts();
        // Twenty times the delay of the silent check, so a request that was merely late would show
        // up.
        clock.advance (60000);
        testing_support::pumpMessages();
        EXPECT_EQ (service.getRequestLines().size(), requestsBefore);
        EXPECT_EQ (openQuestion(), nullptr) << "no question at a start that is not the first";

        // The question, where it is asked, names what is asked of whom.
        if (consent == CrashReporter::consentNotAsked)
        {
            // Asked for directly, because this start does not put the question by itself.
            app->askVersionCheckConsent();
            ASSERT_EQ (alerts->shown.size(), 1u);
            EXPECT_EQ (alerts->shown[0].title, "Check For Updates?");
            EXPECT_TRUE (alerts->shown[0].message.contains (service.getAddress() + "/api/korvel_version/"))
                << alerts->shown[0].message;
            ASSERT_TRUE (alerts->answer ("No Thanks"));
        }

        alerts.reset();
        stop();
    }

    // At the first start, "Yes, Check" allows it: the check runs three seconds later, and at every start after.
    ManualClock clock;
    engineOptions.clock = &clock;
    // With both consents unasked, the next start counts as the first one and puts both questions.
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentNotAsked },
                     { IDs::ConsentToVersionCheck, CrashReporter::consentNotAsked } });
    const auto requestsBefore = service.getRequestLines().size();
    // Plain start, without scripted alerts, so the questions appear as real windows that
    // openQuestion can find.
    start();

    // The order matters: the update question is expected only after the crash question has been
    // answered.
    for (auto [title, button] :
         { std::pair { "Allow Crash Reporting?", "No Thanks" }, std::pair { "Check For Updates?", "Yes, Check" } })
    {
        auto* question = openQuestion();
        ASSERT_NE (question, nullptr) << title;
        EXPECT_EQ (question->getName(), title);
        testing_support::findChild<juce::TextButton> (*question, button)->triggerClick();
        testing_support::pumpMessages();
    }

    // Consent alone sends nothing; the request waits for the clock to move on by three seconds.
    EXPECT_EQ (service.getRequestLines().size(), requestsBefore);
    clock.advance (3000);
    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return service.getRequestLines().size() > requestsBefore; }));
    stop();

    // A separate settings object, made after the program has stopped, shows that the answer was
    // stored and not just held in memory.
    ApplicationSettings stored { clock };
    EXPECT_EQ (stored.getPropertiesFile().getIntValue (IDs::ConsentToVersionCheck.toString()),
               CrashReporter::consentGiven);
}
