// The built program opening and saving a large project, as a person meets it: a process of its own (ProgramProcess.h)
// started with the project's path on its command line, then an edit and Ctrl+S, each timed by what the system and
// the display show of it. It needs a display (Xvfb).
//
// BM_ProgramOpensLargeProject: the project of BM_OpenLargeProject (count processors in one scene), from the process's
// start until its window "[Large.korvel]" shows and its message thread rests: wall time, the message thread's and the
// whole process's processor time, and the peak memory then.
//
// BM_ProgramSavesLargeProject: a project of a show of one empty scene and an archive arrangement of scenes of
// controller outputs, of some 5 or 40 MB, opened; a mapping output added (a click into the show's scene, Shift+O),
// then Ctrl+S, timed until the file is replaced by the program's write, until the window's title loses its "*", and
// the message thread's processor time until it rests again.
//
// BM_ProgramQuitsDuringPaste: the whole scene of BM_EditLargeScene's project cut, then Ctrl+V, and Ctrl+Q once the
// paste is underway, timed until Quit's question shows.
//
// KORVEL_BENCH_PROGRAM names another build's program to time in this one's place; KORVEL_BENCH_BASELINE names one to
// time beside it: each iteration is then a pair, the two in turns (the baseline first in every second pair), and the
// counters give each program's median and the median, least and most of the pairs' ratios (this one over the
// baseline); each pair is also printed as it ends.

#include "LargeProjects.h"
#include "ProgramProcess.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sys/stat.h>

namespace
{
using namespace program_process;
using Figures = std::map<std::string, double>;
using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

/** The file's inode, or 0 while there is none: a write that replaces the file gives it a new one. */
ino_t inodeOf (const juce::File& file)
{
    struct stat status
    {
    };
    return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
}

/** Presses Ctrl and the key on the display as a person does; returns the moment the key went down. */
Clock::time_point pressWithControl (const char* keyName)
{
    auto* display = XOpenDisplay (nullptr);
    const auto control = XKeysymToKeycode (display, XK_Control_L);
    const auto key = XKeysymToKeycode (display, XStringToKeysym (keyName));
    XTestFakeKeyEvent (display, control, True, CurrentTime);
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (15));
    XTestFakeKeyEvent (display, key, True, CurrentTime);
    XSync (display, False);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent (display, key, False, CurrentTime);
    XTestFakeKeyEvent (display, control, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
    return pressed;
}

/** A program's run: its figures, or why it has none. */
struct Run
{
    Figures figures;
    std::string error;
};

/**
    Runs each iteration on this build's program, or, with a baseline, on both in turns; sets the counters of each
    figure and prints each pair.
*/
template <typename RunOne>
void runInPairs (benchmark::State& state, RunOne&& runOne)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    const auto program = programToTime();
    const char* baselineSetting = std::getenv ("KORVEL_BENCH_BASELINE");
    const std::string baseline = baselineSetting != nullptr ? baselineSetting : "";
    std::map<std::string, std::vector<double>> own, others, ratios;
    int pair = 0;

    for (auto _ : state)
    {
        Figures figures[2];
        const bool baselineFirst = pair++ % 2 == 1;

        for (int turn = 0; turn < (baseline.empty() ? 1 : 2); ++turn)
        {
            const bool isBaseline = ! baseline.empty() && (turn == 0) == baselineFirst;
            auto run = runOne (isBaseline ? baseline : program);

            if (! run.error.empty())
            {
                state.SkipWithError (((isBaseline ? "the baseline: " : "") + run.error).c_str());
                return;
            }

            figures[isBaseline ? 1 : 0] = run.figures;
        }

        std::cerr << "  pair " << pair << ":";

        for (const auto& [name, value] : figures[0])
        {
            own[name].push_back (value);
            std::cerr << " " << name << " " << value;

            if (! baseline.empty())
            {
                others[name].push_back (figures[1][name]);
                ratios[name].push_back (value / figures[1][name]);
                std::cerr << " (baseline " << figures[1][name] << ", " << value / figures[1][name] << "x)";
            }
        }

        std::cerr << std::endl;
    }

    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };

    for (const auto& [name, values] : own)
    {
        state.counters[name] = median (values);

        if (! baseline.empty())
        {
            state.counters[name + "_baseline"] = median (others[name]);
            state.counters[name + "_ratio"] = median (ratios[name]);
            state.counters[name + "_ratio_least"] = *std::min_element (ratios[name].begin(), ratios[name].end());
            state.counters[name + "_ratio_most"] = *std::max_element (ratios[name].begin(), ratios[name].end());
        }
    }
}

/** The started program on the project, ended with SIGTERM when this goes. */
class ProgramOnFile
{
public:
    ProgramOnFile (ProgramUser& user, const std::string& program, const juce::File& project)
        : pid (user.start (program, { project.getFullPathName().toStdString() }, true))
    {
    }

    ~ProgramOnFile() { endProgram (pid); }

    /**
        Waits for its window of that title to show and its message thread to rest after (three minutes at most);
        the window, or nullopt.
    */
    std::optional<XSession::Window> waitForRestingWindow (XSession& x, const std::string& title)
    {
        const auto end = Clock::now() + std::chrono::minutes (3);

        while (Clock::now() < end && mainThreadSleeps (pid).has_value())
        {
            if (const auto window = windowTitled (x, title))
            {
                shown = Clock::now();
                return waitForMessageThreadToRest (pid) ? window : std::nullopt;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return std::nullopt;
    }

    /** Waits for its window of that title to show and rest, then clicks into the scene's canvas; false on time-out. */
    bool clickIntoCanvasOnceShown (XSession& x, const std::string& title)
    {
        const auto window = waitForRestingWindow (x, title);

        if (! window.has_value())
            return false;

        x.focus (*window);
        x.click (x.current (*window).bounds.getPosition() + juce::Point<int> (1080, 370));
        return true;
    }

    const pid_t pid;
    Clock::time_point shown;
};

/** Writes the project of BM_OpenLargeProject; false, with the benchmark told why, when it could not be written. */
bool writeLargeProject (benchmark::State& state, large_projects::What what, int count, const juce::File& project)
{
    const auto written = writeValueTreeToXmlFileSilently (large_projects::makeProject (what, count), project);

    if (written.failed())
        state.SkipWithError (written.getErrorMessage().toRawUTF8());

    return written.wasOk();
}

/** What each run of the built programs shares: the user's folders, a MIDI port double, the display. */
struct ProgramRuns
{
    ProgramRuns() { midiDouble.bindToPort (0, "127.0.0.1"); }

    /** A user of the program, as a person starting it by hand. */
    ProgramUser makeUser() { return ProgramUser (midiDouble.getBoundPort()); }

    TemporaryUserFolders folders;
    juce::DatagramSocket midiDouble;
    XSession x;
};

void BM_ProgramOpensLargeProject (benchmark::State& state)
{
    ProgramRuns runs;
    auto& x = runs.x;
    const auto project = runs.folders.getRoot().getChildFile ("Large.korvel");

    if (! writeLargeProject (state, large_projects::processors, (int) state.range (0), project))
        return;

    runInPairs (state,
                [&] (const std::string& program)
                {
                    auto user = runs.makeUser();
                    const auto start = Clock::now();
                    ProgramOnFile korvel (user, program, project);

                    if (korvel.pid <= 0)
                        return Run { {}, "cannot start " + program };

                    if (! korvel.waitForRestingWindow (x, "[Large.korvel]").has_value())
                        return Run { {}, "the project's window did not show and rest within 3 minutes" };

                    return Run { { { "window_s", secondsBetween (start, korvel.shown) },
                                   { "rest_s", secondsBetween (start, Clock::now()) },
                                   { "message_thread_cpu_s", mainThreadSeconds (korvel.pid) },
                                   { "process_cpu_s", processSeconds (korvel.pid) },
                                   { "peak_mb", peakMegabytes (korvel.pid) } },
                                 {} };
                });
}

/**
    A show of one empty scene, and an archive arrangement of as many scenes of as many controller outputs as asked,
    which no window shows until it is chosen.
*/
juce::ValueTree projectWithArchive (int scenes, int outputsPerScene)
{
    auto root = Project::createEmptyProjectTree();
    auto manager = root.getChildWithName (IDs::ARRANGEMENTMANAGER);
    juce::ValueTree show (IDs::ARRANGEMENT, { { IDs::Name, "Show" }, { IDs::NumScenes, 1 }, { IDs::CurrentScene, 0 } });
    show.appendChild (large_projects::savedScene (0), nullptr);
    manager.appendChild (show, nullptr);

    juce::ValueTree archive (IDs::ARRANGEMENT,
                             { { IDs::Name, "Archive" }, { IDs::NumScenes, scenes }, { IDs::CurrentScene, 0 } });
    auto id = large_projects::firstId;

    for (int s = 0; s < scenes; ++s)
    {
        auto scene = large_projects::savedScene (s);
        auto outputs = scene.getChildWithName (IDs::MAPPINGOUTPUTLIST);

        // As the program saves a controller output, with every property it gives one, so that no upgrade edits it.
        for (int o = 0; o < outputsPerScene; ++o)
        {
            juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, id++ },
                                                          { IDs::Mute, 0 },
                                                          { IDs::Solo, 0 },
                                                          { IDs::Name, "" },
                                                          { IDs::Initialiser, 0 },
                                                          { IDs::ExitMessage, 0 },
                                                          { IDs::OutputValue, 1 },
                                                          { IDs::LabelColour, "ffffa0a0" } });
            output.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, 3 },
                                                                    { IDs::Channel, 1 },
                                                                    { IDs::MIDINumber, o % 128 },
                                                                    { IDs::Mute, 0 },
                                                                    { IDs::Solo, 0 },
                                                                    { IDs::MidiOutputPort, "Korvel" },
                                                                    { IDs::NoteLength, 1000 } }),
                                nullptr);
            outputs.appendChild (output, nullptr);
        }

        archive.appendChild (scene, nullptr);
    }

    manager.appendChild (archive, nullptr);
    return root;
}

void BM_ProgramSavesLargeProject (benchmark::State& state)
{
    // Scenes of 400 outputs each: some 144 kB a scene.
    const auto megabytes = (int) state.range (0);
    ProgramRuns runs;
    auto& x = runs.x;
    const auto project = runs.folders.getRoot().getChildFile ("Archive.korvel");
    const auto tree = projectWithArchive (megabytes * 7, 400);

    runInPairs (state,
                [&] (const std::string& program)
                {
                    if (const auto written = writeValueTreeToXmlFileSilently (tree, project); written.failed())
                        return Run { {}, written.getErrorMessage().toStdString() };

                    auto user = runs.makeUser();
                    ProgramOnFile korvel (user, program, project);

                    if (korvel.pid <= 0)
                        return Run { {}, "cannot start " + program };

                    // An edit: a mapping output added to the show's scene, from a click into its canvas.
                    if (! korvel.clickIntoCanvasOnceShown (x, "[Archive.korvel]"))
                        return Run { {}, "the project's window did not show and rest within 3 minutes" };

                    x.pressKey ("shift+O");

                    if (! korvel.waitForRestingWindow (x, "[Archive.korvel] *").has_value())
                        return Run { {}, "the edit was not made" };

                    const auto inode = inodeOf (project);
                    const auto cpuBefore = mainThreadSeconds (korvel.pid);
                    const auto pressed = pressWithControl ("s");
                    std::optional<Clock::time_point> replaced, unmarked;

                    while (! (replaced.has_value() && unmarked.has_value()) &&
                           Clock::now() - pressed < std::chrono::minutes (3))
                    {
                        if (! replaced.has_value() && inodeOf (project) != inode && inodeOf (project) != 0)
                            replaced = Clock::now();

                        if (! unmarked.has_value() && windowTitled (x, "[Archive.korvel]").has_value())
                            unmarked = Clock::now();

                        std::this_thread::sleep_for (std::chrono::microseconds (500));
                    }

                    if (! replaced.has_value() || ! unmarked.has_value())
                        return Run { {}, "the save did not end within 3 minutes" };

                    if (! waitForMessageThreadToRest (korvel.pid))
                        return Run { {}, "the program did not rest after the save" };

                    return Run { { { "file_replaced_s", secondsBetween (pressed, *replaced) },
                                   { "mark_gone_s", secondsBetween (pressed, *unmarked) },
                                   { "message_thread_cpu_s", mainThreadSeconds (korvel.pid) - cpuBefore },
                                   { "megabytes", (double) project.getSize() / 1.0e6 } },
                                 {} };
                });
}

void BM_ProgramQuitsDuringPaste (benchmark::State& state)
{
    ProgramRuns runs;
    auto& x = runs.x;
    const auto project = runs.folders.getRoot().getChildFile ("Large.korvel");

    if (! writeLargeProject (state, (large_projects::What) state.range (0), (int) state.range (1), project))
        return;

    runInPairs (state,
                [&] (const std::string& program)
                {
                    auto user = runs.makeUser();
                    ProgramOnFile korvel (user, program, project);

                    if (korvel.pid <= 0)
                        return Run { {}, "cannot start " + program };

                    // The whole scene cut, from a click into its canvas: what the paste brings back.
                    if (! korvel.clickIntoCanvasOnceShown (x, "[Large.korvel]"))
                        return Run { {}, "the project's window did not show and rest within 3 minutes" };

                    pressWithControl ("a");
                    waitForMessageThreadToRest (korvel.pid);
                    pressWithControl ("x");

                    if (! korvel.waitForRestingWindow (x, "[Large.korvel] *").has_value())
                        return Run { {}, "the cut was not made" };

                    const auto cpuBefore = mainThreadSeconds (korvel.pid);
                    const auto pasted = pressWithControl ("v");

                    // Ctrl+Q once the paste is underway: its message thread is busy.
                    while (mainThreadSleeps (korvel.pid).value_or (false) &&
                           Clock::now() - pasted < std::chrono::seconds (5))
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));

                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                    const auto quit = pressWithControl ("q");
                    std::optional<Clock::time_point> asked;

                    while (! asked.has_value() && Clock::now() - quit < std::chrono::minutes (3))
                    {
                        if (windowTitled (x, "Quit").has_value())
                            asked = Clock::now();

                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    }

                    if (! asked.has_value())
                        return Run { {}, "Quit's question did not show within 3 minutes" };

                    return Run { { { "quit_asked_s", secondsBetween (quit, *asked) },
                                   { "paste_to_question_s", secondsBetween (pasted, *asked) },
                                   { "message_thread_cpu_s", mainThreadSeconds (korvel.pid) - cpuBefore } },
                                 {} };
                });
}
} // namespace

BENCHMARK (BM_ProgramOpensLargeProject)
    ->ArgName ("processors")
    ->Arg (10000)
    ->Arg (100000)
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK (BM_ProgramSavesLargeProject)
    ->ArgName ("megabytes")
    ->Arg (5)
    ->Arg (40)
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK (BM_ProgramQuitsDuringPaste)
    ->ArgNames ({ "what", "count" })
    ->Args ({ large_projects::processors, 100000 })
    ->Args ({ large_projects::mappings, 100000 })
    ->Iterations (2)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
