#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "ui/WindowAlerts.h"

#include <gtest/gtest.h>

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
