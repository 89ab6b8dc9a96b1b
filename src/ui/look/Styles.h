#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/*
    Buttons and text boxes carry the name of a style, not colours: the
    look-and-feel and the widgets turn the name into the current theme's
    colours. A component keeps its style name in its "style" property.
*/

namespace StyleNames
{
inline const juce::String buttonPrimary { "ButtonStylePrimary" };
inline const juce::String buttonSecondary { "ButtonStyleSecondary" };
inline const juce::String buttonPrimaryMute { "ButtonStylePrimaryMute" };
inline const juce::String buttonSecondaryMute { "ButtonStyleSecondaryMute" };
inline const juce::String buttonTranslucentSolo { "ButtonStyleTranslucentSolo" };
inline const juce::String buttonTranslucentMute { "ButtonStyleTranslucentMute" };
inline const juce::String buttonBlackIcon { "ButtonStyleBlackIcon" };
inline const juce::String textBoxPrimary { "TextBoxStylePrimary" };
inline const juce::String textBoxOutlined { "TextBoxStyleOutlined" };
} // namespace StyleNames

void setComponentStyle (juce::Component& component, const juce::String& styleName);

/** The component's style name, or the empty name when it has none. */
juce::String getComponentStyle (const juce::Component& component);

/** The colours of a button style in both themes; "on" is the button's toggle state. The icon colours also serve as
 * text colours. */
struct ButtonStyle
{
    juce::Colour darkBackground, darkBackgroundOn, darkIcon, darkIconOn;
    juce::Colour lightBackground, lightBackgroundOn, lightIcon, lightIconOn;
};

/** The record of a style name, compared exactly; any other name (the empty one too) gives ButtonStylePrimary's. */
const ButtonStyle& getButtonStyle (const juce::String& styleName);

/** The background for the current theme and toggle state. */
juce::Colour getStyleBackgroundColour (const ButtonStyle& style, bool on);

/** The icon (or text) colour for the current theme and toggle state. */
juce::Colour getStyleIconColour (const ButtonStyle& style, bool on);

/** One step of a hovered or pressed button's brightening: each channel c becomes 255 - (255 - c) / 1.4, truncated. */
juce::Colour brightenButtonColour (juce::Colour colour);

/** The colours a text box takes from its style, in the current theme. */
struct TextBoxStyle
{
    juce::Colour background, backgroundWhileEditing, outline, outlineWhileEditing, text, textWhileEditing;
};

/** The current theme's colours of a text-box style; nothing for any other name: such a text box keeps its colours. */
std::optional<TextBoxStyle> findTextBoxStyle (const juce::String& styleName);
