#pragma once

#include "XSession.h"
#include "support/PeerProcess.h"

#include <memory>
#include <string>
#include <vector>

/**
    An X server of the test's own, with a session on it: a known screen, no
    window manager, nobody's desktop disturbed. Stopping closes the session
    before the server goes.
*/
struct OwnXServer
{
    /**
        Starts Xvfb with a screen of this size (and further options, such as "-dpi", "192") and opens the session;
        says what failed, or nothing when both worked.
    */
    std::string start (const std::string& screen = "1280x800x24", const std::vector<std::string>& options = {})
    {
        // No reset between the programs a test starts on it (see TestMain.cpp).
        std::vector<std::string> command { "Xvfb", "-displayfd", "1",   "-screen", "0",
                                           screen, "-nolisten",  "tcp", "-noreset" };
        command.insert (command.end(), options.begin(), options.end());
        server = std::make_unique<PeerProcess> (command);
        // The display number comes once the server takes connections: many seconds when a run's tests start their
        // servers at once on a busy machine. A server that fails ends its output at once.
        const auto number = server->readLine (120000);

        if (! number.has_value() || number->empty())
            return "Xvfb did not start";

        display = ":" + *number;
        session = std::make_unique<XSession> (display.c_str());
        return session->isOpen() ? std::string() : "no session on " + display;
    }

    void stop()
    {
        session.reset();
        server.reset();
    }

    ~OwnXServer() { stop(); }

    std::unique_ptr<PeerProcess> server;
    std::string display;
    std::unique_ptr<XSession> session;
};
