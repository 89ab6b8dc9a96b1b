#pragma once

// What the benchmarks of large projects share: projects as the program saves them, written by its own writer, the
// program itself started on one (its application object, with doubles for the MIDI ports and crash reporting, as it
// is started with a file on its command line), and the wall and message-thread times of what it then does.

#include "app/KorvelApplication.h"
#include "app/KorvelComponent.h"
#include "app/KorvelWindow.h"
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "outputs/OutputIDs.h"
#include "support/FakeMidiInputPorts.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/RecordingCrashReportingClient.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/TemporaryUserFolders.h"
#include "ui/scene/ArrangementComponent.h"

#include "LatencyBench.h"

#include <chrono>
#include <ctime>
#include <memory>

namespace large_projects
{
using SteadyClock = std::chrono::steady_clock;

constexpr juce::int64 firstId = 1765900000000;

/** A processor as the program saves one: its ports and parameters listed, its height on the canvas. */
inline juce::ValueTree savedInvert (juce::int64 id, int y)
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

inline juce::ValueTree savedCord (juce::int64 from, juce::int64 to)
{
    return juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, from },
                                                  { IDs::DestinationUniqueId, to },
                                                  { IDs::SourcePortNumber, 0 },
                                                  { IDs::DestinationPortNumber, 0 } });
}

inline juce::ValueTree savedScene (int index)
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
inline juce::ValueTree savedMapping (bool input, juce::int64 id)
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

inline juce::ValueTree makeProject (What what, int count)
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

inline double secondsSince (SteadyClock::time_point start)
{
    return std::chrono::duration<double> (SteadyClock::now() - start).count();
}

/** The processor time the calling thread has taken so far: what a phase costs it, whatever else the machine runs. */
inline double threadSeconds()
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

/** Runs what is left for the message loop, as a person waits for it: until a turn finds it idle. */
inline void settleUntilIdle()
{
    for (auto turn = SteadyClock::now();; turn = SteadyClock::now())
    {
        settleMessagesFor (5);

        if (SteadyClock::now() - turn < std::chrono::milliseconds (20))
            break;
    }
}

/** The first tile of the canvas, in the order a person's eye meets them: inputs, processors, outputs. */
inline juce::Component* firstTileOf (SceneComponent& canvas)
{
    if (! canvas.getMappingInputTiles().isEmpty())
        return &*canvas.getMappingInputTiles().getFirst();

    if (! canvas.getSignalProcessorTiles().isEmpty())
        return &*canvas.getSignalProcessorTiles().getFirst();

    return nullptr;
}

/** A mouse event at a point of the window, as a person's mouse makes it; each 20 ms after the one before. */
inline void mouseAt (juce::ComponentPeer& peer, juce::Point<float> position, juce::ModifierKeys mods, juce::int64& time)
{
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           time += 20);
}

/** A press and release of the left button at a point of the window. */
inline void clickAt (juce::ComponentPeer& peer, juce::Point<float> position, juce::int64& time)
{
    time += 1000; // never a double click
    mouseAt (peer, position, {}, time);
    mouseAt (peer, position, juce::ModifierKeys::leftButtonModifier, time);
    mouseAt (peer, position, {}, time);
}

/**
    A large project written into a temporary user folder, and the program started on it as often as asked: an
    earlier run agreed to the licence and answered both questions, so nothing is asked.
*/
class ProgramOnLargeProject
{
public:
    ProgramOnLargeProject (What what, int count)
    {
        written = writeValueTreeToXmlFileSilently (makeProject (what, count), file);

        ApplicationSettings earlier { Clock::system() };
        earlier.setValue (IDs::AgreedToEULA, true);
        earlier.setValue (IDs::ConsentToCrashReports, 1);
        earlier.setValue (IDs::ConsentToVersionCheck, 1);

        seams.set<CrashReportingClient> (&crashClient)
            .set<VirtualMidiDriver> (&virtualMidi)
            .set<MidiInputPorts> (&midiInputs)
            .set<MidiOutputPorts> (&midiOutputs);

        juce::DatagramSocket probe;
        probe.bindToPort (0);
        oscPort = probe.getBoundPort();
        probe.shutdown();
    }

    /** Why the project could not be written; ok when it was. */
    juce::Result getWriteResult() const { return written; }

    ~ProgramOnLargeProject() { end(); }

    /**
        Starts the program on the project, as it starts with the file on its command line, and runs the message loop
        until the project, read on its folder's worker, is open in the window (two minutes at most).
    */
    void start()
    {
        app = std::make_unique<KorvelApplication> (oscPort, Engine::Options {}, seams);
        app->initialise ("\"" + file.getFullPathName() + "\"");
        const auto started = SteadyClock::now();

        while (! isOpen() && SteadyClock::now() - started < std::chrono::minutes (2))
            settleMessagesFor (1);
    }

    /** Whether the project is the program's and its window shows its scene. */
    bool isOpen()
    {
        auto* engine = app != nullptr ? app->getEngine() : nullptr;
        auto* project = engine != nullptr ? Project::findIn (*engine) : nullptr;
        return project != nullptr && project->getFile() == file && getCanvas() != nullptr;
    }

    /** Ends the program, when it runs, and lets what its end left run. */
    void end()
    {
        if (app == nullptr)
            return;

        app->shutdown();
        app = nullptr;
        settleMessagesFor (10);
    }

    KorvelApplication& getApplication() { return *app; }
    KorvelWindow* getWindow() { return app->getMainWindow(); }
    juce::ComponentPeer* getPeer() { return getWindow() != nullptr ? getWindow()->getPeer() : nullptr; }

    /** The canvas of the current scene in the window, when it shows one. */
    SceneComponent* getCanvas()
    {
        auto* main = getWindow() != nullptr ? getWindow()->getMainComponent() : nullptr;
        auto* area = main != nullptr ? dynamic_cast<ArrangementComponent*> (&main->getArrangementView()) : nullptr;
        return area != nullptr ? area->getCurrentSceneComponent() : nullptr;
    }

private:
    TemporaryUserFolders folders;
    const juce::File file = folders.getRoot().getChildFile ("Large.korvel");
    juce::Result written = juce::Result::ok();
    RecordingCrashReportingClient crashClient;
    RecordingVirtualMidiDriver virtualMidi;
    FakeMidiInputPorts midiInputs;
    FakeMidiOutputPorts midiOutputs;
    PlatformSeams seams;
    int oscPort = 0;
    std::unique_ptr<KorvelApplication> app;
};
} // namespace large_projects
