#pragma once

#include <juce_events/juce_events.h>

/**
    Has the framework handle the window system's events that already wait in
    the program rather than on its connection to the display.

    On X11 the framework reads events only when that connection has bytes to
    read. A call that asks the display something (the check for finished
    paints does, every frame) reads whatever events came before the answer
    into the client library's queue, where they wait for the next byte: a
    click followed by a still mouse could wait for ever. Only the program's
    own requests strand events so, and it makes none while it is idle: after
    each request a timer looks at that queue until it finds it empty with no
    request made since its last look, and then stops. When events wait there
    it sends the program a message of its own, whose arrival has the framework
    read them all. Elsewhere it does nothing. Message thread.
*/
class StrandedWindowEvents : private juce::Timer
{
public:
    StrandedWindowEvents();
    ~StrandedWindowEvents() override;

    /** Whether it looks at the queue now: only for a while after the program's own requests to the display. */
    bool isLooking() const { return isTimerRunning(); }

private:
    void timerCallback() override;

    /** Called by the client library after each request the program makes; starts the looks. */
    void requestMade();

    struct Hook;
    std::unique_ptr<Hook> hook;
    bool requestedSinceLastLook = false;
};
