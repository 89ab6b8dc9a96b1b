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

#include "app/KorvelApplication.h"
#include "app/KorvelComponent.h"
#include "app/KorvelWindow.h"
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "outputs/OutputIDs.h"
#include "support/FakeMidiInputPorts.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/RecordingCrashReportingClient.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/TemporaryUserFolders.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/scene/MappingOverviewComponent.h"

#include "LatencyBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace
{
using SteadyClock = std::chrono::steady_clock;

constexpr juce::int64 firstId = 1765900000000;

/** A processor as the program saves one: its ports and parameters listed, its height on the canvas. */
juce::ValueTree savedInvert (juce::int64 id, int y)
{
    juce::ValueTree processor (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, id },
                                                       { IDs::LabelColour, "ffffffff" },
                                                       { IDs::YPosition, y },
                                                       { IDs::ProcessorId, "invert" },
                                                       { IDs::Description, "Invert" },
                                                       { IDs::Active, true },
                                                       { IDs::NumReceivePorts, 1 },
                                                       { IDs::NumSendPorts, 1 } });
    processor.appendChild (juce::ValueTree (IDs::PARAMETERS), nullptr);
    return processor;
}

juce::ValueTree savedCord (juce::int64 from, juce::int64 to)
{
    return juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, from },
                                                  { IDs::DestinationUniqueId, to },
                                                  { IDs::SourcePortNumber, 0 },
                                                  { IDs::DestinationPortNumber, 0 } });
}

juce::ValueTree savedScene (int index)
{
    juce::ValueTree scene (IDs::SCENE, { { IDs::Title, "Scene " + juce::String (index + 1) },
                                         { IDs::IsGlobal, 0 },
                                         { IDs::IgnoreGlobalScenes, 0 },
                                         { IDs::IsStartUpScene, false },
                                         { IDs::Description, juce::String() },
                                         { IDs::Colour, juce::String() } });

    for (const auto& list : { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::CONNECTEDNODELIST,
                              IDs::INSTRUMENTLIST, IDs::SIGNALPROCESSORLIST })
        scene.appendChild (juce::ValueTree (list), nullptr);

    return scene;
}

/** Kinds of large project: what there are count of. */
enum What
{
    scenes = 0,     // scenes of one arrangement, each with one invert processor
    processors = 1, // invert processors in one scene, every second one wired to the next
    mappings = 2,   // mapping inputs and outputs in one scene, half of each, each input wired to its output
    stacked = 3     // as processors, all at the top, one on another, where the add-processor menu puts them
};

/** A mapping input of a glove's finger, or a mapping output of a controller, as the program saves one. */
juce::ValueTree savedMapping (bool input, juce::int64 id)
{
    if (! input)
    {
        juce::ValueTree output (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, id }, { IDs::Name, "" } });
        output.appendChild (juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::Channel, 1 },
                                                                { IDs::MIDINumber, (int) (id % 128) },
                                                                { IDs::MessageType, 3 },
                                                                { IDs::MidiOutputPort, "Korvel" } }),
                            nullptr);
        return output;
    }

    juce::ValueTree mapping (IDs::MAPPINGINPUT, { { IDs::UniqueId, id }, { IDs::Type, 1 } });
    juce::ValueTree combination (IDs::INPUTCOMBINATION, { { IDs::Valid, 1 } });
    combination.appendChild (
        juce::ValueTree (IDs::INPUTIDENTIFIER,
                         { { IDs::DeviceUniqueId, 20251 }, { IDs::InputId, "IndexDistal" }, { IDs::InputType, 3 } }),
        nullptr);
    mapping.appendChild (combination, nullptr);
    return mapping;
}

juce::ValueTree makeProject (What what, int count)
{
    const bool manyScenes = what == scenes;
    auto root = Project::createEmptyProjectTree();
    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Large" },
                                                     { IDs::NumScenes, manyScenes ? count : 1 },
                                                     { IDs::CurrentScene, 0 },
                                                     { IDs::SoloCount, 0 } });

    if (manyScenes)
        for (int s = 0; s < count; ++s)
        {
            auto scene = savedScene (s);
            scene.getChildWithName (IDs::SIGNALPROCESSORLIST).appendChild (savedInvert (firstId + s, 100), nullptr);
            arrangement.appendChild (scene, nullptr);
        }
    else if (what == mappings)
    {
        auto scene = savedScene (0);

        for (int n = 0; n < count / 2; ++n)
        {
            scene.getChildWithName (IDs::MAPPINGINPUTLIST).appendChild (savedMapping (true, firstId + 2 * n), nullptr);
            scene.getChildWithName (IDs::MAPPINGOUTPUTLIST)
                .appendChild (savedMapping (false, firstId + 2 * n + 1), nullptr);
            scene.getChildWithName (IDs::CONNECTEDNODELIST)
                .appendChild (savedCord (firstId + 2 * n, firstId + 2 * n + 1), nullptr);
        }

        arrangement.appendChild (scene, nullptr);
    }
    else
    {
        auto scene = savedScene (0);
        auto processors = scene.getChildWithName (IDs::SIGNALPROCESSORLIST);
        auto cords = scene.getChildWithName (IDs::CONNECTEDNODELIST);

        for (int n = 0; n < count; ++n)
        {
            processors.appendChild (savedInvert (firstId + n, what == stacked ? 0 : 60 * n), nullptr);

            if (n % 2 == 1)
                cords.appendChild (savedCord (firstId + n - 1, firstId + n), nullptr);
        }

        arrangement.appendChild (scene, nullptr);
    }

    root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
    return root;
}

double secondsSince (SteadyClock::time_point start)
{
    return std::chrono::duration<double> (SteadyClock::now() - start).count();
}

/** The processor time the calling thread has taken so far: what a phase costs it, whatever else the machine runs. */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Wall and message-thread processor time of the phases of one run, summed over the runs. */
struct PhaseTimes
{
    double wall = 0, thread = 0;
};

/** Runs the phase and adds what it took to the times. */
template <typename Phase>
void timePhase (PhaseTimes& times, Phase&& phase)
{
    const auto start = SteadyClock::now();
    const auto startThread = threadSeconds();
    phase();
    times.thread += threadSeconds() - startThread;
    times.wall += secondsSince (start);
}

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

/** The first tile of the canvas, in the order a person's eye meets them: inputs, processors, outputs. */
juce::Component* firstTileOf (SceneComponent& canvas)
{
    if (! canvas.getMappingInputTiles().isEmpty())
        return canvas.getMappingInputTiles().getFirst().get();

    if (! canvas.getSignalProcessorTiles().isEmpty())
        return canvas.getSignalProcessorTiles().getFirst().get();

    return nullptr;
}

/** A press and release of the left button at a point of the window, as a person's mouse makes them. */
void clickAt (juce::ComponentPeer& peer, juce::Point<float> position, juce::int64& time)
{
    const auto send = [&] (juce::ModifierKeys mods)
    {
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 20);
    };

    time += 1000; // never a double click
    send ({});
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
}

void BM_OpenLargeProjectWindow (benchmark::State& state)
{
    const auto what = (What) state.range (0);
    const auto count = (int) state.range (1);

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        state.SkipWithError ("no display: run it under xvfb-run");
        return;
    }

    TemporaryUserFolders folders;
    const auto file = folders.getRoot().getChildFile ("Large.korvel");

    if (const auto written = writeValueTreeToXmlFileSilently (makeProject (what, count), file); written.failed())
    {
        state.SkipWithError (written.getErrorMessage().toRawUTF8());
        return;
    }

    // An earlier run agreed to the licence and answered both questions: nothing is asked.
    {
        ApplicationSettings earlier { Clock::system() };
        earlier.setValue (IDs::AgreedToEULA, true);
        earlier.setValue (IDs::ConsentToCrashReports, 1);
        earlier.setValue (IDs::ConsentToVersionCheck, 1);
    }

    RecordingCrashReportingClient crashClient;
    RecordingVirtualMidiDriver virtualMidi;
    FakeMidiInputPorts midiInputs;
    FakeMidiOutputPorts midiOutputs;
    PlatformSeams seams;
    seams.set<CrashReportingClient> (&crashClient)
        .set<VirtualMidiDriver> (&virtualMidi)
        .set<MidiInputPorts> (&midiInputs)
        .set<MidiOutputPorts> (&midiOutputs);

    juce::DatagramSocket probe;
    probe.bindToPort (0);
    const auto oscPort = probe.getBoundPort();
    probe.shutdown();

    PhaseTimes starting, painting, settling, clicking;
    juce::int64 mouseTime = juce::Time::currentTimeMillis();

    for (auto _ : state)
    {
        auto app = std::make_unique<KorvelApplication> (oscPort, Engine::Options {}, seams);
        timePhase (starting, [&] { app->initialise ("\"" + file.getFullPathName() + "\""); });

        auto* window = app->getMainWindow();
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        auto* main = window != nullptr ? window->getMainComponent() : nullptr;
        auto* area = main != nullptr ? dynamic_cast<ArrangementComponent*> (&main->getArrangementView()) : nullptr;
        auto* canvas = area != nullptr ? area->getCurrentSceneComponent() : nullptr;

        if (peer == nullptr || canvas == nullptr)
        {
            state.SkipWithError ("the window did not show the scene");
            app->shutdown();
            break;
        }

        timePhase (painting,
                   [&]
                   {
                       window->repaint();
                       peer->performAnyPendingRepaintsNow();
                   });

        // What the open left for the message loop runs before a person could click: until a turn finds it idle.
        timePhase (settling,
                   [&]
                   {
                       for (auto turn = SteadyClock::now();; turn = SteadyClock::now())
                       {
                           settleMessagesFor (5);

                           if (SteadyClock::now() - turn < std::chrono::milliseconds (20))
                               break;
                       }
                   });

        auto* tile = firstTileOf (*canvas);

        if (tile == nullptr)
        {
            state.SkipWithError ("the scene shows no tile");
            app->shutdown();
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
        app->shutdown();
        app = nullptr;
        settleMessagesFor (10);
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
