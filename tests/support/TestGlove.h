#pragma once

#include "devices/Glove.h"

class SyntheticPostures;

#include <mutex>
#include <ostream>
#include <vector>

/**
    A glove kind that tests feed by hand with synthetic frames (flex,
    orientation, button, battery) and that records every call the glove base
    makes to the hardware. "TestGlove" is a 2019-generation glove (with the
    fade, flash and blink outputs), "TestGlove2025" a 2025-generation one.
*/
class TestGlove : public Glove
{
public:
    static inline const juce::Identifier type { "TestGlove" };
    static inline const juce::Identifier type2025 { "TestGlove2025" };

    /** A hardware call: its name, and the colour, number or code it carried. */
    struct Call
    {
        Call (juce::String n, ArgbColour c = {}, float v = 0.0f, int k = 0)
            : name (std::move (n)),
              colour (c),
              value (v),
              code (k)
        {
        }

        juce::String name;
        ArgbColour colour;
        float value = 0.0f;
        int code = 0;

        bool operator== (const Call& other) const
        {
            return name == other.name && colour == other.colour && value == other.value && code == other.code;
        }

        friend void PrintTo (const Call& c, std::ostream* os)
        {
            *os << c.name << " " << c.colour.toString() << " " << c.value << " " << c.code;
        }
    };

    TestGlove (DeviceManager& manager, const juce::ValueTree& node, int generation);

    /** Three effects whose codes differ from their positions. */
    static std::vector<HapticEffect> makeEffects();

    /** Makes the factory create TestGlove for both types. */
    static void registerKinds (DeviceManager& devices);

    /** Makes the factory create TestGlove for another type, such as one of the real glove kinds. */
    static void registerAs (DeviceManager& devices, const juce::Identifier& gloveType, int generation);

    /** A new DEVICE node; hand -1 leaves Hand out. */
    static juce::ValueTree makeNode (const juce::Identifier& type = TestGlove::type, int hand = -1);

    /** Feeds examples of every synthetic posture, each taken as an example of its posture, then trains. */
    void trainPostures (SyntheticPostures& postures, int examplesOfEach);

    std::vector<Call> getCalls() const;
    std::vector<Call> takeCalls();
    int countCalls (const juce::String& name) const;

    void refreshedFromTree() override { ++refreshes; }
    void gloveTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        lastChangedProperty = property;
    }
    void connect (bool quiet) override { record ({ quiet ? "connectQuietly" : "connect" }); }
    void disconnect() override
    {
        record ({ "disconnect" });
        setConnectionState (disconnected);
    }
    void setForwards() override { record ({ "setForwards" }); }
    int getButtonVibrationEffect() override { return 14; }
    void triggerVibrationMotor (int code) override { record ({ "vibrate", {}, 0.0f, code }); }
    const GloveDeviceInfo& getDeviceInfo (bool) override { return info; }
    void updateLedColour (const ArgbColour& colour) override { record ({ "solid", colour }); }
    void setLedColourWithRamp (const ArgbColour& colour, float seconds) override
    {
        record ({ "ramp", colour, seconds });
    }
    void flashLed (const ArgbColour& colour, float rateHz) override { record ({ "flash", colour, rateHz }); }
    void blinkLed (const ArgbColour& colour, float seconds) override { record ({ "blink", colour, seconds }); }
    bool shouldOfferFirmwareUpdate() override { return offersFirmwareUpdate; }
    void openFirmwareUpdater() override { record ({ "openFirmwareUpdater" }); }

    int refreshes = 0;
    bool offersFirmwareUpdate = false;
    juce::Identifier lastChangedProperty;
    GloveDeviceInfo info;

private:
    static juce::Identifier typeOf (const juce::ValueTree& node, int generation);
    void record (Call call);

    mutable std::mutex lock;
    std::vector<Call> calls;
};
