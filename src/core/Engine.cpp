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

Clock& Engine::getClock() const noexcept { return clock != nullptr ? *clock : Clock::system(); }

void Engine::callAfterDelay (int delayMs, std::function<void()> function)
{
    callAfterDelayFor (this, getClock(), delayMs, std::move (function));
}

Engine::~Engine()
{
    // A delayed call still waiting, made for this engine or for none, can only find its objects gone.
    releaseWaitingCalls (this);
}
