// Editing a large scene as a person does it at the keyboard and the mouse: the program started on a project of
// one scene of many processors, or of mapping inputs each wired to its output (as in ProjectOpenBench), then
// Ctrl+A, Ctrl+C, Delete, Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z again, Ctrl+A with Ctrl+X, Ctrl+V, and Ctrl+A with a drag
// of a selected tile. Each is timed from the key or the press until the message loop is idle again and the window
// is painted, in wall time and in the message thread's processor time, which the machine's load changes little.
// Each phase's figures are also printed as it ends, so that a run stopped part way still tells what it reached.
// It needs a display (Xvfb).

#include "LargeProjects.h"

#include "ui/scene/SceneItemSelection.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>

namespace
{
using namespace large_projects;

/** The number of nodes of the scene the canvas shows. */
int numNodes (SceneComponent& canvas)
{
    auto count = 0;

    for (const auto& list : { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::SIGNALPROCESSORLIST })
        count += canvas.getSceneTree().getChildWithName (list).getNumChildren();

    return count;
}

void BM_EditLargeScene (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    const auto count = (int) state.range (1);
    ProgramOnLargeProject program ((What) state.range (0), count);

    if (const auto written = program.getWriteResult(); written.failed())
    {
        state.SkipWithError (written.getErrorMessage().toRawUTF8());
        return;
    }

    const char* names[] = { "select_all", "copy", "delete", "undo", "redo", "cut", "paste", "move" };
    std::map<std::string, PhaseTimes> phases;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();

    for (auto _ : state)
    {
        program.start();
        auto* peer = program.getPeer();
        auto* canvas = program.getCanvas();

        if (peer == nullptr || canvas == nullptr)
        {
            state.SkipWithError ("the window did not show the scene");
            break;
        }

        settleUntilIdle();
        auto& engine = *program.getApplication().getEngine();

        // A phase ends once what it left for the message loop has run and the window is painted.
        const auto phase = [&] (const char* name, auto&& action)
        {
            auto& times = phases[name];
            const PhaseTimes before = times;
            timePhase (times,
                       [&]
                       {
                           action();
                           settleUntilIdle();
                           peer->performAnyPendingRepaintsNow();
                       });
            std::cerr << "  " << name << ": " << times.wall - before.wall << " s, message thread "
                      << times.thread - before.thread << " s" << std::endl;
        };

        const auto press = [&] (juce::KeyPress key)
        {
            if (auto* current = program.getCanvas())
                current->grabKeyboardFocus();

            peer->handleKeyPress (key);
        };

        const auto ctrl = [] (int key, int more = 0)
        { return juce::KeyPress (key, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | more), 0); };

        const auto expect = [&] (bool holds, const char* what)
        {
            if (! holds)
                state.SkipWithError (what);

            return holds;
        };

        phase ("select_all", [&] { press (ctrl ('a')); });

        if (! expect (getNumSelectedSceneItems (engine) == count, "Ctrl+A did not select every node"))
            break;

        phase ("copy", [&] { press (ctrl ('c')); });
        phase ("delete", [&] { press (juce::KeyPress (juce::KeyPress::deleteKey)); });

        if (! expect (numNodes (*program.getCanvas()) == 0, "Delete left nodes"))
            break;

        phase ("undo", [&] { press (ctrl ('z')); });

        if (! expect (numNodes (*program.getCanvas()) == count, "Ctrl+Z did not bring every node back"))
            break;

        phase ("redo", [&] { press (ctrl ('z', juce::ModifierKeys::shiftModifier)); });

        if (! expect (numNodes (*program.getCanvas()) == 0, "Ctrl+Shift+Z left nodes"))
            break;

        phase ("undo_again", [&] { press (ctrl ('z')); });
        press (ctrl ('a'));
        settleUntilIdle();
        phase ("cut", [&] { press (ctrl ('x')); });

        if (! expect (numNodes (*program.getCanvas()) == 0, "Ctrl+X left nodes"))
            break;

        phase ("paste", [&] { press (ctrl ('v')); });

        if (! expect (numNodes (*program.getCanvas()) == count, "Ctrl+V did not paste every node"))
            break;

        // A press on a selected tile and a drag of it down a little.
        press (ctrl ('a'));
        settleUntilIdle();
        phase ("move",
               [&]
               {
                   auto* window = program.getWindow();
                   auto* tile = firstTileOf (*program.getCanvas());

                   if (tile == nullptr)
                       return;

                   const auto from = window->getLocalPoint (tile, tile->getLocalBounds().getCentre()).toFloat();
                   const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
                   mouseTime += 1000;
                   mouseAt (*peer, from, {}, mouseTime);
                   mouseAt (*peer, from, left, mouseTime);

                   for (int step = 1; step <= 5; ++step)
                       mouseAt (*peer, from.translated (0, 10.0f * (float) step), left, mouseTime);

                   mouseAt (*peer, from.translated (0, 50.0f), {}, mouseTime);
               });

        state.PauseTiming();
        program.end();
        state.ResumeTiming();
    }

    const auto runs = (double) state.iterations();

    for (const auto* name : names)
    {
        const auto& times = phases[name];
        state.counters[std::string (name) + "_s"] = times.wall / runs;
        state.counters[std::string (name) + "_cpu_s"] = times.thread / runs;
    }
}
} // namespace

BENCHMARK (BM_EditLargeScene)
    ->ArgNames ({ "what", "count" })
    ->Args ({ processors, 1000 })
    ->Args ({ processors, 10000 })
    ->Args ({ processors, 100000 })
    ->Args ({ mappings, 1000 })
    ->Args ({ mappings, 10000 })
    ->Args ({ mappings, 100000 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
