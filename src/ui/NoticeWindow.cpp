#include "ui/NoticeWindow.h"

#include "ui/look/ThemeColours.h"

namespace
{
/** The window's bounds centred on what it concerns, or on the screen, and moved wholly into the screen's free area. */
juce::Rectangle<int> placeFor (juce::Rectangle<int> size, juce::Component* concerned)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto over = concerned != nullptr && concerned->isShowing() ? concerned->getScreenBounds()
                                                                     : displays.getPrimaryDisplay()->userArea;
    const auto* display = displays.getDisplayForRect (over);
    const auto area = display != nullptr ? display->userArea : over;

    return size.withCentre (over.getCentre()).constrainedWithin (area);
}
} // namespace

NoticeWindow::NoticeWindow (const juce::String& windowTitle, std::unique_ptr<NoticeComponent> content,
                            juce::Component* concerned)
    : juce::DocumentWindow (windowTitle, getThemedColour (27, 33), juce::DocumentWindow::closeButton, false),
      notice (content.get())
{
    notice->onDismiss = [this] { closeButtonPressed(); };

    // Before the window is on the desktop: changed there, the title bar would make the window anew and give it the
    // keyboard.
    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);
    setResizable (true, false);
    placed = placeFor (getBounds(), concerned);
    setBounds (*placed);
    addToDesktop();
    setVisible (true);
}

int NoticeWindow::getDesktopWindowStyleFlags() const
{
    // Taking no keys as it shows, also from a window manager, which gives a new window the keys as it maps it.
    return juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses;
}

void NoticeWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

void NoticeWindow::visibilityChanged()
{
    // The framework's top-level window takes the keyboard as it shows; the rest of what its window does then is what
    // a move does, which keeps its place and its size limits.
    juce::DocumentWindow::moved();
}

void NoticeWindow::moved()
{
    juce::DocumentWindow::moved();

    // A window manager may show the window elsewhere than it was placed (a corner), and its frame may reach off the
    // screen: once the window is framed, it goes where it was placed, frame and all on the screen. Only what the
    // window system reports counts as seen: a busy window manager applies a move late, and reports the place it had
    // before meanwhile. Seen in its place, or somewhere new once put back (moved by hand), it is the user's.
    auto* peer = getPeer();

    if (puttingBack || ! placed.has_value() || peer == nullptr || ! isShowing())
        return;

    const auto frame = peer->getFrameSizeIfPresent();

    if (! frame)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (*placed);
    const auto area = (*frame).subtractedFrom (display != nullptr ? display->userArea : *placed);
    const auto wanted = placed->constrainedWithin (area);
    const auto now = getScreenBounds();

    if (area.contains (now) && now.getCentre().getDistanceFrom (wanted.getCentre()) <= 8)
    {
        placed.reset();
        return;
    }

    // Seen again where the window manager put it, the manager has not caught up yet, or keeps it there: put back
    // again, a few times.
    constexpr int mostPutsBack = 8;

    if ((putBackFrom.has_value() && *putBackFrom != now) || ++putsBack > mostPutsBack)
    {
        placed.reset();
        return;
    }

    putBackFrom = now;
    const juce::ScopedValueSetter<bool> puttingBackNow (puttingBack, true);
    setBounds (wanted);
}

void NoticeWindow::broughtToFront()
{
    juce::DocumentWindow::broughtToFront();

    if (onBroughtToFront)
        onBroughtToFront();
}

bool NoticeWindow::isInNotice (const juce::Component* component)
{
    return component != nullptr && dynamic_cast<const NoticeWindow*> (component->getTopLevelComponent()) != nullptr;
}
