#pragma once

#include <optional>
#include <string>
#include <vector>

/**
    Another program run as a test's peer (liblo's oscdump, say), its standard
    output read line by line. Ended, by its own process id, when the object goes.
*/
class PeerProcess
{
public:
    explicit PeerProcess (const std::vector<std::string>& arguments);
    ~PeerProcess();

    bool isRunning() const { return pid > 0; }

    /** The next line of output, without its newline; empty when none came within the time-out or the output ended. */
    std::optional<std::string> readLine (int timeoutMs);

    /** Runs a program to its end and returns its standard output; nullopt when it could not run or failed. */
    static std::optional<std::string> run (const std::vector<std::string>& arguments, int timeoutMs = 10000);

private:
    int pid = -1;
    int outputFd = -1;
    std::string pending;

    PeerProcess (const PeerProcess&) = delete;
    PeerProcess& operator= (const PeerProcess&) = delete;
};
