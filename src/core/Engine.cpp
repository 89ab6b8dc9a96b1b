#include "core/Engine.h"

#include "core/Clock.h"

Engine::Engine() : Engine (Options {}) {}

Engine::Engine (Options engineOptions, const PlatformSeams& seams)
    : EnginePlatformSeams (seams),
      options (engineOptions),
      clock (engineOptions.clock)
{
}

Clock& Engine::getClock() const noexcept { return clock != nullptr ? *clock : Clock::system(); }

void Engine::callAfterDelay (int delayMs, std::function<void()> function)
{
    waitingCalls.callAfterDelay (getClock(), delayMs, std::move (function));
}

Engine::~Engine()
{
    // A delayed call still waiting can only find its objects gone.
    waitingCalls.releaseAll();
}
