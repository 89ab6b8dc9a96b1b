/*
 * Supplies the colours, label, text box styling and column layout that the set-up pages build on.
 * Colours are looked up as light and dark id pairs, so a label stores its pair and looks it up
 * again when the look changes.
 */
#include "service/network/ConfigScreenLook.h"

#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

namespace ConfigScreens
{
juce::Colour getTextColour() { return getThemedColour (41, 20); }

juce::Colour getPlaceholderColour() { return getThemedColour (23, 38); }

PageLabel::PageLabel (const juce::String& text, float fontSize, bool bold, juce::Justification justification)
{
    setText (text, juce::dontSendNotification);
    setFont (juce::Font (fontSize, bold ? juce::Font::bold : juce::Font::plain));
    setJustificationType (justification);
}

void PageLabel::setColourIds (int lightId, int darkId)
{
    lightColourId = lightId;
    darkColourId = darkId;
    setColour (textColourId, getThemedColour (lightId, darkId));
}

void PageLabel::lookAndFeelChanged()
{
    // The base class goes first, so that a colour it sets is replaced by the label's own pair.
    PanelLabel::lookAndFeelChanged();

    // An id of -1 means that no pair was given, and the base class's colour stays.
    if (lightColourId >= 0)
        setColour (textColourId, getThemedColour (lightColourId, darkColourId));
}

void styleTextBox (juce::TextEditor& box, const juce::Font& font, bool outlined)
{
    const auto text = getTextColour();
    const auto outline = outlined ? text : juce::Colours::transparentBlack;
    box.setFont (font);
    // setFont() alone affects text entered later; this restyles what the box already holds. The
    // text colour is applied twice for the same reason.
    box.applyFontToAllText (font);
    box.setColour (juce::TextEditor::textColourId, text);
    box.applyColourToAllText (text);
    box.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    box.setColour (juce::TextEditor::outlineColourId, outline);
    box.setColour (juce::TextEditor::focusedOutlineColourId, outline);
}

void layOutColumn (juce::Rectangle<int> area, std::initializer_list<ColumnItem> items)
{
    juce::Array<juce::FlexItem> column;

    // A hidden control is left out entirely, gaps included, so the rest close up. The minimum
    // equals the wanted size, which keeps a control from being shrunk in a tight area.
    for (auto& item : items)
        if (item.component->isVisible())
            column.add (juce::FlexItem (*item.component)
                            .withMinWidth ((float) item.width)
                            .withMinHeight ((float) item.height)
                            .withWidth ((float) item.width)
                            .withHeight ((float) item.height)
                            .withMargin ({ (float) item.gapAbove, 0, (float) item.gapBelow, 0 }));

    layOutFlexItems (area, column, juce::FlexBox::Direction::column);
}
} // namespace ConfigScreens
