/*
 * Tests what the user sees when a preset's attached files are installed: the progress window with
 * its Cancel button, and the question whether to open the files afterwards. The progress tests
 * call show, which returns a handle for the running unpack; the window belongs to that handle and
 * closes when it is released, while a callback counts cancellations. The question test installs a
 * real preset with real alert windows, but a recording opener takes the place of the system, so no
 * document is launched.
 */
#include "presets/PresetAttachments.h"
#include "presets/PresetTestHelpers.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/RecordingFileOpener.h"
#include "support/TemporaryFolder.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/WindowAlerts.h"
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

    // Looks through direct children only and returns the first of the wanted type, or null.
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

/** A preset's files installed with the program's own alert windows, and documents opened only on record. */
class AttachedFilesQuestionTest : public EngineTest
{
protected:
    // Runs before SetUp, so the recording opener is in place before anything there can ask for
    // one.
    AttachedFilesQuestionTest() { platformSeams.set<FileOpener> (&opener); }

    // Gives the engine alerts that open real modal windows, which the test can then answer by
    // keyboard.
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    WindowAlerts alerts;
    RecordingFileOpener opener;
    testing_support::TemporaryFolder temporary;
};
} // namespace

TEST_F (AttachedFilesQuestionTest, ReturnOnTheOneQuestionForEveryAttachedFileOpensNone)
{
    juce::ValueTree tree (IDs::PRESET);
    Preset preset (*engine, tree);
    auto list = tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST);

    // Five files of the same type, so asking once for each file would be told apart from asking
    // once for all.
    for (auto* name : { "a.txt", "b.txt", "c.txt", "d.txt", "e.txt" })
        list.appendChild (
            juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                             { { IDs::ResourceType, "0" },
                               { IDs::FileName, name },
                               { IDs::FileData, PresetAttachments::encode (juce::MemoryBlock ("x", 1)) } }),
            nullptr);

    // The install has already succeeded here although the question is still open: the files are
    // installed whatever the answer.
    ASSERT_EQ (preset_testing::installAndWait (preset, temporary.get()).answer, std::optional<bool> (true));

    auto* question = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Open Attached Files?");
    ASSERT_NE (question->getPeer(), nullptr);
    // Sent through the window's peer like a real key, so Return presses whichever button the alert
    // has tied to it.
    question->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    testing_support::pumpMessages();

    // Answered, with nothing opened and no second question.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_TRUE (opener.launched.empty());
}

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
    // The window is still there after the first click, so a second one is possible; the count must
    // stay at 1.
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
    // Escape takes the dialog's closing path instead of the Cancel button, and has to reach the
    // same callback.
    lastWindow()->escapeKeyPressed();
    testing_support::pumpMessages();
    EXPECT_EQ (cancelled, 2);
    // The handle outlives the window closed by the user; releasing it must not count a third
    // cancellation.
    again.reset();
    EXPECT_EQ (cancelled, 2);
}
