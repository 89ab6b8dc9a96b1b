#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/**
    The program's usual button: an SVG icon from the icon cache on the
    background of a named button style, in the colours of the current theme
    and toggle state. With button text, the icon keeps a square at the right
    end and the text sits at the left.
*/
class IconButton : public juce::Button
{
public:
    /** iconScale is the icon's edge as a fraction of the button's height. */
    IconButton (const juce::String& iconName, float iconScale, const juce::String& styleName);

    void setIconScale (float newScale);
    void setIconOffset (float x, float y);
    void hideBackground();
    void setCircular();
    void setBackgroundColour (juce::Colour colour);
    void clearBackgroundColour();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /**
        Called after the usual click handling, with the modifier keys and mouse
        buttons of the click itself: by then the system may have forgotten
        which mouse button was released.
    */
    std::function<void (const juce::ModifierKeys&)> onClickWithModifiers;

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    std::shared_ptr<juce::Drawable> lightOff, lightOn, darkOff, darkOn;
    float iconScale;
    float iconOffsetX = 0.0f, iconOffsetY = 0.0f;
    bool backgroundHidden = false;
    bool circular = false;
    std::optional<juce::Colour> backgroundOverride;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButton)
};
