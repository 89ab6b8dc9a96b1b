#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/** One large button of the glove type chooser: a framed tile with the generation's caption. */
class GloveTypeButton final : public juce::Button
{
public:
    GloveTypeButton (const Engine& engine, const juce::String& caption, const juce::String& leftImageName,
                     const juce::String& rightImageName);

    const juce::String& getCaption() const noexcept { return caption; }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    const Engine& engine; // whose user interface's icons picture the gloves
    juce::String caption, leftImageName, rightImageName;

    JUCE_DECLARE_NON_COPYABLE (GloveTypeButton)
};
