/*
 * Keeps a label's colours in step with a named style and paints the label as a rounded box. The
 * constructor, setStyle and lookAndFeelChanged all go through applyStyleColours, which writes the
 * style's colours into the label's own colour ids. paint reads them back from there, so colours
 * set by an owner work too when the style name is unknown.
 */
#include "ui/look/TextBox.h"

TextBox::TextBox (const juce::String& styleName) : style (styleName)
{
    // A single click opens the editor, a double-click is not needed, and losing focus does not
    // discard the text.
    setEditable (true, false, false);
    setFont (juce::Font (12.0f, juce::Font::italic));
    applyStyleColours();
}

void TextBox::setStyle (const juce::String& styleName)
{
    style = styleName;
    applyStyleColours();
}

juce::String TextBox::getDisplayText() const { return getText(); }

void TextBox::lookAndFeelChanged()
{
    juce::Label::lookAndFeelChanged();
    applyStyleColours();
}

void TextBox::applyStyleColours()
{
    // A box with a style of its own making keeps whatever colours it was given.
    const auto colours = findTextBoxStyle (style);

    // After a change to an unknown style name the colours of the previous style therefore remain.
    if (! colours)
        return;

    setColour (backgroundColourId, colours->background);
    setColour (backgroundWhenEditingColourId, colours->backgroundWhileEditing);
    setColour (outlineColourId, colours->outline);
    setColour (outlineWhenEditingColourId, colours->outlineWhileEditing);
    setColour (textColourId, colours->text);
    setColour (textWhenEditingColourId, colours->textWhileEditing);
}

juce::TextEditor* TextBox::createEditorComponent()
{
    auto* editor = juce::Label::createEditorComponent();
    editor->setJustification (juce::Justification::centredLeft);
    return editor;
}

void TextBox::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    // The half-pixel inset centres the 1 pixel outline on whole pixels: at a width of 100 the box
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) juce::jmax (0, width - 1),
                                      (float) juce::jmax (0, height - 1));
    constexpr float corner = 2.0f;

    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (box, corner);

    g.setColour (findColour (isBeingEdited() ? outlineWhenEditingColourId : outlineColourId));
    g.drawRoundedRectangle (box, corner, 1.0f);

    g.setColour (isEditable() ? findColour (textColourId) : juce::Colour (0xff808080));
    g.setFont (getFont());
    g.drawText (getDisplayText(), juce::Rectangle<int> (8, 0, juce::jmax (0, width - 16), height),
                juce::Justification::centredLeft, true);
}
