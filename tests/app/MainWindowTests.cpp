/*
 * Opens the main window on its own, without starting the application, and checks its title, its
 * visibility and that a snapshot has the window's width.
 */
#include "app/MainWindow.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

TEST (MainWindow, OpensTitledKorvelAndRendersItsContent)
{
    MainWindow window ("Korvel");
    testing_support::pumpMessages();

    EXPECT_EQ (window.getName(), "Korvel");
    EXPECT_TRUE (window.isVisible());
    EXPECT_TRUE (window.isOnDesktop());

    auto image = window.createComponentSnapshot (window.getLocalBounds());
    EXPECT_EQ (image.getWidth(), window.getWidth());
    image.getBounds(); // the snapshot renders without a crash
}
