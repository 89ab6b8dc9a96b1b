/*
 * Exercises mapping input tiles on a real canvas: creation, layout, painting, send ports, naming,
 * the context menu, selection, dimming and reordering by drag. Tests write to the scene's value
 * tree and read the tile, or act on the tile and read the tree, so the binding is covered both
 * ways. Menu tests set chooseFromMenu or whileMenuShown before the right-click, because the menu
 * is handled within that click, and read shownMenus afterwards. Undo checks need an empty history
 * first, which SetUp or the test itself provides.
 */
#include "BoundSceneTest.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "devices/DeviceIDs.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "ui/InspectorComponent.h"
#include "ui/look/ColourPalette.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"

using namespace testing_support;

namespace
{
constexpr int movementKind = 3;
} // namespace

/**
    Mapping input tiles on a canvas over the current scene of a bound
    arrangement, whose scene model builds the nodes (and so their defaults)
    as the tree gains them; a right-handed test glove to take inputs from.
*/
class MappingInputComponentTest : public BoundSceneTest
{
protected:
    void SetUp() override
    {
        BoundSceneTest::SetUp();
        glove = addTestGlove (gloveId, 1);
        openWindow ({ 0, 0, 900, 700 });
        addCanvas (0, 800);
        // Cleared last, so that canUndo() in a test answers for the test's own steps and not for
        // the set-up.
        undo()->clearUndoHistory();
    }

    /** A new mapping input made by the scene, with its tile. */
    MappingInputComponent& addTile()
    {
        const auto node = Scene::createMappingInput (scene, nullptr);
        return tileOf (node);
    }

    // Finds the tile by node identity: comparing ValueTrees asks whether both refer to the same
    // underlying node, so inputs with equal contents are not mixed up. The reference is good for
    // as long as the canvas keeps that tile.
    MappingInputComponent& tileOf (const juce::ValueTree& node)
    {
        for (const auto& tile : canvas->getMappingInputTiles())
            if (tile->getValueTree() == node)
                return *tile;

        throw std::runtime_error ("no tile");
    }

    /** What the sidebar's input list describes for one of the glove's inputs. */
    juce::var describe (const juce::Identifier& inputId)
    {
        const auto input = glove->getInput (glove->getIndexOfInput (inputId));
        return juce::Array<juce::var> { "DeviceInput", gloveId, input->getKind(), inputId.toString(),
                                        input->getGroup() };
    }

    // Adds to the node's INPUTCOMBINATION child without a drop. The node comes by value, but a
    // ValueTree is a handle to shared data, so the scene sees the change. The kind is not looked
    // up, so the caller must pass the right one.
    void addGloveInput (juce::ValueTree node, const juce::Identifier& inputId, int kind)
    {
        auto combination = node.getChildWithName (IDs::INPUTCOMBINATION);
        InputCombination::addInputToTree (engine->devices(), combination, gloveId, {}, inputId.toString(), kind);
    }

    // Calls the handler directly, with no mouse source or window involved. That is enough for
    // clicks, but not for the drag test, which goes through the window's peer.
    static void press (MappingInputComponent& tile, juce::ModifierKeys mods = {})
    {
        tile.mouseDown (mouseEventOn (tile, { 10.0f, 10.0f }, mods));
    }

    static void rightClick (MappingInputComponent& tile) { press (tile, juce::ModifierKeys::rightButtonModifier); }

    static constexpr int gloveId = 4242;
    std::shared_ptr<Device> glove;
};

TEST_F (MappingInputComponentTest, DroppingAGloveFlexInputOnTheCanvasNamesTheNewInputAfterIt)
{
    // The drop makes the node, then adds the input: the new tile names the node after it.
    canvas->itemDropped ({ describe (IDs::Little), nullptr, { 100, 40 } });

    const auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    ASSERT_EQ (inputs.getNumChildren(), 1);
    EXPECT_EQ (inputs.getChild (0)[IDs::Name].toString(), "Little R");

    auto& tile = tileOf (inputs.getChild (0));
    EXPECT_EQ (tile.getNameLabel().getText(), "Little R");
    EXPECT_EQ (tile.getTitle(), "Mapping Input: Little R");
    EXPECT_TRUE (tile.getMovementIcon().isVisible()) << "Little is a movement";
}

// The content is the tile less 8 pixels on the left and right, holding an icon of up to 24, a gap
// of 4, the label and 16 free pixels. At width 200 the label starts at 8 + 24 + 4 = 36 and is 184
// - 28 - 16 = 140 wide. At 30 the content is 14 wide: the icon shrinks to that, and the empty
// label sits at 8 + 14 = 22.
TEST_F (MappingInputComponentTest, LabelSitsRightOfTheIconWithSixteenPixelsFreeAtAnyWidth)
{
    auto& tile = addTile();
    addGloveInput (tile.getValueTree(), IDs::ButtonDown, 2);

    const struct
    {
        int width, height;
        // The 24 high row is centred with integer division and may stick out: height 44 gives y =
        // 10, 25 gives 0 and 20 gives -2.
        juce::Rectangle<int> icon, label;
    } cases[] = {
        { 200, 44, { 8, 10, 24, 24 }, { 36, 10, 140, 24 } }, { 180, 25, { 8, 0, 24, 24 }, { 36, 0, 120, 24 } },
        { 50, 44, { 8, 10, 24, 24 }, { 36, 10, 0, 24 } },    { 30, 44, { 8, 10, 14, 24 }, { 22, 10, 0, 24 } },
        { 10, 20, { 8, -2, 0, 24 }, { 8, -2, 0, 24 } },
    };

    for (const auto& c : cases)
    {
        tile.setSize (c.width, c.height);
        EXPECT_EQ (tile.getCurrentIcon().getBounds(), c.icon) << c.width;
        EXPECT_EQ (tile.getNameLabel().getBounds(), c.label) << c.width;
    }

    auto& label = tile.getNameLabel();
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::black);
    EXPECT_TRUE (label.getFont().isBold());
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
    EXPECT_TRUE (label.isEditableOnDoubleClick());
    EXPECT_FALSE (label.isEditableOnSingleClick());
    EXPECT_EQ (tile.getTooltip(), Tooltips::getTooltip (64));
    EXPECT_TRUE (tile.getTooltip().startsWith ("Mapping Input \n\nAdd one or more device inputs"));
    // JUCE asks the component under the mouse for its tooltip, and over the name that is the
    // label, so it needs the tile's text too.
    EXPECT_EQ (label.getTooltip(), tile.getTooltip());
}

TEST_F (MappingInputComponentTest, TilePaintsItsGradientWithTheSelectionAndInvalidOutlines)
{
    auto& tile = addTile();
    auto node = tile.getValueTree();
    node.setProperty (IDs::LabelColour, "ff3070d0", nullptr);
    node.setProperty (IDs::Name, "Valid", nullptr);
    node.getChildWithName (IDs::INPUTCOMBINATION).setProperty (IDs::Valid, true, nullptr);
    tile.setSize (200, 44);

    ASSERT_TRUE (isSceneItemSelected (*engine, &tile)) << "a new tile is selected";
    auto image = renderComponent (tile);
    saveTestImage (image, "MappingInputTileSelected");
    EXPECT_EQ (image.getPixelAt (1, 22), getColourForId (ColourIds::accent)) << "selection outline";
    // From the tile colour at the top left to its hue moved by -0.05 at the bottom right.
    const juce::Colour start (0xff3070d0);
    // The tile colour is (48, 112, 208) with a hue of 0.6; at 0.55 its green rises to about 160,
    // far beyond the tolerance of 6 per channel.
    const auto end = start.withHue (start.getHue() - 0.05f);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6 &&
               std::abs (a.getBlue() - b.getBlue()) <= 6;
    };
    EXPECT_TRUE (near (image.getPixelAt (4, 4), start)) << image.getPixelAt (4, 4).toString();
    EXPECT_TRUE (near (image.getPixelAt (195, 39), end)) << image.getPixelAt (195, 39).toString();
    // Guards the two checks above: if the ends were this close, a flat fill would pass them as
    // well.
    EXPECT_FALSE (near (start, end));

    deselectAllSceneItems (*engine);
    node.getChildWithName (IDs::INPUTCOMBINATION).setProperty (IDs::Valid, false, nullptr);
    node.setProperty (IDs::Name, "Invalid", nullptr);
    image = renderComponent (tile);
    saveTestImage (image, "MappingInputTileInvalid");
    EXPECT_EQ (image.getPixelAt (0, 22), getColourForId (ColourIds::error)) << "invalid outline";
    EXPECT_EQ (countPixels (image, { 0, 0, 200, 44 }, getColourForId (ColourIds::accent)), 0);
}

TEST_F (MappingInputComponentTest, SecondSendPortOnlyForToggleAndGateEventsAndFollowsTheTreeAtOnce)
{
    auto& tile = addTile();
    auto node = tile.getValueTree();
    auto& element = tile.getSceneNodeUIElement();

    // With Type 0 the second port needs a ToggleMode other than 0; with Type 1 it stays off
    // whatever the mode. The rows share one tile, so going from 0/2 to 1/0 also checks that an
    // active port is taken away again.
    const struct
    {
        int type, toggleMode;
        bool secondPort;
    } cases[] = {
        { 0, 0, false }, { 0, 1, true }, { 0, 2, true }, { 1, 0, false }, { 1, 1, false }, { 1, 2, false },
    };

    for (const auto& c : cases)
    {
        node.setProperty (IDs::Type, c.type, nullptr);
        node.setProperty (IDs::ToggleMode, c.toggleMode, nullptr);
        const auto label = juce::String (c.type) + "/" + juce::String (c.toggleMode);
        EXPECT_EQ (element.isSendPortActive (1), c.secondPort) << label;
        EXPECT_EQ (element.getSendIndicator (1)->isVisible(), c.secondPort) << label;
        // The port is a child of the canvas, not of the tile. No messages are pumped before this
        // check, so the port has to be added or removed within the property change itself.
        EXPECT_EQ (element.getSendPort (1)->getParentComponent() == canvas.get(), c.secondPort)
            << label << ": the canvas places the port";
        EXPECT_TRUE (element.isSendPortActive (0));
        EXPECT_EQ (tile.getEventIcon().isVisible(), c.type == 0) << label;
        EXPECT_EQ (tile.getMovementIcon().isVisible(), c.type == 1) << label;
        EXPECT_EQ (&tile.getCurrentIcon(), c.type == 0 ? &tile.getEventIcon() : &tile.getMovementIcon());
    }
}

TEST_F (MappingInputComponentTest, SendAnnouncementsLightTheirPortsIndicator)
{
    auto& tile = addTile();
    auto node = tile.getValueTree();
    node.setProperty (IDs::Type, 0, nullptr);
    node.setProperty (IDs::ToggleMode, 1, nullptr);
    auto& element = tile.getSceneNodeUIElement();

    // sendPropertyChangeMessage() notifies listeners without changing a value, so these properties
    // act as plain events, one for each port.
    node.sendPropertyChangeMessage (IDs::InputMessageSent);
    EXPECT_FLOAT_EQ (element.getSendIndicator (0)->getLevel(), 1.0f);
    EXPECT_FLOAT_EQ (element.getSendIndicator (1)->getLevel(), 0.0f);

    node.sendPropertyChangeMessage (IDs::AltInputMessageSent);
    EXPECT_FLOAT_EQ (element.getSendIndicator (1)->getLevel(), 1.0f);
}

TEST_F (MappingInputComponentTest, RenamingEndsAutoNamingWithoutAnUndoStepAndTheNameIsUndoable)
{
    auto& tile = addTile();
    auto node = tile.getValueTree();
    addGloveInput (node, IDs::ButtonDown, 2);
    ASSERT_EQ (node[IDs::Name].toString(), "Button Down R");
    ASSERT_TRUE ((bool) node[IDs::ShouldAutoGenerateName]);
    undo()->clearUndoHistory();

    tile.getNameLabel().setText ("Lift", juce::sendNotificationSync);
    EXPECT_EQ (node[IDs::Name].toString(), "Lift");
    EXPECT_FALSE ((bool) node[IDs::ShouldAutoGenerateName]);
    EXPECT_EQ (tile.getTitle(), "Mapping Input: Lift");
    EXPECT_EQ (tile.getNameLabel().getTitle(), "Mapping Input Name: Lift");
    EXPECT_EQ (tile.getSceneNodeUIElement().getSendPort (0)->getTitle(), "Lift Output Port 1");

    // The flag has to be written outside the undo history: as part of the rename's step, this undo
    // would switch auto-naming on again and the next added input would overwrite the name.
    ASSERT_TRUE (undo()->undo());
    EXPECT_EQ (node[IDs::Name].toString(), "Button Down R");
    EXPECT_EQ (tile.getNameLabel().getText(), "Button Down R");
    EXPECT_FALSE ((bool) node[IDs::ShouldAutoGenerateName]) << "auto-naming stays off";
    EXPECT_FALSE (undo()->canUndo()) << "turning auto-naming off was no step of its own";

    addGloveInput (node, IDs::Little, movementKind);
    EXPECT_EQ (node[IDs::Name].toString(), "Button Down R") << "no renaming once off";
}

TEST_F (MappingInputComponentTest, AddingAndRemovingInputsRenamesWhileAutoNamingIsOn)
{
    auto& tile = addTile();
    auto node = tile.getValueTree();
    EXPECT_EQ (node[IDs::Name].toString(), "New Mapping Input");

    addGloveInput (node, IDs::ButtonDown, 2);
    addGloveInput (node, IDs::DrumHit, 1);
    EXPECT_EQ (node[IDs::Name].toString(), "Button Down R + Drum Hit R");

    auto combination = node.getChildWithName (IDs::INPUTCOMBINATION);
    combination.removeAllChildren (nullptr);
    EXPECT_EQ (node[IDs::Name].toString(), "Empty Mapping Input");
}

TEST_F (MappingInputComponentTest, MenuOffersTheClipboardAndColourEntriesInOrder)
{
    auto& tile = addTile();
    bool paletteShown = false;
    // The palette is searched for while the menu is up, and the result is carried out in a bool
    // because the check comes after the right-click has returned.
    whileMenuShown = [&] (const juce::PopupMenu& menu)
    {
        const auto items = listMenuItems (menu);
        paletteShown = items.back().custom != nullptr && findChild<ColourPalette> (*items.back().custom) != nullptr;
    };
    rightClick (tile);

    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_TRUE (paletteShown);
    const auto& items = shownMenus[0];
    juce::StringArray shown;

    for (const auto& item : items)
    {
        shown.add (item.isSeparator ? juce::String ("-") : juce::String (item.id) + " " + item.text);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
    }

    EXPECT_EQ (shown, juce::StringArray ({ "1 Copy", "2 Cut", "3 Duplicate", "4 Delete", "-", "5 Copy Colour",
                                           "6 Paste Colour", "-", "7 Colour Selector" }));
}

TEST_F (MappingInputComponentTest, RightClickKeepsASelectionThatHoldsTheTileSoDeleteRemovesAll)
{
    auto& first = addTile();
    auto& second = addTile();
    auto& third = addTile();
    EXPECT_FALSE (isSceneItemSelected (*engine, &first));
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &third)) << "the last tile the scene made is selected alone";

    rightClick (first);
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &first)) << "an unselected tile is selected alone";

    addSceneItemToSelection (*engine, &second);
    // The selection is now first and second. The right-click finds second already selected and
    // leaves both in place, so Delete takes the two and third remains. Neither reference may be
    // used after this.
    chooseFromMenu = MappingInputComponent::deleteItem;
    rightClick (second);
    const auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    ASSERT_EQ (inputs.getNumChildren(), 1);
    EXPECT_EQ (canvas->getMappingInputTiles().size(), 1);
}

TEST_F (MappingInputComponentTest, PasteColourGivesTheCopiedColourOnlyOnceOneWasCopied)
{
    auto& source = addTile();
    auto& target = addTile();
    source.getValueTree().setProperty (IDs::LabelColour, "ff112233", nullptr);
    target.getValueTree().setProperty (IDs::LabelColour, "ff445566", nullptr);
    undo()->clearUndoHistory();

    // This paste has to come before the copy below: it shows that an empty colour clipboard
    // changes nothing and adds no undo step.
    chooseFromMenu = MappingInputComponent::pasteColourItem;
    rightClick (target);
    EXPECT_EQ (target.getValueTree()[IDs::LabelColour].toString(), "ff445566") << "nothing copied yet";
    EXPECT_FALSE (undo()->canUndo());

    chooseFromMenu = MappingInputComponent::copyColourItem;
    rightClick (source);
    EXPECT_EQ (*copiedSceneItemColour (*engine), juce::Colour (0xff112233));

    chooseFromMenu = MappingInputComponent::pasteColourItem;
    rightClick (target);
    EXPECT_EQ (target.getValueTree()[IDs::LabelColour].toString(), "ff112233");
    EXPECT_EQ (target.getTileColour(), juce::Colour (0xff112233));
    EXPECT_EQ (source.getValueTree()[IDs::LabelColour].toString(), "ff112233");

    // A swatch of the palette colours the selection as soon as it is pressed.
    juce::Colour swatchColour;
    // Presses a swatch while the menu is open and notes its colour. The right-click selects source
    // alone, so target must keep the pasted colour.
    whileMenuShown = [&] (const juce::PopupMenu&)
    {
        auto* palette = findChild<ColourPalette> (*shownMenus.back().back().custom);
        // A failing ASSERT returns from the lambda only, so the test itself goes on.
        ASSERT_NE (palette, nullptr);
        auto* swatch = palette->getSwatch (3);
        swatch->mouseDown (mouseEventOn (*swatch));
        swatchColour = palette->getSelectedColour();
    };
    chooseFromMenu = MappingInputComponent::colourSelectorItem;
    rightClick (source);
    EXPECT_EQ (source.getTileColour(), swatchColour);
    EXPECT_EQ (target.getTileColour(), juce::Colour (0xff112233)) << "only the selection is coloured";
}

TEST_F (MappingInputComponentTest, AltPressDimsAllButWhatTheInputFeedsUntilTheAltRelease)
{
    auto& unconnected = addTile();
    auto& pressed = addTile();

    press (pressed, juce::ModifierKeys::altModifier);
    // JUCE stores alpha in 8 bits, so 0.1 comes back as 26/255, about 0.102; hence the tolerance.
    EXPECT_NEAR (unconnected.getAlpha(), 0.1f, 0.01f);
    EXPECT_FLOAT_EQ (pressed.getAlpha(), 1.0f);

    // The event still carries Alt, so here it is the mouse release that restores the tiles, not
    // letting go of the key.
    pressed.mouseUp (mouseEventOn (pressed, {}, juce::ModifierKeys::altModifier));
    EXPECT_FLOAT_EQ (unconnected.getAlpha(), 1.0f);
}

TEST_F (MappingInputComponentTest, NewInspectorPageStartsWithAnEmptyMovementHistoryAtTheSamePosition)
{
    auto& tile = addTile();
    auto& monitor = signalMonitor();

    // Non-zero values go in first, or the check for zeros would also pass on a history that was
    // not cleared.
    for (int i = 0; i < 5; ++i)
        monitor.addToHistory (0.75f);

    const auto position = monitor.getHistoryPosition();
    const auto page = tile.createInspectorComponent();
    ASSERT_NE (page, nullptr);

    for (int slot = 0; slot < SignalMonitor::historySize; ++slot)
        ASSERT_EQ (monitor.getHistoryValue (slot), 0.0f) << slot;

    EXPECT_EQ (monitor.getHistoryPosition(), position);
}

TEST_F (MappingInputComponentTest, DraggingATileOntoTheLevelOfAnotherInItsHalfMovesItThere)
{
    auto& first = addTile();
    auto& second = addTile();
    // Nodes are kept rather than tiles, since a ValueTree handle stays valid even if the canvas
    // rebuilds its tiles for the new order.
    const auto firstNode = first.getValueTree(), secondNode = second.getValueTree();
    auto* peer = window.getPeer();
    auto time = juce::Time::currentTimeMillis();

    // JUCE's drag and drop follows a mouse source, so events go through the peer in window
    // coordinates. The global modifiers are set too, as button state can also be read from there,
    // and time advances 20 ms per event.
    const auto send = [&] (juce::Point<int> where, juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (canvas.get(), where).toFloat(), mods,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);
    };

    // Pressed on the icon, dragged up to the first tile's row, released there.
    const auto from = second.getBounds().getTopLeft() + juce::Point<int> (12, second.getHeight() / 2);
    // Two pixels below the top edge lies in the upper half of the first tile, which means
    // inserting before it.
    const auto to = first.getBounds().getTopLeft() + juce::Point<int> (12, 2);
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    send (from, {});
    send (from, held);

    // Multiplying before the integer division makes step 6 land exactly on the target.
    for (int step = 1; step <= 6; ++step)
        send (from + (to - from) * step / 6, held);

    EXPECT_TRUE (canvas->isDragAndDropActive());
    EXPECT_EQ (canvas->getCurrentDragDescription().toString(), "MappingInputComponent");
    send (to, {});
    pumpMessages();
    juce::ModifierKeys::currentModifiers = {};

    const auto inputs = scene.getChildWithName (IDs::MAPPINGINPUTLIST);
    EXPECT_EQ (inputs.getChild (0), secondNode);
    EXPECT_EQ (inputs.getChild (1), firstNode);
}
