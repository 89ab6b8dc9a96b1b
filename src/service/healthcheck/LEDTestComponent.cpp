/*
 * Runs the LED test as a small sequence driven by the tester's clicks. Command 1 puts the first
 * colour of a shuffled order on the glove; each click is then stored, marked in its result cell
 * and followed by the next colour. The index ties it together: it is the position of the colour
 * now shown, of the next answer and of the cell to fill. The last answer hands both sequences to
 * the wizard, which is told to change page after a delay.
 */
#include "service/healthcheck/LEDTestComponent.h"

#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"
#include "ui/look/ThemeColours.h"

#include <algorithm>
#include <random>

namespace Healthcheck
{
const std::array<juce::Colour, 6> LEDTestComponent::palette { juce::Colour (0xffff0000), juce::Colour (0xff00ff00),
                                                              juce::Colour (0xff0000ff), juce::Colour (0xffffff00),
                                                              juce::Colour (0xffff00ff), juce::Colour (0xffffffff) };

LEDTestComponent::LEDTestComponent (GloveHealthcheckComponent& wizardToFill, Glove& gloveUnderTest)
    : wizard (wizardToFill),
      glove (gloveUnderTest),
      shownOrder (palette.begin(), palette.end())
{
    // Only the copy in shownOrder is shuffled, so each palette colour is shown exactly once while
    // the buttons keep their fixed order and give no hint.
    std::random_device seed;
    std::mt19937 random (seed());
    std::shuffle (shownOrder.begin(), shownOrder.end(), random);

    setUpTitle (title, "LED");
    setUpCaption (question, "What colour is the LED?", 16.0f, true);
    setUpCaption (resultsLabel, "Results:", 20.0f, true);

    for (auto* label : { &title, &question, &resultsLabel })
        addAndMakeVisible (*label);

    for (const auto& colour : palette)
    {
        auto button = std::make_unique<LEDColourButton> (colour);
        // The colour is captured by value, so the button's answer does not depend on the loop's
        // reference.
        button->onClick = [this, colour] { processColourButtonClick (colour); };
        addAndMakeVisible (*button);
        colourButtons.push_back (std::move (button));
    }

    noColourButton.setColour (juce::TextButton::buttonColourId, juce::Colour (noColour));
    otherColourButton.setColour (juce::TextButton::buttonColourId, juce::Colour (otherColour));
    noColourButton.onClick = [this] { processColourButtonClick (juce::Colour (noColour)); };
    otherColourButton.onClick = [this] { processColourButtonClick (juce::Colour (otherColour)); };
    addAndMakeVisible (noColourButton);
    addAndMakeVisible (otherColourButton);

    // One cell per colour shown, so that the index of an answer is also the index of its cell.
    for (size_t i = 0; i < shownOrder.size(); ++i)
    {
        resultCells.push_back (std::make_unique<LEDTestResult> (glove.getDeviceManager().getEngine()));
        addAndMakeVisible (*resultCells.back());
    }

    progressBar.setColour (juce::ProgressBar::backgroundColourId, getThemedColour (23, 36));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, getColourForId (ColourIds::accent));
    addAndMakeVisible (progressBar);
}

void LEDTestComponent::showOnGlove (juce::Colour colour)
{
    const ArgbColour argb (colour.getARGB());
    glove.updateLedColour (argb);
    glove.updateDeviceWithColour (argb);
}

// Command 1 starts the test; until it arrives the constructor has shown nothing on the glove.
// Answers are dropped and the index goes back to the first colour, but the order stays as drawn at
// construction.
void LEDTestComponent::handleCommandMessage (int commandId)
{
    if (commandId != 1)
        return;

    chosenColours.clear();
    index = 0;
    showOnGlove (shownOrder.front());
}

void LEDTestComponent::processColourButtonClick (const juce::Colour& colour)
{
    const auto count = (int) shownOrder.size();

    // The page stays visible for a second after the last answer; a click in that time would
    // otherwise index past the end of the cells and the order.
    if (index >= count)
        return;

    chosenColours.push_back (colour);
    // The comparison is on the full ARGB value. Black and grey are not in the palette, so "No
    // Colour" and "Other Colour" always mark the cell wrong.
    resultCells[(size_t) index]->setState (
        colour.getARGB() == shownOrder[(size_t) index].getARGB() ? LEDTestResult::right : LEDTestResult::wrong);
    ++index;
    // The progress bar reads this variable by reference, so storing the value is enough to move
    // it: 1/6 after the first answer, 1.0 after the sixth.
    progress = (double) index / (double) count;

    if (index < count)
    {
        showOnGlove (shownOrder[(size_t) index]);
        return;
    }

    showOnGlove (juce::Colour (noColour));
    wizard.setLedResults (shownOrder, chosenColours);

    // The page may be deleted during the delay. The safe pointer then becomes null and the wizard
    // is not told to move on.
    juce::Component::SafePointer<LEDTestComponent> self (this);
    glove.getDeviceManager().getEngine().callAfterDelay (moveOnDelayMs,
                                                         [self]
                                                         {
                                                             if (self != nullptr)
                                                                 self->wizard.showPage (
                                                                     GloveHealthcheckComponent::buttonTestPage);
                                                         });
}

void LEDTestComponent::resized()
{
    auto content = getLocalBounds().withTrimmedTop (30).withTrimmedBottom (30);
    progressBar.setBounds (content.removeFromBottom (20));

    const auto w = getWidth();
    constexpr int blockWidth = 280, buttonSide = 80, gap = 20;
    // The block is three 80-pixel buttons and two 20-pixel gaps wide, 280 in all, and is centred.
    const auto blockX = (w - blockWidth) / 2;

    auto y = content.getY() + 20;
    title.setBounds (0, y, w, titleHeight);
    y = title.getBottom() + 30;
    question.setBounds (0, y, w, 30);
    y = question.getBottom() + 20;

    for (size_t i = 0; i < colourButtons.size(); ++i)
    {
        // Three buttons to a row: button 4 lands in column 1 of row 1, both counted from 0.
        const auto column = (int) i % 3, row = (int) i / 3;
        colourButtons[i]->setBounds (blockX + column * (buttonSide + gap), y + row * (buttonSide + gap), buttonSide,
                                     buttonSide);
    }

    y = colourButtons.back()->getBottom() + 20;
    noColourButton.setBounds (blockX, y, 130, 30);
    otherColourButton.setBounds (noColourButton.getRight() + 20, y, 130, 30);
    y = noColourButton.getBottom() + 25;
    resultsLabel.setBounds (blockX, y, blockWidth, 20);
    y = resultsLabel.getBottom() + 20;

    // The cells are squares of at most 40, smaller when the page leaves less room above the progress bar.
    const auto cellCount = (int) resultCells.size();
    // With six cells and five gaps of 20, a width of 400 leaves (400 - 100) / 6 = 50 and is capped
    // at 40, while 250 gives 25. The lower limit of 0 avoids negative sizes on a tiny page.
    const auto side =
        juce::jlimit (0, 40, juce::jmin (progressBar.getY() - 5 - y, (w - (cellCount - 1) * gap) / cellCount));
    const auto rowWidth = cellCount * side + (cellCount - 1) * gap;
    auto x = (w - rowWidth) / 2;

    for (auto& cell : resultCells)
    {
        cell->setBounds (x, y, side, side);
        x += side + gap;
    }
}
} // namespace Healthcheck
