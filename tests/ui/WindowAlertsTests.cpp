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
