#pragma once

#include "core/Engine.h"

namespace testing_support
{
/**
    A test double's place in the behaviour of the engine it was handed to,
    which it leaves when it goes first. A double made before its engine (a
    fixture's member) is set into the engine's behaviour where the engine is
    made instead, and outlives it.
*/
template <typename Part>
class HandedPart final
{
public:
    HandedPart() = default;

    HandedPart (Engine& engineToUse, Part* part) : engine (&engineToUse), handed (part)
    {
        engine->getBehaviour().set<Part> (handed);
    }

    ~HandedPart()
    {
        if (engine != nullptr)
            engine->getBehaviour().clear<Part> (handed);
    }

    HandedPart (const HandedPart&) = delete;
    HandedPart& operator= (const HandedPart&) = delete;

private:
    Engine* engine = nullptr;
    Part* handed = nullptr;
};
} // namespace testing_support
