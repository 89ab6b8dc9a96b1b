// A mapping input's "Inputs" panel, played on the built program with real
// mouse and key events: an input dragged from the sidebar onto it, its chip
// clicked, and Delete. The drag's image is a window of its own, which takes the
// keyboard focus while it lasts; the key must reach the chip's panel
// afterwards, not the canvas, whose Delete removes the whole mapping input.

#include "PerformerSession.h"

#include <gtest/gtest.h>

namespace
{
class InputsPanelSession : public PerformerSession
{
protected:
    juce::String screenshotFolder() const override { return "inputs-panel"; }

    /** How many pixels of the area (from the main window's corner) differ between two pictures of the screen. */
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area) const
    {
        int count = 0;
        const auto onScreen = area + at (0, 0);

        for (int y = onScreen.getY(); y < onScreen.getBottom(); ++y)
            for (int x = onScreen.getX(); x < onScreen.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }

    // Points of the main window, from its top left corner.
    const Point newMappingInputButton { 668, 41 };
    const juce::Rectangle<int> mappingInputTileBody { 600, 90, 40, 16 }; // right of its name, left of its port
    const Point inputsPanel { 480, 610 }, firstChip { 412, 628 };
    const juce::Rectangle<int> firstChipArea { 366, 620, 96, 16 };
};
} // namespace

TEST_F (InputsPanelSession, DeleteAfterADropRemovesTheChipClickedAndNotTheMappingInput)
{
    startOnNewProject();
    addGlove (MenuEntry::gloveLeft, glove2025Button);

    // A new mapping input: it is chosen, and its page opens in the inspector.
    x->click (at (newMappingInputButton.x, newMappingInputButton.y));
    x->settle (500);

    // The glove's "Flex" > "Ring (Distal)" dragged onto its "Inputs" panel.
    x->click (at (109, 490)); // the glove in the device inputs
    x->scroll (at (160, 570), 30);
    x->click (at (202, 578)); // "Flex"
    x->settle (300);
    x->drag (at (269, 512), at (inputsPanel.x, inputsPanel.y)); // "Ring (Distal)", the second row
    x->settle (500);
    shoot ("dropped");
    const auto withChip = x->takeScreenshot();

    // The chip clicked, then Delete.
    x->click (at (firstChip.x, firstChip.y));
    x->settle (300);
    x->pressKey ("Delete");
    x->settle (500);
    shoot ("deleted");
    const auto afterDelete = x->takeScreenshot();

    EXPECT_GT (differingPixels (withChip, afterDelete, firstChipArea), 50) << "the chip is gone";

    // The tile is still on the canvas: its name and icon change, its body does not.
    EXPECT_EQ (differingPixels (withChip, afterDelete, mappingInputTileBody), 0) << "the mapping input is still there";
}
