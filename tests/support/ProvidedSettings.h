#pragma once

#include "core/ApplicationSettings.h"
#include "core/Engine.h"

/**
    The program's settings, provided to an engine while they exist (the engine
    outlives them), as the program does; they are saved by the engine's clock.
*/
class ProvidedSettings final : public ApplicationSettings
{
public:
    explicit ProvidedSettings (Engine& engineToUse) : ApplicationSettings (engineToUse.getClock()), engine (engineToUse)
    {
        engine.provide<ApplicationSettings> (this);
    }

    ~ProvidedSettings() { engine.withdraw<ApplicationSettings> (this); }

private:
    Engine& engine;
};
