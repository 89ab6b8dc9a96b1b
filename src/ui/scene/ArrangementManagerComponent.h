#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ArrangementManager;

class KorvelEngine;

/**
    The "Arrangement Manager" tool window's content: one table row per
    arrangement with a drag handle for reordering, the editable name, the
    MIDI message that switches to it (learned by double-click), a summary of
    its associated files and its auto-load switch. Every edit writes the
    project directly, without undo.
*/
class ArrangementManagerComponent : public juce::Component,
                                    public juce::TableListBoxModel,
                                    public juce::DragAndDropTarget,
                                    public juce::DragAndDropContainer
{
public:
    enum ColumnIds
    {
        handleColumn = 1,
        nameColumn,
        midiColumn,
        filesColumn,
        autoLoadColumn
    };

    /** Lists the engine's arrangements. */
    explicit ArrangementManagerComponent (KorvelEngine& engine);
    ~ArrangementManagerComponent() override;

    juce::TableListBox& getTable() noexcept { return table; }
    int getHoveredRow() const noexcept { return hoveredRow; }
    int getDropRow() const noexcept { return dropRow; }
    bool isDragInProgress() const noexcept { return dragging; }

    /** The row a drop at this height of the component would land on, or -1. */
    int getRowForDropAt (int yInComponent) const;

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;

    // DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    KorvelEngine& engine;

    int dropRow = -1;
    bool dragging = false;
    int hoveredRow = -1;
    juce::ValueTree arrangements;
    juce::TableListBox table;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementManagerComponent)
};
