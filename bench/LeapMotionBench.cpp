// What the hand tracker's runtime thread pays per event: a tracking frame of
// two hands turned into about fifty input values (joint angles, posture
// features, orientation, position, gestures), and a pair of 640 × 240 camera
// images copied into the hand-over for the views, with the allocations each makes.

#include "core/Engine.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/other/LeapMotion.h"
#include "engine/KorvelEngine.h"
#include "support/AllocationCounter.h"
#include "support/LeapHandRecord.h"
#include "support/leapsim/SyntheticHands.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
/** A hand-tracker device following the right hand; the runtime is not needed to feed it. */
struct LeapMotionRig
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    LeapMotionRig()
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
        node.setProperty (IDs::HandToUse, (int) LeapMotion::rightHandOnly, nullptr);
        device = std::make_shared<LeapMotion> (engine.devices(), node);
    }

    ~LeapMotionRig() { device.reset(); }

    void drain()
    {
        DeviceInputEvent e;
        while (device->popEvent (e)) {}
    }

    std::shared_ptr<LeapMotion> device;
};

void BM_LeapMotionTrackingFrame (benchmark::State& state)
{
    LeapMotionRig rig;
    std::vector<leap::Hand> hands { toHandRecord (synthetic_hands::makeHand (leap::leftHand, { -100, 200, 0 }, 0.3f)),
                                    toHandRecord (synthetic_hands::makeHand (leap::rightHand, { 100, 200, 0 }, 0.6f)) };
    leap::TrackingEvent frame;
    frame.numHands = 2;
    frame.hands = hands.data();

    rig.device->trackingFrameReceived (&frame);
    rig.drain();

    const testing_support::ScopedAllocationCounter allocations;
    int i = 0;

    for (auto _ : state)
    {
        // The palm wanders and speeds up, so that regions change and swipes fire now and then.
        hands[1].palm.position.x = (float) (i % 400) - 200.0f;
        hands[1].palm.velocity.x = (float) (i % 7) * 100.0f;
        rig.device->trackingFrameReceived (&frame);
        rig.drain();
        ++i;
    }

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
}

void BM_LeapMotionCameraImages (benchmark::State& state)
{
    LeapMotionRig rig;
    constexpr std::uint32_t width = 640, height = 240;
    std::vector<std::uint8_t> pixels (width * height, 100);
    leap::ImageEvent event;

    for (auto& image : event.images)
    {
        image.properties.bytesPerPixel = 1;
        image.properties.width = width;
        image.properties.height = height;
        image.data = pixels.data();
    }

    rig.device->imageReceived (&event);

    const testing_support::ScopedAllocationCounter allocations;

    for (auto _ : state)
        rig.device->imageReceived (&event);

    state.counters["allocations"] =
        benchmark::Counter ((double) allocations.getNumAllocations(), benchmark::Counter::kAvgIterations);
}
} // namespace

BENCHMARK (BM_LeapMotionTrackingFrame);
BENCHMARK (BM_LeapMotionCameraImages);
