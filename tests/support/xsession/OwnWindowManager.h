#pragma once

#include "XSession.h"
#include "support/MessageLoop.h"
#include "support/PeerProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

/**
    A window manager (Debian's openbox, which scripts/setup installs with the
    test tools) on the X server of DISPLAY, the test's own, for the test's
    length: ended, by its process id, when this goes. The test's windows keep
    going through the message loop while it starts.
*/
struct OwnWindowManager
{
    /**
        Starts it on the screen's display (that of DISPLAY, or the one named, such as an OwnXServer's); says what
        failed, or nothing once it manages the screen.
    */
    std::string start (XSession& screen, const std::string& display = {})
    {
        if (! PeerProcess::run ({ "openbox", "--version" }).has_value())
            return "openbox is not installed (scripts/setup installs it with the test tools)";

        manager = std::make_unique<PeerProcess> (std::vector<std::string> { "openbox", "--sm-disable" },
                                                 display.empty() ? std::vector<std::string>()
                                                                 : std::vector<std::string> { "DISPLAY=" + display });

        // A busy machine takes a while: a manager says on the root window when it has taken over, and frames windows
        // once it has started.
        if (! testing_support::runMessageLoopUntil (
                [&screen] { return screen.hasWindowManager() && screen.framesNewWindows(); }, 60000))
            return "openbox did not take over the screen";

        return {};
    }

    ~OwnWindowManager()
    {
        if (manager != nullptr && manager->sendSignal (SIGTERM))
            manager->waitForExit (10000);
    }

    std::unique_ptr<PeerProcess> manager;
};

/** The name of a window test's run under a window manager (its parameter) or with none. */
inline std::string nameWindowManagerRun (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
}

/**
    A window test run twice, on its program's own X server: with no window
    manager, and under openbox (its parameter).
*/
class UnderWindowManagerOrNone : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen());

        if (GetParam())
        {
            ASSERT_EQ (manager.start (screen), "");
        }
    }

    XSession screen;
    OwnWindowManager manager;
};
