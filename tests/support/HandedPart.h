#pragma once

#include "core/Engine.h"

namespace testing_support
{
/**
    A test double's place among what the engine it was handed to provides,
    which it leaves when it goes; it must go before the engine. A double made
    before its engine (a fixture's member) is handed to the engine where the
    engine is made instead, and outlives it.
*/
template <typename Part>
class HandedPart final
{
public:
    HandedPart() = default;
    HandedPart (Engine& engine, Part* part) : registration (engine.provide<Part> (*part)) {}

private:
    EngineRegistration registration;
};
} // namespace testing_support
