/*
 * Draws posture centres by trial and error and scatters examples around them, all from one seeded
 * generator. Each example moves that generator on, so a seed repeats its values only when the
 * calls come in the same order.
 */
#include "support/SyntheticPostures.h"

SyntheticPostures::SyntheticPostures (int numPostures, int numFeaturesToUse, float spreadToUse, unsigned seed)
    : numFeatures (numFeaturesToUse),
      spread (spreadToUse),
      random (seed)
{
    std::uniform_real_distribution<float> position (0.1f, 0.9f);

    // Centres far enough apart that a spread of a few hundredths keeps postures distinct.
    while (centres.size() < numPostures)
    {
        juce::Array<float> candidate;

        for (int i = 0; i < numFeatures; ++i)
            candidate.add (position (random));

        bool farEnough = true;

        for (auto& other : centres)
        {
            float distance = 0.0f;

            for (int i = 0; i < numFeatures; ++i)
                distance += juce::square (candidate[i] - other[i]);

            // One centre too near is enough to reject the candidate. The centres must fit: with a
            // single feature, spanning 0.8, three of them never do, and the loop would not end.
            farEnough = farEnough && std::sqrt (distance) > 0.5f;
        }

        if (farEnough)
            centres.add (candidate);
    }
}

juce::Array<float> SyntheticPostures::example (int posture)
{
    std::normal_distribution<float> noise (0.0f, spread);
    juce::Array<float> values;

    for (auto c : centres.getReference (posture))
        values.add (c + noise (random));

    return values;
}
