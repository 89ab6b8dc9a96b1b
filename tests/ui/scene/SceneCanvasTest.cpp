/*
 * Puts a canvas into a desktop window and lets tests fill the tree behind it and drive it with
 * mouse events. Nodes and cords go straight into the tree's lists with no undo manager, so they
 * bypass the scene model. A test usually fills the tree, calls makeCanvas and then looks up ports
 * or drags, since those helpers work through the canvas. All mouse events share one clock that
 * only moves forward, so times keep increasing from one drag to the next.
 */
#include "SceneCanvasTest.h"
#include "ui/scene/SceneItemSelection.h"

void SceneCanvasTest::SetUp()
{
    SceneTest::SetUp();

    for (const auto& type : { IDs::MAPPINGINPUTLIST, IDs::MAPPINGOUTPUTLIST, IDs::SIGNALPROCESSORLIST,
                              IDs::CONNECTEDNODELIST, IDs::INSTRUMENTLIST })
        sceneTree.appendChild (juce::ValueTree (type), nullptr);

    window.setBounds (0, 0, 900, 1000);
    window.addToDesktop (0);
    window.setVisible (true);
    // The mouse helpers send their events through the window's peer, so setup waits here until
    // there is one.
    testing_support::runMessageLoopUntil ([this] { return window.getPeer() != nullptr; });
    mouseTime = juce::Time::currentTimeMillis();
}

void SceneCanvasTest::TearDown()
{
    // The canvas goes first, while the engine, tree and window it was built on still exist. The
    // selection is reached through the engine, so it is cleared separately and before the base
    // class tears down.
    canvas.reset();
    deselectAllSceneItems (*engine);
    window.removeFromDesktop();
    scene.reset();
    retireNow();
    SceneTest::TearDown();
}

void SceneCanvasTest::bindSceneModel() { scene = std::make_unique<Scene> (sceneTree, *engine, instrumentKinds); }

SceneComponent& SceneCanvasTest::makeCanvas (int width)
{
    canvas = std::make_unique<SceneComponent> (*engine, sceneTree);
    window.addAndMakeVisible (*canvas);
    // Only the width is the test's choice; the height the canvas has after being built is passed
    // back unchanged.
    canvas->setBounds (0, 0, width, canvas->getHeight());
    return *canvas;
}

// The returned tree is a handle to the same data, so appending to it changes sceneTree itself.
juce::ValueTree SceneCanvasTest::list (const juce::Identifier& type) { return sceneTree.getChildWithName (type); }

juce::ValueTree SceneCanvasTest::addInput (juce::int64 id, int toggleMode)
{
    juce::ValueTree input (IDs::MAPPINGINPUT, { { IDs::UniqueId, id },
                                                { IDs::Name, "Input " + juce::String (id) },
                                                { IDs::ToggleMode, toggleMode },
                                                { IDs::Type, 0 },
                                                { IDs::LabelColour, "ff60a5fa" } });
    // The child goes in before the input joins its list, so a listener on the list sees a complete
    // node.
    input.appendChild (juce::ValueTree (IDs::INPUTCOMBINATION, { { IDs::Valid, true } }), nullptr);
    list (IDs::MAPPINGINPUTLIST).appendChild (input, nullptr);
    return input;
}

juce::ValueTree SceneCanvasTest::addOutput (juce::int64 id)
{
    juce::ValueTree output (
        IDs::MAPPINGOUTPUT,
        { { IDs::UniqueId, id }, { IDs::Name, "Output " + juce::String (id) }, { IDs::LabelColour, "fff472b6" } });
    list (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
    return output;
}

juce::ValueTree SceneCanvasTest::addProcessor (juce::int64 id, int yPosition, int receivePorts, int sendPorts,
                                               bool active)
{
    juce::ValueTree processor (IDs::SIGNALPROCESSOR, { { IDs::UniqueId, id },
                                                       { IDs::ProcessorId, "invert" },
                                                       { IDs::YPosition, yPosition },
                                                       { IDs::NumReceivePorts, receivePorts },
                                                       { IDs::NumSendPorts, sendPorts },
                                                       { IDs::Active, active },
                                                       { IDs::LabelColour, "ffa3e635" } });
    list (IDs::SIGNALPROCESSORLIST).appendChild (processor, nullptr);
    return processor;
}

// Does not go through Scene::addConnection, so a test can build cords that the model would refuse,
// such as loops.
void SceneCanvasTest::addCord (juce::int64 source, juce::int64 destination, int sourcePort, int destinationPort)
{
    list (IDs::CONNECTEDNODELIST)
        .appendChild (juce::ValueTree (IDs::CONNECTEDNODE, { { IDs::SourceUniqueId, source },
                                                             { IDs::DestinationUniqueId, destination },
                                                             { IDs::SourcePortNumber, sourcePort },
                                                             { IDs::DestinationPortNumber, destinationPort } }),
                      nullptr);
}

void SceneCanvasTest::dragMouse (juce::Point<int> from, juce::Point<int> to, bool release)
{
    auto* peer = window.getPeer();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE (peer, nullptr);
    mouseTime += 1000; // never a double click

    // The peer belongs to the window, so canvas positions are converted to window coordinates.
    // Each event comes 20 ms after the one before.
    const auto send = [&] (juce::Point<int> where, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (canvas.get(), where).toFloat(), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, mouseTime += 20);
    };

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    // The first move has no button down, so the pointer is already at the start point when the
    // press arrives. A drag from (0, 0) to (100, 40) then passes (50, 20) on its way.
    send (from, {});
    send (from, left);
    send (from + (to - from) / 2, left);
    send (to, left);

    if (release)
        releaseMouse (to);
}

// Empty modifiers mean that no button is held, which makes this event the release. It also ends a
// drag that dragMouse left open with release set to false.
void SceneCanvasTest::releaseMouse (juce::Point<int> at)
{
    window.getPeer()->handleMouseEvent (
        juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (canvas.get(), at).toFloat(), {},
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, mouseTime += 20);
}

// An unknown node or port gives (0, 0), so a failed lookup does not stop the test but shows up as
// a position at the origin.
juce::Point<int> SceneCanvasTest::sendPortCentre (juce::int64 nodeId, int port)
{
    auto element = canvas->findNodeUIElement (nodeId);
    return element != nullptr ? element->getSendPortCentre (port).value_or (juce::Point<int>()) : juce::Point<int>();
}

juce::Point<int> SceneCanvasTest::receivePortCentre (juce::int64 nodeId, int port)
{
    auto element = canvas->findNodeUIElement (nodeId);
    return element != nullptr ? element->getReceivePortCentre (port).value_or (juce::Point<int>()) : juce::Point<int>();
}
