#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ConfigScreens
{
/** A list box of plain texts, one row each, that is its own model; selecting a row does nothing more. */
class StringListBox final : public juce::ListBox,
                            private juce::ListBoxModel
{
public:
    StringListBox();

    /** Replaces the rows and redraws them. */
    void setItems (const juce::StringArray& newItems);
    const juce::StringArray& getItems() const noexcept { return items; }

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;

private:
    juce::StringArray items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringListBox)
};
} // namespace ConfigScreens
