#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Engine;

/**
    The light/dark switch of the toolbar: a sun segment and a moon segment, the
    current theme's one on the style's background. A click switches the whole
    program to the other theme; the button keeps no toggle state of its own.
*/
class ThemeToggleButton : public juce::Button
{
public:
    explicit ThemeToggleButton (const Engine& engineToUse);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

protected:
    void clicked() override;

private:
    const Engine& engine;
    std::shared_ptr<juce::Drawable> sunColoured, sunBlack, moonColoured, moonWhite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeToggleButton)
};
