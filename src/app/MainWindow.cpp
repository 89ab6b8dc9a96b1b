/*
 * Opens a resizable window, centred at its smallest width and 800 high, and turns its close button
 * into a request that the application quit.
 */
#include "app/MainWindow.h"

MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (
          name,
          juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
          DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new juce::Component(), false);
    setResizable (true, true);
    updateMinimumSize();
    centreWithSize (minimumWidth, 800);
    setVisible (true);
}

void MainWindow::closeButtonPressed() { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

void MainWindow::updateMinimumSize()
{
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    constexpr int noLimit = (1 << 30) - 1;
    // At scale 2 the smallest size is 620 × 370, at scale 0.5 it is 2480 × 1480.
    setResizeLimits ((int) ((float) minimumWidth / scale), (int) ((float) minimumHeight / scale), noLimit, noLimit);
}
