/*
 * Runs a child program with pipes on its standard input and output, so that a test can exchange
 * lines with it. The constructor spawns it, readLine() buffers its output until a line is
 * complete, and waitForExit() reaps it and records how it ended. A positive pid means a child not
 * yet reaped; the signalling, waiting and destroying code relies on that.
 */
#include "support/PeerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

PeerProcess::PeerProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    int fds[2], inputFds[2];

    // Close-on-exec keeps these descriptors out of other programs the test starts. The copies made
    // by dup2 in the child lack the flag and survive.
    if (arguments.empty() || pipe2 (fds, O_CLOEXEC) != 0)
        return;

    if (pipe2 (inputFds, O_CLOEXEC) != 0)
    {
        close (fds[0]);
        close (fds[1]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, inputFds[0], STDIN_FILENO);

    // The peer holds nothing of the test's beyond the standard three: not its sockets, nor what ran the test handed it.
    posix_spawn_file_actions_addclosefrom_np (&actions, 3);

    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    std::vector<char*> envp;
    // The given variables come first, followed by the inherited ones they do not replace.
    for (auto& e : environment)
        envp.push_back (const_cast<char*> (e.c_str()));

    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // The name keeps its "=", so a given "PATHS=x" does not replace "PATH=/bin".
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;

        for (auto& given : environment)
            replaced = replaced || given.rfind (name, 0) == 0;

        if (! replaced)
            envp.push_back (*e);
    }

    envp.push_back (nullptr);

    // The peer gets no signal blocked: a test's thread that ran the program keeps the signals its signal thread
    // takes blocked, and a peer that inherited that would not end when asked to (openbox held every window test 30 s).
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none;
    sigemptyset (&none);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t child = -1;

    // On failure the pid is not set, and readLine() then meets the end of the output.
    if (posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0)
        pid = child;

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    // The child's ends must be closed here: while the test held the output's write end itself,
    // reading would never reach the end.
    close (fds[1]);
    close (inputFds[0]);
    outputFd = fds[0];
    inputFd = inputFds[1];
}

bool PeerProcess::writeLine (const std::string& line)
{
    if (inputFd < 0)
        return false;

    const auto text = line + "\n";
    return write (inputFd, text.data(), text.size()) == (ssize_t) text.size();
}

// The pid test matters because kill() takes 0 and -1 as whole groups of processes.
bool PeerProcess::sendSignal (int signal) { return pid > 0 && kill (pid, signal) == 0; }

// Polls every 20 ms and checks at least once, even with a time-out of 0. True as well when no
// child is left to wait for.
bool PeerProcess::waitForExit (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (pid > 0)
    {
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            endingSignal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
            // Once reaped, the number may be given to another process, so it must not be signalled
            // again.
            pid = -1;
            return true;
        }

        if (std::chrono::steady_clock::now() >= end)
            return false;

        usleep (20000);
    }

    return true;
}

PeerProcess::~PeerProcess()
{
    if (pid > 0)
    {
        // A program that closes in order when asked gets the time to; one that does not end is ended.
        const auto stopping = pid;
        kill (stopping, SIGTERM);

        if (! waitForExit (20000))
        {
            kill (stopping, SIGKILL);
            // SIGKILL cannot be caught, so this wait ends, and it leaves no zombie.
            waitpid (stopping, nullptr, 0);
        }
    }

    if (outputFd >= 0)
        close (outputFd);

    if (inputFd >= 0)
        close (inputFd);
}

std::optional<std::string> PeerProcess::readLine (int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    for (;;)
    {
        // Looked at before the clock, so lines already buffered are returned even when the time is
        // up. One read may bring "a\nb\nc": two lines, with "c" kept for later.
        if (auto newline = pending.find ('\n'); newline != std::string::npos)
        {
            auto line = pending.substr (0, newline);
            pending.erase (0, newline + 1);
            return line;
        }

        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());

        if (outputFd < 0 || left.count() <= 0)
            return std::nullopt;

        pollfd p { outputFd, POLLIN, 0 };

        // A time-out or an interrupting signal goes back to the deadline check above.
        if (poll (&p, 1, (int) left.count()) <= 0)
            continue;

        char buffer[4096];
        const auto n = read (outputFd, buffer, sizeof (buffer));

        // An unfinished last line stays in pending, where run() picks it up.
        if (n <= 0)
            return std::nullopt;

        pending.append (buffer, (std::size_t) n);
    }
}

std::optional<std::string> PeerProcess::run (const std::vector<std::string>& arguments, int timeoutMs)
{
    PeerProcess process (arguments);

    if (! process.isRunning())
        return std::nullopt;

    std::string output;

    // The time-out holds for each line, not for the whole run.
    while (auto line = process.readLine (timeoutMs))
        output += *line + "\n";

    output += process.pending;

    int status = 0;
    waitpid (process.pid, &status, 0);
    // Already reaped here, so the destructor must not signal or wait for it.
    process.pid = -1;

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return std::nullopt;

    return output;
}
