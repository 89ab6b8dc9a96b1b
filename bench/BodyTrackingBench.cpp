// What the body-tracking devices' receive threads pay per datagram: the suit
// decoding a 1376-byte packet into 73 inputs with both posture classifiers
// asked (untrained), and the inertial mocap reading a JSON pose with every
// part, with the allocations each makes. The mocap's JSON reader allocates
// by its nature; the suit's decoding must not.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/other/IMUMocap.h"
#include "devices/other/XsensController.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"
#include "support/SimulatedMocapSender.h"
#include "support/SimulatedSuitStreamer.h"

#include <benchmark/benchmark.h>

namespace
{
template <typename DeviceType>
void drainEvents (DeviceType& device)
{
    DeviceInputEvent e;
    while (device.popEvent (e)) {}
}

void BM_SuitPacket (benchmark::State& state)
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } };
    XsensController::Network network;
    network.handshakeTarget = { 0x7F000001u, 9 };
    auto suit = std::make_unique<XsensController> (engine.devices(), juce::ValueTree (IDs::DEVICE), network);

    const auto bytes = SimulatedSuitStreamer::makePacket (SimulatedSuitStreamer::restingRecords());
    XsensPacket::Records records;
    const testing_support::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        XsensPacket::readRecords (bytes.data(), records);
        suit->processPacket (records);
        drainEvents (*suit);
    }

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
    suit.reset();
}

void BM_MocapPose (benchmark::State& state)
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } };
    auto mocap = std::make_unique<IMUMocap> (engine.devices(), juce::ValueTree (IDs::DEVICE), 0);
    const auto text = SimulatedMocapSender::fullPose (10.0);
    const auto* utf8 = text.toRawUTF8();
    const auto size = std::strlen (utf8);
    const testing_support::ScopedAllocationCounter allocations;

    for (auto _ : state)
    {
        mocap->processDatagram (utf8, size);
        drainEvents (*mocap);
    }

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
    mocap.reset();
}
} // namespace

BENCHMARK (BM_SuitPacket)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MocapPose)->Unit (benchmark::kMicrosecond);
