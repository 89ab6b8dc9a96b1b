#pragma once

#include "ui/UserInterfaceSlots.h"
#include <juce_gui_basics/juce_gui_basics.h>

/**
    Opens every tool window of the program in the same manner (asynchronous,
    resizable, native title bar, closed by Escape, taking the program's
    shortcuts as its main window does) and keeps a list of them;
    the entry of a dismissed window becomes empty. Message thread only.
*/
class DialogWindowManager
{
public:
    ~DialogWindowManager();

    KORVEL_DECLARE_SERVICE (DialogWindowManager)

    /** Shows the component in a new tool window that owns it; returns the window. */
    juce::DialogWindow* openDialogWindow (const juce::String& title, juce::Component* content);

    /**
        As openDialogWindow, but the window leaves the program's other windows
        usable while it is open (a view to keep an eye on while working, as the
        Device Log is). It is listed and closed (close button, Escape) like the
        others, and deleted with its content when closed.
    */
    juce::DialogWindow* openNonModalWindow (const juce::String& title, juce::Component* content);

    /** Hides every open tool window, as a project load does; the framework then ends its modal state. */
    void hideAllWindows();

    /** Every window opened so far, in opening order; dismissed ones are null. */
    const juce::Array<juce::Component::SafePointer<juce::DialogWindow>>& getWindows() const noexcept { return windows; }

private:
    DialogWindowManager() = default;

    void forget (juce::Component* window);

    juce::Array<juce::Component::SafePointer<juce::DialogWindow>> windows;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DialogWindowManager)
    JUCE_DECLARE_NON_COPYABLE (DialogWindowManager)
};

/**
    Ends the modal state of the nearest dialog window that contains the
    component, with the result; does nothing outside a dialog window.
*/
void closeEnclosingDialog (juce::Component& component, int result);
