// The test framework first: the X11 headers' macros (None, Bool) would break it.
#include <gtest/gtest.h>

// The framework's X11 declarations come only to a file that asks before its
// header: built without the shared precompiled header, outside the batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/StrandedWindowEvents.h"
#include "support/MessageLoop.h"

namespace
{
struct ClickPad : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    int presses = 0, releases = 0;
};

/**
    A click that one of the program's own requests has already read off the
    connection to the display, as the check for finished paints does: it
    waits in the client library's queue and nothing more comes on the connection.
*/
void strandAClickOn (juce::Component& component)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const auto window = (::Window) component.getPeer()->getNativeHandle();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent click {};
        click.xbutton.type = type;
        click.xbutton.display = display;
        click.xbutton.window = window;
        click.xbutton.root = x11.xRootWindow (display, x11.xDefaultScreen (display));
        click.xbutton.x = click.xbutton.y = 20;
        click.xbutton.button = Button1;
        click.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        click.xbutton.same_screen = True;
        x11.xSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &click);
    }

    x11.xSync (display, False); // the answer comes after the two events, which it reads into the queue
    ASSERT_GE (x11.xEventsQueued (display, QueuedAlready), 2);
}
} // namespace

TEST (StrandedWindowEvents, AClickAlreadyReadOffTheConnectionIsHandledWithoutAnyEventAfterIt)
{
    ClickPad pad;
    pad.setSize (200, 100);
    pad.addToDesktop (0);
    pad.setVisible (true);

    // Shown and drawn, with the paint's answer handled: from now on the window is still.
    testing_support::runMessageLoopUntil ([] { return false; }, 500);
    ASSERT_EQ (pad.presses, 0);

    StrandedWindowEvents watch;
    strandAClickOn (pad);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return pad.releases == 1; }));
    EXPECT_EQ (pad.presses, 1);
}

TEST (StrandedWindowEvents, ItLooksOnlyForAWhileAfterTheProgramsOwnRequestsToTheDisplay)
{
    ClickPad pad;
    pad.setSize (200, 100);
    pad.addToDesktop (0);
    pad.setVisible (true);
    testing_support::runMessageLoopUntil ([] { return false; }, 500);

    // A still window makes no request: after its last look it stops looking.
    StrandedWindowEvents watch;
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! watch.isLooking(); }))
        << "an idle program keeps looking at the window system's queue";

    // A request (the click's, and the answer that strands it) starts the looks again, which find the click.
    strandAClickOn (pad);
    EXPECT_TRUE (watch.isLooking());
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return pad.releases == 1; }));
    EXPECT_EQ (pad.presses, 1);

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! watch.isLooking(); }))
        << "still looking once the click was handled and nothing more was asked";
}
