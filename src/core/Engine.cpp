#include "core/Engine.h"

#include "core/Clock.h"
#include "core/WaitingCalls.h"

Engine::Engine() : Engine (Options {}) {}

Engine::Engine (Options engineOptions, const PlatformSeams& seams)
    : EnginePlatformSeams (seams),
      options (engineOptions),
      clock (engineOptions.clock)
{
}

Clock& Engine::getClock() const noexcept
{
    for (auto* engine = this; engine != nullptr; engine = static_cast<const Engine*> (engine->getOuter()))
        if (auto* handed = engine->clock.load())
            return *handed;

    return Clock::system();
}

void Engine::withdrawClockEverywhere (Clock* clockToRemove) noexcept
{
    for (auto* engine = getCurrent(); engine != nullptr; engine = static_cast<Engine*> (engine->getOuter()))
    {
        auto* expected = clockToRemove;
        engine->clock.compare_exchange_strong (expected, nullptr);
    }
}

Engine::~Engine()
{
    // While the behaviour and the offered objects still exist: the services reach them on their way out.
    tearDown();

    // A delayed call still waiting can only find its objects gone.
    releaseWaitingCalls();

    // No other thread finds this engine while its behaviour goes.
    leaveChain();
}
