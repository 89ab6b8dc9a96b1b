#pragma once

#include "model/ProcessorInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KorvelEngine;

/**
    The add-processor chooser, shown in a call-out box: a search box above
    the processors the factory knows, sorted by name. Clicking one appends a
    processor of that kind to the current scene as one undo step "Add Signal
    Processor" (making a scene first when the arrangement has none) and
    closes the call-out box. The search matches names exactly as typed,
    upper and lower case distinguished.
*/
class ProcessorSelectorComponent : public juce::Component,
                                   private juce::ListBoxModel
{
public:
    /** Lists the engine's processors and adds to its current scene. */
    explicit ProcessorSelectorComponent (KorvelEngine& engine);
    ~ProcessorSelectorComponent() override;

    /** Lists the factory's processors whose names hold the search text, sorted by name. */
    void refreshList();

    /** Adds a processor of the listed row's kind to the current scene and closes the call-out box. */
    void addProcessor (int row);

    int getNumRows() override { return filtered.size(); }
    const juce::Array<ProcessorInfo>& getFilteredList() const noexcept { return filtered; }

    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::ListBox& getListBox() noexcept { return listBox; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 250, defaultHeight = 300, rowHeight = 24;

private:
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { addProcessor (row); }

    KorvelEngine& engine;
    juce::Array<ProcessorInfo> filtered;
    juce::TextEditor searchBox;
    juce::ListBox listBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorSelectorComponent)
};
