#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OutputListComponent;

/**
    The rows of the "Output Type" list: the output kinds a person may add,
    those their records offer, in kind order. A double-click adds the kind to
    the output list; a drag carries the kind number to it.
*/
class OutputFormatSelectorModel : public juce::ListBoxModel
{
public:
    explicit OutputFormatSelectorModel (OutputListComponent& outputList);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe) override;
    juce::String getTooltipForRow (int row) override;

    const juce::StringArray& getNames() const noexcept { return names; }

private:
    OutputListComponent& outputList;
    juce::StringArray names;
    juce::Array<int> kinds; // the kind number of each row
    std::shared_ptr<juce::Drawable> arrow;
};
