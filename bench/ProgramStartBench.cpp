// The start of the built program, as a person starts it: a process of its own
// on a new project, for a user who agreed to the licence and answered both
// first-start questions earlier, its MIDI port replaced by the datagram double
// (so that no notice about a missing sequencer comes in between). Timed from
// the process's start until its main window, "[Untitled Project]", is mapped
// on the display, in wall time and in the program's processor time (all its
// threads) at that moment; then it is ended with SIGTERM. Each iteration is a
// new user and a new process. It needs a display (Xvfb).
//
// KORVEL_BENCH_PROGRAM names another build's program to time in its place, so
// that two builds can be timed in turns with the same benchmark.

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** Whether a top-level window of that title is mapped (a window manager may put it under a frame of its own). */
bool isWindowShown (Display* display, ::Window window, const std::string& title)
{
    XTextProperty name {};
    bool found = false;

    // The name's bytes as they are, whatever encoding the property names: the title is plain ASCII.
    if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
    {
        XWindowAttributes attributes {};
        found = title == std::string (reinterpret_cast<const char*> (name.value), name.nitems) &&
                XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        XFree (name.value);
    }

    if (found)
        return true;

    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = isWindowShown (display, children[i], title);

    if (children != nullptr)
        XFree (children);

    return found;
}

/** The processor time of the process so far, all its threads: user and system. */
double processSeconds (pid_t pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
    std::istringstream fields (text.substr (text.rfind (')') + 2));
    std::string field;
    double ticks = 0;

    // The state is the first field after the name; utime and stime are the 12th and 13th after it.
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i >= 11)
            ticks += std::stod (field);

    return ticks / (double) sysconf (_SC_CLK_TCK);
}

/** A UDP port of 127.0.0.1 that no socket holds at the moment. */
int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

void BM_ProgramStartToWindow (benchmark::State& state)
{
    auto* display = XOpenDisplay (nullptr);

    // A window of the program may go between the look at the tree and the look at it: that is no error here.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    if (display == nullptr)
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    const char* override = std::getenv ("KORVEL_BENCH_PROGRAM");
    const std::string program = override != nullptr && *override != 0 ? override : KORVEL_BENCH_PROGRAM;
    juce::DatagramSocket midiDouble;
    midiDouble.bindToPort (0, "127.0.0.1");
    double cpuSeconds = 0;
    std::vector<double> times;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto home = juce::File::createTempFile ("korvel-start");
        home.getChildFile (".config/Korvel").createDirectory();
        home.getChildFile ("run").createDirectory();
        home.getChildFile (".config/Korvel/Korvel.settings")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "  <VALUE name=\"AgreedToEULA\" val=\"1\"/>\n"
                              "  <VALUE name=\"ConsentToCrashReports\" val=\"1\"/>\n"
                              "  <VALUE name=\"ConsentToVersionCheck\" val=\"1\"/>\n</PROPERTIES>\n",
                              false, false, "\n");

        const auto path = home.getFullPathName().toStdString();
        std::vector<std::string> environment {
            "HOME=" + path,
            "XDG_CONFIG_HOME=" + path + "/.config",
            "XDG_RUNTIME_DIR=" + path + "/run",
            "KORVEL_VIRTUAL_MIDI_DOUBLE=" + std::to_string (midiDouble.getBoundPort()),
            "KORVEL_OSC_CONTROL_DOUBLE=127.0.0.1:" + std::to_string (freeUdpPort()),
            "SENSORLINK_ANNOUNCEMENT_PORT_DOUBLE=" + std::to_string (freeUdpPort())
        };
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

        std::vector<char*> envp, argv { const_cast<char*> (program.c_str()), nullptr };

        for (auto& entry : environment)
            envp.push_back (entry.data());

        envp.push_back (nullptr);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;

        if (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        {
            state.SkipWithError (("cannot start " + program).c_str());
            break;
        }

        bool shown = false;

        while (! shown && std::chrono::steady_clock::now() - start < std::chrono::seconds (60))
        {
            shown = isWindowShown (display, DefaultRootWindow (display), "[Untitled Project]");

            if (! shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        cpuSeconds += processSeconds (pid);
        times.push_back (seconds);

        state.PauseTiming();
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        home.deleteRecursively();
        state.ResumeTiming();

        if (! shown)
        {
            state.SkipWithError ("the main window did not show within 60 s");
            break;
        }
    }

    XCloseDisplay (display);

    if (times.empty())
        return;

    std::sort (times.begin(), times.end());
    state.counters["median_s"] = times[times.size() / 2];
    state.counters["slowest_s"] = times.back();
    state.counters["cpu_s"] = cpuSeconds / (double) times.size();
}
} // namespace

BENCHMARK (BM_ProgramStartToWindow)->Iterations (12)->UseManualTime()->Unit (benchmark::kMillisecond);
