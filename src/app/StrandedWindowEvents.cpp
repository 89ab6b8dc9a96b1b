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

/**
    The client library's "after function", called after each request made on
    the display's connection. The framework loads the library itself, so the
    function is found in the copy it loaded.
*/
struct StrandedWindowEvents::Hook
{
#if JUCE_LINUX || JUCE_BSD
    using AfterFunction = int (*) (::Display*);
    using SetAfterFunction = AfterFunction (*) (::Display*, AfterFunction);

    explicit Hook (StrandedWindowEvents& o) : owner (o)
    {
        auto* windowSystem = juce::XWindowSystem::getInstance();
        display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr || current != nullptr || ! library.open ("libX11.so.6"))
            return;

        setAfterFunction = (SetAfterFunction) library.getFunction ("XSetAfterFunction");

        if (setAfterFunction == nullptr)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        current = this;
        previous = setAfterFunction (display, &afterRequest);
    }

    ~Hook()
    {
        if (current != this)
            return;

        current = nullptr;

        // A display already closed has no function to put back.
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
            windowSystem != nullptr && windowSystem->getDisplay() == display)
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            setAfterFunction (display, previous);
        }
    }

    static int afterRequest (::Display* d)
    {
        auto* hook = current.load();

        if (hook == nullptr)
            return 0;

        // The framework asks the display things on the message thread only.
        if (auto* messages = juce::MessageManager::getInstanceWithoutCreating();
            d == hook->display && messages != nullptr && messages->isThisTheMessageThread())
            hook->owner.requestMade();

        return hook->previous != nullptr ? hook->previous (d) : 0;
    }

    bool isInstalled() const { return current == this; }

    StrandedWindowEvents& owner;
    ::Display* display = nullptr;
    juce::DynamicLibrary library;
    SetAfterFunction setAfterFunction = nullptr;
    AfterFunction previous = nullptr;
    static inline std::atomic<Hook*> current { nullptr }; // process-wide: one display, one watch
#else
    explicit Hook (StrandedWindowEvents&) {}
    bool isInstalled() const { return false; }
#endif
};

StrandedWindowEvents::StrandedWindowEvents() : hook (std::make_unique<Hook> (*this))
{
    // Without the hook it cannot know when requests are made: it looks all the time, as before.
#if JUCE_LINUX || JUCE_BSD
    if (! hook->isInstalled())
        startTimer (lookEveryMs);
#endif
}

StrandedWindowEvents::~StrandedWindowEvents()
{
    hook.reset();
    stopTimer();
}

void StrandedWindowEvents::requestMade()
{
    requestedSinceLastLook = true;

    if (! isTimerRunning())
        startTimer (lookEveryMs);
}

void StrandedWindowEvents::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;

    const bool requested = std::exchange (requestedSinceLastLook, false);
    auto& x11 = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what is queued already: no request, no reading of the connection.
    if (x11.xEventsQueued (display, QueuedAlready) == 0)
    {
        // Nothing read since the last request: what comes now comes on the connection, which the framework reads.
        if (! requested && hook->isInstalled())
            stopTimer();

        return;
    }

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    x11.xSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    x11.xFlush (display);
#endif
}
