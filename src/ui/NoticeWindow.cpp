#include "ui/NoticeWindow.h"

#include "ui/look/ThemeColours.h"

NoticeWindow::NoticeWindow (const juce::String& windowTitle, std::unique_ptr<NoticeComponent> content)
    : juce::DocumentWindow (windowTitle, getThemedColour (27, 33), juce::DocumentWindow::closeButton, false),
      notice (content.get())
{
    notice->onDismiss = [this] { closeButtonPressed(); };

    // Before the window is on the desktop: changed there, the title bar would make the window anew and give it the
    // keyboard.
    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
    setVisible (true);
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
