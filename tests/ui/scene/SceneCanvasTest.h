#pragma once

#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/SceneTest.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

#include <gtest/gtest.h>

/**
    A scene canvas in a window on the (virtual) screen, over a SCENE tree that
    tests fill either directly (the canvas then builds everything at once) or
    through a scene model, whose announcements the canvas follows. The mouse
    is driven through the window's peer, as a person's would be.
*/
class SceneCanvasTest : public SceneTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Binds a scene model to the tree: nodes added after this reach the canvas as the model announces them. */
    void bindSceneModel();

    SceneComponent& makeCanvas (int width = 800);

    juce::ValueTree list (const juce::Identifier& type);

    /** A node appended straight to its list (no announcement follows without a scene model). */
    juce::ValueTree addInput (juce::int64 id, int toggleMode = 0);
    juce::ValueTree addOutput (juce::int64 id);
    juce::ValueTree addProcessor (juce::int64 id, int yPosition, int receivePorts = 1, int sendPorts = 1,
                                  bool active = true);
    void addCord (juce::int64 source, juce::int64 destination, int sourcePort = 0, int destinationPort = 0);

    /** Press at from, move to to in two steps, then release there; positions in canvas coordinates. */
    void dragMouse (juce::Point<int> from, juce::Point<int> to, bool release = true);
    void releaseMouse (juce::Point<int> at);

    juce::Point<int> sendPortCentre (juce::int64 nodeId, int port = 0);
    juce::Point<int> receivePortCentre (juce::int64 nodeId, int port = 0);

    int numCords() { return list (IDs::CONNECTEDNODELIST).getNumChildren(); }

    juce::ValueTree sceneTree { IDs::SCENE };
    std::unique_ptr<Scene> scene;
    juce::Component window;
    std::unique_ptr<SceneComponent> canvas;
    juce::int64 mouseTime = 0;
};
