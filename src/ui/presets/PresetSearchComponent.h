#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset browser's free-text search field: reports every edit and turns its text into search words. */
class PresetSearchComponent : public juce::Component
{
public:
    PresetSearchComponent();

    /** Called after every edit of the search text. */
    std::function<void()> onSearchTextChanged;

    /** The words every shown preset must contain (Preset::getSearchTokens of the text). */
    juce::StringArray getSearchTokens() const;

    juce::TextEditor& getSearchEditor() noexcept { return searchEditor; }

    void resized() override;
    void lookAndFeelChanged() override;

private:
    juce::TextEditor searchEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSearchComponent)
};
