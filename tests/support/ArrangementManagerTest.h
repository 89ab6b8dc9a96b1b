#pragma once

#include "model/ArrangementManager.h"
#include "support/SceneTest.h"
#include "support/ScriptedAlerts.h"

#include <vector>

/**
    Fixture for the arrangement manager: a fresh manager (which loads the
    processors itself, and whose scenes make the test kind) over the open
    project, alerts answered by the test.
*/
class ArrangementManagerTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    /** The engine's manager, made now if it is not yet; its scenes make the test kind. */
    ArrangementManager& arrangements();

    /** Loads tests/data/projects/<name> into the open project, binds the manager to it and settles. */
    void openProjectFile (const juce::String& name);

    /** Loads a project file into the open project, binds the manager to it and settles. */
    void openProject (const juce::File& file);

    /** Binds the manager to the project's arrangement node after fill has shaped it. */
    void bindProject (const std::function<void (juce::ValueTree& managerNode)>& fill = {});

    /**
        Binds the manager to arrangements "A", "B"..., one for each entry with
        that many scenes, titled "A1", "A2"...; the first scene of each current.
    */
    void bindArrangementsWithScenes (const std::vector<int>& sceneCounts);

    /** Binds count arrangements of scenesEach scenes each, named as above. */
    void bindArrangements (int count, int scenesEach = 2)
    {
        bindArrangementsWithScenes (std::vector<int> ((size_t) count, scenesEach));
    }

    juce::ValueTree arrangementNode() { return arrangements().getArrangement().getTree(); }
    int currentScene() { return (int) arrangementNode()[IDs::CurrentScene]; }
    int currentArrangement() { return arrangements().getCurrentArrangementIndex(); }

    /** An ARRANGEMENT node with scenes of the given titles. */
    static juce::ValueTree makeArrangementNode (const juce::String& name, const juce::StringArray& sceneTitles = {});

    juce::ValueTree managerNode;
    ScriptedAlerts alerts;
    bool testKindAdded = false;
};
