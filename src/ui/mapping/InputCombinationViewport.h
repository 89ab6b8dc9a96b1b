#pragma once

#include "ui/mapping/InputCombinationComponent.h"

class KorvelEngine;

/** Scrolls the drop area of the "Inputs" panel sideways when its columns outgrow the panel. */
class InputCombinationViewport : public juce::Viewport
{
public:
    InputCombinationViewport (KorvelEngine& engine, bool allowEvents, bool allowQualifiers, bool allowMovement);
    ~InputCombinationViewport() override;

    InputCombinationComponent& getDropArea() noexcept { return dropArea; }

    void resized() override;

private:
    InputCombinationComponent dropArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputCombinationViewport)
};
