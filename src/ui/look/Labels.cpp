/*
 * Gives three kinds of caption one life cycle. Each constructor fixes the font and turns editing
 * off, then sets a text colour. Each lookAndFeelChanged runs the framework's handling first and
 * sets that colour again, so captions already on screen follow a theme switch.
 */
#include "ui/look/Labels.h"

#include "ui/look/ThemeColours.h"

namespace
{
void makeReadOnly (juce::Label& label, const juce::Font& font)
{
    label.setFont (font);
    label.setEditable (false, false, false);
    label.setMinimumHorizontalScale (1.0f);
}

// Black or white by theme, unless the label sits on a light tile.
void applyCaptionColour (juce::Label& label)
{
    // A label without the property gives a void var, which converts to false. The constructors get
    // here before an owner can set it, so it takes effect at the next look-and-feel change.
    const auto alwaysBlack = (bool) label.getProperties()[LabelProperties::alwaysBlackText];
    label.setColour (juce::Label::textColourId,
                     alwaysBlack ? juce::Colours::black : getThemedColour (ColourIds::black, ColourIds::white));
}

juce::Colour panelCaptionColour() { return getThemedColour (22, 40); }
} // namespace

RegularLabel::RegularLabel()
{
    makeReadOnly (*this, juce::Font (12.0f));
    applyCaptionColour (*this);
}

void RegularLabel::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    applyCaptionColour (*this);
}

BoldLabel::BoldLabel()
{
    makeReadOnly (*this, juce::Font (12.0f, juce::Font::bold));
    applyCaptionColour (*this);
}

void BoldLabel::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    applyCaptionColour (*this);
}

PanelLabel::PanelLabel()
{
    makeReadOnly (*this, juce::Font (12.0f, juce::Font::bold));
    setColour (textWhenEditingColourId, panelCaptionColour());
    setColour (textColourId, panelCaptionColour());
}

void PanelLabel::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    setColour (textColourId, panelCaptionColour());
}
