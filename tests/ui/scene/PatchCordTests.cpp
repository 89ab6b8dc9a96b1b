/*
 * Checks the ports, cords and indicators of the scene canvas against exact coordinates and pixels.
 * A canvas test fills the fixture's scene tree with nodes and cords, calls makeCanvas, then
 * changes the tree or plays the mouse, and reads the result from the canvas, the tree or a
 * rendered image. The tree is the shared state: the canvas follows changes to it, and a completed
 * drag writes a cord into it. The final test takes the path function alone, without a canvas.
 */
#include "SceneCanvasTest.h"

#include "ui/look/ThemeColours.h"
#include "ui/scene/PatchCord.h"

using testing_support::renderComponent;
using testing_support::saveTestImage;

namespace
{
// Canvas positions are used directly as image positions, so the image has to be rendered at one
// pixel per unit.
juce::Colour pixel (const juce::Image& image, juce::Point<int> at) { return image.getPixelAt (at.x, at.y); }

/** A press on the canvas background at that point, as the mouse would deliver it. */
void pressCanvasAt (SceneComponent& canvas, juce::Point<float> at)
{
    canvas.mouseDown (testing_support::mouseEventOn (canvas, at));
}
} // namespace

TEST_F (SceneCanvasTest, ProcessorPortsSpreadAlongItsEdgesAndTheirIndicatorsSitInside)
{
    addProcessor (300, 100, 1, 3);
    auto& canvas = makeCanvas();
    const auto& tile = *canvas.getSignalProcessorTiles()[0];
    const auto top = tile.getY();
    EXPECT_EQ (tile.getHeight(), 78);
    EXPECT_EQ (top, 120);

    const auto element = canvas.findNodeUIElement (300);
    // The outer ports keep 9 from the tile's ends and the rest share the space between: on a
    // height of 78 they fall at 9, 39 and 69, 30 apart. A lone port goes to the middle, 78 / 2 =
    // 39.
    EXPECT_EQ (element->getSendPortCentre (0)->y - top, 9);
    EXPECT_EQ (element->getSendPortCentre (1)->y - top, 39);
    EXPECT_EQ (element->getSendPortCentre (2)->y - top, 69);
    EXPECT_EQ (element->getSendPortCentre (0)->x, tile.getRight());
    EXPECT_EQ (*element->getReceivePortCentre (0), juce::Point<int> (tile.getX(), top + 39));
    EXPECT_EQ (element->getSendPortCentre (3), std::nullopt);

    const auto* port = element->getSendPort (1);
    EXPECT_EQ (port->getParentComponent(), &canvas) << "ports belong to the canvas, not the tile";
    // The port is centred on the tile's right edge, so an indicator starting 19 to the left of the
    // port and 10 wide ends 9 short of it, within the tile.
    EXPECT_EQ (element->getSendIndicator (1)->getBounds(),
               juce::Rectangle<int> (port->getX() - 19, port->getY() + 1, 10, 10));
}

TEST_F (SceneCanvasTest, AnInputsSecondPortAppearsOnlyForTogglesAndItsCordOnlyThen)
{
    auto input = addInput (100);
    addOutput (200);
    addOutput (201);
    // The two cords leave the same input by different ports, 0 and 1, so hiding port 1 should
    // affect only the second.
    addCord (100, 200, 0, 0);
    addCord (100, 201, 1, 0);
    auto& canvas = makeCanvas();
    const auto element = canvas.findNodeUIElement (100);

    EXPECT_FALSE (element->isSendPortActive (1));
    EXPECT_EQ (element->getSendPort (1)->getParentComponent(), nullptr);
    EXPECT_EQ (element->getSendPortCentre (0)->y, 20 + 18) << "one port sits at the middle of the edge";

    auto image = renderComponent (canvas);
    saveTestImage (image, "scene-canvas-one-send-port");
    EXPECT_EQ (pixel (image, { 400, 38 }), juce::Colours::white) << "the cord of port 0 is drawn";
    EXPECT_NE (pixel (image, { 400, 60 }), juce::Colours::white) << "no cord from the hidden port 1";
    EXPECT_EQ (canvas.getNodeConnections().size(), 2) << "the cord stays, undrawn";

    // The element fetched before this change is asked again after it, so the port has to appear in
    // place, as a direct response to the property change and without a new canvas.
    input.setProperty (IDs::ToggleMode, 1, nullptr);
    EXPECT_TRUE (element->isSendPortActive (1));
    // With two ports the first moves up from the middle: on an edge 36 high starting at 20, they
    // sit 9 from either end, at 20 + 9 = 29 and 20 + 27 = 47.
    EXPECT_EQ (element->getSendPortCentre (0)->y, 29);
    EXPECT_EQ (element->getSendPortCentre (1)->y, 47);
    image = renderComponent (canvas);
    saveTestImage (image, "scene-canvas-two-send-ports");
    EXPECT_EQ (pixel (image, { 400, 64 }), juce::Colours::white) << "port 1's cord reaches output 2";
}

TEST_F (SceneCanvasTest, CordsWithoutTilesOrPortsAreNotDrawnAndGoWithTheirNodes)
{
    addInput (100);
    addOutput (200);
    list (IDs::INSTRUMENTLIST)
        .appendChild (makeInstrumentNode ("Tool").setProperty (IDs::UniqueId, 400, nullptr), nullptr);
    addCord (100, 200);
    addCord (100, 400);    // a music tool takes no cords
    addCord (100, 200, 5); // beyond the input's ports
    addCord (100, 999);    // a node that does not exist
    auto& canvas = makeCanvas();
    // Four cords are in the tree but two become connections. The cords to 400 and 999 give none,
    // while the one from port 5 still counts, because both its nodes have elements.
    ASSERT_EQ (canvas.getNodeConnections().size(), 2);

    const auto image = renderComponent (canvas);
    EXPECT_EQ (pixel (image, { 400, sendPortCentre (100).y }), juce::Colours::white);

    auto cords = list (IDs::CONNECTEDNODELIST);
    // Index 2 is the cord from port 5, so the ordinary cord from 100 to 200 is the one that stays.
    cords.removeChild (2, nullptr);
    EXPECT_EQ (canvas.getNodeConnections().size(), 1);

    list (IDs::MAPPINGOUTPUTLIST).removeAllChildren (nullptr);
    EXPECT_EQ (canvas.getNodeConnections().size(), 0) << "a cord goes with its node, though its tree stays";
    // This cord's connection went with its output, so the canvas must cope with the removal of a
    // cord it no longer holds.
    cords.removeChild (0, nullptr);
    EXPECT_EQ (canvas.getNodeConnections().size(), 0);
}

TEST_F (SceneCanvasTest, OfTwoCordsNearThePressTheFirstNearerThanAllBeforeItIsHighlighted)
{
    // The press at y 50 is 3 from the cord at 47 and 5 from the one at 55. Cords are taken in tree
    // order, and each one nearer than all before it lights up without dimming the earlier one.
    // With 3 first, 5 is no improvement and stays white; with 5 first, both end up amber.
    struct Case
    {
        bool nearerFirst;
        bool fartherHighlighted;
    };

    for (const auto c : { Case { true, false }, Case { false, true } })
    {
        // Both passes use the same scene tree and the same ids, so the nodes and cords of the
        // first must go before the second adds its own.
        sceneTree.getChildWithName (IDs::SIGNALPROCESSORLIST).removeAllChildren (nullptr);
        sceneTree.getChildWithName (IDs::CONNECTEDNODELIST).removeAllChildren (nullptr);

        // Processor cords running backwards, level: at y 47 and at y 55.
        addProcessor (301, 0);
        addProcessor (302, 0);
        addProcessor (303, 8);
        addProcessor (304, 8);

        if (c.nearerFirst)
            addCord (301, 302);

        addCord (303, 304);

        if (! c.nearerFirst)
            addCord (301, 302);

        auto& canvas = makeCanvas();
        ASSERT_EQ (sendPortCentre (301).y, 47);
        ASSERT_EQ (sendPortCentre (303).y, 55);
        pressCanvasAt (canvas, { 400.0f, 50.0f });

        const auto image = renderComponent (canvas);
        saveTestImage (image, c.nearerFirst ? "scene-canvas-cord-3-then-5" : "scene-canvas-cord-5-then-3");
        const auto amber = getColourForId (ColourIds::accent);
        EXPECT_EQ (pixel (image, { 400, 47 }), amber) << c.nearerFirst;
        EXPECT_EQ (pixel (image, { 400, 55 }), c.fartherHighlighted ? amber : juce::Colours::white) << c.nearerFirst;

        const auto selected = canvas.getSelectedNodeConnection();
        // The pointer is dereferenced next, so a missing selection has to end the test here.
        ASSERT_NE (selected, nullptr);
        EXPECT_EQ (selected->source.lock()->getUniqueId(), 301) << "the nearest cord ends selected";

        // At y 80 the nearer cord is 25 away, beyond the reach of 10, so this press clears the
        // selection instead of keeping the old one.
        pressCanvasAt (canvas, { 400.0f, 80.0f });
        renderComponent (canvas);
        EXPECT_EQ (canvas.getSelectedNodeConnection(), nullptr) << "nothing within 10";
    }
}

TEST_F (SceneCanvasTest, ACordDroppedWithin20OfAReceivePortConnectsAsOneUndoStep)
{
    // Tries both sides of the limit: a drop exactly 20 from the port still connects, and 21 does
    // not.
    for (const auto offset : { 20, 21 })
    {
        sceneTree.getChildWithName (IDs::CONNECTEDNODELIST).removeAllChildren (nullptr);
        sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST).removeAllChildren (nullptr);
        sceneTree.getChildWithName (IDs::MAPPINGOUTPUTLIST).removeAllChildren (nullptr);
        addInput (100);
        addOutput (200);
        auto& canvas = makeCanvas();
        // With the history emptied, whatever can be undone below comes from the drag alone.
        undo()->clearUndoHistory();

        const auto from = sendPortCentre (100);
        const auto to = receivePortCentre (200) + juce::Point<int> (offset, 0);
        // The last argument keeps the button down, so the drag can be observed before releaseMouse
        // ends it.
        dragMouse (from, to, false);
        EXPECT_TRUE (canvas.isDraggingPatchCord());
        releaseMouse (to);
        EXPECT_FALSE (canvas.isDraggingPatchCord());

        if (offset == 20)
        {
            ASSERT_EQ (numCords(), 1);
            const auto cord = list (IDs::CONNECTEDNODELIST).getChild (0);
            EXPECT_EQ ((juce::int64) cord[IDs::SourceUniqueId], 100);
            EXPECT_EQ ((juce::int64) cord[IDs::DestinationUniqueId], 200);
            EXPECT_EQ (canvas.getNodeConnections().size(), 1);
            EXPECT_EQ (undo()->getUndoDescription(), "Add Connection");
            // One undo has to take away the whole cord, from the tree and from the canvas alike.
            EXPECT_TRUE (undo()->undo());
            EXPECT_EQ (numCords(), 0);
            EXPECT_EQ (canvas.getNodeConnections().size(), 0);
        }
        else
        {
            EXPECT_EQ (numCords(), 0) << "21 away is too far";
            EXPECT_FALSE (undo()->canUndo());
        }
    }
}

TEST_F (SceneCanvasTest, ACordThatWouldCloseALoopIsShownRefusedAndNotMade)
{
    addInput (100);
    addProcessor (300, 100);
    addProcessor (301, 200);
    addCord (100, 300);
    addCord (300, 301);
    auto& canvas = makeCanvas();

    // The tree already leads from 100 to 300 to 301. A cord from 301 back to 300 would close that
    // chain, and one from 300 to itself is the shortest loop.
    struct Case
    {
        juce::int64 from, to;
        const char* name;
    };

    for (const auto c : { Case { 301, 300, "loop" }, Case { 300, 300, "self" } })
    {
        const auto start = sendPortCentre (c.from);
        const auto end = receivePortCentre (c.to);
        dragMouse (start, end, false);
        // The refusal is read while the button is still down; releasing clears it and leaves the
        // two original cords.
        EXPECT_TRUE (canvas.getPatchCordRefusal().contains ("loop")) << c.name;

        const auto image = renderComponent (canvas);
        saveTestImage (image, juce::String ("scene-canvas-refused-") + c.name);
        EXPECT_EQ (pixel (image, end + juce::Point<int> (16, 40)), getColourForId (ColourIds::error))
            << "the refusal shows beside the pointer " << c.name;

        releaseMouse (end);
        EXPECT_EQ (numCords(), 2) << c.name;
        EXPECT_TRUE (canvas.getPatchCordRefusal().isEmpty());
    }

    // Away from the loop, the same drag shows nothing refused.
    dragMouse (sendPortCentre (301), receivePortCentre (300) + juce::Point<int> (0, 200), false);
    // The drag starts from the same port as the first refused one but ends 200 below the receive
    // port, far outside the 20 within which a drop connects.
    EXPECT_TRUE (canvas.getPatchCordRefusal().isEmpty());
    releaseMouse (receivePortCentre (300) + juce::Point<int> (0, 200));
}

TEST_F (SceneCanvasTest, AnIndicatorLightsWhileItsPortSendsAndFadesByHalvesOnTheClock)
{
    auto input = addInput (100, 1);
    auto& canvas = makeCanvas();
    const auto* indicator = canvas.findNodeUIElement (100)->getSendIndicator (0);
    EXPECT_EQ (indicator->getLevel(), 0.0f) << "dark until the port first sends";

    // Sends only the notification and leaves the property's value alone, so the same signal can be
    // repeated; setting an unchanged value would not reach the listeners.
    input.sendPropertyChangeMessage (IDs::InputMessageSent);
    EXPECT_EQ (indicator->getLevel(), 1.0f);
    advance (500);
    EXPECT_EQ (indicator->getLevel(), 1.0f) << "lit while sending";

    input.sendPropertyChangeMessage (IDs::InputMessageEnd);

    // Each 100 on the clock halves the level. After 0.125 the next half would be 0.0625, but the
    // fade ends at 0 instead.
    for (const auto expected : { 0.5f, 0.25f, 0.125f, 0.0f })
    {
        advance (100);
        EXPECT_EQ (indicator->getLevel(), expected);
    }

    // Starts a second fade and interrupts it after one step, at 0.5, with a new send.
    input.sendPropertyChangeMessage (IDs::InputMessageSent);
    input.sendPropertyChangeMessage (IDs::InputMessageEnd);
    advance (100);
    input.sendPropertyChangeMessage (IDs::InputMessageSent);
    EXPECT_EQ (indicator->getLevel(), 1.0f) << "a new activation lights it fully at once";
    // Had the interrupted fade gone on, three more steps would have brought the level down to
    // 0.125.
    advance (300);
    EXPECT_EQ (indicator->getLevel(), 1.0f);

    // The second port has a message property of its own, which lights indicator 1. Indicator 0 is
    // still fully lit from before, and its centre is the pixel checked below.
    const auto* second = canvas.findNodeUIElement (100)->getSendIndicator (1);
    input.sendPropertyChangeMessage (IDs::AltInputMessageSent);
    EXPECT_EQ (second->getLevel(), 1.0f);

    const auto image = renderComponent (canvas);
    saveTestImage (image, "scene-canvas-lit-indicators");
    EXPECT_EQ (pixel (image, indicator->getBounds().getCentre()), getColourForId (ColourIds::success));
}

TEST (PatchCordPath, LeavesAndArrivesLevelAndBendsHalfway)
{
    const auto path = createPatchCordPath ({ 0.0f, 0.0f, 100.0f, 40.0f });
    // JUCE counts a curve's control points in the bounds of a path, so an exact fit means that
    // they too stay between the two ends.
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 40.0f));
    EXPECT_NEAR (path.getPointAlongPath (path.getLength() / 2.0f).y, 20.0f, 0.5f);
    // A straight line would already be about 0.37 down after one unit (40 / 107.7), well outside
    // the tolerance of 0.05, so this tells a level start from a slanted one.
    EXPECT_NEAR (path.getPointAlongPath (1.0f).y, 0.0f, 0.05f) << "horizontal at the start";
}
