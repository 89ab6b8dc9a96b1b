/*
 * Shows a title, a scrollable text and an OK button. The paragraph list is the source of the text:
 * each later change edits the list, then rebuilds the whole text from it with blank lines between.
 * OK only calls onDismiss.
 */
#include "ui/NoticeComponent.h"

#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

NoticeComponent::NoticeComponent (const juce::String& titleText, const juce::String& bodyText)
{
    title.setText (titleText, juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));

    // Read-only but selectable: a command in the text can be copied into a terminal.
    text.setMultiLine (true, true);
    text.setReadOnly (true);
    text.setCaretVisible (false);
    text.setScrollbarsShown (true);
    text.setFont (juce::Font (14.0f));
    text.setText (bodyText, false);
    // Kept whole as one paragraph, so removeText and replaceText match it only by its full text.
    paragraphs.add (bodyText);

    setComponentStyle (okButton, StyleNames::buttonPrimary);
    okButton.onClick = [this]
    {
        // Looked up at the click, so it may be set after construction.
        if (onDismiss)
            onDismiss();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &title, &text, &okButton })
        addAndMakeVisible (child);

    setSize (initialWidth, initialHeight);
}

void NoticeComponent::addText (const juce::String& paragraph)
{
    paragraphs.add (paragraph);
    text.setText (paragraphs.joinIntoString ("\n\n"), false);
    // Scrolls down to the new paragraph.
    text.moveCaretToEnd();
}

bool NoticeComponent::removeText (const juce::String& paragraph)
{
    // An absent paragraph gives index -1, which remove ignores: the text then reads as before.
    paragraphs.remove (paragraphs.indexOf (paragraph));
    text.setText (paragraphs.joinIntoString ("\n\n"), false);
    return ! paragraphs.isEmpty();
}

void NoticeComponent::replaceText (const juce::String& paragraph, const juce::String& replacement)
{
    if (const auto index = paragraphs.indexOf (paragraph); index >= 0)
        paragraphs.set (index, replacement);
    else
        paragraphs.add (replacement);

    text.setText (paragraphs.joinIntoString ("\n\n"), false);
}

void NoticeComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void NoticeComponent::resized()
{
    // Every take is clamped to what is left: a window made too small collapses its children to nothing.
    auto area = getLocalBounds().reduced (24);
    okButton.setBounds (area.removeFromBottom (30).removeFromRight (80));
    area.removeFromBottom (12);
    title.setBounds (area.removeFromTop (24));
    area.removeFromTop (8);
    // At 520 by 300 the inset leaves 472 by 252, and the text 252 - 30 - 12 - 24 - 8 = 178 high.
    text.setBounds (area);
}
