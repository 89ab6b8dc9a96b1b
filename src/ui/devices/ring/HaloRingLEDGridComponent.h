#pragma once

#include "ui/mapping/DeviceOutputComponent.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** One LED of the ring's grid: white while lit, dark otherwise. */
class HaloLEDComponent : public juce::Component
{
public:
    HaloLEDComponent() = default;

    /** A new state is stored, repainted and reported to onStateChange; the same state does nothing. */
    void setState (bool shouldBeLit);
    bool getState() const noexcept { return lit; }

    void paint (juce::Graphics& g) override;

    /** Handed on to the grid as well, so that a stroke begun on this LED carries on over the others. */
    void mouseDrag (const juce::MouseEvent& event) override;

    std::function<void (bool)> onStateChange;

private:
    bool lit = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloLEDComponent)
};

/**
    The editor of the ring's "Update LEDs" value: its 5 x 9 LEDs, switched by
    a click or by a stroke of the mouse (on when it starts on a dark LED, off
    when it starts on a lit one), ten digits, six shapes and "Clear". Every
    change writes the whole grid as the framework's memory-block text, 45
    bytes of 1 (lit) or 0 (dark), row by row from the top left.
*/
class HaloRingLEDGridComponent : public DeviceOutputComponent
{
public:
    static constexpr int numRows = 5, numColumns = 9, numLeds = numRows * numColumns;
    using Pattern = std::array<std::uint8_t, numLeds>;

    HaloRingLEDGridComponent();
    ~HaloRingLEDGridComponent() override;

    /** "Heart", "Square", "Diamond", "Triangle", "Face" and "Stripes". */
    static const juce::StringArray& getShapeNames();
    static const std::array<Pattern, 10>& getDigitPatterns();
    static const std::array<Pattern, 6>& getShapePatterns();

    /** Shows a stored value; one that is not 45 bytes shows as all dark, one without "." changes nothing. */
    void displayOutputValue (juce::var value) override;

    /** Lights the LEDs of the pattern and darkens the others, then writes the grid once more. */
    void applyPattern (const Pattern& pattern);
    void applyDigit (int digit);
    void applyShape (int shape);

    /** Darkens every lit LED; a dark grid writes nothing. */
    void clearLeds();

    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

    HaloLEDComponent& getLed (int index) { return *cells[(size_t) index]; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getDigitButton (int digit) { return *digitButtons[(size_t) digit]; }
    juce::TextButton& getShapeButton (int shape) { return *shapeButtons[(size_t) shape]; }
    const juce::MemoryBlock& getLedBlock() const noexcept { return ledBlock; }

    /** The LED block's width: 9 cells of 10 pixels and 8 gaps of 2. */
    static constexpr int ledBlockWidth = 106, cellSize = 10, cellGap = 2, buttonHeight = 15, buttonGap = 2;

private:
    void setLed (int index, std::uint8_t value);
    void writeBlock();
    void resetLeds();
    void strokeOver (const juce::MouseEvent& event);

    std::vector<std::unique_ptr<HaloLEDComponent>> cells;
    std::array<bool, numLeds> visitedInStroke {};
    juce::MemoryBlock ledBlock;
    juce::TextButton clearButton;
    std::vector<std::unique_ptr<juce::TextButton>> digitButtons, shapeButtons;

    enum StrokeMode
    {
        noStroke = 0,
        switchingOn = 1,
        switchingOff = 2
    };

    int strokeMode = noStroke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloRingLEDGridComponent)
};
