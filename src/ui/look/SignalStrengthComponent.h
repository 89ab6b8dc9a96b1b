#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The strength of a device's wireless link as a dot and two arcs, lit in
    green from the centre out (dot above 0, inner arc from 0.45, outer arc from
    0.9), with the strength in per cent as its tooltip. Drawn for a square
    component from its width.
*/
class SignalStrengthComponent : public juce::Component,
                                public juce::SettableTooltipClient
{
public:
    SignalStrengthComponent() = default;

    /** Nominally 0..1, stored as given. */
    void setStrength (float newStrength);
    float getStrength() const noexcept { return strength; }

    static constexpr float innerArcStrength = 0.45f, outerArcStrength = 0.9f;

    void paint (juce::Graphics&) override;

private:
    float strength = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalStrengthComponent)
};
