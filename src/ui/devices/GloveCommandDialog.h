#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The frame of the small dialogs that change one setting of a glove: a
    panel with a header, a text, two buttons side by side below the form, and
    a one-line outcome that replaces everything else once it has text. The
    kinds add their own rows between the text and the buttons. Message
    thread only.
*/
class GloveCommandDialog : public juce::Component
{
public:
    static constexpr int margin = 24, headerHeight = 23, buttonWidth = 100, buttonHeight = 30, buttonGap = 40;

    GloveCommandDialog (const juce::String& title, const juce::String& iconName, const juce::String& text,
                        int textHeight, const juce::String& firstCaption, const juce::String& secondCaption);

    /** The height that gives the header, the text, the kind's rows and the buttons their full heights. */
    static int heightFor (int textHeight, int rowsHeight) noexcept
    {
        return 2 * margin + headerHeight + textHeight + rowsHeight + buttonHeight;
    }

    juce::Label& getText() noexcept { return text; }
    juce::TextButton& getFirstButton() noexcept { return firstButton; }
    juce::TextButton& getSecondButton() noexcept { return secondButton; }
    juce::Label& getOutcome() noexcept { return outcome; }

    /** Shows the text instead of the form, for good. */
    void showOutcome (const juce::String& outcomeText);

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Lays out the kind's rows below the text; area starts right under it and shrinks as rows are taken. */
    virtual void layOutRows (juce::Rectangle<int>& area) { juce::ignoreUnused (area); }

private:
    juce::String title, iconName;
    int textHeight; // of the text row
    RegularLabel text;
    juce::TextButton firstButton, secondButton;
    BoldLabel outcome;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveCommandDialog)
};
