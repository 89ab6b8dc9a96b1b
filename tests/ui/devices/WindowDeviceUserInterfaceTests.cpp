/*
 * Opens a calibration window and checks that it is a modal juce::AlertWindow with the given title
 * and button, and that the callback runs once, on closing.
 */
#include "support/MessageLoop.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

TEST (WindowDeviceUserInterface, CalibrationWindowIsAnAlertThatReportsItsClosing)
{
    WindowDeviceUserInterface ui;
    int closed = 0;
    ui.showCalibrationWindow ({ "Calibrating...", "Move your hand.", AlertSpec::Icon::none, { { "OK", 1 } } },
                              [&] { ++closed; });
    testing_support::pumpMessages();

    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Calibrating...");
    EXPECT_EQ (window->getNumButtons(), 1);
    EXPECT_EQ (closed, 0);

    // Ends the modal state as the button would; JUCE runs the callback later, from the message
    // loop.
    window->exitModalState (1);
    testing_support::pumpMessages();
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}
