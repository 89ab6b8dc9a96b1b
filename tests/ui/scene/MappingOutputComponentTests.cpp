/*
 * Checks what a mapping output tile shows for none, one or several outputs, along with its
 * switches, marks, expandable rows, menu, painting and link to the inspector. Many tests change
 * the output node and read the tile straight after, because the tile follows its tree; layout
 * figures are read after a further setSize(), as the canvas sizes its tiles itself. Buttons
 * clicked with triggerClick() act through the message queue, so pumpMessages() has to run before
 * their effect is read. A menu choice is set in chooseFromMenu before the right-click and stays
 * set for later ones.
 */
#include "BoundSceneTest.h"

#include "core/ModelIDs.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"

using namespace testing_support;

/** Mapping output tiles on a canvas over the current scene of a bound arrangement, whose model fills new nodes. */
class MappingOutputComponentTest : public BoundSceneTest
{
protected:
    void SetUp() override
    {
        BoundSceneTest::SetUp();
        openWindow ({ 0, 0, 900, 700 });
        addCanvas (0, 800);
        undo()->clearUndoHistory();
    }

    /** A new mapping output made by the scene, holding outputs of these types, with its tile. */
    MappingOutputComponent& addTile (std::initializer_list<juce::Identifier> outputTypes = {})
    {
        auto node = Scene::createMappingOutput (scene, nullptr);

        for (const auto& type : outputTypes)
            node.appendChild (juce::ValueTree (type), nullptr);

        return tileOf (node);
    }

    MappingOutputComponent& tileOf (const juce::ValueTree& node)
    {
        for (const auto& tile : canvas->getMappingOutputTiles())
            if (tile->getValueTree() == node)
                return *tile;

        throw std::runtime_error ("no tile");
    }

    static void rightClick (MappingOutputComponent& tile, juce::ModifierKeys mods = {})
    {
        tile.mouseDown (
            mouseEventOn (tile, { 10.0f, 10.0f }, mods.withFlags (juce::ModifierKeys::rightButtonModifier)));
    }

    /** The menu of a right-click on the tile, as "id text" and "-" lines. */
    juce::StringArray menuOf (MappingOutputComponent& tile)
    {
        // Old menus go so that shownMenus[0] is the one opened here, and the choice 0 closes it
        // without running an item. This also drops a choice the test had made, so set
        // chooseFromMenu after calling this.
        shownMenus.clear();
        chooseFromMenu = 0;
        rightClick (tile);
        juce::StringArray shown;

        if (shownMenus.empty())
            return shown;

        for (const auto& item : shownMenus[0])
            shown.add (item.isSeparator ? juce::String ("-") : juce::String (item.id) + " " + item.text);

        return shown;
    }
};

TEST_F (MappingOutputComponentTest, EmptyTileSaysSoAndOneOutputShowsItsIconAndWhatItSends)
{
    auto& empty = addTile();
    empty.setSize (220, 44);
    EXPECT_TRUE (empty.getEmptyLabel().isVisible());
    EXPECT_EQ (empty.getEmptyLabel().getText(), "Empty Mapping Output");
    // The right-hand 48 pixels belong to the two switches, and 16 stay free on either side of the
    // content: 220 - 48 - 32 = 140. An icon of 24 and a gap of 4 make up the 28 in the name width
    // further down, which leaves 112 from x = 44.
    EXPECT_EQ (empty.getEmptyLabel().getBounds(), juce::Rectangle<int> (16, 10, 220 - 48 - 32, 24));
    EXPECT_FALSE (empty.getSummaryLabel().isVisible());
    EXPECT_FALSE (empty.getExpandButton().isVisible());

    for (const auto& type : { IDs::MIDIOUTPUT, IDs::OSCOUTPUT, IDs::SPEECHOUTPUT })
        EXPECT_FALSE (empty.getKindIcon (type)->isVisible()) << type.toString();

    const auto node = [] (const juce::Identifier& type, std::initializer_list<std::pair<juce::Identifier, juce::var>> p)
    {
        juce::ValueTree tree (type);

        for (auto& [name, value] : p)
            tree.setProperty (name, value, nullptr);

        return tree;
    };

    // For a controller message the summary reads channel, then number: 1/20. The global mute and
    // feedback rows are given no properties, so their texts come from the type alone.
    struct Case
    {
        juce::ValueTree output;
        const char* shown;
    } cases[] = {
        { node (IDs::MIDIOUTPUT, { { IDs::MessageType, (int) MidiOutputDevice::controlChange },
                                   { IDs::Channel, 1 },
                                   { IDs::MIDINumber, 20 } }),
          "CC 1/20" },
        { node (IDs::OSCOUTPUT, { { IDs::AddressPattern, "/glove/little" } }), "/glove/little" },
        { node (IDs::GLOBALMUTEOUTPUT, {}), "Global Mute" },
        { node (IDs::SPEECHOUTPUT, { { IDs::Text, "Hello" } }), "Hello" },
        { node (IDs::DEVICEFEEDBACKOUTPUT, {}), "Feedback" },
    };

    for (auto& c : cases)
    {
        auto& tile = addTile();
        auto mapping = tile.getValueTree();
        // The name has to be empty here, because a tile with one output would otherwise show it in
        // place of the summary.
        mapping.setProperty (IDs::Name, "", nullptr);
        mapping.appendChild (c.output, nullptr);
        const auto type = c.output.getType().toString();
        tile.setSize (220, 44);
        EXPECT_FALSE (tile.getEmptyLabel().isVisible()) << type;
        EXPECT_TRUE (tile.getSummaryLabel().isVisible()) << type;
        EXPECT_FALSE (tile.getNameLabel().isVisible()) << type;
        EXPECT_EQ (tile.getSummaryLabel().getText(), juce::String (c.shown)) << type;
        EXPECT_EQ (tile.getCurrentKindIcon(), tile.getKindIcon (c.output.getType())) << type;
        EXPECT_TRUE (tile.getCurrentKindIcon()->isVisible()) << type;
        EXPECT_EQ (tile.getCurrentKindIcon()->getBounds(), juce::Rectangle<int> (16, 10, 24, 24)) << type;
        EXPECT_FALSE (tile.getExpandButton().isVisible()) << type;

        mapping.setProperty (IDs::Name, "Swell", nullptr);
        tile.setSize (220, 44); // the canvas lays its tiles out again on every change
        // Feedback is the exception: its name goes into the summary label, and the name label
        // stays hidden.
        const auto isFeedback = c.output.getType() == IDs::DEVICEFEEDBACKOUTPUT;
        EXPECT_EQ (tile.getNameLabel().isVisible(), ! isFeedback) << type << ": a name wins over the summary";
        EXPECT_EQ (tile.getSummaryLabel().isVisible(), isFeedback) << type;

        if (isFeedback)
            EXPECT_EQ (tile.getSummaryLabel().getText(), "Swell") << "a feedback output shows its name";
        else
            EXPECT_EQ (tile.getNameLabel().getBounds(), juce::Rectangle<int> (44, 10, 220 - 48 - 32 - 28, 24)) << type;
    }
}

TEST_F (MappingOutputComponentTest, SwitchesAndMarksSitAtTheRightEdgeAndAreNoUndoSteps)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT });
    auto node = tile.getValueTree();
    tile.setSize (200, 44);
    // Counted from the right edge of 200 with 8 pixels between items: power at 200 - 8 - 16 = 176,
    // solo at 176 - 8 - 16 = 152, then the exit mark, 15 wide, at 129 and the initialiser mark at
    // 105.
    EXPECT_EQ (tile.getPowerButton().getBounds(), juce::Rectangle<int> (176, 14, 16, 16));
    EXPECT_EQ (tile.getSoloButton().getBounds(), juce::Rectangle<int> (152, 14, 16, 16));
    EXPECT_FALSE (tile.getInitialiserIcon().isVisible());
    EXPECT_FALSE (tile.getExitMessageIcon().isVisible());
    EXPECT_EQ (tile.getSoloButton().getTooltip(), Tooltips::getTooltip (118));
    EXPECT_EQ (tile.getSummaryLabel().getTooltip(), Tooltips::getTooltip (68));
    undo()->clearUndoHistory();

    node.setProperty (IDs::ExitMessage, true, nullptr);
    node.setProperty (IDs::Initialiser, true, nullptr);
    tile.setSize (200, 44); // the canvas lays its tiles out again on every change
    EXPECT_TRUE (tile.getExitMessageIcon().isVisible());
    EXPECT_EQ (tile.getExitMessageIcon().getBounds(), juce::Rectangle<int> (129, 14, 15, 15));
    EXPECT_EQ (tile.getInitialiserIcon().getBounds(), juce::Rectangle<int> (105, 14, 16, 16));
    EXPECT_EQ (tile.getCurrentKindIcon()->getBounds(), juce::Rectangle<int> (16, 10, 24, 24));
    // The content now ends 16 before the leftmost mark instead of the solo button: 105 - 32 - 28 =
    // 45 pixels are left for the text, where the tile without marks has 152 - 32 - 28 = 92.
    EXPECT_EQ (tile.getSummaryLabel().getBounds(), juce::Rectangle<int> (44, 10, 105 - 32 - 28, 24));

    // Both switches write to the tree without adding an undo step. The power button's property is
    // Mute, so one click on a sounding output sets it to true.
    tile.getPowerButton().triggerClick();
    tile.getSoloButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) node[IDs::Mute]);
    EXPECT_TRUE ((bool) node[IDs::Solo]);
    EXPECT_FALSE (undo()->canUndo());

    tile.getNameLabel().setText ("Filter", juce::sendNotificationSync);
    EXPECT_EQ (node[IDs::Name].toString(), "Filter");
    EXPECT_EQ (tile.getTitle(), "Mapping Output: Filter");
    ASSERT_TRUE (undo()->undo()) << "a rename is undoable";
    EXPECT_NE (node[IDs::Name].toString(), "Filter");
}

TEST_F (MappingOutputComponentTest, SeveralOutputsShowDistinctKindIconsFullOrHalfHeight)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT, IDs::MIDIOUTPUT, IDs::OSCOUTPUT });
    tile.setSize (300, 44);
    // Content row (16, 10, 220, 24): arrow 12 wide, 5 gap, then the icons.
    EXPECT_TRUE (tile.getExpandButton().isVisible());
    EXPECT_EQ (tile.getExpandButton().getBounds(), juce::Rectangle<int> (16, 16, 12, 12));
    EXPECT_TRUE (tile.getNameLabel().isVisible());
    EXPECT_FALSE (tile.getSummaryLabel().isVisible());
    // Icons follow at a pitch of 24 + 3: 33, then 60, and the name starts at 87. It ends at 300 -
    // 48 - 16 = 236, the right end of the content row.
    EXPECT_EQ (tile.getKindIcon (IDs::MIDIOUTPUT)->getBounds(), juce::Rectangle<int> (33, 10, 24, 24))
        << "two MIDI outputs, one icon";
    EXPECT_EQ (tile.getKindIcon (IDs::OSCOUTPUT)->getBounds(), juce::Rectangle<int> (60, 10, 24, 24));
    EXPECT_FALSE (tile.getKindIcon (IDs::SPEECHOUTPUT)->isVisible());
    EXPECT_EQ (tile.getNameLabel().getBounds(), juce::Rectangle<int> (87, 14, 236 - 87, 16));

    tile.getValueTree().appendChild (juce::ValueTree (IDs::SPEECHOUTPUT), nullptr);
    tile.setSize (300, 44); // the canvas lays its tiles out again on every change
    // A third kind switches to half-size icons that fill columns from the top: MIDI and OSC share
    // x = 33 at y = 10 and 22, and speech opens the next column at 33 + 12 + 3 = 48, which puts
    // the name at 63.
    EXPECT_EQ (tile.getKindIcon (IDs::MIDIOUTPUT)->getBounds(), juce::Rectangle<int> (33, 10, 12, 12));
    EXPECT_EQ (tile.getKindIcon (IDs::OSCOUTPUT)->getBounds(), juce::Rectangle<int> (33, 22, 12, 12));
    EXPECT_EQ (tile.getKindIcon (IDs::SPEECHOUTPUT)->getBounds(), juce::Rectangle<int> (48, 10, 12, 12));
    EXPECT_TRUE (tile.getKindIcon (IDs::SPEECHOUTPUT)->isVisible());
    EXPECT_EQ (tile.getNameLabel().getBounds(), juce::Rectangle<int> (63, 14, 236 - 63, 16));

    tile.getValueTree().setProperty (IDs::LabelColour, "ff50a0e0", nullptr);
    tile.getValueTree().setProperty (IDs::Name, "Group", nullptr);
    tile.setSize (300, 44);
    saveTestImage (renderComponent (tile), "MappingOutputTileThreeKinds");
}

TEST_F (MappingOutputComponentTest, RowsFollowTheOutputsByNodeAndOneLeftCollapsesTheTile)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT, IDs::OSCOUTPUT, IDs::SPEECHOUTPUT });
    auto node = tile.getValueTree();
    // A reference to the tile's own list, so the checks below see rows come and go without
    // fetching it again; it must not be used once the tile is gone.
    const auto& rows = tile.getOverviewComponents();
    ASSERT_EQ (rows.size(), 3u);

    tile.getExpandButton().triggerClick();
    pumpMessages();
    EXPECT_TRUE ((bool) node[IDs::ViewIsExpanded]);
    EXPECT_FALSE (undo()->canUndo()) << "expansion is no undo step";

    // The tile holds the rows, but once expanded they are children of the canvas, so their
    // positions compare directly with the tile's bounds.
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i]->getOutputTree(), node.getChild ((int) i));
        EXPECT_EQ (rows[i]->getParentComponent(), canvas.get()) << "the canvas shows the rows";
        EXPECT_GE (rows[i]->getY(), tile.getBottom());
    }

    // The middle one goes: the rows left are those of the outputs left, whatever their index.
    const auto midi = node.getChild (0), speech = node.getChild (2);
    node.removeChild (1, nullptr);
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[0]->getOutputTree(), midi);
    EXPECT_EQ (rows[1]->getOutputTree(), speech);
    EXPECT_TRUE ((bool) node[IDs::ViewIsExpanded]) << "two are left";

    // The tile keeps its rows in order itself: the canvas does not rebuild its tiles, which would
    // delete this tile, its rows, and the selection with them.
    selectOnlySceneItem (*engine, &tile);
    node.moveChild (1, 0, nullptr);
    // An ASSERT, because after a rebuild rows would refer to the list of a deleted tile.
    ASSERT_EQ (getNumSelectedSceneItems (*engine), 1) << "the canvas rebuilt its tiles";
    EXPECT_EQ (rows[0]->getOutputTree(), speech) << "rows keep the outputs' order";

    // Falling to one output clears the flag as well as hiding the arrow; otherwise the tile would
    // stay expanded with no button to collapse it.
    node.removeChild (0, nullptr);
    EXPECT_FALSE ((bool) node[IDs::ViewIsExpanded]);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0]->getOutputTree(), midi);
    EXPECT_EQ (rows[0]->getParentComponent(), nullptr) << "the collapsed tile's row is off the canvas";
    EXPECT_FALSE (tile.getExpandButton().isVisible());

    node.appendChild (juce::ValueTree (IDs::OSCOUTPUT), nullptr);
    EXPECT_EQ (rows.size(), 2u);
    EXPECT_TRUE (tile.getExpandButton().isVisible());

    // Expanded with a single output, as a stored project may hold it: its going collapses the tile too.
    node.removeChild (1, nullptr);
    // Set by hand, because the arrow is hidden for a single output. Removing that output goes from
    // one to none, so the collapse must not depend on the count arriving at exactly one.
    node.setProperty (IDs::ViewIsExpanded, true, nullptr);
    node.removeChild (0, nullptr);
    EXPECT_FALSE ((bool) node[IDs::ViewIsExpanded]);
    EXPECT_TRUE (rows.empty());
    EXPECT_TRUE (tile.getEmptyLabel().isVisible());
    EXPECT_FALSE (undo()->canUndo()) << "collapsing is no undo step";
}

TEST_F (MappingOutputComponentTest, MenuOffersUngroupAndGroupOnlyWhereTheyApply)
{
    auto& single = addTile ({ IDs::MIDIOUTPUT });
    // Item ids are fixed, so leaving out 7 Ungroup and 8 Group makes a gap and the colour entries
    // keep 9 to 11.
    EXPECT_EQ (menuOf (single), juce::StringArray ({ "1 Copy", "2 Cut", "3 Duplicate", "4 Delete", "-", "5 Initialiser",
                                                     "6 Exit Message", "-", "9 Copy Colour", "10 Paste Colour", "-",
                                                     "11 Colour Selector" }))
        << "one output alone: neither";

    auto& grouped = addTile ({ IDs::MIDIOUTPUT, IDs::OSCOUTPUT });
    selectOnlySceneItem (*engine, &grouped);
    EXPECT_EQ (menuOf (grouped), juce::StringArray ({ "1 Copy", "2 Cut", "3 Duplicate", "4 Delete", "-",
                                                      "5 Initialiser", "6 Exit Message", "-", "7 Ungroup", "-",
                                                      "9 Copy Colour", "10 Paste Colour", "-", "11 Colour Selector" }));

    // Ungroup wants a single selected tile that holds several outputs, while Group wants several
    // selected tiles, all of them mapping outputs. With two selected, the one entry therefore
    // gives way to the other.
    addSceneItemToSelection (*engine, &single);
    EXPECT_TRUE (menuOf (grouped).contains ("8 Group")) << "two mapping outputs selected";
    EXPECT_FALSE (menuOf (grouped).contains ("7 Ungroup"));

    auto input = Scene::createMappingInput (scene, nullptr);
    addSceneItemToSelection (*engine, canvas->getMappingInputTiles().getLast());
    // Making the input can change the selection, so grouped is added again to be sure that both
    // sorts of tile are in it.
    addSceneItemToSelection (*engine, &grouped);
    const auto mixed = menuOf (grouped);
    EXPECT_FALSE (mixed.contains ("8 Group")) << "a mapping input is selected too";
    EXPECT_FALSE (mixed.contains ("7 Ungroup"));

    // Shift with the right button updates the selection only.
    shownMenus.clear();
    rightClick (single, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (shownMenus.empty());

    // Ungroup makes one mapping output per output.
    selectOnlySceneItem (*engine, &grouped);
    chooseFromMenu = MappingOutputComponent::ungroupItem;
    rightClick (grouped);
    const auto outputs = scene.getChildWithName (IDs::MAPPINGOUTPUTLIST);
    // One from single, plus one each for the MIDI and OSC outputs of grouped.
    EXPECT_EQ (outputs.getNumChildren(), 3);
    EXPECT_EQ (canvas->getMappingOutputTiles().size(), 3);
}

TEST_F (MappingOutputComponentTest, InitialiserTogglesWithoutUndoAndIsRefusedWithASceneSwitch)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT });
    auto node = tile.getValueTree();
    undo()->clearUndoHistory();

    chooseFromMenu = MappingOutputComponent::initialiserItem;
    rightClick (tile);
    EXPECT_TRUE ((bool) node[IDs::Initialiser]);
    EXPECT_TRUE (tile.getInitialiserIcon().isVisible());
    EXPECT_FALSE (undo()->canUndo());

    chooseFromMenu = 0;
    rightClick (tile);
    ASSERT_FALSE (shownMenus.empty());
    // These are positions in the list, separators included: 0 to 3 are the clipboard entries, 4 is
    // the separator, 5 is Initialiser and 6 is Exit Message.
    EXPECT_TRUE (shownMenus.back()[5].isTicked) << shownMenus.back()[5].text;
    EXPECT_FALSE (shownMenus.back()[6].isTicked);

    chooseFromMenu = MappingOutputComponent::exitMessageItem;
    rightClick (tile);
    EXPECT_TRUE ((bool) node[IDs::ExitMessage]);

    auto& switching = addTile ({ IDs::SCENESWITCHOUTPUT });
    chooseFromMenu = MappingOutputComponent::initialiserItem;
    rightClick (switching);
    EXPECT_FALSE ((bool) switching.getValueTree()[IDs::Initialiser]);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Scene Switches can't be Initialisers or Exit Messages");

    // Set before the switch joined: clearing always works.
    switching.getValueTree().setProperty (IDs::Initialiser, true, nullptr);
    // The flag was written straight to the tree, past the menu's check, and chooseFromMenu still
    // holds initialiserItem, so this click turns it off. The check applies to turning it on, which
    // is why the number of alerts stays at 1.
    rightClick (switching);
    EXPECT_FALSE ((bool) switching.getValueTree()[IDs::Initialiser]);
    EXPECT_EQ (alerts.shown.size(), 1u);
}

TEST_F (MappingOutputComponentTest, CtrlShiftDoubleClickSendsAndAPlainOneDoesNothing)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT });

    // Counts change notifications instead of comparing a value, so a send is noticed even if the
    // property ends up as it was.
    struct Counter : juce::ValueTree::Listener
    {
        int sends = 0;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& p) override
        {
            sends += p == IDs::SendMessageButtonPressed ? 1 : 0;
        }
    } counter;

    // JUCE keeps listeners on the ValueTree object they were added to, so this handle has to live
    // through the clicks, and the listener is removed through it before the counter goes out of
    // scope.
    auto node = tile.getValueTree();
    node.addListener (&counter);

    tile.mouseDoubleClick (mouseEventOn (tile, { 20.0f, 20.0f }, {}, 2));
    tile.mouseDoubleClick (mouseEventOn (tile, { 20.0f, 20.0f }, juce::ModifierKeys::ctrlModifier, 2));
    EXPECT_EQ (counter.sends, 0);

    tile.mouseDoubleClick (
        mouseEventOn (tile, { 20.0f, 20.0f },
                      juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 2));
    EXPECT_EQ (counter.sends, 1);
    node.removeListener (&counter);
}

TEST_F (MappingOutputComponentTest, PaintsItsGradientWithTheSelectionAndInvalidFeedbackOutlines)
{
    auto& tile = addTile ({ IDs::DEVICEFEEDBACKOUTPUT });
    auto node = tile.getValueTree();
    node.setProperty (IDs::LabelColour, "ff3070d0", nullptr);
    // For a feedback output the validity sits on the output child, so the tile has to look below
    // its own node. It starts as true to keep the error outline out of the first image.
    node.getChild (0).setProperty (IDs::Valid, true, nullptr);
    tile.setSize (200, 44);
    selectOnlySceneItem (*engine, &tile);

    auto image = renderComponent (tile);
    saveTestImage (image, "MappingOutputTileSelected");
    EXPECT_EQ (image.getPixelAt (1, 22), getColourForId (ColourIds::accent)) << "selection outline";
    // From the hue moved by -0.05 at the top left to the tile colour at the bottom right.
    const juce::Colour colour (0xff3070d0);
    // The hue goes from 0.6 to 0.55, which lifts green from 112 to about 160. With a tolerance of
    // 6, a gradient running the other way would fail.
    const auto shifted = colour.withHue (colour.getHue() - 0.05f);
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6 &&
               std::abs (a.getBlue() - b.getBlue()) <= 6;
    };
    EXPECT_TRUE (near (image.getPixelAt (4, 4), shifted)) << image.getPixelAt (4, 4).toString();
    EXPECT_TRUE (near (image.getPixelAt (195, 39), colour)) << image.getPixelAt (195, 39).toString();

    // The selection goes first, or its accent outline would spoil the pixel count below.
    deselectAllSceneItems (*engine);
    node.getChild (0).setProperty (IDs::Valid, false, nullptr);
    image = renderComponent (tile);
    saveTestImage (image, "MappingOutputTileInvalidFeedback");
    EXPECT_EQ (image.getPixelAt (0, 22), getColourForId (ColourIds::error)) << "invalid outline";
    EXPECT_EQ (countPixels (image, { 0, 0, 200, 44 }, getColourForId (ColourIds::accent)), 0);
}

TEST_F (MappingOutputComponentTest, PressShowsTheInspectorAndSelectOnAnOutputAsksForIt)
{
    auto& tile = addTile ({ IDs::MIDIOUTPUT, IDs::OSCOUTPUT });
    auto& area = *UserInterface::serviceOf<InspectorContainerComponent> (*engine);
    // Cleared before each half, so that the tile becomes current through the step that follows and
    // not through an earlier one.
    area.clear();
    EXPECT_NE (area.getCurrentInspectable(), &tile);

    // JUCE passes property messages up to listeners on parent nodes, so the tile can hear one sent
    // on its second output. No value changes; Select works as a request.
    tile.getValueTree().getChild (1).sendPropertyChangeMessage (IDs::Select);
    EXPECT_EQ (area.getCurrentInspectable(), &tile);

    area.clear();
    tile.mouseDown (mouseEventOn (tile, { 10.0f, 10.0f }));
    EXPECT_EQ (area.getCurrentInspectable(), &tile);
    EXPECT_TRUE (isOnlySelectedSceneItem (*engine, &tile));
}
