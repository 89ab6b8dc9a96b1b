// The 2025 glove's live path end to end: from a flex line sent over loopback
// UDP, through the sensor connection library's receive and dispatcher
// threads, the glove, the device thread, a project's mapping and the MIDI
// sending thread, to the bytes handed to the virtual port. One line every
// millisecond; each line moves the little finger to a new value, mapped to a
// controller whose value finds the moment its line was sent. Set beside
// BM_ProjectEventToMidiPort/devices:1, which starts at the device's input.

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/GloveKinds.h"
#include "devices/gloves/OndoGlove.h"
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
#include "support/sensorlink/Waiting.h"

#include "LatencyBench.h"
#include "sensorlink/timing.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <array>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int gloveId = 32025;
constexpr int lines = 5000;
constexpr int warmUpLines = 500;

/** Controller 1 carries the little finger's value, which finds the moment its line was sent. */
class TimingDriver final : public TimingMidiDriver
{
public:
    TimingDriver() : TimingMidiDriver ((size_t) lines * 2) {}

    std::array<std::atomic<juce::int64>, 128> sentAt {};

private:
    std::optional<juce::int64> getSendTime (int controller, int value) override
    {
        if (controller != 1)
            return std::nullopt;

        return sentAt[(size_t) value].exchange (0, std::memory_order_acq_rel);
    }
};

/** One glove whose little finger is mapped to controller 1 on channel 1. */
juce::ValueTree makeProject()
{
    auto root = Project::createEmptyProjectTree();
    root.getChildWithName (IDs::DEVICEMANGER)
        .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, IDs::OndoGloveV2Device.toString() },
                                                      { IDs::DeviceUniqueId, gloveId },
                                                      { IDs::Hand, 0 } }),
                      nullptr);

    juce::ValueTree combination (IDs::INPUTCOMBINATION);
    combination.appendChild (
        InputIdentifier::createTree (gloveId, {}, IDs::Little.toString(), (int) DeviceInputType::Movement), nullptr);
    juce::ValueTree mappingInput (IDs::MAPPINGINPUT, { { IDs::UniqueId, (juce::int64) 5000001 } });
    mappingInput.appendChild (combination, nullptr);
    juce::ValueTree mappingOutput (IDs::MAPPINGOUTPUT, { { IDs::UniqueId, (juce::int64) 5000002 } });
    mappingOutput.appendChild (
        juce::ValueTree (
            IDs::MIDIOUTPUT,
            { { IDs::MessageType, MidiOutputDevice::controlChange }, { IDs::Channel, 1 }, { IDs::MIDINumber, 1 } }),
        nullptr);

    juce::ValueTree scene (IDs::SCENE, { { IDs::Title, "Glove" } });
    juce::ValueTree inputs (IDs::MAPPINGINPUTLIST), outputs (IDs::MAPPINGOUTPUTLIST), cords (IDs::CONNECTEDNODELIST);
    inputs.appendChild (mappingInput, nullptr);
    outputs.appendChild (mappingOutput, nullptr);
    cords.appendChild (juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, (juce::int64) 5000001 },
                                                              { IDs::DestinationUniqueId, (juce::int64) 5000002 },
                                                              { IDs::SourcePortNumber, 0 },
                                                              { IDs::DestinationPortNumber, 0 } }),
                       nullptr);
    scene.appendChild (inputs, nullptr);
    scene.appendChild (outputs, nullptr);
    scene.appendChild (cords, nullptr);

    juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Benchmark" }, { IDs::CurrentScene, 0 } });
    arrangement.appendChild (scene, nullptr);
    root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
    return root;
}

/** The glove's 56-byte flex line with the little finger (sensor 0) at value / 127, the others at 0. */
std::string flexLine (int value)
{
    // Rounded up at the fourth decimal, so that the mapped controller value is value itself.
    char little[16];
    std::snprintf (little, sizeof (little), "%.4f", std::ceil (value / 127.0 * 10000.0) / 10000.0);
    return std::string ("S,0,") + little + ",0.0000,0.0000,0.0000,0.0000,0.0000,0.0000,0.0000\r\n";
}

void settleMessagesFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

void BM_GloveUdpLineToMidiPort (benchmark::State& state)
{
    sensorlib::Timing timing;
    timing.announcementPort = sensorlink_test::freeUdpPort(); // nothing announces here; the glove is connected directly
    const sensorlib::ScopedTiming scopedTiming (timing);

    TemporaryUserFolders folders;
    TimingDriver driver;
    VirtualMidiDriver::install (&driver);

    auto engine = std::make_unique<Engine> (Engine::Options { .runsDeviceThread = true });
    registerGloveKinds();
    MidiOutputManager::getInstance()->openVirtualPort();

    auto project = std::make_unique<Project>();
    project->loadProject (makeProject());
    ArrangementManager::getInstance()->setTree (project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER));
    waitForDeviceThread();

    auto glove = std::dynamic_pointer_cast<OndoGlove> (DeviceManager::getInstance()->getDeviceWithUniqueId (gloveId));

    if (glove == nullptr)
    {
        state.SkipWithError ("the glove was not made");
        return;
    }

    // The program listens on hostPort; the "glove" sends from its own socket.
    const auto hostPort = sensorlink_test::freeUdpPort();
    glove->connectToDevice (std::make_shared<UDPDiscoveredDevice> (
        "Ondo Glove Left", "OG-BENCH", juce::IPAddress ("127.0.0.1"), sensorlink_test::freeUdpPort(), hostPort));

    for (int i = 0; i < 400 && glove->getConnectionState() != Glove::connectedWireless; ++i)
        settleMessagesFor (10);

    const int sender = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons (hostPort);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

    std::array<std::string, 128> prepared;

    for (int v = 0; v < 128; ++v)
        prepared[(size_t) v] = flexLine (v);

    auto run = [&] (int count)
    {
        std::atomic<bool> done { false };
        std::thread producer (
            [&]
            {
                auto next = std::chrono::steady_clock::now();

                for (int i = 0; i < count; ++i)
                {
                    next += std::chrono::microseconds (1000);
                    std::this_thread::sleep_until (next);
                    const auto value = 1 + i % 126;
                    const auto& line = prepared[(size_t) value];
                    driver.sentAt[(size_t) value].store (juce::Time::getHighResolutionTicks(),
                                                         std::memory_order_release);
                    ::sendto (sender, line.data(), line.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
                }

                done.store (true);
            });

        while (! done.load())
            settleMessagesFor (10);

        producer.join();
        settleMessagesFor (100);
    };

    run (warmUpLines);
    driver.latencies.clear();
    driver.received.store (0);

    size_t deviceThreadAllocations = 0, senderAllocations = 0;

    for (auto _ : state)
    {
        const auto senderBefore = driver.senderAllocations.load();
        waitForDeviceThread();
        std::atomic<size_t> before { 0 };
        juce::WaitableEvent asked;
        DeviceManager::getInstance()->callOnDeviceThread (
            [&]
            {
                before = testing_support::getAllocationsOnThisThread();
                asked.signal();
            });
        asked.wait (-1);

        run (lines);

        std::atomic<size_t> after { 0 };
        juce::WaitableEvent askedAgain;
        DeviceManager::getInstance()->callOnDeviceThread (
            [&]
            {
                after = testing_support::getAllocationsOnThisThread();
                askedAgain.signal();
            });
        askedAgain.wait (-1);
        deviceThreadAllocations += after - before;
        senderAllocations += driver.senderAllocations.load() - senderBefore;
    }

    ::close (sender);
    state.counters["median_us"] = percentile (driver.latencies, 0.5);
    state.counters["p99_us"] = percentile (driver.latencies, 0.99);
    state.counters["max_us"] = percentile (driver.latencies, 1.0);
    state.counters["lines"] = (double) lines;
    state.counters["received"] = (double) driver.received.load();
    state.counters["allocs_per_line_device_thread"] = (double) deviceThreadAllocations / lines;
    state.counters["allocs_per_line_sender"] = (double) senderAllocations / lines;

    glove->disconnect();
    glove.reset();
    engine = nullptr; // in its one order, the device thread first
    project = nullptr;
    settleMessagesFor (50);
    VirtualMidiDriver::install (nullptr);
}
} // namespace

BENCHMARK (BM_GloveUdpLineToMidiPort)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
