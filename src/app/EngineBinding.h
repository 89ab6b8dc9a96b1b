#pragma once

#include "model/Project.h"

class ArrangementManager;

/**
    Binds the arrangement manager to every project that is loaded, after the
    device manager: the loaded project's first arrangement and its current
    scene then run, and remote control and scene switches reach them.
*/
class EngineBinding final : private Project::Listener
{
public:
    EngineBinding (Project& projectToFollow, ArrangementManager& arrangementsToBind);
    ~EngineBinding() override;

private:
    void projectLoaded (juce::ValueTree& projectRoot) override;

    Project& project;
    ArrangementManager& arrangements;
};
