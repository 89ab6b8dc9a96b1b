// What a glove's receive thread pays per packet (an orientation packet and a
// flex packet, with 9 trained postures of 50 examples each), and what the
// device thread pays to turn a gradient feedback value into an LED colour.

#include "core/Engine.h"
#include "devices/DeviceManager.h"
#include "devices/FeedbackValues.h"
#include "devices/Glove.h"
#include "engine/KorvelEngine.h"
#include "support/SyntheticPostures.h"

#include "GloveTraining.h"

#include <benchmark/benchmark.h>

namespace
{
/** A glove whose hardware takes everything and does nothing. */
struct SilentGlove final : Glove
{
    explicit SilentGlove (DeviceManager& devices)
        : Glove (devices, makeNode(), "SilentGlove", "Silent Glove", 0, { { 14, "Pulse" } })
    {
        setTree (makeNode());
    }

    static juce::ValueTree makeNode()
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, "SilentGlove", nullptr);
        return node;
    }

    void refreshedFromTree() override {}
    void gloveTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void connect (bool) override {}
    void disconnect() override {}
    void setForwards() override {}
    int getButtonVibrationEffect() override { return 14; }
    void triggerVibrationMotor (int) override {}
    const GloveDeviceInfo& getDeviceInfo (bool) override { return info; }
    void updateLedColour (const ArgbColour& colour) override { benchmark::DoNotOptimize (colour); }
    void setLedColourWithRamp (const ArgbColour&, float) override {}
    void flashLed (const ArgbColour&, float) override {}
    void blinkLed (const ArgbColour&, float) override {}

    GloveDeviceInfo info;
};

/** A glove bound to a node, with its classifier trained; no device thread runs. */
struct GloveRig
{
    KorvelEngine engine { Engine::Options { .runsDeviceThread = false } }; // first made, last gone

    GloveRig()
    {
        glove = std::make_shared<SilentGlove> (engine.devices());

        trainOnSyntheticPostures (*glove, postures, 50);

        for (int i = 0; i < 256; ++i)
            frames.push_back (postures.example ((i / 4) % 9));

        drain();
    }

    ~GloveRig() { glove.reset(); }

    void drain()
    {
        DeviceInputEvent e;
        while (glove->popEvent (e)) {}
    }

    SyntheticPostures postures { 9 };
    std::shared_ptr<SilentGlove> glove;
    std::vector<juce::Array<float>> frames;
};

void BM_GloveOrientationAndFlexPacket (benchmark::State& state)
{
    GloveRig rig;
    size_t next = 0;
    float roll = 0.0f;

    for (auto _ : state)
    {
        auto frame = rig.frames[next];
        next = (next + 1) % rig.frames.size();
        roll = roll > 1.0f ? 0.0f : roll + 0.01f;

        rig.glove->updateOrientation (0.5f, roll, 0.5f);
        rig.glove->processFlexSensorValues (frame);
        rig.drain(); // popping the dozen queued events keeps the queue from filling
    }
}

void BM_GloveGradientFeedback (benchmark::State& state)
{
    GloveRig rig;
    const auto value = encodeColourGradient (ArgbColour (0xffff0000), ArgbColour (0xff0000ff), 1.0f, 127.0f);
    juce::Identifier output (IDs::LEDColourGradient);
    float x = 0.0f;

    for (auto _ : state)
    {
        x = x > 127.0f ? 0.0f : x + 1.0f;
        rig.glove->outputValueReceived (output, value, x);
    }
}
} // namespace

BENCHMARK (BM_GloveOrientationAndFlexPacket)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GloveGradientFeedback)->Unit (benchmark::kMicrosecond);
