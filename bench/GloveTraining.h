#pragma once

#include "support/SyntheticPostures.h"

/** Trains a glove's posture classifier on rounds of one synthetic example of each posture in turn. */
template <typename GloveType>
void trainOnSyntheticPostures (GloveType& glove, SyntheticPostures& postures, int rounds)
{
    for (int round = 0; round < rounds; ++round)
    {
        for (int p = 0; p < postures.getNumPostures(); ++p)
        {
            auto example = postures.example (p);
            glove.processFlexSensorValues (example);
            glove.getPostureClassifier().addExampleOfPosture (p);
        }
    }

    glove.getPostureClassifier().train();
}
