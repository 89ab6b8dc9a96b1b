#pragma once

#include "ui/look/Styles.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's short text entry: a label edited by a single click, drawn as
    a rounded box in the colours of its named text-box style, with the text in
    12-point italic. Typed text is kept when the box loses focus. A box that
    cannot be edited draws its text in grey.
*/
class TextBox : public juce::Label
{
public:
    explicit TextBox (const juce::String& styleName = StyleNames::textBoxPrimary);

    /** Stores the style name and takes its colours at once. */
    void setStyle (const juce::String& styleName);
    const juce::String& getStyle() const noexcept { return style; }

    /** The text that paint draws; the label's text unless a subclass shows something else. */
    virtual juce::String getDisplayText() const;

    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    void applyStyleColours();

    juce::String style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextBox)
};
