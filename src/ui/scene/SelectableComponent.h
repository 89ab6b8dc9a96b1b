#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Base of every tile of the scene canvas: a component that shows one node of
    the scene and can be put into the editor-wide selection of scene items.
*/
class SelectableComponent : public juce::Component
{
public:
    /** The node tree the tile shows: a MAPPINGINPUT, MAPPINGOUTPUT, SIGNALPROCESSOR or INSTRUMENT. */
    virtual juce::ValueTree getValueTree() = 0;

    /**
        The selection part of a press on the tile: shift toggles the tile, ctrl
        removes it, a right-button press keeps a selection that holds it, any
        other press without alt selects the tile alone. Returns false for an
        event that did not arise on this tile or inside it.
    */
    bool selectFromMouseEvent (const juce::MouseEvent& event);
};
