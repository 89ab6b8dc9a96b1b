/*
 * Edits the ring's LEDs as cells that hold the visible state, beside a block of bytes that holds
 * the value to write. A stroke or a button changes cells through setState, whose callback has
 * setLed update the block and write it out as text. displayOutputValue goes the other way: it
 * fills the block first and then sets the cells. Cells, patterns and block share one index, row
 * times nine plus column.
 */
#include "ui/devices/ring/HaloRingLEDGridComponent.h"

#include "devices/ring/HaloRing.h"
#include "ui/look/ThemeColours.h"

static_assert (HaloRingLEDGridComponent::numLeds == (int) halo::RingApi::numLeds);

namespace
{
/** A pattern written row by row, o for a lit LED and . for a dark one. */
HaloRingLEDGridComponent::Pattern ledPattern (const char* rows)
{
    HaloRingLEDGridComponent::Pattern pattern {};

    // Reads exactly 45 characters and does not look for the string's end, so a pattern needs its
    // five rows of nine in full. A character other than 'o' counts as dark.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = rows[i] == 'o' ? 1 : 0;

    return pattern;
}
} // namespace

//==============================================================================
void HaloLEDComponent::setState (bool shouldBeLit)
{
    // Without a change nothing is reported, so showing a value the cells already match writes
    // nothing back.
    if (shouldBeLit == lit)
        return;

    lit = shouldBeLit;
    repaint();

    if (onStateChange)
        onStateChange (lit);
}

void HaloLEDComponent::paint (juce::Graphics& g) { g.fillAll (lit ? juce::Colours::white : getThemedColour (23, 37)); }

// Drags also reach the grid through its mouse listener, so it can see the same one twice; the
// marks in strokeOver leave the second call without effect. mouseUp is not handed on like this: it
// clears the marks, and a second call would switch a clicked LED back.
void HaloLEDComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag (event);
}

//==============================================================================
const juce::StringArray& HaloRingLEDGridComponent::getShapeNames()
{
    // A name's position is its index into getShapePatterns, so both lists must keep the same order
    // and length.
    static const juce::StringArray names { "Heart", "Square", "Diamond", "Triangle", "Face", "Stripes" };
    return names;
}

const std::array<HaloRingLEDGridComponent::Pattern, 10>& HaloRingLEDGridComponent::getDigitPatterns()
{
    static const std::array<Pattern, 10> patterns {
        ledPattern ("...ooo..."
                    "...o.o..."
                    "...o.o..."
                    "...o.o..."
                    "...ooo..."),
        ledPattern ("....o...."
                    "...oo...."
                    "....o...."
                    "....o...."
                    "...ooo..."),
        ledPattern ("...ooo..."
                    ".....o..."
                    "...ooo..."
                    "...o....."
                    "...ooo..."),
        ledPattern ("...ooo..."
                    ".....o..."
                    "....oo..."
                    ".....o..."
                    "...ooo..."),
        ledPattern ("...o.o..."
                    "...o.o..."
                    "...ooo..."
                    ".....o..."
                    ".....o..."),
        ledPattern ("...ooo..."
                    "...o....."
                    "...ooo..."
                    ".....o..."
                    "...ooo..."),
        ledPattern ("...ooo..."
                    "...o....."
                    "...ooo..."
                    "...o.o..."
                    "...ooo..."),
        ledPattern ("...ooo..."
                    ".....o..."
                    ".....o..."
                    ".....o..."
                    ".....o..."),
        ledPattern ("...ooo..."
                    "...o.o..."
                    "...ooo..."
                    "...o.o..."
                    "...ooo..."),
        ledPattern ("...ooo..."
                    "...o.o..."
                    "...ooo..."
                    ".....o..."
                    "...ooo..."),
    };

    return patterns;
}

const std::array<HaloRingLEDGridComponent::Pattern, 6>& HaloRingLEDGridComponent::getShapePatterns()
{
    static const std::array<Pattern, 6> patterns {
        ledPattern ("...o.o..."
                    "..o.o.o.."
                    "..o...o.."
                    "...o.o..."
                    "....o...."),
        ledPattern ("..ooooo.."
                    "..o...o.."
                    "..o...o.."
                    "..o...o.."
                    "..ooooo.."),
        ledPattern ("....o...."
                    "...o.o..."
                    "..o...o.."
                    "...o.o..."
                    "....o...."),
        ledPattern ("....o...."
                    "...o.o..."
                    "..o...o.."
                    ".o.....o."
                    "ooooooooo"),
        ledPattern ("..ooooo.."
                    ".o.o.o.o."
                    ".o..o..o."
                    ".o.ooo.o."
                    "..ooooo.."),
        ledPattern ("o.o.o.o.o"
                    "o.o.o.o.o"
                    "o.o.o.o.o"
                    "o.o.o.o.o"
                    "o.o.o.o.o"),
    };

    return patterns;
}

//==============================================================================
HaloRingLEDGridComponent::HaloRingLEDGridComponent()
{
    for (int i = 0; i < numLeds; ++i)
    {
        auto& cell = cells.emplace_back (std::make_unique<HaloLEDComponent>());
        addAndMakeVisible (*cell);
        cell->onStateChange = [this, i] (bool lit) { setLed (i, lit ? 1 : 0); };
    }

    for (int digit = 0; digit < 10; ++digit)
    {
        auto& button = digitButtons.emplace_back (std::make_unique<juce::TextButton> (juce::String (digit)));
        button->onClick = [this, digit] { applyDigit (digit); };
        addAndMakeVisible (*button);
    }

    for (int shape = 0; shape < getShapeNames().size(); ++shape)
    {
        auto& button = shapeButtons.emplace_back (std::make_unique<juce::TextButton> (getShapeNames()[shape]));
        button->onClick = [this, shape] { applyShape (shape); };
        addAndMakeVisible (*button);
    }

    clearButton.setButtonText ("Clear");
    clearButton.onClick = [this] { clearLeds(); };
    addAndMakeVisible (clearButton);

    // Sizes the block to 45 zero bytes, matching the dark cells; while the block is still empty,
    // setLed turns down every index.
    resetLeds();

    // Presses and strokes that start on an LED or a button reach the grid, which decides what they switch.
    addMouseListener (this, true);
}

HaloRingLEDGridComponent::~HaloRingLEDGridComponent() { removeMouseListener (this); }

void HaloRingLEDGridComponent::resetLeds()
{
    ledBlock.setSize ((size_t) numLeds);
    ledBlock.fillWith (0);
}

void HaloRingLEDGridComponent::setLed (int index, std::uint8_t value)
{
    // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
    if ((size_t) index >= ledBlock.getSize())
        return;

    static_cast<std::uint8_t*> (ledBlock.getData())[index] = value;
    writeBlock();
}

void HaloRingLEDGridComponent::writeBlock() { setOutputValue (ledBlock.toBase64Encoding()); }

void HaloRingLEDGridComponent::applyPattern (const Pattern& pattern)
{
    // Each cell that changes already writes the grid through its callback, so half-drawn patterns
    // are written on the way. Digit 1 has eight lit LEDs: on a dark grid it causes eight writes
    // and then the closing one, which also happens when no cell changed.
    for (size_t i = 0; i < pattern.size(); ++i)
        cells[i]->setState (pattern[i] != 0);

    writeBlock();
}

void HaloRingLEDGridComponent::applyDigit (int digit)
{
    if ((size_t) digit < getDigitPatterns().size())
        applyPattern (getDigitPatterns()[(size_t) digit]);
}

void HaloRingLEDGridComponent::applyShape (int shape)
{
    if ((size_t) shape < getShapePatterns().size())
        applyPattern (getShapePatterns()[(size_t) shape]);
}

void HaloRingLEDGridComponent::clearLeds()
{
    // No closing write is needed: the callback of the last LED to go dark writes the all-dark
    // grid.
    for (auto& cell : cells)
        cell->setState (false);
}

void HaloRingLEDGridComponent::displayOutputValue (juce::var value)
{
    const auto text = value.toString();

    // The text form of a JUCE memory block is its size, a dot and the data, so text without a dot
    // cannot be a grid.
    if (! text.containsChar ('.'))
        return;

    // Read as the ring reads it, so that what shows is what the ring would light: a short payload's missing
    // LEDs are dark, and a length other than 45, however large or negative, shows all dark.
    if (! HaloRing::readDisplayValue (text, ledBlock))
        resetLeds();

    const auto* bytes = static_cast<const std::uint8_t*> (ledBlock.getData());

    // The block already holds the value: a cell that changes writes it back in the grid's own form.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i]->setState (bytes[i] != 0);

    resized();
    repaint();
}

//==============================================================================
void HaloRingLEDGridComponent::strokeOver (const juce::MouseEvent& event)
{
    // The event may be relative to the LED where the press began, while the cells' bounds are in
    // the grid's coordinates.
    const auto position = event.getEventRelativeTo (this).getPosition();

    for (size_t i = 0; i < cells.size(); ++i)
    {
        // An LED already met is left alone until the release, so moving back and forth over it
        // does not make it flicker.
        if (visitedInStroke[i] || ! cells[i]->getBounds().contains (position))
            continue;

        visitedInStroke[i] = true;

        // The first LED touched decides for the whole stroke: starting on a dark one switches on,
        // and lit ones crossed later stay lit.
        if (strokeMode == noStroke)
            strokeMode = cells[i]->getState() ? switchingOff : switchingOn;

        cells[i]->setState (strokeMode == switchingOn);
    }
}

void HaloRingLEDGridComponent::mouseDrag (const juce::MouseEvent& event) { strokeOver (event); }

void HaloRingLEDGridComponent::mouseUp (const juce::MouseEvent& event)
{
    // A plain click is handled here. If a slight movement has already sent a drag, the marks keep
    // the LED from being switched twice, which is why they are cleared afterwards.
    if (! event.mouseWasDraggedSinceMouseDown())
        strokeOver (event);

    visitedInStroke.fill (false);
    strokeMode = noStroke;
}

void HaloRingLEDGridComponent::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto blockLeft = (width - ledBlockWidth) / 2;

    // With room enough every LED is a 10-pixel square; with less, rows and cells are cut at the edge.
    int y = 0;

    for (int row = 0; row < numRows; ++row)
    {
        // At a height of 30 the rows are 10, 10 and 6 pixels high and the last two get nothing.
        // Cells are no wider than their row is high, so those in the third row are 6 by 6.
        const auto rowHeight = juce::jlimit (0, cellSize, height - y);
        int x = 0;

        for (int column = 0; column < numColumns; ++column)
        {
            const auto cellWidth = juce::jlimit (0, rowHeight, ledBlockWidth - x);
            cells[(size_t) (row * numColumns + column)]->setBounds (blockLeft + x, y, cellWidth, rowHeight);
            x += cellWidth;
            x += juce::jlimit (0, cellGap, ledBlockWidth - x);
        }

        y += rowHeight;
        y += juce::jlimit (0, cellGap, height - y);
    }

    // Left of the LEDs: "Clear" over two rows of five digits.
    const auto leftWidth = (float) juce::jmax (0, blockLeft - 10);
    clearButton.setBounds (0, 0, juce::roundToInt (leftWidth), buttonHeight);
    // At a width of 300 the LEDs start at 97, which leaves 87 here and 15.8 per digit. Digit 7, in
    // the second row and third column, runs from 36 to 51. Rounding both edges rather than the
    // width keeps rounding errors from adding up.
    const auto digitWidth = (leftWidth - 4.0f * buttonGap) / 5.0f;

    for (int digit = 0; digit < 10; ++digit)
    {
        const auto top = buttonHeight + buttonGap + (digit / 5) * (buttonHeight + buttonGap);
        const auto left = juce::roundToInt ((float) (digit % 5) * (digitWidth + buttonGap));
        const auto right = juce::roundToInt ((float) (digit % 5) * (digitWidth + buttonGap) + digitWidth);
        digitButtons[(size_t) digit]->setBounds (left, top, juce::jmax (0, right - left), buttonHeight);
    }

    // Right of the LEDs: the shapes, two to a row.
    const auto rightLeft = blockLeft + ledBlockWidth + 10;
    // At a width of 300 the shapes start at 213 and share 77 pixels, 37.5 each; shape 3 runs from
    // 253 to 290, 17 pixels down.
    const auto rightWidth = (float) juce::jmax (0, width - rightLeft - 10);
    const auto shapeWidth = (rightWidth - buttonGap) / 2.0f;

    for (size_t shape = 0; shape < shapeButtons.size(); ++shape)
    {
        const auto top = (int) (shape / 2) * (buttonHeight + buttonGap);
        const auto offset = (float) (shape % 2) * (shapeWidth + buttonGap);
        const auto left = rightLeft + juce::roundToInt (offset);
        const auto right = rightLeft + juce::roundToInt (offset + shapeWidth);
        shapeButtons[shape]->setBounds (left, top, juce::jmax (0, right - left), buttonHeight);
    }
}
