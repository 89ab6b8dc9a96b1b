#pragma once

#include "ui/look/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The "OSC Destinations" tool window's content: one table row per named OSC
    destination with its name, IP address and port edited in place, a delete
    button per row and an add button below. It edits the application's
    destination list directly, which stores itself in the settings after every
    change: nothing here is an undo step and nothing needs saving.
*/
class OscDestinationListComponent : public juce::Component,
                                    public juce::TableListBoxModel,
                                    public juce::ValueTree::Listener
{
public:
    enum ColumnIds
    {
        nameColumn = 1,
        ipAddressColumn,
        portColumn,
        deleteColumn
    };

    /** Lists the engine's named OSC destinations. */
    explicit OscDestinationListComponent (Engine& engine);
    ~OscDestinationListComponent() override;

    juce::TableListBox& getTable() noexcept { return table; }
    juce::Button& getAddButton() noexcept { return addButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    // TableListBoxModel
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool isRowSelected,
                                              juce::Component* existing) override;

    // ValueTree::Listener
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

private:
    Engine& engine;

    juce::ValueTree list;
    juce::TableListBox table;
    IconButton addButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscDestinationListComponent)
};
