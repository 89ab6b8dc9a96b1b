#include "core/Engine.h"

#include "core/Clock.h"
#include "core/ThreadChecks.h"
#include "core/UnsavedWork.h"
#include "platform/FileWork.h"

#include <utility>

Engine::Engine() : Engine (Options {}) {}

Engine::Engine (Options engineOptions, const PlatformSeams& seams,
                const std::function<void (Handed&)>& handBeforeServices)
    : EnginePlatformSeams (seams),
      options (engineOptions),
      clock (engineOptions.clock),
      ownUnsavedWork (engineOptions.unsavedWork == nullptr ? std::make_unique<UnsavedWork>() : nullptr),
      unsavedWork (engineOptions.unsavedWork != nullptr ? *engineOptions.unsavedWork : *ownUnsavedWork)
{
    if (handBeforeServices)
    {
        Handed handed (provided);
        handBeforeServices (handed);
    }
}

Clock& Engine::getClock() const noexcept { return clock != nullptr ? *clock : Clock::system(); }

void Engine::callAfterDelay (int delayMs, std::function<void()> function)
{
    waitingCalls.callAfterDelay (getClock(), delayMs, std::move (function));
}

std::function<void (std::function<void()>)> Engine::getMessageThreadPoster() const
{
    return [alive = std::weak_ptr<int> (lifetime)] (std::function<void()> function)
    {
        FileWork::answer (
            [alive, function = std::move (function)]
            {
                // The engine goes on the message thread: one not expired here stays for the call.
                if (! alive.expired())
                    function();
            });
    };
}

Engine::~Engine()
{
    // What still holds a registration would withdraw it from an engine that has gone.
    KORVEL_ASSERT_LIFETIME (registrations.load() == 0,
                            "an object provided to an engine (its registration) outlived the engine.");

    // A delayed call still waiting can only find its objects gone.
    waitingCalls.releaseAll();

    // What the layers above kept may hold their callers' functions: they go here, on the message thread.
    layerStates.clear();
}

//==============================================================================
EngineRegistration::EngineRegistration (Engine& engineToUse, void* objectProvided, Withdraw withdrawFunction) noexcept
    : engine (&engineToUse),
      object (objectProvided),
      withdraw (withdrawFunction)
{
    engine->registrations.fetch_add (1, std::memory_order_relaxed);
}

EngineRegistration::EngineRegistration (EngineRegistration&& other) noexcept
    : engine (std::exchange (other.engine, nullptr)),
      object (std::exchange (other.object, nullptr)),
      withdraw (std::exchange (other.withdraw, nullptr))
{
}

EngineRegistration& EngineRegistration::operator= (EngineRegistration&& other) noexcept
{
    if (this != &other)
    {
        release();
        engine = std::exchange (other.engine, nullptr);
        object = std::exchange (other.object, nullptr);
        withdraw = std::exchange (other.withdraw, nullptr);
    }

    return *this;
}

void EngineRegistration::release() noexcept
{
    if (auto* from = std::exchange (engine, nullptr))
    {
        withdraw (*from, object);
        from->registrations.fetch_sub (1, std::memory_order_acq_rel);
    }
}
