// What the 2019 glove's receiving thread pays per message, from the moment its
// transport hands over a decoded message: the connection looking for an
// exchange to answer, the board sorting it by address, and the glove turning
// it into inputs (an orientation packet, a flex packet with 9 trained
// postures), with the allocations that costs beside the time.

#include "core/Engine.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/Duver.h"
#include "devices/gloves/DuverConnection.h"
#include "devices/gloves/DuverGlove.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"
#include "support/SyntheticPostures.h"

#include "GloveTraining.h"

#include <benchmark/benchmark.h>

namespace
{
/** A 2019 glove listening to a board whose transport is never opened: the test feeds the board itself. */
struct DuverRig
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    DuverRig()
    {

        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::DuverGloveDevice.toString(), nullptr);
        node.setProperty (IDs::Hand, 1, nullptr);
        glove = std::make_shared<DuverGlove> (engine.devices(), node);

        DuverHelpers::ConnectionSettings settings;
        settings.connectionType = 1;
        board = std::make_unique<Duver> (
            engine.getClock(), settings,
            std::make_shared<DuverHelpers::WaitControl> (DuverHelpers::Timeouts::of (engine.getOptions()),
                                                         DuverHelpers::Machine::of (engine)));
        board->addListener (glove.get());

        SyntheticPostures postures (9);

        trainOnSyntheticPostures (*glove, postures, 50);

        for (int i = 0; i < 256; ++i)
        {
            const auto example = postures.example ((i / 4) % 9);
            OscMessage bend ("/glove/bend");

            for (int s = 7; s >= 0; --s)
                bend.addFloat32 (example[s]);

            bends.push_back (bend);

            const auto angle = (float) i / 256.0f * juce::MathConstants<float>::twoPi;
            OscMessage quaternion ("/quaternion");
            quaternion.addFloat32 (std::cos (angle / 2));
            quaternion.addFloat32 (0.0f);
            quaternion.addFloat32 (std::sin (angle / 4));
            quaternion.addFloat32 (std::sin (angle / 2));
            quaternions.push_back (quaternion);
        }

        drain();
    }

    ~DuverRig()
    {
        board.reset();
        glove.reset();
    }

    void drain()
    {
        DeviceInputEvent e;
        while (glove->popEvent (e)) {}
    }

    std::shared_ptr<DuverGlove> glove;
    std::unique_ptr<Duver> board;
    std::vector<OscMessage> bends, quaternions;
};

void BM_DuverGloveOrientationAndFlexMessage (benchmark::State& state)
{
    DuverRig rig;
    auto& connection = rig.board->getConnection();
    size_t next = 0;
    std::size_t allocations = 0;
    std::int64_t messages = 0;

    for (auto _ : state)
    {
        const auto before = testing_support::getAllocationsOnThisThread();
        connection.oscMessageReceived (rig.quaternions[next]);
        connection.oscMessageReceived (rig.bends[next]);
        allocations += testing_support::getAllocationsOnThisThread() - before;
        messages += 2;

        next = (next + 1) % rig.bends.size();
        rig.drain(); // popping the queued events keeps the queue from filling
    }

    state.counters["allocations/message"] =
        benchmark::Counter ((double) allocations / (double) std::max<std::int64_t> (1, messages));
}
} // namespace

BENCHMARK (BM_DuverGloveOrientationAndFlexMessage)->Unit (benchmark::kMicrosecond);
