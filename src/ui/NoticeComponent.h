#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Something the performer should know that does not stop them: a title, a
    text they can select and copy (it may hold a command to type) and "OK".
    Its window is not modal, so the program goes on as usual meanwhile.
*/
class NoticeComponent : public juce::Component
{
public:
    NoticeComponent (const juce::String& title, const juce::String& text);

    static constexpr int initialWidth = 520, initialHeight = 300;

    /** Called by "OK". */
    std::function<void()> onDismiss;

    juce::String getTitle() const { return title.getText(); }
    juce::String getText() const { return text.getText(); }

    /** Adds a paragraph after the text, and shows it. */
    void addText (const juce::String& paragraph);

    /** Takes the paragraph out of the text (the first that reads so); whether any paragraph is left. */
    bool removeText (const juce::String& paragraph);

    /** Puts the second paragraph in place of the first (added after the text when it is not there). */
    void replaceText (const juce::String& paragraph, const juce::String& replacement);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    BoldLabel title;
    juce::TextEditor text;
    juce::StringArray paragraphs; // what the text shows, one after another
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticeComponent)
};
