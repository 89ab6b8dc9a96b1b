// Opening a large project through the engine's own path, as File > Open does
// it short of the window: the file read and parsed, the tree upgraded and the
// model built (the devices, the arrangement and every scene with its nodes),
// then the project closed again by opening an empty one. The projects are
// written by the program's own writer into a temporary folder first.
//
// Arguments: what grows (What, below: scenes, processors in one scene, or
// mapping inputs and outputs in one scene) and how many.
//
// BM_OpenLargeProjectWindow starts the program itself (its application object,
// with doubles for the MIDI ports and crash reporting) on such a project, as
// it is started with a file on its command line, and times its window: the
// start up to a built window, the window's first paint, what the start left
// for the message loop, and then a press and release on a tile with the
// paint that follows, each in wall time and in the message thread's processor
// time, which the machine's load changes little. It needs a display (Xvfb).

#include "LargeProjects.h"

#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "ui/scene/MappingOverviewComponent.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace large_projects;

void BM_OpenLargeProject (benchmark::State& state)
{
    const auto what = (What) state.range (0);
    const auto count = (int) state.range (1);

    TemporaryUserFolders folders;
    const auto file = folders.getRoot().getChildFile ("Large.korvel");

    if (const auto written = writeValueTreeToXmlFileSilently (makeProject (what, count), file); written.failed())
    {
        state.SkipWithError (written.getErrorMessage().toRawUTF8());
        return;
    }

    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true });
    auto project = std::make_unique<Project> (*engine);
    // The arrangement manager binds to each project loaded after its devices, as the application binds it.
    auto open = [&] (const juce::ValueTree& tree)
    {
        project->loadProject (tree);
        engine->arrangements().setTree (project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER));
    };

    open (Project::createEmptyProjectTree());

    double readSeconds = 0, modelSeconds = 0, closeSeconds = 0;

    for (auto _ : state)
    {
        const auto start = SteadyClock::now();
        juce::ValueTree tree;

        if (! loadValueTreeFromXmlFile (*engine, file, tree, "*.korvel"))
        {
            state.SkipWithError ("the project was not read");
            break;
        }

        readSeconds += secondsSince (start);
        const auto modelStart = SteadyClock::now();
        open (tree);
        modelSeconds += secondsSince (modelStart);

        state.PauseTiming();
        const auto closeStart = SteadyClock::now();
        tree = {};
        open (Project::createEmptyProjectTree());
        waitForDeviceThread (engine->devices());
        settleMessagesFor (10);
        closeSeconds += secondsSince (closeStart);
        state.ResumeTiming();
    }

    const auto runs = (double) state.iterations();
    state.counters["megabytes"] = (double) file.getSize() / 1.0e6;
    state.counters["read_parse_s"] = readSeconds / runs;
    state.counters["upgrade_model_s"] = modelSeconds / runs;
    state.counters["close_s"] = closeSeconds / runs;
    state.counters["open_us_per_item"] = (readSeconds + modelSeconds) / runs / count * 1.0e6;
}
} // namespace

void BM_OpenLargeProjectWindow (benchmark::State& state)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    ProgramOnLargeProject program ((What) state.range (0), (int) state.range (1));

    if (const auto written = program.getWriteResult(); written.failed())
    {
        state.SkipWithError (written.getErrorMessage().toRawUTF8());
        return;
    }

    PhaseTimes starting, painting, settling, clicking;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();

    for (auto _ : state)
    {
        timePhase (starting, [&] { program.start(); });

        auto* window = program.getWindow();
        auto* peer = program.getPeer();
        auto* canvas = program.getCanvas();

        if (peer == nullptr || canvas == nullptr)
        {
            state.SkipWithError ("the window did not show the scene");
            break;
        }

        timePhase (painting,
                   [&]
                   {
                       window->repaint();
                       peer->performAnyPendingRepaintsNow();
                   });

        // What the open left for the message loop runs before a person could click.
        timePhase (settling, settleUntilIdle);

        auto* tile = firstTileOf (*canvas);

        if (tile == nullptr)
        {
            state.SkipWithError ("the scene shows no tile");
            break;
        }

        const auto centre = window->getLocalPoint (tile, tile->getLocalBounds().getCentre()).toFloat();
        timePhase (clicking,
                   [&]
                   {
                       clickAt (*peer, centre, mouseTime);
                       settleMessagesFor (1);
                       peer->performAnyPendingRepaintsNow();
                   });

        state.PauseTiming();
        program.end();
        state.ResumeTiming();
    }

    const auto runs = (double) state.iterations();

    for (const auto& [name, times] :
         { std::pair { "start_to_window", &starting }, std::pair { "first_paint", &painting },
           std::pair { "settle", &settling }, std::pair { "click", &clicking } })
    {
        state.counters[std::string (name) + "_s"] = times->wall / runs;
        state.counters[std::string (name) + "_cpu_s"] = times->thread / runs;
    }
}

BENCHMARK (BM_OpenLargeProject)
    ->ArgNames ({ "what", "count" })
    ->Args ({ 0, 1000 })
    ->Args ({ 0, 5000 })
    ->Args ({ 0, 20000 })
    ->Args ({ 1, 10000 })
    ->Args ({ 1, 100000 })
    ->Args ({ 2, 10000 })
    ->Args ({ 2, 100000 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK (BM_OpenLargeProjectWindow)
    ->ArgNames ({ "what", "count" })
    ->Args ({ 1, 1000 })
    ->Args ({ 1, 10000 })
    ->Args ({ 1, 100000 })
    ->Args ({ 2, 1000 })
    ->Args ({ 2, 10000 })
    ->Args ({ 2, 100000 })
    ->Args ({ 3, 1000 })
    ->Args ({ 3, 10000 })
    ->Args ({ 3, 100000 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

// The MIDI Mapping Overview's rows of a scene whose outputs send one message each, all but the last sent many times
// over: finding what is sent twice is the cost.
void BM_MappingOverviewRows (benchmark::State& state)
{
    const auto numDevices = (int) state.range (0);
    constexpr int devicesEach = 10;

    juce::ValueTree arrangement (IDs::ARRANGEMENT);
    juce::ValueTree scene (IDs::SCENE, { { IDs::Title, "Large" } });
    auto outputs = scene.getOrCreateChildWithName (IDs::MAPPINGOUTPUTLIST, nullptr);
    arrangement.appendChild (scene, nullptr);

    for (int o = 0; o < numDevices / devicesEach; ++o)
    {
        juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::Name, "Output " + juce::String (o) } });

        for (int d = 0; d < devicesEach; ++d)
        {
            const auto n = o * devicesEach + d;
            output.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, n == numDevices - 1 ? 0 : 3 },
                                                                    { IDs::Channel, n / 128 % 16 + 1 },
                                                                    { IDs::MIDINumber, n % 128 } }),
                                nullptr);
        }

        outputs.appendChild (output, nullptr);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (MappingOverviewComponent::gatherRows (arrangement));
}

BENCHMARK (BM_MappingOverviewRows)->ArgName ("devices")->Arg (20000)->Arg (200000)->Unit (benchmark::kMillisecond);
