// The framework declares its X11 window system only for a file that asks
// before its header comes in: this file builds without the shared
// precompiled header, and outside the batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/StrandedWindowEvents.h"

#if JUCE_LINUX || JUCE_BSD
namespace juce
{
extern ::Window juce_messageWindowHandle; // the framework's own hidden window, whose events it drops
}
#endif

namespace
{
// Well under a frame: a click waits no longer than this for its turn.
constexpr int lookEveryMs = 10;
} // namespace

StrandedWindowEvents::StrandedWindowEvents()
{
#if JUCE_LINUX || JUCE_BSD
    startTimer (lookEveryMs);
#endif
}

StrandedWindowEvents::~StrandedWindowEvents() { stopTimer(); }

void StrandedWindowEvents::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what is queued already: no request, no reading of the connection.
    if (x11.xEventsQueued (display, QueuedAlready) == 0)
        return;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    x11.xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x11.xFlush (display);
#endif
}
