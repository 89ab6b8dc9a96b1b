#include "model/ReceivePort.h"

void ReceivePort::receiveValue (float value)
{
    listeners.call ([this, value] (Listener& l) { l.valueReceived (index, value); });
}
