#pragma once

#include "core/DeviceEventSignal.h"
#include "ui/UserInterfaceSlots.h"
#include "ui/scene/SceneItemSelection.h"

/** Owner of the scene selection and the clipboard, one per user interface. */
class SceneItems
{
public:
    KORVEL_DECLARE_SERVICE (SceneItems)

    SceneItemSelection selection;
    juce::Array<juce::ValueTree> clipboard;
    juce::Colour copiedColour { juce::Colours::transparentBlack };

    /**
        An edit of many scene items: while one lives, the canvases of the user interface take the changes of their
        scenes as one, and bring their tiles and cords in line once, when the last edit ends, rather than at each
        node or cord that comes or goes; and what it hands the device thread wakes that thread once, as it ends.
    */
    class Edit
    {
    public:
        explicit Edit (const Engine& engine);
        ~Edit();

    private:
        const DeviceEventSignal::Batch deviceTasks;
        juce::WeakReference<SceneItems> items;

        JUCE_DECLARE_NON_COPYABLE (Edit)
    };

    bool isEditing() const noexcept { return openEdits > 0; }

    /** Tells its listeners, synchronously, that the last edit has ended. */
    juce::ChangeBroadcaster editsEnded;

private:
    SceneItems() = default;

    int openEdits = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SceneItems)
};
