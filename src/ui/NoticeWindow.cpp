#include "ui/NoticeWindow.h"

#include "ui/look/ThemeColours.h"

NoticeWindow::NoticeWindow (const juce::String& windowTitle, std::unique_ptr<NoticeComponent> content)
    : juce::DocumentWindow (windowTitle, getThemedColour (27, 33), juce::DocumentWindow::closeButton),
      notice (content.get())
{
    notice->onDismiss = [this] { closeButtonPressed(); };
    setUsingNativeTitleBar (true);
    setContentOwned (content.release(), true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void NoticeWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
