// A whole project on the live path: from Device::setInputValueFloat on each
// device's own thread, through input combination, mapping input, patch cord
// and mapping output, to the MIDI bytes handed to the virtual port, with every
// device sending 1,000 events a second into a project of 1,000 mappings; the
// allocations per event on each thread of that path; and the resident memory
// that project takes.
//
// Arguments: the number of devices; whether the device thread keeps the
// real-time scheduling it asks for (0 puts it back to ordinary scheduling);
// and whether busy threads load every core meanwhile.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/InputIdentifier.h"
#include "model/ProcessorFactory.h"
#include "model/Project.h"
#include "model/SoloManager.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "platform/VirtualMidiDriver.h"
#include "support/AllocationCounter.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestDevice.h"

#include "LatencyBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int numScenes = 10;
constexpr int mappingsPerScene = 100;
constexpr int eventsPerDevice = 3000;
constexpr int maxDevices = 16;
constexpr int firstDeviceId = 1001;
constexpr int warmUpEventsPerDevice = 200;

double residentMegabytes()
{
    long pages = 0, resident = 0;

    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (f);
    }

    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/**
    The port layer. Device d's measured mapping sends controller d on channel 1
    with the value the device was given, so each message finds the moment its
    event was sent.
*/
class TimingVirtualMidiDriver final : public TimingMidiDriver
{
public:
    TimingVirtualMidiDriver() : TimingMidiDriver ((size_t) (maxDevices * eventsPerDevice)) {}

    std::array<std::array<std::atomic<juce::int64>, 128>, maxDevices> sentAt {};

private:
    std::optional<juce::int64> getSendTime (int controller, int value) override
    {
        if (controller >= maxDevices)
            return std::nullopt;

        return sentAt[(size_t) controller][(size_t) value].load (std::memory_order_acquire);
    }
};

juce::ValueTree makeMapping (juce::int64& nextId, int deviceId, const juce::Identifier& input, DeviceInputType type,
                             int channel, int controller, juce::ValueTree& cords, juce::ValueTree& outputs)
{
    const auto inputId = nextId++;
    const auto outputId = nextId++;

    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (InputIdentifier::createTree (deviceId, {}, input.toString(), (int) type), nullptr);
    juce::ValueTree mappingInput (IDs::MAPPINGINPUT, { { IDs::UniqueId, inputId } });
    mappingInput.appendChild (combination, nullptr);

    juce::ValueTree mappingOutput (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, outputId } });
    mappingOutput.appendChild (
        juce::ValueTree (IDs::MIDIOUTPUT, { { IDs::MessageType, MidiOutputDevice::controlChange },
                                            { IDs::Channel, channel },
                                            { IDs::MIDINumber, controller } }),
        nullptr);
    outputs.appendChild (mappingOutput, nullptr);

    cords.appendChild (juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, inputId },
                                                              { IDs::DestinationUniqueId, outputId },
                                                              { IDs::SourcePortNumber, 0 },
                                                              { IDs::DestinationPortNumber, 0 } }),
                       nullptr);
    return mappingInput;
}

/**
    Ten scenes of 100 mappings, the first current. In every scene each
    device's first movement input has one mapping (controller d, channel 1);
    the other mappings of the scene use the devices' other inputs.
*/
juce::ValueTree makeProject (int numDevices)
{
    auto root = Project::createEmptyProjectTree();
    auto devices = root.getChildWithName (IDs::DEVICEMANGER);

    for (int d = 0; d < numDevices; ++d)
    {
        auto node = TestDevice::makeNode();
        node.setProperty (IDs::DeviceUniqueId, firstDeviceId + d, nullptr);
        devices.appendChild (node, nullptr);
    }

    const std::pair<juce::Identifier, DeviceInputType> otherInputs[] = {
        { TestDevice::movement2, DeviceInputType::Movement },   { TestDevice::event1, DeviceInputType::Event },
        { TestDevice::event2, DeviceInputType::Event },         { TestDevice::qualifier1, DeviceInputType::Qualifier },
        { TestDevice::qualifier2, DeviceInputType::Qualifier },
    };

    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Benchmark" }, { IDs::CurrentScene, 0 } });
    juce::int64 nextId = 1000000;

    for (int s = 0; s < numScenes; ++s)
    {
        juce::ValueTree scene (IDs::SCENE, { { IDs::Title, "Scene " + juce::String (s + 1) } });
        juce::ValueTree inputs (IDs::MAPPINGINPUTLIST), outputs (IDs::MAPPINGOUTPUTLIST),
            cords (IDs::CONNECTEDNODELIST);

        for (int m = 0; m < mappingsPerScene; ++m)
        {
            const auto d = m % numDevices;

            if (m < numDevices)
                inputs.appendChild (makeMapping (nextId, firstDeviceId + d, TestDevice::movement1,
                                                 DeviceInputType::Movement, 1, d, cords, outputs),
                                    nullptr);
            else
            {
                const auto& [input, type] = otherInputs[(size_t) m % std::size (otherInputs)];
                inputs.appendChild (
                    makeMapping (nextId, firstDeviceId + d, input, type, 2, 100 + m % 20, cords, outputs), nullptr);
            }
        }

        scene.appendChild (inputs, nullptr);
        scene.appendChild (outputs, nullptr);
        scene.appendChild (cords, nullptr);
        arrangement.appendChild (scene, nullptr);
    }

    root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
    return root;
}

/** Runs the function on the device thread and returns what it returned, letting messages run meanwhile. */
template <typename Function>
auto onDeviceThread (DeviceManager& devices, Function function)
{
    std::atomic<bool> done { false };
    decltype (function()) result {};
    devices.callOnDeviceThread (
        [&]
        {
            result = function();
            done.store (true);
        });

    while (! done.load())
        settleMessagesFor (1);

    return result;
}

bool deviceThreadIsRealtime (DeviceManager& devices)
{
    return onDeviceThread (devices,
                           []
                           {
                               int policy = 0;
                               sched_param param {};
                               pthread_getschedparam (pthread_self(), &policy, &param);
                               return policy == SCHED_RR || policy == SCHED_FIFO;
                           });
}

/** Threads that keep every core busy at ordinary priority while they live. */
class BusyCores
{
public:
    explicit BusyCores (bool shouldRun)
    {
        if (! shouldRun)
            return;

        for (unsigned i = 0; i < std::max (1u, std::thread::hardware_concurrency()); ++i)
            threads.emplace_back (
                [this]
                {
                    volatile unsigned long spin = 0;

                    while (! stop.load (std::memory_order_relaxed))
                        spin = spin + 1;
                });
    }

    ~BusyCores()
    {
        stop.store (true);

        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

void BM_ProjectEventToMidiPort (benchmark::State& state)
{
    const auto numDevices = (int) state.range (0);
    const auto keepRealtime = state.range (1) != 0;
    const auto withLoad = state.range (2) != 0;
    TemporaryUserFolders folders;
    TimingVirtualMidiDriver driver;
    PlatformSeams seams;
    seams.set<VirtualMidiDriver> (&driver);

    auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true }, seams);
    TestDevice::registerKind (engine->devices());
    auto& manager = engine->devices();
    engine->midiOutputs().openVirtualPort();

    const auto memoryBefore = residentMegabytes();
    auto project = std::make_unique<Project> (*engine);
    project->loadProject (makeProject (numDevices));
    engine->arrangements().setTree (project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER));
    waitForDeviceThread (manager);
    settleMessagesFor (200);
    const auto memoryAfter = residentMegabytes();

    std::vector<std::shared_ptr<TestDevice>> devices;

    for (int d = 0; d < numDevices; ++d)
        devices.push_back (std::dynamic_pointer_cast<TestDevice> (manager.getDeviceWithUniqueId (firstDeviceId + d)));

    if (! keepRealtime)
        onDeviceThread (manager,
                        []
                        {
                            const sched_param ordinary {};
                            return pthread_setschedparam (pthread_self(), SCHED_OTHER, &ordinary);
                        });

    const auto realtime = deviceThreadIsRealtime (manager);
    std::atomic<juce::int64> longestProducerTicks { 0 };

    // Every device at its rate, from its own thread, as a driver's receive thread sends.
    auto run = [&] (int events, std::atomic<size_t>& producerAllocations)
    {
        std::atomic<int> running { numDevices };
        std::vector<std::thread> producers;

        for (int d = 0; d < numDevices; ++d)
            producers.emplace_back (
                [&, d]
                {
                    auto& device = *devices[(size_t) d];
                    auto next = std::chrono::steady_clock::now();
                    const testing_support::ScopedAllocationCounter allocations;

                    for (int i = 0; i < events; ++i)
                    {
                        next += std::chrono::microseconds (1000);
                        std::this_thread::sleep_until (next);

                        // Values 1 to 126 in turn: each event changes the controller value.
                        const auto value = 1 + i % 126;
                        driver.sentAt[(size_t) d][(size_t) value].store (juce::Time::getHighResolutionTicks(),
                                                                         std::memory_order_release);
                        device.setInputValueFloat (TestDevice::movement1, (float) value / 127.0f);

                        // A producer held up between noting the time and queueing (a busy machine
                        // preempting it) is not the program's delay: noted apart.
                        const auto held = juce::Time::getHighResolutionTicks() -
                                          driver.sentAt[(size_t) d][(size_t) value].load (std::memory_order_relaxed);
                        auto longest = longestProducerTicks.load (std::memory_order_relaxed);

                        while (held > longest && ! longestProducerTicks.compare_exchange_weak (longest, held)) {}
                    }

                    producerAllocations.fetch_add (allocations.getNumAllocations());
                    running.fetch_sub (1);
                });

        // The message thread runs meanwhile, as in the program.
        while (running.load() > 0)
            settleMessagesFor (10);

        for (auto& p : producers)
            p.join();

        settleMessagesFor (100);
    };

    // Once through every part of the path, so that what is made on first use is made.
    std::atomic<size_t> warmUpAllocations { 0 };
    run (warmUpEventsPerDevice, warmUpAllocations);
    driver.latencies.clear();
    driver.received.store (0);

    std::atomic<size_t> producerAllocations { 0 };
    size_t deviceThreadAllocations = 0;
    size_t senderAllocations = 0;

    for (auto _ : state)
    {
        const BusyCores busy (withLoad);
        const auto senderBefore = driver.senderAllocations.load();
        const auto deviceThreadBefore =
            onDeviceThread (manager, [] { return testing_support::getAllocationsOnThisThread(); });

        run (eventsPerDevice, producerAllocations);

        deviceThreadAllocations +=
            onDeviceThread (manager, [] { return testing_support::getAllocationsOnThisThread(); }) - deviceThreadBefore;
        senderAllocations += driver.senderAllocations.load() - senderBefore;
    }

    const auto sent = numDevices * eventsPerDevice;
    state.counters["median_us"] = percentile (driver.latencies, 0.5);
    state.counters["p99_us"] = percentile (driver.latencies, 0.99);
    state.counters["max_us"] = percentile (driver.latencies, 1.0);
    state.counters["producer_max_us"] = juce::Time::highResolutionTicksToSeconds (longestProducerTicks.load()) * 1.0e6;
    state.counters["events"] = (double) sent;
    state.counters["allocs_per_event_device_thread"] = (double) deviceThreadAllocations / sent;
    state.counters["allocs_per_event_producer"] = (double) producerAllocations.load() / sent;
    state.counters["allocs_per_event_sender"] = (double) senderAllocations / sent;
    state.counters["device_thread_rt"] = realtime ? 1.0 : 0.0;
    state.counters["missing"] = (double) (sent - driver.received.load());
    state.counters["project_MB"] = memoryAfter - memoryBefore;
    state.counters["resident_MB"] = memoryAfter;

    project = nullptr; // what holds the engine goes first, as in the program
    engine = nullptr;  // in its one order, the device thread first
    settleMessagesFor (50);
}
} // namespace

BENCHMARK (BM_ProjectEventToMidiPort)
    ->ArgNames ({ "devices", "realtime", "load" })
    ->Args ({ 1, 1, 0 })
    ->Args ({ 10, 1, 0 })
    ->Args ({ 10, 0, 0 })
    ->Args ({ 10, 1, 1 })
    ->Args ({ 10, 0, 1 })
    ->Iterations (1)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
