#include "OwnWindowManager.h"
#include "XSession.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "ui/WindowAlerts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

TEST (WindowAlerts, TextFieldsAnswerWithWhatWasTyped)
{
    WindowAlerts alerts;
    int result = -1;
    juce::StringArray answer;

    AlertSpec spec;
    spec.title = "Hi";
    spec.message = "Please Enter Your Name";
    spec.textFields = { { "Name", {} }, { "Place", "Here" } };
    spec.buttons = { { "Ok", 1 } };
    alerts.showWithTextFields (spec,
                               [&] (int r, const juce::StringArray& texts)
                               {
                                   result = r;
                                   answer = texts;
                               });

    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Hi");
    testing_support::saveTestImage (testing_support::renderComponent (*window), "AlertWithTextField");

    window->getTextEditor ("Name")->setText ("Ada");
    testing_support::findChild<juce::TextButton> (*window, "Ok")->triggerClick();
    testing_support::pumpMessages();

    EXPECT_EQ (result, 1);
    EXPECT_EQ (answer, juce::StringArray ({ "Ada", "Here" }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (WindowAlerts, AClickOnlyButtonAnswersToNoKey)
{
    WindowAlerts alerts;
    AlertSpec spec;
    spec.title = "Open Attached Files?";
    spec.message = "This preset carries 2 files.";
    spec.buttons = { { "Open", 1, true }, { "Don't Open", 0 } };

    const auto answerTo = [&] (const juce::KeyPress& key)
    {
        int result = -1;
        alerts.show (spec, [&result] (int r) { result = r; });
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        EXPECT_NE (window, nullptr);

        if (window == nullptr)
            return result;

        EXPECT_FALSE (testing_support::findChild<juce::TextButton> (*window, "Open")->getWantsKeyboardFocus());

        // As the key reaches the window from the desktop: to whatever holds the focus, then up its parents.
        auto* peer = window->getPeer();
        EXPECT_NE (peer, nullptr);

        if (peer != nullptr)
            peer->handleKeyPress (key);

        testing_support::pumpMessages();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << key.getTextDescription();
        return result;
    };

    EXPECT_EQ (answerTo (juce::KeyPress (juce::KeyPress::returnKey)), 0);
    EXPECT_EQ (answerTo (juce::KeyPress (juce::KeyPress::escapeKey)), 0);

    // Only a click on Open answers with it.
    int clicked = -1;
    alerts.show (spec, [&clicked] (int r) { clicked = r; });
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    testing_support::findChild<juce::TextButton> (*window, "Open")->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (clicked, 1);
}

namespace
{
/** A list of an alert's buttons in the program's sources, as written there. */
struct WrittenButtons
{
    juce::String where;
    std::vector<AlertSpec::Button> buttons;
};

/**
    Every list of an alert's buttons in the program's sources ({ { "OK", 1 }, { "Cancel", 0 } }), with the results
    that a file names (cancel = 0) read from that file.
*/
std::vector<WrittenButtons> findButtonListsInTheSources()
{
    const std::regex button (R"(\{\s*("[^"]*"|\w+)\s*,\s*([\w:]+)\s*(,\s*true\s*)?\})");
    const std::regex list (
        R"(\{\s*\{\s*("[^"]*"|\w+)\s*,\s*[\w:]+\s*(,\s*true\s*)?\}(\s*,\s*\{\s*("[^"]*"|\w+)\s*,\s*[\w:]+\s*(,\s*true\s*)?\})*\s*\})");
    std::vector<WrittenButtons> found;

    for (const auto& file : juce::File (KORVEL_PROGRAM_SOURCES).findChildFiles (juce::File::findFiles, true, "*.cpp"))
    {
        const auto text = file.loadFileAsString().toStdString();

        const auto resultOf = [&text] (const std::string& written) -> std::optional<int>
        {
            if (std::regex_match (written, std::regex (R"(-?\d+)")))
                return std::stoi (written);

            std::smatch named;

            if (std::regex_search (text, named, std::regex ("\\b" + written + R"(\s*=\s*(-?\d+))")))
                return std::stoi (named[1]);

            return std::nullopt;
        };

        for (auto it = std::sregex_iterator (text.begin(), text.end(), list); it != std::sregex_iterator(); ++it)
        {
            const auto listText = it->str();

            // Only lists of texts or names of texts with results: other brace lists of pairs are left out.
            if (listText.find ('"') == std::string::npos)
                continue;

            WrittenButtons written { file.getFileName() + ":" +
                                         juce::String (std::count (text.begin(), text.begin() + it->position(), '\n') +
                                                       1),
                                     {} };
            bool allRead = true;

            for (auto b = std::sregex_iterator (listText.begin(), listText.end(), button); b != std::sregex_iterator();
                 ++b)
            {
                const auto result = resultOf ((*b)[2].str());
                allRead = allRead && result.has_value();
                written.buttons.push_back (
                    { juce::String ((*b)[1].str()).unquoted(), result.value_or (-1), (*b)[3].matched });
            }

            if (allRead)
                found.push_back (written);
        }
    }

    return found;
}

/** Shows the alert, presses the key in it as the desktop hands it on, and answers with what the alert answered. */
int answerOf (const AlertSpec& spec, const juce::KeyPress& key)
{
    WindowAlerts alerts;
    int result = -100;
    alerts.show (spec, [&result] (int r) { result = r; });

    if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
    {
        window->getPeer()->handleKeyPress (key);
        testing_support::pumpMessages();

        if (juce::Component::getCurrentlyModalComponent() == window)
        {
            window->exitModalState (-200);
            testing_support::pumpMessages();
        }
    }

    return result;
}
} // namespace

// Rename Scene lists Cancel first: Return threw the typed name away and Escape applied it. In every question the
// program asks, Return answers with its first choice and Escape with its refusal (or as closing the window does).
TEST (WindowAlerts, InEveryQuestionOfTheProgramReturnIsItsChoiceAndEscapeItsRefusal)
{
    const juce::StringArray refusals { "Cancel", "cancel", "No", "No Thanks", "Don't Open" };
    const auto lists = findButtonListsInTheSources();
    int questions = 0;

    for (const auto& written : lists)
    {
        SCOPED_TRACE (written.where.toStdString());
        AlertSpec spec;
        spec.title = "Question";
        spec.message = written.where;
        spec.buttons = written.buttons;

        std::optional<int> choice, refusal;

        for (const auto& b : written.buttons)
        {
            if (refusals.contains (b.text))
                refusal = b.result;
            else if (! b.clickOnly && ! choice.has_value())
                choice = b.result;
        }

        questions += written.buttons.size() > 1 ? 1 : 0;
        EXPECT_EQ (answerOf (spec, juce::KeyPress (juce::KeyPress::returnKey)), choice.value_or (refusal.value_or (0)))
            << "Return";
        EXPECT_EQ (answerOf (spec, juce::KeyPress (juce::KeyPress::escapeKey)), refusal.value_or (0)) << "Escape";
    }

    // The sources were read: the program asks many questions.
    EXPECT_GE (questions, 15);
}

// What comes from outside while the user works: one window for each title, which takes no input away.
TEST (WindowAlerts, NoticesOfOneTitleShareAWindowThatIsNotModal)
{
    WindowAlerts alerts;
    AlertSpec first, second;
    first.title = second.title = "Remote Control Message Ignored";
    first.message = "The first mistake.";
    second.message = "The second mistake.";
    first.buttons = { { "OK", 0 } };

    alerts.tell (first);
    alerts.tell (second);
    testing_support::pumpMessages();

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    auto* window = alerts.findNotice (first.title);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->getNotice().getText().contains ("The first mistake."));
    EXPECT_TRUE (window->getNotice().getText().contains ("The second mistake."));

    int windows = 0;

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        windows += juce::Desktop::getInstance().getComponent (i)->getName() == first.title ? 1 : 0;

    EXPECT_EQ (windows, 1);

    // Its OK closes it; the next notice opens it again, with only what is new.
    testing_support::findChild<juce::TextButton> (*window, "OK")->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (alerts.findNotice (first.title), nullptr);

    AlertSpec third = second;
    third.message = "The third mistake.";
    alerts.tell (third);
    ASSERT_NE (alerts.findNotice (first.title), nullptr);
    EXPECT_EQ (alerts.findNotice (first.title)->getNotice().getText(), "The third mistake.");
    alerts.closeNotices();
}

// A notice of work underway says what is known as it goes on, and goes with the work.
TEST (WindowAlerts, ANoticeSaidAnewChangesInPlaceAndOneTakenBackLeavesTheOthersOfItsTitleOrItsWindowCloses)
{
    WindowAlerts alerts;
    const AlertSpec song { "Saving Takes Long", "Still writing Song.", AlertSpec::Icon::warning, {} };
    const AlertSpec songStalled { "Saving Takes Long", "Song: no answer.", AlertSpec::Icon::warning, {} };
    const AlertSpec set { "Saving Takes Long", "Still writing Set.", AlertSpec::Icon::warning, {} };

    alerts.tell (song);
    alerts.tell (set);
    alerts.retell (song, songStalled);
    auto* window = alerts.findNotice (song.title);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getNotice().getText(), "Song: no answer.\n\nStill writing Set.");

    alerts.untell (songStalled);
    ASSERT_EQ (alerts.findNotice (song.title), window);
    EXPECT_EQ (window->getNotice().getText(), "Still writing Set.");

    alerts.untell (set);
    EXPECT_EQ (alerts.findNotice (song.title), nullptr);

    // One the user closed stays closed when it is said anew.
    alerts.tell (song);
    testing_support::findChild<juce::TextButton> (*alerts.findNotice (song.title), "OK")->triggerClick();
    testing_support::pumpMessages();
    alerts.retell (song, songStalled);
    EXPECT_EQ (alerts.findNotice (song.title), nullptr);
    alerts.closeNotices();
}

namespace
{
/** A window the user types in, as the main window is while a notice comes. */
class TypingWindow final : public juce::DocumentWindow
{
public:
    TypingWindow() : juce::DocumentWindow ("Typing", juce::Colours::grey, 0, true)
    {
        setUsingNativeTitleBar (true);
        editor.setSize (300, 40);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
        toFront (true);
    }

    ~TypingWindow() override { clearContentComponent(); }

    juce::TextEditor editor;
};

using WindowAlertsOnScreen = UnderWindowManagerOrNone;

AlertSpec makeSpec (const char* title, std::vector<AlertSpec::Button> buttons)
{
    AlertSpec spec;
    spec.title = title;
    spec.message = juce::String (title) + ".";
    spec.buttons = std::move (buttons);
    return spec;
}
} // namespace

// A remote controller's mistakes arrive while the performer types: the keyboard stays where they type, in the
// program (the focused editor) and on the screen (the window the X server sends the keys to), new window or old.
TEST_P (WindowAlertsOnScreen, ANoticeLeavesTheKeyboardInTheWindowTheUserTypesIn)
{
    TypingWindow typing;

    // Once the window is on the screen (a window manager maps it in its own time), the user gives it the keyboard, as
    // a click in it would; it takes it once the server has told it so (the window, given the keys by a window manager
    // as it maps it, may hand them to none of its components), and then the editor in it.
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [this] { return XSession::placeOf (screen.getStackedTitles(), "Typing") >= 0; }, 60000));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [this, &typing]
        {
            if (typing.getPeer()->isFocused())
                return true;

            screen.focus ({ (unsigned long) typing.getPeer()->getNativeHandle(), {}, {} });
            return false;
        },
        60000));
    typing.editor.grabKeyboardFocus();
    ASSERT_TRUE (typing.editor.hasKeyboardFocus (false));
    ASSERT_TRUE (typing.getPeer()->isFocused());

    WindowAlerts alerts;
    const auto notice = makeSpec ("Remote Control Message Ignored", { { "OK", 0 } });

    for (const auto* told : { "opened", "added to" })
    {
        alerts.tell (notice);
        ASSERT_NE (alerts.findNotice (notice.title), nullptr) << told;

        // On the screen, and whatever a window manager does with a new window done.
        testing_support::runMessageLoopUntil (
            [this, &notice] { return XSession::placeOf (screen.getStackedTitles(), notice.title.toStdString()) >= 0; },
            20000);
        screen.waitForProgramsToRest();
        testing_support::pumpMessages();
        EXPECT_TRUE (typing.editor.hasKeyboardFocus (false)) << told;
        EXPECT_TRUE (typing.getPeer()->isFocused()) << "the notice's window took the keys, " << told;
    }

    alerts.closeNotices();
}

// "File Not Read Whole" came over "Import Posture names?" and hid it.
TEST_P (WindowAlertsOnScreen, AnAlertThatAsksNothingWaitsWhileAQuestionIsOpenAndANoticeStandsBehindIt)
{
    WindowAlerts alerts;
    std::vector<juce::String> answered;
    const auto note = [&answered] (const char* what) { return [&answered, what] (int) { answered.push_back (what); }; };

    alerts.show (makeSpec ("Import Posture names?", { { "Yes", 1 }, { "No", 0 } }), note ("question"));
    alerts.show (makeSpec ("File Not Read Whole", { { "OK", 1 } }), note ("notice"));
    alerts.tell (makeSpec ("Remote Control Message Ignored", { { "OK", 0 } }));

    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    ASSERT_EQ (question->getName(), "Import Posture names?") << "hidden by the alert that asks nothing";

    // On the screen: the question on top, the told notice behind it, the other alert not yet. The program's requests
    // reach the X server a moment after it made them.
    std::vector<std::string> titles;
    testing_support::runMessageLoopUntil (
        [&]
        {
            titles = screen.getStackedTitles();
            const auto notice = XSession::placeOf (titles, "Remote Control Message Ignored");
            return notice >= 0 && XSession::placeOf (titles, "Import Posture names?") > notice;
        },
        20000);
    EXPECT_GE (XSession::placeOf (titles, "Remote Control Message Ignored"), 0);
    EXPECT_GT (XSession::placeOf (titles, "Import Posture names?"),
               XSession::placeOf (titles, "Remote Control Message Ignored"))
        << "the notice stands over the question";
    EXPECT_EQ (XSession::placeOf (titles, "File Not Read Whole"), -1);

    // Answered, the question goes and the alert that waited comes.
    testing_support::findChild<juce::TextButton> (*question, "No")->triggerClick();
    testing_support::pumpMessages();
    auto* notice = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "File Not Read Whole");
    testing_support::findChild<juce::TextButton> (*notice, "OK")->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (answered, (std::vector<juce::String> { "question", "notice" }));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // A question that comes while such an alert is open stands over it.
    alerts.show (makeSpec ("File Not Read Whole", { { "OK", 1 } }), note ("second notice"));
    alerts.show (makeSpec ("Import Posture names?", { { "Yes", 1 }, { "No", 0 } }), note ("second question"));
    question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Import Posture names?");

    while (auto* open = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
    {
        open->exitModalState (0);
        testing_support::pumpMessages();
    }

    alerts.closeNotices();
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, WindowAlertsOnScreen, ::testing::Values (false, true), nameWindowManagerRun);
