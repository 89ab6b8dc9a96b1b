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

#include "ProgramProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{
void BM_ProgramStartToWindow (benchmark::State& state)
{
    XSession x;

    if (! x.isOpen())
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    const auto program = program_process::programToTime();
    juce::DatagramSocket midiDouble;
    midiDouble.bindToPort (0, "127.0.0.1");
    double cpuSeconds = 0;
    std::vector<double> times;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto user = std::make_unique<program_process::ProgramUser> (midiDouble.getBoundPort());
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const auto pid = user->start (program);

        if (pid <= 0)
        {
            state.SkipWithError (("cannot start " + program).c_str());
            break;
        }

        bool shown = false;

        while (! shown && std::chrono::steady_clock::now() - start < std::chrono::seconds (60))
        {
            shown = program_process::windowTitled (x, "[Untitled Project]").has_value();

            if (! shown)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        cpuSeconds += program_process::processSeconds (pid);
        times.push_back (seconds);

        state.PauseTiming();
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        user = nullptr;
        state.ResumeTiming();

        if (! shown)
        {
            state.SkipWithError ("the main window did not show within 60 s");
            break;
        }
    }

    if (times.empty())
        return;

    std::sort (times.begin(), times.end());
    state.counters["median_s"] = times[times.size() / 2];
    state.counters["slowest_s"] = times.back();
    state.counters["cpu_s"] = cpuSeconds / (double) times.size();
}
} // namespace

BENCHMARK (BM_ProgramStartToWindow)->Iterations (12)->UseManualTime()->Unit (benchmark::kMillisecond);
