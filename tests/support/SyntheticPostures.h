#pragma once

#include <juce_core/juce_core.h>

#include <random>

/**
    Made-up glove postures: each posture is a fixed vector of flex values in
    0.1 … 0.9, and its examples scatter around that vector with a small
    normal spread, as a hand held in one posture does. Deterministic for a seed.
*/
class SyntheticPostures
{
public:
    explicit SyntheticPostures (int numPostures, int numFeatures = 8, float spread = 0.03f, unsigned seed = 7);

    const juce::Array<float>& centre (int posture) const { return centres.getReference (posture); }

    /** A new example of a posture. */
    juce::Array<float> example (int posture);

    int getNumPostures() const noexcept { return centres.size(); }
    int getNumFeatures() const noexcept { return numFeatures; }

private:
    int numFeatures;
    float spread;
    std::mt19937 random;
    juce::Array<juce::Array<float>> centres;
};
