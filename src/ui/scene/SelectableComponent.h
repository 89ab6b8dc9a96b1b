#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;
class SceneItems;

/**
    Base of every tile of the scene canvas: a component that shows one node of
    the scene and can be put into the editor-wide selection of scene items.
*/
class SelectableComponent : public juce::Component
{
public:
    /** A tile of a scene of the engine, whose user interface holds the selection the tile can join. */
    explicit SelectableComponent (const Engine& engine);

    /** A tile destroyed while selected leaves its node selected (a tile of no node, an empty entry). */
    ~SelectableComponent() override;

    /** The node tree the tile shows: a MAPPINGINPUT, MAPPINGOUTPUT, SIGNALPROCESSOR or INSTRUMENT. */
    virtual juce::ValueTree getValueTree() = 0;

    /**
        The selection part of a press on the tile: shift toggles the tile, ctrl
        removes it, a right-button press keeps a selection that holds it, any
        other press without alt selects the tile alone, in the selection of the
        engine's user interface. Returns false for an event that did not arise
        on this tile or inside it.
    */
    bool selectFromMouseEvent (const Engine& engine, const juce::MouseEvent& event);

protected:
    /**
        Lets go of the selection's entry the tile holds, from a tile's destructor: by then the engine may have gone,
        and the selection with it. The node stays selected.
    */
    void leaveSceneItemSelection();

private:
    juce::WeakReference<SceneItems> sceneItems;
};
