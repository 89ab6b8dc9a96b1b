// The 2025 glove's live path end to end: from a flex line sent over loopback
// UDP, through the sensor connection library's receive and dispatcher
// threads, the glove, the device thread, a project's mapping and the MIDI
// sending thread, to the bytes handed to the virtual port. One line every
// millisecond; each line moves the little finger to a new value, mapped to a
// controller whose value finds the moment its line was sent. Set beside
// BM_ProjectEventToMidiPort/devices:1, which starts at the device's input.

#include "core/Engine.h"
#include "core/LivePathThread.h"
#include "core/ModelIDs.h"
#include "core/SafeDeleter.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/GloveKinds.h"
#include "devices/gloves/OndoGlove.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/InputIdentifier.h"
#include "model/ProcessorFactory.h"
#include "model/Project.h"
#include "model/SoloManager.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"
#include "platform/DatagramVirtualMidiDriver.h"
#include "platform/VirtualMidiDriver.h"
#include "platform/WakeWord.h"
#include "support/AllocationCounter.h"
#include "support/TemporaryUserFolders.h"
#include "support/sensorlink/Waiting.h"

#include "LatencyBench.h"
#include "sensorlink/timing.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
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

/**
    The program with the benchmark's project open and its glove connected over
    loopback UDP, listening on hostPort; the "glove" sends from a socket of the
    benchmark's own. Ends the project before the engine, as the program does.
*/
class ConnectedGloveProgram
{
public:
    explicit ConnectedGloveProgram (VirtualMidiDriver& driver) : engine (makeEngine (driver))
    {
        engine->midiOutputs().openVirtualPort();
        project->loadProject (makeProject());
        engine->arrangements().setTree (project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER));
        waitForDeviceThread (devices());

        glove = std::dynamic_pointer_cast<OndoGlove> (devices().getDeviceWithUniqueId (gloveId));

        if (glove == nullptr)
            return;

        glove->connectToDevice (std::make_shared<UDPDiscoveredDevice> (
            "Ondo Glove Left", "OG-BENCH", juce::IPAddress ("127.0.0.1"), sensorlink_test::freeUdpPort(), hostPort));

        for (int i = 0; i < 400 && glove->getConnectionState() != Glove::connectedWireless; ++i)
            settleMessagesFor (10);
    }

    ~ConnectedGloveProgram() { end(); }

    DeviceManager& devices() const { return engine->devices(); }

    /** Ends the program while the MIDI driver double is still installed. */
    void end()
    {
        if (engine == nullptr)
            return;

        if (glove != nullptr)
            glove->disconnect();

        glove.reset();
        project = nullptr; // what holds the engine goes first, as in the program
        engine = nullptr;  // in its one order, the device thread first
        settleMessagesFor (50);
    }

    std::unique_ptr<KorvelEngine> engine;
    std::unique_ptr<Project> project = std::make_unique<Project> (*engine);
    std::shared_ptr<OndoGlove> glove;
    const std::uint16_t hostPort = (std::uint16_t) sensorlink_test::freeUdpPort();

private:
    static std::unique_ptr<KorvelEngine> makeEngine (VirtualMidiDriver& driver)
    {
        PlatformSeams seams;
        seams.set<VirtualMidiDriver> (&driver);
        auto engine = std::make_unique<KorvelEngine> (Engine::Options { .runsDeviceThread = true }, seams);
        registerGloveKinds (engine->devices());
        return engine;
    }
};

void BM_GloveUdpLineToMidiPort (benchmark::State& state)
{
    sensorlib::Timing timing;
    timing.announcementPort = sensorlink_test::freeUdpPort(); // nothing announces here; the glove is connected directly
    const sensorlib::ScopedTiming scopedTiming (timing);

    TemporaryUserFolders folders;
    TimingDriver driver;

    ConnectedGloveProgram program (driver);
    const auto hostPort = program.hostPort;

    if (program.glove == nullptr)
    {
        state.SkipWithError ("the glove was not made");
        return;
    }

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
        waitForDeviceThread (program.devices());
        std::atomic<size_t> before { 0 };
        juce::WaitableEvent asked;
        program.devices().callOnDeviceThread (
            [&]
            {
                before = testing_support::getAllocationsOnThisThread();
                asked.signal();
            });
        asked.wait (-1);

        run (lines);

        std::atomic<size_t> after { 0 };
        juce::WaitableEvent askedAgain;
        program.devices().callOnDeviceThread (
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

    program.end();
}
//==============================================================================
// The whole path as a performer has it, beside the floor of the machine: the
// glove streams what a real one streams (a quaternion line and a flex line in
// turn, 1,000 lines a second) over loopback UDP into the program, whose
// mapping sends a controller out through the port double, a second UDP hop.
// In the same run, a bare forwarder (one thread: receive, send on) carries the
// same stream over the same two hops, at ordinary priority and at the real-time
// priority the program's live-path threads run at (ratio_rt_*: like for like).
// Times are taken at the measuring socket, on the steady clock, for the flex lines.

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int boundLoopbackSocket (std::uint16_t& port)
{
    const int s = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t size = sizeof (address);
    ::getsockname (s, reinterpret_cast<sockaddr*> (&address), &size);
    port = ntohs (address.sin_port);

    // Receives end now and then, so that the threads notice when to stop.
    const timeval timeout { 0, 100000 };
    ::setsockopt (s, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    return s;
}

/**
    Receives on a socket until stopped, noting each flex line's time from its
    sending to its arrival here. For the port double's datagrams, whose first
    eight bytes are the time the device thread handed them to the port, it also
    splits that time there: up to the port (receive, parse, hand-off, device
    thread, mapping) and the last hop.
*/
class ArrivalTimer
{
public:
    using ValueOf = int (*) (const std::uint8_t* bytes, int size); // -1: not a measured datagram

    ArrivalTimer (int socketToUse, ValueOf valueOfDatagram, bool stampedByPort = false)
        : socket (socketToUse),
          valueOf (valueOfDatagram),
          splitAtPort (stampedByPort)
    {
        latencies.reserve (100000);
        toPort.reserve (100000);
        fromPort.reserve (100000);
        thread = std::thread ([this] { run(); });
    }

    ~ArrivalTimer()
    {
        stop.store (true);
        thread.join();
    }

    std::array<std::atomic<std::int64_t>, 128> sentAt {};
    std::vector<double> latencies;        // microseconds; read once the timer has gone
    std::vector<double> toPort, fromPort; // the same, split at the port double's time stamp
    std::atomic<int> received { 0 };

    /** Forgets what has arrived; only while nothing is on its way. */
    void clear()
    {
        latencies.clear();
        toPort.clear();
        fromPort.clear();
        received.store (0);
    }

private:
    void run()
    {
        pthread_setname_np (pthread_self(), "bench arrivals");
        std::array<std::uint8_t, 2048> buffer;

        while (! stop.load())
        {
            const auto size = ::recv (socket, buffer.data(), buffer.size(), 0);
            const auto now = steadyNanoseconds();

            if (size <= 0)
                continue;

            const auto value = valueOf (buffer.data(), (int) size);

            if (value < 0 || value > 127)
                continue;

            if (const auto sent = sentAt[(size_t) value].exchange (0); sent != 0)
            {
                if (latencies.size() < latencies.capacity())
                    latencies.push_back ((double) (now - sent) / 1000.0);

                if (splitAtPort && size >= 8 && toPort.size() < toPort.capacity())
                {
                    std::int64_t atPort = 0;

                    for (int i = 0; i < 8; ++i)
                        atPort |= (std::int64_t) buffer[(size_t) i] << (8 * i);

                    toPort.push_back ((double) (atPort - sent) / 1000.0);
                    fromPort.push_back ((double) (now - atPort) / 1000.0);
                }

                received.fetch_add (1);
            }
        }
    }

    int socket;
    ValueOf valueOf;
    const bool splitAtPort;
    std::atomic<bool> stop { false };
    std::thread thread;
};

/** The port double's datagram: eight bytes of time, then the MIDI bytes. Controller 1 carries the value. */
int controllerValue (const std::uint8_t* bytes, int size)
{
    return size == 11 && bytes[8] == 0xb0 && bytes[9] == 1 ? bytes[10] : -1;
}

/** The forwarded line itself: a flex line's little finger, as the program reads it. */
int flexLineValue (const std::uint8_t* bytes, int size)
{
    if (size < 6 || bytes[0] != 'S')
        return -1;

    char text[32] {};
    std::memcpy (text, bytes + 4, (size_t) std::min (size - 4, 31));
    return (int) std::lround (std::strtod (text, nullptr) * 127.0);
}

std::string quaternionLine (int i)
{
    const auto angle = (double) (i % 360) * 3.14159265 / 180.0;
    char text[96];
    std::snprintf (text, sizeof (text), "Q,%d,%.4f,0.0000,0.0000,%.4f\r\n", i, std::cos (angle / 2),
                   std::sin (angle / 2));
    return text;
}

/** Streams quaternion and flex lines in turn, one every millisecond, noting when each flex line left. */
void streamLines (int socket, const sockaddr_in& to, int count, ArrivalTimer& timer,
                  const std::array<std::string, 128>& flexLines, const std::vector<std::string>& quaternionLines)
{
    auto next = std::chrono::steady_clock::now();

    for (int i = 0; i < count; ++i)
    {
        next += std::chrono::microseconds (1000);
        std::this_thread::sleep_until (next);

        if (i % 2 == 0)
        {
            const auto& line = quaternionLines[(size_t) (i / 2) % quaternionLines.size()];
            ::sendto (socket, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to));
            continue;
        }

        const auto value = 1 + (i / 2) % 126;
        const auto& line = flexLines[(size_t) value];
        timer.sentAt[(size_t) value].store (steadyNanoseconds());
        ::sendto (socket, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*> (&to), sizeof (to));
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
}

std::map<long, std::size_t> allocationsByThread()
{
    std::map<long, std::size_t> result;

    for (auto& t : testing_support::getAllocationsByThread())
        result[t.threadId] = t.allocations;

    return result;
}

/** The thread's name, with "_rt" when it runs in real time (some names are too long for the system to keep). */
std::string threadName (long id)
{
    std::ifstream comm ("/proc/self/task/" + std::to_string (id) + "/comm");
    std::string name;
    std::getline (comm, name);

    for (auto& c : name)
        if (c == ' ')
            c = '_';

    const auto policy = sched_getscheduler ((pid_t) id);
    return (name.empty() ? "ended" : name) + (policy == SCHED_FIFO || policy == SCHED_RR ? "_rt" : "");
}

/** The program's threads now, by id, with their names. */
std::map<long, std::string> currentThreads()
{
    std::map<long, std::string> result;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        const auto id = std::stol (entry.path().filename().string());
        result[id] = threadName (id);
    }

    return result;
}

/**
    The floor a path is set against, on threads of its own that receive the
    glove's datagrams on a socket and send each on to the measuring socket
    unchanged:
    - bare: one thread receives and sends on;
    - handOff: the program's design and nothing of its work: a receive thread
      hands each datagram through a lock-free ring and a futex wake to a
      sending thread that sleeps while there is nothing to send.
    A real-time priority above 0 is asked for on every thread; refused, they
    go on at ordinary priority.
*/
class Forwarder
{
public:
    enum class Kind
    {
        bare,
        handOff
    };

    Forwarder (Kind kindToUse, std::uint16_t measuringPort, int realtimePriority)
        : kind (kindToUse),
          to (sensorlink_test::loopbackAddress (measuringPort)),
          priority (realtimePriority),
          socket (boundLoopbackSocket (port))
    {
        receiving = std::thread ([this] { receive(); });

        if (kind == Kind::handOff)
            sending = std::thread ([this] { send(); });
    }

    ~Forwarder()
    {
        stop.store (true);
        receiving.join();

        if (sending.joinable())
            sending.join(); // it notices the stop within its sleep's limit

        ::close (socket);
    }

    std::uint16_t port = 0;

private:
    // Room for a second of lines, so that a sending thread held up by the machine loses none.
    static constexpr std::uint32_t ringSize = 1024;

    struct Datagram
    {
        std::array<std::uint8_t, 2048> bytes;
        ssize_t size = 0;
    };

    void becomeLive (const char* name) const
    {
        pthread_setname_np (pthread_self(), name);

        if (priority > 0)
        {
            sched_param parameters {};
            parameters.sched_priority = priority;
            (void) pthread_setschedparam (pthread_self(), SCHED_RR, &parameters);
        }
    }

    void receive()
    {
        becomeLive ("bench forwarder");

        while (! stop.load())
        {
            // Received straight into the ring's next place, which the sender has long finished with.
            const auto position = published.load();
            auto& datagram = ring[position % ringSize];
            datagram.size = ::recv (socket, datagram.bytes.data(), datagram.bytes.size(), 0);

            if (datagram.size <= 0)
                continue;

            if (kind == Kind::bare)
            {
                sendOn (datagram);
                continue;
            }

            published.store (position + 1);

            if (senderSleeping.load())
                WakeWord::wakeOne (published);
        }
    }

    void send()
    {
        becomeLive ("bench sender");
        std::uint32_t taken = 0;

        while (! stop.load())
        {
            if (taken != published.load())
            {
                sendOn (ring[taken++ % ringSize]);
                continue;
            }

            senderSleeping.store (true);
            WakeWord::waitWhileEquals (published, taken, 100);
            senderSleeping.store (false);
        }
    }

    void sendOn (const Datagram& datagram) const
    {
        ::sendto (socket, datagram.bytes.data(), (size_t) datagram.size, 0, reinterpret_cast<const sockaddr*> (&to),
                  sizeof (to));
    }

    const Kind kind;
    const sockaddr_in to;
    const int priority;
    const int socket;
    std::vector<Datagram> ring = std::vector<Datagram> (ringSize);
    std::atomic<std::uint32_t> published { 0 };
    std::atomic<bool> senderSleeping { false };
    std::atomic<bool> stop { false };
    std::thread receiving, sending;
};

/** One path's flex-line times, gathered over the rounds. */
struct PathTimes
{
    std::vector<double> latencies, toPort, fromPort;
    int received = 0;

    void add (const ArrivalTimer& timer)
    {
        latencies.insert (latencies.end(), timer.latencies.begin(), timer.latencies.end());
        toPort.insert (toPort.end(), timer.toPort.begin(), timer.toPort.end());
        fromPort.insert (fromPort.end(), timer.fromPort.begin(), timer.fromPort.end());
        received += timer.received.load();
    }
};

void BM_GloveWholePathAgainstForwarder (benchmark::State& state)
{
    // The paths take turns in short rounds, so that the machine's drift falls on all of them alike; the three
    // floors' turns together stay well within the 5 s after which the program takes its silent glove for lost.
    constexpr int rounds = 20;
    constexpr int linesPerRound = 1000; // 500 of them flex lines
    constexpr int leadInLines = 20;
    constexpr int measuredLines = rounds * linesPerRound;
    sensorlib::Timing timing;
    timing.announcementPort = sensorlink_test::freeUdpPort();
    const sensorlib::ScopedTiming scopedTiming (timing);
    TemporaryUserFolders folders;

    std::uint16_t measuringPort = 0;
    const int measuringSocket = boundLoopbackSocket (measuringPort);
    DatagramVirtualMidiDriver portDouble (measuringPort);

    ConnectedGloveProgram program (portDouble);
    const auto hostPort = program.hostPort;

    if (program.glove == nullptr)
    {
        state.SkipWithError ("the glove was not made");
        return;
    }

    std::array<std::string, 128> flexLines;

    for (int v = 0; v < 128; ++v)
        flexLines[(size_t) v] = flexLine (v);

    std::vector<std::string> quaternionLines;

    for (int i = 0; i < 360; ++i)
        quaternionLines.push_back (quaternionLine (i));

    const int sender = ::socket (AF_INET, SOCK_DGRAM, 0);

    // Runs the stream on a thread of its own while the message thread goes on, as in the program.
    auto stream = [&] (const sockaddr_in& to, int count, ArrivalTimer& timer)
    {
        std::atomic<bool> done { false };
        std::thread producer (
            [&]
            {
                pthread_setname_np (pthread_self(), "bench glove");
                streamLines (sender, to, count, timer, flexLines, quaternionLines);
                done.store (true);
            });

        while (! done.load())
            settleMessagesFor (10);

        producer.join();
    };

    enum Path
    {
        korvelPath,
        bare,
        bareRealtime,
        handOff,
        numPaths
    };

    std::array<PathTimes, numPaths> times;
    std::map<long, std::size_t> allocationsDuring;
    std::map<long, std::string> threads;

    for (auto _ : state)
    {
        {
            ArrivalTimer warmUp (measuringSocket, controllerValue, true);
            stream (sensorlink_test::loopbackAddress (hostPort), 1000, warmUp); // everything made on first use is made
        }

        for (int round = 0; round < rounds; ++round)
        {
            // The program's turn opens every round; the floors' order turns, so that none always follows it.
            for (int turn = 0; turn < numPaths; ++turn)
            {
                const auto path = turn == 0 ? korvelPath : (Path) (1 + (round + turn - 1) % (numPaths - 1));
                std::optional<Forwarder> forwarder;

                if (path != korvelPath)
                    forwarder.emplace (path == handOff ? Forwarder::Kind::handOff : Forwarder::Kind::bare,
                                       measuringPort, path == bare ? -1 : getLivePathRealtimePriority());

                const auto to = sensorlink_test::loopbackAddress (path == korvelPath ? hostPort : forwarder->port);
                ArrivalTimer timer (measuringSocket, path == korvelPath ? controllerValue : flexLineValue,
                                    path == korvelPath);

                // A few lines first, unmeasured, so that every path is measured streaming: after the pause
                // the first ones find cold caches, and light the program's activity lamps again.
                stream (to, leadInLines, timer);
                timer.clear();

                const auto before = allocationsByThread();
                stream (to, linesPerRound, timer);
                const auto after = allocationsByThread();
                times[path].add (timer);

                if (path != korvelPath)
                    continue;

                for (const auto& [id, count] : after)
                    allocationsDuring[id] += count - (before.count (id) != 0 ? before.at (id) : 0);

                threads = currentThreads(); // the glove's threads end once it is dropped
            }
        }
    }

    const auto flexLinesSent = measuredLines / 2;
    const auto median = [&] (Path path) { return percentile (times[path].latencies, 0.5); };
    const auto p99 = [&] (Path path) { return percentile (times[path].latencies, 0.99); };
    const auto ratio = [] (double a, double b) { return a / std::max (1.0e-9, b); };

    state.counters["korvel_median_us"] = median (korvelPath);
    state.counters["korvel_p99_us"] = p99 (korvelPath);
    state.counters["korvel_to_port_median_us"] = percentile (times[korvelPath].toPort, 0.5);
    state.counters["korvel_port_to_arrival_median_us"] = percentile (times[korvelPath].fromPort, 0.5);

    const std::pair<Path, const char*> floors[] { { bare, "forwarder" },
                                                  { bareRealtime, "forwarder_rt" },
                                                  { handOff, "handoff_rt" } };

    for (const auto& [path, name] : floors)
    {
        const auto key = std::string (name);
        state.counters[key + "_median_us"] = median (path);
        state.counters[key + "_p99_us"] = p99 (path);
        state.counters[key + "_missing"] = (double) (flexLinesSent - times[path].received);
    }

    state.counters["ratio_median"] = ratio (median (korvelPath), median (bare));
    state.counters["ratio_p99"] = ratio (p99 (korvelPath), p99 (bare));
    state.counters["ratio_rt_median"] = ratio (median (korvelPath), median (bareRealtime));
    state.counters["ratio_rt_p99"] = ratio (p99 (korvelPath), p99 (bareRealtime));
    state.counters["ratio_handoff_median"] = ratio (median (korvelPath), median (handOff));
    state.counters["ratio_handoff_p99"] = ratio (p99 (korvelPath), p99 (handOff));
    state.counters["korvel_missing"] = (double) (flexLinesSent - times[korvelPath].received);

    // Allocations per line (quaternion and flex) on every thread of the process while the glove streamed.
    for (const auto& [id, name] : threads)
        state.counters["allocs_per_line_" + name + "_" + std::to_string (id)] =
            (double) (allocationsDuring.count (id) != 0 ? allocationsDuring.at (id) : 0) / measuredLines;

    ::close (sender);
    program.end();
    ::close (measuringSocket);
}
} // namespace

BENCHMARK (BM_GloveUdpLineToMidiPort)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_GloveWholePathAgainstForwarder)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
