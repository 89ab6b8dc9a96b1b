#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/presets/AttachmentUnpackProgressWindow.h"

namespace
{
class AttachmentUnpackProgressWindowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        progress = std::make_unique<AttachmentUnpackProgressWindow> (*engine);
    }

    /** The window of the engine's user interface opened last, while it is open. */
    juce::DialogWindow* lastWindow()
    {
        const auto& windows = UserInterface::serviceOf<DialogWindowManager> (*engine)->getWindows();
        return windows.isEmpty() ? nullptr : windows.getLast().getComponent();
    }

    template <typename Child>
    static Child* childIn (juce::DialogWindow& window)
    {
        for (auto* child : window.getContentComponent()->getChildren())
            if (auto* found = dynamic_cast<Child*> (child))
                return found;

        return nullptr;
    }

    std::unique_ptr<AttachmentUnpackProgressWindow> progress;
};
} // namespace

TEST_F (AttachmentUnpackProgressWindowTest, ALongUnpackShowsItsBarAndCancelOrClosingTheWindowStopsItOnce)
{
    int cancelled = 0;
    auto shown = progress->show ("Big Set", [&cancelled] { ++cancelled; });
    testing_support::pumpMessages();

    auto* window = lastWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Installing Preset Files");
    ASSERT_NE (childIn<juce::Label> (*window), nullptr);
    EXPECT_TRUE (childIn<juce::Label> (*window)->getText().contains ("\"Big Set\""));
    EXPECT_NE (childIn<juce::ProgressBar> (*window), nullptr);
    auto* cancel = childIn<juce::TextButton> (*window);
    ASSERT_NE (cancel, nullptr);
    EXPECT_EQ (cancel->getButtonText(), "Cancel");

    shown->setProgress (0.5);
    cancel->triggerClick();
    testing_support::pumpMessages();
    cancel->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (cancelled, 1);

    // The unpack over, its window goes without a word of cancelling.
    shown.reset();
    testing_support::pumpMessages();
    EXPECT_EQ (lastWindow(), nullptr);
    EXPECT_EQ (cancelled, 1);

    // Closed by the user, the window stops the unpack too.
    auto again = progress->show ("Big Set", [&cancelled] { ++cancelled; });
    testing_support::pumpMessages();
    ASSERT_NE (lastWindow(), nullptr);
    lastWindow()->escapeKeyPressed();
    testing_support::pumpMessages();
    EXPECT_EQ (cancelled, 2);
    again.reset();
    EXPECT_EQ (cancelled, 2);
}
