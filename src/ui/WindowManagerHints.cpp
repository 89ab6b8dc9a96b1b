// The framework declares its X11 window system only for a file that asks
// before its header comes in: this file builds without the shared
// precompiled header, and outside the batches.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/WindowManagerHints.h"

void WindowManagerHints::notFocusedWhenShown ([[maybe_unused]] juce::Component& window)
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (peer == nullptr || display == nullptr)
        return;

    // The last user action in the window at time 0: "do not focus it as it maps", in the window managers' own terms.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto userTime = juce::XWindowSystemUtilities::Atoms::getCreating (display, "_NET_WM_USER_TIME");
    const long never = 0;
    juce::X11Symbols::getInstance()->xChangeProperty (
        display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), userTime, XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*> (&never), 1);
#endif
}
