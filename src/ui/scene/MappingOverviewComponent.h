#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Engine;
class KorvelEngine;

/** One MIDI message that a mapping output of the current arrangement can send. */
struct MappingOverviewRow
{
    int channel = 0;
    int messageType = 0;
    int number = 0;
    int sceneNumber = 0; // position of the scene in the arrangement, from 1
    juce::String sceneName;
    juce::String outputName;
    bool isDuplicate = false;
};

/**
    The "MIDI Mapping Overview" tool window's content: every MIDI message the
    mapping outputs of the current arrangement can send, in one sortable
    table, with a warning on those that more than one output device sends.
    A snapshot taken when the window opens.
*/
class MappingOverviewComponent : public juce::Component,
                                 public juce::TableListBoxModel
{
public:
    enum ColumnIds
    {
        sceneColumn = 1,
        outputNameColumn,
        messageTypeColumn,
        channelColumn,
        numberColumn,
        duplicatesColumn
    };

    /** Lists the mappings of the engine's current arrangement. */
    MappingOverviewComponent (KorvelEngine& engine, const juce::ValueTree& projectRoot);
    ~MappingOverviewComponent() override;

    /** The rows of an arrangement's MIDI output devices, in scene, output and device order, duplicates marked. */
    static std::vector<MappingOverviewRow> gatherRows (const juce::ValueTree& arrangement);

    /** Whether a goes before b when sorting by the column: by its value, ties by channel then number. */
    static bool compareRows (const MappingOverviewRow& a, const MappingOverviewRow& b, int columnId, bool forwards);

    /** The text a cell shows; empty for the duplicates column, which shows an icon. */
    static juce::String getCellText (const MappingOverviewRow& row, int columnId);

    const std::vector<MappingOverviewRow>& getRows() const noexcept { return rows; }
    juce::TableListBox& getTable() noexcept { return table; }

    int getNumRows() override { return (int) rows.size(); }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    Engine& engine;

    std::vector<MappingOverviewRow> rows;
    juce::TableListBox table;
    juce::ValueTree root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingOverviewComponent)
};
