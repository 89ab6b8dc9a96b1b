// The built program on a high-density screen: its windows follow the desktop's scale, however the desktop states it,
// with no window manager and under openbox. Screenshots go to display-scale/ beside this test program.

#include "OwnWindowManager.h"
#include "PerformerSession.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
class DisplayScale : public PerformerSession,
                     public ::testing::WithParamInterface<bool>
{
protected:
    juce::String screenshotFolder() const override { return "display-scale"; }

    void TearDown() override
    {
        manager.reset();
        PerformerSession::TearDown();
    }

    std::unique_ptr<OwnWindowManager> manager;
};
} // namespace

// With the desktop at scale 2 the windows were pixel for pixel those at 96 DPI: on a high-density screen the program
// was tiny. Its main window opens twice as many pixels wide and high as at 96 DPI (the first case), on a screen large
// enough for both.
TEST_P (DisplayScale, TheMainWindowFollowsTheDesktopsScale)
{
    const struct
    {
        const char* desktop;
        std::vector<std::string> serverOptions;
        std::vector<std::pair<std::string, int>> settings; // the desktop's settings manager's, when it has one
        int scale;
    } cases[] = {
        { "96 DPI, no scale stated", { "-dpi", "96" }, {}, 1 },
        { "a screen of 192 DPI", { "-dpi", "192" }, {}, 2 },
        { "GNOME at scale 2", { "-dpi", "96" }, { { "Gdk/WindowScalingFactor", 2 }, { "Xft/DPI", 196608 } }, 2 },
        { "a desktop that states 192 DPI", { "-dpi", "96" }, { { "Xft/DPI", 196608 } }, 2 },
        // What the desktop states outweighs what the screen's DPI suggests.
        { "GNOME at scale 1 on a screen of 192 DPI",
          { "-dpi", "192" },
          { { "Gdk/WindowScalingFactor", 1 }, { "Xft/DPI", 98304 } },
          1 },
    };

    juce::Rectangle<int> atScaleOne;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.desktop);
        korvel.reset();
        manager.reset();
        x = nullptr;
        xServer.stop();
        ASSERT_EQ (xServer.start ("3840x2160x24", c.serverOptions), "");
        x = xServer.session.get();

        if (! c.settings.empty())
            x->setDesktopSettings (c.settings);

        if (GetParam())
        {
            manager = std::make_unique<OwnWindowManager>();
            ASSERT_EQ (manager->start (*x, xServer.display), "");
        }

        startProgram();
        findMainWindow();
        ASSERT_NE (mainWindow.id, 0u);
        shoot (std::string (c.desktop) + (GetParam() ? " under openbox" : ""));

        if (atScaleOne.isEmpty())
            atScaleOne = mainWindow.bounds;

        EXPECT_EQ (mainWindow.bounds.getWidth(), atScaleOne.getWidth() * c.scale) << mainWindow.bounds.toString();
        EXPECT_EQ (mainWindow.bounds.getHeight(), atScaleOne.getHeight() * c.scale) << mainWindow.bounds.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (WindowManagers, DisplayScale, ::testing::Values (false, true), nameWindowManagerRun);
