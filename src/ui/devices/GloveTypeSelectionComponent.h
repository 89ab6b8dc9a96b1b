#pragma once

#include "ui/devices/GloveTypeButton.h"

#include <functional>

class Engine;

/**
    "Select Glove Type": one button per glove generation and a tick box that
    makes the choice the default. Choosing hands the device type to the
    callback and closes the window around the chooser.
*/
class GloveTypeSelectionComponent final : public juce::Component
{
public:
    GloveTypeSelectionComponent (Engine& engineToUse, std::function<void (juce::String)> onChosen);

    void paint (juce::Graphics& g) override;
    void resized() override;

    GloveTypeButton& getButton (int index) { return *buttons[index]; }
    int getNumButtons() const noexcept { return buttons.size(); }
    juce::ToggleButton& getDefaultTickBox() noexcept { return makeDefault; }

private:
    void choose (const juce::String& deviceType);

    Engine& engine;
    juce::Label title;
    juce::OwnedArray<GloveTypeButton> buttons;
    juce::ToggleButton makeDefault;
    std::function<void (juce::String)> callback;

    JUCE_DECLARE_NON_COPYABLE (GloveTypeSelectionComponent)
};
