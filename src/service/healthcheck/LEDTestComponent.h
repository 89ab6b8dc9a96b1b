#pragma once

#include "service/healthcheck/LEDColourButton.h"
#include "service/healthcheck/LEDTestResult.h"
#include "ui/look/Labels.h"

#include <array>
#include <memory>
#include <vector>

class Glove;
class GloveHealthcheckComponent;

namespace Healthcheck
{
/**
    The LED page: the glove's LED shows the six test colours one after the
    other, in an order drawn when the page is built, and the tester answers
    what was seen. After the sixth answer the LED goes off, the record takes
    both sequences and the button page follows a second later.
*/
class LEDTestComponent final : public juce::Component
{
public:
    static constexpr int moveOnDelayMs = 1000;
    static constexpr juce::uint32 noColour = 0xff000000, otherColour = 0xff808080;

    /** Red, green, blue, yellow, magenta and white: the colours tested, in the buttons' order. */
    static const std::array<juce::Colour, 6> palette;

    LEDTestComponent (GloveHealthcheckComponent& wizard, Glove& glove);

    /** Records one answer for the colour now shown; answers after the sixth are ignored. */
    void processColourButtonClick (const juce::Colour& colour);

    void handleCommandMessage (int commandId) override;
    void resized() override;

    const std::vector<juce::Colour>& getShownOrder() const noexcept { return shownOrder; }
    const std::vector<juce::Colour>& getChosenColours() const noexcept { return chosenColours; }
    int getIndex() const noexcept { return index; }
    double getProgress() const noexcept { return progress; }
    LEDColourButton& getColourButton (int i) noexcept { return *colourButtons[(size_t) i]; }
    LEDTestResult& getResultCell (int i) noexcept { return *resultCells[(size_t) i]; }
    juce::TextButton& getNoColourButton() noexcept { return noColourButton; }
    juce::TextButton& getOtherColourButton() noexcept { return otherColourButton; }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::Label& getTitle() noexcept { return title; }
    juce::Label& getQuestion() noexcept { return question; }
    juce::Label& getResultsLabel() noexcept { return resultsLabel; }

private:
    void showOnGlove (juce::Colour colour);

    GloveHealthcheckComponent& wizard;
    Glove& glove;
    std::vector<juce::Colour> shownOrder, chosenColours;
    int index = 0;
    double progress = 0.0;
    BoldLabel title, question, resultsLabel;
    std::vector<std::unique_ptr<LEDColourButton>> colourButtons;
    juce::TextButton noColourButton { "No Colour" }, otherColourButton { "Other Colour" };
    std::vector<std::unique_ptr<LEDTestResult>> resultCells;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDTestComponent)
};
} // namespace Healthcheck
