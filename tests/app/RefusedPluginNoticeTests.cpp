// A processor plug-in the program refuses at start is said on the screen, not
// on standard error alone: once, in a notice that leaves the keys where they are.

#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "support/TestProcessors.h"
#include "ui/WindowAlerts.h"

namespace
{
using RefusedPluginNoticeTest = ApplicationTest;

int timesIn (const juce::String& text, const juce::String& part)
{
    int count = 0;

    for (auto at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
        ++count;

    return count;
}
} // namespace

TEST_F (RefusedPluginNoticeTest, APluginRefusedAtStartIsSaidOnceInANoticeThatTakesNoKeys)
{
    const auto folder = ProcessorFactory::getProcessorsFolder();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("broken.processor").replaceWithText ("not a library"));
    test_processors::install (test_processors::noExport, "no-export.processor");
    test_processors::install (test_processors::scaler, "scaler.processor");

    ASSERT_NE (startShowingMainComponent(), nullptr);
    auto* alerts = dynamic_cast<WindowAlerts*> (&engine().getAlerts());
    ASSERT_NE (alerts, nullptr);
    auto* notice = alerts->findNotice ("Processor Plug-In Not Loaded");
    ASSERT_NE (notice, nullptr) << "the refusal was not said on the screen";

    const auto text = notice->getNotice().getText();
    EXPECT_EQ (timesIn (text, "\"broken.processor\" in " + folder.getFullPathName() + " was not loaded"), 1) << text;
    EXPECT_EQ (timesIn (text, "\"no-export.processor\""), 1) << text;
    EXPECT_EQ (timesIn (text, "scaler.processor"), 0) << text;
    EXPECT_NE (engine().processors().create ("scaler"), nullptr);

    // It takes no keys: nothing modal, and the main window keeps the keyboard.
    auto* main = app->getMainWindow();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([main] { return main->getPeer()->isFocused(); }));
    testing_support::pumpMessages();
    EXPECT_FALSE (notice->getPeer()->isFocused()) << "the notice took the keyboard";
    EXPECT_TRUE (main->getPeer()->isFocused());

    // Once: a new project says nothing again, nor does anything after the notice was closed.
    EXPECT_TRUE (invoke (CommandIDs::newProject));
    testing_support::pumpMessages();
    ASSERT_EQ (alerts->findNotice ("Processor Plug-In Not Loaded"), notice);
    EXPECT_EQ (notice->getNotice().getText(), text);

    auto* ok = testing_support::findChild<juce::TextButton> (notice->getNotice(), "OK");
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    testing_support::pumpMessages();
    EXPECT_TRUE (invoke (CommandIDs::newProject));
    testing_support::pumpMessages();
    EXPECT_EQ (alerts->findNotice ("Processor Plug-In Not Loaded"), nullptr);
}
