#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class NoteOrigin;

/**
    A numbered input of a scene node. Send ports of other nodes hold it
    through patch cords, so it can outlive its node; once the node has let go
    of it, values that still arrive go nowhere.
*/
class ReceivePort
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueReceived (int receivePortIndex, float value) = 0;

        /** The origin lets go of the notes it started along this cord (NoteOrigin); on the sending thread. */
        virtual void notesReleased (int /*receivePortIndex*/, const NoteOrigin& /*origin*/) {}
    };

    explicit ReceivePort (int indexToUse) noexcept : index (indexToUse) {}

    /** Hands the value to every listener, on the calling thread. */
    void receiveValue (float value);

    /** Hands the origin's release of its notes to every listener, on the calling thread. */
    void receiveRelease (const NoteOrigin& origin);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    int getIndex() const noexcept { return index; }

private:
    const int index;

    // The lock is held while listeners run, so removing a listener waits for
    // a delivery to it to finish.
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

    JUCE_DECLARE_NON_COPYABLE (ReceivePort)
};
