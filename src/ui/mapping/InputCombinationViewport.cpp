/*
 * Makes the drop area as wide as its columns need and lets the viewport scroll it sideways.
 */
#include "ui/mapping/InputCombinationViewport.h"

InputCombinationViewport::InputCombinationViewport (KorvelEngine& engine, bool allowEvents, bool allowQualifiers,
                                                    bool allowMovement)
    : dropArea (engine, allowEvents, allowQualifiers, allowMovement)
{
    setScrollBarsShown (false, true, false, true);
    // False because the drop area is a member: the viewport must not delete it.
    setViewedComponent (&dropArea, false);
}

InputCombinationViewport::~InputCombinationViewport() { setViewedComponent (nullptr, false); }

void InputCombinationViewport::resized()
{
    // Taking the viewport's own height leaves nothing to scroll vertically.
    dropArea.setBounds (0, 0, InputCombinationComponent::getWidthForColumns ((int) dropArea.getColumns().size()),
                        getHeight());
    juce::Viewport::resized();
}
