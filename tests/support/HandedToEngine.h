#pragma once

#include "core/Engine.h"

#include <cstdio>

namespace testing_support
{
/**
    Hands a test's double to the running engine's platform seams, in place of
    the system's own (an engine made inside that one finds it too). Without an
    engine running the program would never meet it: that is a test's mistake.
*/
template <typename Interface>
void handToEngine (Interface* object) noexcept
{
    if (auto* engine = Engine::getCurrent())
        engine->getPlatformSeams().template set<Interface> (object);
    else
        std::fprintf (stderr, "A test double was made with no engine running: nothing uses it.\n");
}

/** Takes the double out of every running engine that has it: they use the system's own again. */
template <typename Interface>
void takeFromEngines (Interface* object) noexcept
{
    // Only from the engines still running: the one it was handed to may have gone first.
    for (auto* engine = Engine::getCurrent(); engine != nullptr; engine = static_cast<Engine*> (engine->getOuter()))
        engine->getPlatformSeams().template replace<Interface> (object, nullptr);
}
} // namespace testing_support
