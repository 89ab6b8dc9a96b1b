#pragma once

#include "core/ApplicationSettings.h"
#include "core/Engine.h"

/**
    The program's settings, provided to an engine while they exist (they go
    before the engine); they are saved by the engine's clock.
*/
class ProvidedSettings final : public ApplicationSettings
{
public:
    explicit ProvidedSettings (Engine& engine)
        : ApplicationSettings (engine.getClock()),
          registration (engine.provide<ApplicationSettings> (*this))
    {
    }

private:
    EngineRegistration registration;
};
