#pragma once

// What the benchmarks of the built program share: the program (this build's, or another build's named by
// KORVEL_BENCH_PROGRAM) started as a person starts it, a process of its own for a new user who agreed to the licence
// and answered both first-start questions earlier, its MIDI port replaced by the datagram double (so that no notice
// about a missing sequencer comes in between); and what the system says of the process: its processor time, its
// message thread's, its peak memory, and whether that thread rests; and its windows on the display.

#include "support/xsession/XSession.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace program_process
{
/** The program to time: KORVEL_BENCH_PROGRAM when set, else this build's. */
inline std::string programToTime()
{
    const char* override = std::getenv ("KORVEL_BENCH_PROGRAM");
    return override != nullptr && *override != 0 ? override : KORVEL_BENCH_PROGRAM;
}

/** The fields of /proc/PID/stat (or of a thread's, under task/) after the name, the state first. */
inline std::vector<std::string> statFields (const std::string& path)
{
    std::ifstream stat (path);
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind (')');
    std::vector<std::string> fields;

    if (nameEnd == std::string::npos || nameEnd + 2 > text.size())
        return fields;

    std::istringstream words (text.substr (nameEnd + 2));

    for (std::string word; words >> word;)
        fields.push_back (word);

    return fields;
}

/** The processor time of the process so far, all its threads: user and system. */
inline double processSeconds (pid_t pid)
{
    const auto fields = statFields ("/proc/" + std::to_string (pid) + "/stat");

    // utime and stime are the 12th and 13th fields after the state's.
    if (fields.size() < 14)
        return 0;

    return (std::stod (fields[11]) + std::stod (fields[12])) / (double) sysconf (_SC_CLK_TCK);
}

/** The processor time of the process's main thread, its message thread, so far: to the nanosecond where told. */
inline double mainThreadSeconds (pid_t pid)
{
    const auto task = "/proc/" + std::to_string (pid) + "/task/" + std::to_string (pid);
    std::ifstream schedstat (task + "/schedstat");
    long long nanoseconds = -1;

    if (schedstat >> nanoseconds && nanoseconds >= 0)
        return (double) nanoseconds * 1.0e-9;

    const auto fields = statFields (task + "/stat");
    return fields.size() < 14 ? 0 : (std::stod (fields[11]) + std::stod (fields[12])) / (double) sysconf (_SC_CLK_TCK);
}

/** Whether the process's main thread sleeps, as it does waiting for its next event; nullopt once it has ended. */
inline std::optional<bool> mainThreadSleeps (pid_t pid)
{
    const auto fields = statFields ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (pid) + "/stat");

    if (fields.empty() || fields[0] == "Z")
        return std::nullopt;

    return fields[0] == "S";
}

/** The process's peak resident memory so far (VmHWM), in megabytes. */
inline double peakMegabytes (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;

    return 0;
}

/** The top-level window of that title, when one is mapped (a window manager may put it under a frame of its own). */
inline std::optional<XSession::Window> windowTitled (XSession& x, const std::string& title)
{
    for (const auto& window : x.getWindows())
        if (window.title == title)
            return window;

    return std::nullopt;
}

/** A UDP port of 127.0.0.1 that no socket holds at the moment. */
inline int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/**
    The home of a new user who agreed to the licence and answered both first-start questions earlier, with the
    environment the program is started in there; removed at its end.
*/
class ProgramUser
{
public:
    explicit ProgramUser (int midiDoublePort) : home (juce::File::createTempFile ("korvel-user"))
    {
        home.getChildFile (".config/Korvel").createDirectory();
        home.getChildFile ("run").createDirectory();
        home.getChildFile (".config/Korvel/Korvel.settings")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
                              "  <VALUE name=\"ConsentToCrashReports\" val=\"1\"/>\n"
                              "  <VALUE name=\"ConsentToVersionCheck\" val=\"1\"/>\n</PROPERTIES>\n",
                              false, false, "\n");

        const auto path = home.getFullPathName().toStdString();
        environment = { "HOME=" + path,
                        "XDG_CONFIG_HOME=" + path + "/.config",
                        "XDG_RUNTIME_DIR=" + path + "/run",
                        "KORVEL_VIRTUAL_MIDI_DOUBLE=" + std::to_string (midiDoublePort),
                        "KORVEL_OSC_CONTROL_DOUBLE=127.0.0.1:" + std::to_string (freeUdpPort()),
                        "SENSORLINK_ANNOUNCEMENT_PORT_DOUBLE=" + std::to_string (freeUdpPort()) };
        const auto ownEntries = environment.size();

        // The rest of this process's environment (the display, the path), but for what the user's own replaces.
        for (auto** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('=') + 1);
            bool replaced = false;

            for (size_t i = 0; i < ownEntries; ++i)
                replaced = replaced || environment[i].rfind (name, 0) == 0;

            if (! replaced)
                environment.push_back (entry);
        }
    }

    ~ProgramUser() { home.deleteRecursively(); }

    const juce::File& getHome() const noexcept { return home; }

    /**
        Starts the program with the arguments, its output and errors dropped when asked (a large project's start may
        say much); the process's id, or -1 when it could not be started.
    */
    pid_t start (const std::string& program, std::vector<std::string> arguments = {}, bool quiet = false)
    {
        std::vector<char*> argv { const_cast<char*> (program.c_str()) }, envp;

        for (auto& argument : arguments)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        for (auto& entry : environment)
            envp.push_back (entry.data());

        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (quiet)
        {
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        }

        pid_t pid = -1;
        const auto started = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        return started == 0 ? pid : -1;
    }

private:
    const juce::File home;
    std::vector<std::string> environment;
};

/** Ends the process with SIGTERM, and with SIGKILL when it has not ended within the time, and reaps it. */
inline void endProgram (pid_t pid, std::chrono::seconds allowance = std::chrono::seconds (30))
{
    if (pid <= 0)
        return;

    ::kill (pid, SIGTERM);
    const auto told = std::chrono::steady_clock::now();

    while (::waitpid (pid, nullptr, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() - told > allowance)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            return;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

/**
    Waits until the process's message thread rests (seen asleep twice, 10 ms apart, as a program that has handled
    everything it was woken for) or the time passes; false when it did not rest in time or ended.
*/
inline bool waitForMessageThreadToRest (pid_t pid, std::chrono::milliseconds timeout = std::chrono::minutes (3))
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    for (int restingSeen = 0; std::chrono::steady_clock::now() < end;)
    {
        const auto sleeps = mainThreadSleeps (pid);

        if (! sleeps.has_value())
            return false;

        restingSeen = *sleeps ? restingSeen + 1 : 0;

        if (restingSeen == 2)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    return false;
}
} // namespace program_process
