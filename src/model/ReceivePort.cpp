/*
 * Relays arrivals to listeners, adding the index that tells ports apart.
 */
#include "model/ReceivePort.h"

void ReceivePort::receiveValue (float value)
{
    listeners.call ([this, value] (Listener& l) { l.valueReceived (index, value); });
}

void ReceivePort::receiveRelease (const NoteOrigin& origin)
{
    // Capturing by reference suffices, as call runs synchronously.
    listeners.call ([this, &origin] (Listener& l) { l.notesReleased (index, origin); });
}
