#pragma once

#include "model/ArrangementManager.h"
#include "support/SceneTest.h"
#include "support/ScriptedAlerts.h"

/**
    Fixture for the arrangement manager: a fresh manager (which loads the
    processors itself) over the open project, alerts answered by the test.
*/
class ArrangementManagerTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    ArrangementManager& arrangements() { return *ArrangementManager::getInstance(); }

    /** Binds the manager to the project's arrangement node after fill has shaped it. */
    void bindProject (const std::function<void (juce::ValueTree& managerNode)>& fill = {});

    /** An ARRANGEMENT node with scenes of the given titles. */
    static juce::ValueTree makeArrangementNode (const juce::String& name, const juce::StringArray& sceneTitles = {});

    juce::ValueTree managerNode;
    ScriptedAlerts alerts;
};
