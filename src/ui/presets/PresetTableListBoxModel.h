#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetBrowserComponent;

/** The preset browser's table: one row per shown preset, a delete menu on user presets, a double-click loads. */
class PresetTableListBoxModel : public juce::TableListBoxModel
{
public:
    explicit PresetTableListBoxModel (PresetBrowserComponent& owner) : browser (&owner) {}

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent& event) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** The one item of a user preset's menu. */
    static constexpr int deleteItem = 1;

private:
    PresetBrowserComponent* browser;

    JUCE_DECLARE_NON_COPYABLE (PresetTableListBoxModel)
};
