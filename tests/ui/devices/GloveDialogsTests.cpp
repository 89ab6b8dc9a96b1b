/*
 * Exercises the two glove dialogs, the one for sleep and the one for LED behaviour, through their
 * buttons' handlers, and checks layout, wording and what reaches the simulated glove. The dialogs
 * are built on the fixture's glove, and tests that expect traffic call connect() first and then
 * look at the simulator or at linesSinceConnecting(). After a successful action the outcome text
 * is expected to be the one visible child left, which visibleChildren() turns into a single
 * comparison.
 */
#include "support/ComponentImages.h"
#include "support/OndoGloveCommandTest.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"
#include "ui/devices/LEDBehaviourComponent.h"
#include "ui/devices/PutGloveToSleepComponent.h"

using testing_support::OndoGloveCommandTest;

namespace
{
const juce::String sleepOutcome = "The glove has been told to sleep and will turn off shortly";
const juce::String confirmationError = "Please read the instructions and confirm in the text box above";

// Goes by the flag of the child itself, in child order. isVisible() ignores the parents, so this
// also works for a dialog that was never put on the desktop.
std::vector<juce::Component*> visibleChildren (juce::Component& parent)
{
    std::vector<juce::Component*> visible;

    for (auto* child : parent.getChildren())
        if (child->isVisible())
            visible.push_back (child);

    return visible;
}
} // namespace

using GloveDialogs = OndoGloveCommandTest;

TEST_F (GloveDialogs, TheSleepDialogShowsItsFormWithTheInstructions)
{
    PutGloveToSleepComponent dialog (*glove);

    EXPECT_EQ (dialog.getWidth(), 450);
    // The buttons end at 197 + 30 = 227, which leaves 24 below them, the same margin as at the
    // sides of the text.
    EXPECT_EQ (dialog.getHeight(), 251) << "every row and the buttons at their full heights";
    // Fatal, because the child positions checked next mean nothing with another count.
    ASSERT_EQ (dialog.getNumChildComponents(), 6);
    EXPECT_EQ (dialog.getChildComponent (0), &dialog.getText());
    EXPECT_EQ (dialog.getFirstButton().getButtonText(), "Cancel");
    EXPECT_EQ (dialog.getSecondButton().getButtonText(), "Proceed");
    EXPECT_EQ (dialog.getChildComponent (3), &dialog.getOutcome());
    EXPECT_EQ (dialog.getChildComponent (4), &dialog.getConfirmationBox());
    EXPECT_EQ (dialog.getChildComponent (5), &dialog.getErrorLine());
    EXPECT_TRUE (dialog.getText().getText().startsWith ("This will place your glove in Sleep Mode"));
    EXPECT_TRUE (dialog.getText().getText().endsWith (
        "turn on again.\n\nPlease type \"I understand\" below and select Proceed to continue."));
    EXPECT_EQ (dialog.getConfirmationBox().getStyle(), "TextBoxStylePrimary");
    EXPECT_FALSE (dialog.getOutcome().isVisible());
    // The six children less the hidden outcome.
    EXPECT_EQ (visibleChildren (dialog).size(), 5u);

    // Rows from the top, below the header: text, gap, box, gap, error line, gap, buttons.
    EXPECT_EQ (dialog.getText().getBounds(), juce::Rectangle<int> (24, 47, 402, 80));
    // Across, a box of 180 is centred in 450: (450 - 180) / 2 = 135. Down, the text ends at 47 +
    // 80 = 127 and a gap of 20 follows; the later gaps are 5 and 10, giving 172 and 197.
    EXPECT_EQ (dialog.getConfirmationBox().getBounds(), juce::Rectangle<int> (135, 147, 180, 20));
    EXPECT_EQ (dialog.getErrorLine().getBounds(), juce::Rectangle<int> (24, 172, 402, 15));
    EXPECT_EQ (dialog.getFirstButton().getBounds(), juce::Rectangle<int> (105, 197, 100, 30));
    EXPECT_EQ (dialog.getSecondButton().getX(), 245);

    testing_support::saveTestImage (testing_support::renderComponent (dialog), "PutGloveToSleepComponent");
}

TEST_F (GloveDialogs, OnlyThePhraseInAnyCasePutsTheGloveToSleep)
{
    // A fatal failure inside connect() returns from connect() alone, so the macro is needed to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE (connect());
    PutGloveToSleepComponent dialog (*glove);

    // A full stop at the end, a space in front, half the phrase and nothing at all: the text must
    // match as a whole and is not trimmed.
    for (auto* wrong : { "i understand.", " i understand", "understood", "" })
    {
        dialog.getConfirmationBox().setText (wrong, juce::dontSendNotification);
        // Calling the handler directly runs it before the next line, with no message loop needed.
        dialog.getSecondButton().onClick();
        EXPECT_EQ (dialog.getErrorLine().getText(), confirmationError) << wrong;
        EXPECT_TRUE (dialog.getOutcome().getText().isEmpty()) << wrong;
    }

    EXPECT_TRUE (linesSinceConnecting().empty()) << "nothing was sent";

    dialog.getConfirmationBox().setText ("I UNDERSTAND", juce::dontSendNotification);
    dialog.getSecondButton().onClick();

    EXPECT_EQ (dialog.getOutcome().getText(), sleepOutcome);
    EXPECT_EQ (visibleChildren (dialog), std::vector<juce::Component*> { &dialog.getOutcome() });
    EXPECT_EQ (dialog.getOutcome().getBounds(), juce::Rectangle<int> (24, 47 + (180 - 20) / 2, 402, 20));
    EXPECT_TRUE (simulator->isSwitchedOff());
}

TEST_F (GloveDialogs, WithoutAConnectionTheOutcomeSaysSoAndTheRefusalToo)
{
    PutGloveToSleepComponent unconnected (*glove);
    unconnected.getConfirmationBox().setText ("I understand", juce::dontSendNotification);
    unconnected.getSecondButton().onClick();
    EXPECT_EQ (unconnected.getOutcome().getText(), "No connection available to write to the glove");
    // The phrase was right, so the complaint belongs in the outcome and not in the error line.
    EXPECT_TRUE (unconnected.getErrorLine().getText().isEmpty());

    auto options = gloveOptions();
    // Has to be set before connect(), which takes the options for the simulated glove.
    options.agreesToSleep = false;
    ASSERT_NO_FATAL_FAILURE (connect (options));
    PutGloveToSleepComponent refused (*glove);
    refused.getConfirmationBox().setText ("i understand", juce::dontSendNotification);
    refused.getSecondButton().onClick();
    EXPECT_EQ (refused.getOutcome().getText(), "An error occurred while trying to put the glove to sleep");
}

TEST_F (GloveDialogs, ASmallSleepDialogShrinksItsRowsFromTheTopAndNoneGetsANegativeHeight)
{
    PutGloveToSleepComponent dialog (*glove);
    dialog.setSize (200, 100);

    for (auto* child : dialog.getChildren())
        EXPECT_GE (child->getHeight(), 0) << child->getName();

    // Width 200 - 2 * 24 = 152, and height 100 - 47 - 24 = 29. The text wants 80, so it takes all
    // of that and the rows after it get 0.
    EXPECT_EQ (dialog.getText().getBounds(), juce::Rectangle<int> (24, 47, 152, 29)) << "what is left below the header";
    EXPECT_EQ (dialog.getConfirmationBox().getHeight(), 0);
    EXPECT_EQ (dialog.getFirstButton().getHeight(), 0);

    // Smaller than the two side margins together (48) and than the header offset (47), so a plain
    // subtraction would go below zero.
    dialog.setSize (40, 40);

    for (auto* child : dialog.getChildren())
        EXPECT_GE (child->getHeight(), 0);
}

TEST_F (GloveDialogs, CancelClosesTheWindowAndSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    auto* dialog = new PutGloveToSleepComponent (*glove);
    auto* window =
        UserInterface::serviceOf<DialogWindowManager> (*engine)->openDialogWindow ("Put Glove To Sleep", dialog);
    ASSERT_NE (window, nullptr);
    // Turns null when the window is deleted, so the wait below can see the closing without
    // touching a dead pointer.
    juce::Component::SafePointer<juce::DialogWindow> open (window);

    // The right phrase is entered so that Cancel alone, and not a missing confirmation, is the
    // reason nothing is sent.
    dialog->getConfirmationBox().setText ("I understand", juce::dontSendNotification);
    dialog->getFirstButton().onClick();

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return open == nullptr; }));
    EXPECT_TRUE (linesSinceConnecting().empty());
}

TEST_F (GloveDialogs, TheLedDialogSetsEitherBehaviourAndShowsTheOutcome)
{
    ASSERT_NO_FATAL_FAILURE (connect());

    struct Case
    {
        bool second;
        std::string line;
        bool overridden;
    };

    for (auto& c : { Case { false, R"({"override_leds_enabled":false})", false },
                     Case { true, R"({"override_leds_enabled":true})", true } })
    {
        // Moves the start of linesSinceConnecting() past earlier traffic, so that index 0 is this
        // round's command. Otherwise the second round would compare against the first round's
        // line.
        firstLine = simulator->receivedLines().size();
        LEDBehaviourComponent dialog (*glove);
        EXPECT_EQ (dialog.getNumChildComponents(), 4);
        (c.second ? dialog.getSecondButton() : dialog.getFirstButton()).onClick();

        EXPECT_EQ (dialog.getOutcome().getText(), "The glove was updated successfully") << c.line;
        ASSERT_FALSE (linesSinceConnecting().empty());
        EXPECT_EQ (linesSinceConnecting()[0], c.line);
        EXPECT_EQ (simulator->areStatusLedsOverridden(), c.overridden);
        EXPECT_EQ (visibleChildren (dialog), std::vector<juce::Component*> { &dialog.getOutcome() });
    }

    // The same glove object is used again, now without a connection, so the dialog has to notice
    // this when the button is pressed.
    glove->disconnect();
    LEDBehaviourComponent unconnected (*glove);
    unconnected.getSecondButton().onClick();
    EXPECT_EQ (unconnected.getOutcome().getText(), "No connection available to write to the glove");
    testing_support::saveTestImage (testing_support::renderComponent (unconnected), "LEDBehaviourOutcome");
}
