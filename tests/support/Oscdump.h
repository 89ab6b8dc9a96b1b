#pragma once

#include "outputs/OscUdpSender.h"
#include "support/PeerProcess.h"

/**
    liblo's oscdump listening on a free UDP port of 127.0.0.1; ready once it
    has printed a probe sent to it (scripts/setup installs liblo-tools).
*/
class Oscdump
{
public:
    Oscdump();

    /** The next message printed, without oscdump's time stamp; empty when none came in time. */
    std::string nextMessage (int timeoutMs = 5000);

    const int port;
    bool ready = false;
    OscUdpSender sender;

private:
    PeerProcess process;
};
