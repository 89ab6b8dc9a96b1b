#pragma once

#include "core/ApplicationSettings.h"
#include "core/Engine.h"

/** The program's settings, provided to an engine while they exist (the engine outlives them), as the program does. */
class ProvidedSettings final : public ApplicationSettings
{
public:
    explicit ProvidedSettings (Engine& engineToUse) : engine (engineToUse)
    {
        engine.provide<ApplicationSettings> (this);
    }

    ~ProvidedSettings() { engine.withdraw<ApplicationSettings> (this); }

private:
    Engine& engine;
};
