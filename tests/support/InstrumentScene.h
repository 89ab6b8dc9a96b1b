#pragma once

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "model/Scene.h"
#include "model/SceneInstrumentKinds.h"

#include <memory>

/**
    An active scene of its own holding one music tool of the kind given (0 the
    chord machine, 1 the note matrix), built as the editor builds it; the
    scene makes it among the kinds given, in the engine given, both of which
    outlive it. The tool goes before the scene.
*/
template <typename Tool>
struct InstrumentScene
{
    InstrumentScene (int kind, Engine& engine, const SceneInstrumentKinds& kinds)
    {
        tree.appendChild (juce::ValueTree (IDs::INSTRUMENTLIST), nullptr);
        scene = std::make_unique<Scene> (tree, engine, kinds);
        scene->setActive (true);
        Scene::createInstrument (tree, kind, nullptr);
        tool = std::dynamic_pointer_cast<Tool> (scene->getInstrument (0));
    }

    juce::ValueTree tree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    std::shared_ptr<Tool> tool;
};
