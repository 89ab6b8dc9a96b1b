/*
 * Binds a toggle button to one property of the arrangement's tree, so a click writes the tree and
 * a change in the tree moves the switch.
 */
#include "ui/scene/AutoLoadAssociatedFilesButton.h"

#include "core/ModelIDs.h"
#include "ui/look/ThemeColours.h"

AutoLoadAssociatedFilesButton::AutoLoadAssociatedFilesButton (juce::ValueTree arrangementToSwitch)
    : juce::Button ("AutoLoadAssociatedFilesButton"),
      arrangement (std::move (arrangementToSwitch))
{
    setTitle ("Auto-load");
    setClickingTogglesState (true);
    getToggleStateValue().referTo (arrangement.getPropertyAsValue (IDs::AutoLoadAssociatedFiles, nullptr));
}

void AutoLoadAssociatedFilesButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto h = (float) getHeight();
    const auto diameter = juce::jmax (h - 10.0f, 0.0f);
    g.setColour (getToggleState() ? getColourForId (42) : getThemedColour (23, 36));
    // A button 50 wide and 30 high gets a circle of 20 at x = (50 - 30) / 2 + 5 = 15, in the
    // middle.
    g.fillEllipse (((float) getWidth() - h) / 2.0f + 5.0f, 5.0f, diameter, diameter);
}
