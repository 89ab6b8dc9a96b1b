#pragma once

#include <juce_events/juce_events.h>

/**
    Has the framework handle the window system's events that already wait in
    the program rather than on its connection to the display.

    On X11 the framework reads events only when that connection has bytes to
    read. A call that asks the display something (the check for finished
    paints does, every frame) reads whatever events came before the answer
    into the client library's queue, where they wait for the next byte: a
    click followed by a still mouse could wait for ever. A timer looks at that
    queue and, when events wait in it, sends the program a message of its own,
    whose arrival has the framework read them all. Elsewhere it does nothing.
*/
class StrandedWindowEvents : private juce::Timer
{
public:
    StrandedWindowEvents();
    ~StrandedWindowEvents() override;

private:
    void timerCallback() override;
};
