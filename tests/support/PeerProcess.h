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
    /** Starts the program; environment entries ("NAME=value") are added to this process's own. */
    explicit PeerProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~PeerProcess();

    bool isRunning() const { return pid > 0; }

    /** Writes one line to the program's standard input; false when it is not reading any more. */
    bool writeLine (const std::string& line);

    /** Sends the program a signal, as the system would; false when it is not running. */
    bool sendSignal (int signal);

    /** Waits for the program to end by itself; false when it still runs after the time-out. */
    bool waitForExit (int timeoutMs);

    /** The program's exit code once waitForExit has seen it end by itself; -1 before, or when a signal ended it. */
    int getExitCode() const { return exitCode; }

    /** The signal that ended the program once waitForExit has seen it end; 0 before, or when it ended by itself. */
    int getEndingSignal() const { return endingSignal; }

    /** The program's process id while it runs; -1 once it has ended. */
    int getProcessId() const { return pid; }

    /** The next line of output, without its newline; empty when none came within the time-out or the output ended. */
    std::optional<std::string> readLine (int timeoutMs);

    /** Runs a program to its end and returns its standard output; nullopt when it could not run or failed. */
    static std::optional<std::string> run (const std::vector<std::string>& arguments, int timeoutMs = 10000);

private:
    int pid = -1;
    int outputFd = -1;
    int inputFd = -1;
    int exitCode = -1;
    int endingSignal = 0;
    std::string pending;

    PeerProcess (const PeerProcess&) = delete;
    PeerProcess& operator= (const PeerProcess&) = delete;
};
