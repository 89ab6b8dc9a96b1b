/*
 * Drives three linked lists, of devices, their input sets and the inputs in a set, where a choice
 * in one fills the next. The chosen input leaves the lists as a description array when dragged,
 * and becomes a node under an INPUTCOMBINATION when it is dropped on a scene or double-clicked
 * while a matching inspector page is shown. Tests choose rows from left to right and turn the
 * message loop after each choice, because the lists further right follow only then. Others rename,
 * add or remove devices while a choice stands and check what is kept and what is cleared.
 */
#include "SidebarTest.h"

#include "core/ModelIDs.h"
#include "model/InputCombination.h"
#include "model/MusicIDs.h"
#include "music/InstrumentKinds.h"
#include "support/ComponentImages.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterface.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/music/ChordMachineInspectorComponent.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"

namespace
{
// A selector over two devices: row 0 is 12345, Left Glove, and row 1 is 23456, Right Glove.
// Devices that a test adds itself come after them, from row 2 on.
class DeviceInputSelectorTest : public SidebarTest
{
protected:
    void SetUp() override
    {
        SidebarTest::SetUp();
        // Only the first device is held by the fixture; the second is reached through the manager
        // by its id.
        device = addDeviceWithInputSets (12345, "Left Glove");
        addDeviceWithInputSets (23456, "Right Glove");
        selector = std::make_unique<DeviceInputSelectorComponent> (*engine);
        selector->setSize (300, 160);
    }

    void TearDown() override
    {
        // The selector goes first, while the devices it lists still exist, then the fixture's
        // share of the device, and the base class last.
        selector.reset();
        device.reset();
        SidebarTest::TearDown();
    }

    /** Chooses a row of a list as a click would; the lists to its right follow on the next turn of the loop. */
    void choose (juce::ListBox& list, int row)
    {
        // Choosing the row that is chosen already would change nothing.
        list.deselectAllRows();
        // Selecting goes through the list box and not the model, so the model is told of it as it
        // would be after a click.
        list.selectRow (row);
        testing_support::pumpMessages();
    }

    // The order is fixed, since each choice decides what the next list holds. For example, 0, 1, 0
    // is Left Glove, Motion, Pitch.
    void chooseInput (int deviceRow, int set, int input)
    {
        choose (selector->getDeviceList(), deviceRow);
        choose (selector->getInputSetList(), set);
        choose (selector->getInputList(), input);
    }

    // Asks the model and not the painted rows, so nothing has to be drawn first. A list without
    // rows gives an empty array.
    juce::StringArray rowNames (juce::ListBox& list)
    {
        juce::StringArray names;

        for (int i = 0; i < list.getModel()->getNumRows(); ++i)
            names.add (list.getModel()->getNameForRow (i));

        return names;
    }

    juce::ValueTree deviceTree() { return manager().getDeviceTreeWithUniqueId (12345); }

    void removeDevice (int id)
    {
        // The null undo manager keeps the removal out of the undo history.
        manager().getDeviceManagerTree().removeChild (manager().getDeviceTreeWithUniqueId (id), nullptr);
        testing_support::pumpMessages();
    }

    std::shared_ptr<TestDevice> device;
    std::unique_ptr<DeviceInputSelectorComponent> selector;
};
} // namespace

TEST_F (DeviceInputSelectorTest, ChoosingADeviceAndASetListsItsInputsUnderTheirNames)
{
    EXPECT_EQ (rowNames (selector->getDeviceList()), juce::StringArray ({ "Left Glove", "Right Glove" }));
    EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray());

    choose (selector->getDeviceList(), 0);
    EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray ({ "Buttons", "Motion" }));
    // Choosing a device does not choose a set, so there are no inputs to list yet.
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray());

    choose (selector->getInputSetList(), 0);
    // An input without a display name is listed under its identifier.
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray ({ "Button A", "Hold" }));
    EXPECT_EQ (selector->getInputModel().getEntries()[1].inputType, (int) DeviceInputType::Qualifier);

    choose (selector->getInputSetList(), 1);
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray ({ "Pitch" }));

    EXPECT_EQ (selector->getInputList().getTitle(), "Device Inputs");
    EXPECT_TRUE (selector->getInputList().getTooltip().startsWith ("List of the available Device Inputs."));
}

TEST_F (DeviceInputSelectorTest, DraggedInputIsDescribedByItsDeviceTypeIdentifierAndSet)
{
    // With no input chosen the description is void, which means there is nothing to drag.
    EXPECT_TRUE (selector->getInputModel().makeDragDescription().isVoid());

    chooseInput (0, 0, 0);
    // The row set passed in is empty, so the description has to come from the row chosen in the
    // list.
    const auto description = selector->getInputModel().getDragSourceDescription ({});
    ASSERT_TRUE (description.isArray());
    // In order: the marker, the device's id, the input's type, its identifier and the index of its
    // set, counted from 0. The identifier is ButtonA, not the displayed name Button A.
    EXPECT_EQ (description, juce::var (juce::Array<juce::var> { "DeviceInput", 12345, 1, "ButtonA", 0 }));

    choose (selector->getInputList(), 1);
    EXPECT_EQ (selector->getInputModel().makeDragDescription(),
               juce::var (juce::Array<juce::var> { "DeviceInput", 12345, 2, "Hold", 0 }));

    chooseInput (0, 1, 0);
    EXPECT_EQ (selector->getInputModel().makeDragDescription(),
               juce::var (juce::Array<juce::var> { "DeviceInput", 12345, 3, "Pitch", 1 }));

    // A device that is gone gives nothing to drag.
    manager().getDeviceManagerTree().removeChild (deviceTree(), nullptr);
    testing_support::pumpMessages();
    EXPECT_TRUE (selector->getInputModel().makeDragDescription().isVoid());
}

TEST_F (DeviceInputSelectorTest, RenamingAndAddingDevicesKeepTheChoice)
{
    chooseInput (0, 1, 0);

    deviceTree().setProperty (IDs::UserDeviceName, "Renamed", nullptr);
    // Read without turning the message loop, so a new name has to show at once.
    EXPECT_EQ (rowNames (selector->getDeviceList())[0], "Renamed");

    addDeviceWithInputSets (34567, "Third");
    testing_support::pumpMessages();
    EXPECT_EQ (selector->getDeviceList().getModel()->getNumRows(), 3);
    EXPECT_EQ (selector->getDeviceModel().getSelectedDeviceId(), 12345);
    // The list of devices grew from two to three rows, but the set and its inputs have to be those
    // chosen before.
    EXPECT_EQ (selector->getInputSetModel().getSelectedSet(), 1);
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray ({ "Pitch" }));
}

TEST_F (DeviceInputSelectorTest, TheInputsListedAreAlwaysThoseOfTheDeviceChosen)
{
    // Beside the two gloves, a device with one set of inputs and one with none.
    const auto addDevice = [this] (int id, const juce::String& name)
    {
        // The id and the name are put on the node before the device is made from it, so the device
        // has them from the start.
        auto node = TestDevice::makeNode();
        node.setProperty (IDs::DeviceUniqueId, id, nullptr);
        node.setProperty (IDs::UserDeviceName, name, nullptr);
        return std::dynamic_pointer_cast<TestDevice> (manager().createDevice (node));
    };

    auto ring = addDevice (34567, "Ring");
    ring->addInputToGroup (ring->addInputGroup ("Only"), "Solo", "Solo", (int) DeviceInputType::Event);
    auto bare = addDevice (45678, "Bare");
    testing_support::pumpMessages();

    chooseInput (0, 1, 0);
    ASSERT_EQ (rowNames (selector->getInputList()), juce::StringArray ({ "Pitch" }));

    // The glove's second set has no counterpart on the ring: none of the glove's inputs stays listed, or
    // can be dragged, under the ring's name.
    choose (selector->getDeviceList(), 2);
    EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray ({ "Only" }));
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray());
    EXPECT_TRUE (selector->getInputModel().makeDragDescription().isVoid());

    choose (selector->getInputSetList(), 0);
    choose (selector->getInputList(), 0);
    EXPECT_EQ (selector->getInputModel().makeDragDescription(),
               juce::var (juce::Array<juce::var> { "DeviceInput", 34567, 1, "Solo", 0 }));

    // This device has no sets, so both lists to the right become empty although the ring's set and
    // input were chosen just before.
    choose (selector->getDeviceList(), 3);
    EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray());
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray());
    EXPECT_TRUE (selector->getInputModel().makeDragDescription().isVoid());

    // Back on a glove, its sets are offered again and a set is chosen anew.
    choose (selector->getDeviceList(), 0);
    EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray ({ "Buttons", "Motion" }));
    EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray());
}

TEST_F (DeviceInputSelectorTest, RemovingAnyNodeUnderTheDeviceManagerClearsTheSets)
{
    auto extra = juce::ValueTree ("EXTRA");

    // A child node inside a device's tree, then the second device itself.
    const std::function<void()> removals[] { [&] { deviceTree().removeChild (extra, nullptr); },
                                             [&] { removeDevice (23456); } };

    // The node must be under the device before the first removal runs, or that removal would
    // change nothing.
    deviceTree().appendChild (extra, nullptr);

    for (const auto& remove : removals)
    {
        chooseInput (0, 0, 0);
        // Makes sure there is something to clear; otherwise the empty lists below would prove
        // nothing.
        ASSERT_EQ (selector->getInputList().getModel()->getNumRows(), 2);

        remove();
        // The chosen device is 12345 in both rounds, so the second round clears its sets although
        // another device was removed. The value -1 stands for no set.
        EXPECT_EQ (selector->getInputSetModel().getSelectedSet(), -1);
        EXPECT_EQ (rowNames (selector->getInputSetList()), juce::StringArray());
        EXPECT_EQ (rowNames (selector->getInputList()), juce::StringArray());
    }
}

TEST_F (DeviceInputSelectorTest, DroppingADraggedInputOnTheCanvasMakesAMappingInputAsOneUndoStep)
{
    bindArrangements (1);
    auto sceneTree = arrangementNode().getChild (0);
    SceneComponent canvas (*engine, sceneTree);
    canvas.setSize (800, canvas.getHeight());

    chooseInput (0, 0, 0);
    const auto description = selector->getInputModel().makeDragDescription();
    // The position is relative to the canvas, the component that receives the drop.
    const juce::DragAndDropTarget::SourceDetails drop { description, &selector->getInputList(), { 100, 40 } };

    // With an empty history, the step found below can only come from the drop.
    undo()->clearUndoHistory();
    // The calls follow the order of a real drag: entering shows the placeholder and dropping takes
    // it away again.
    canvas.itemDragEnter (drop);
    EXPECT_TRUE (canvas.isDropPlaceholderShown());
    canvas.itemDropped (drop);
    EXPECT_FALSE (canvas.isDropPlaceholderShown());

    // This is a handle on the list's node, so it still sees the list after the undo below has
    // emptied it.
    const auto inputs = sceneTree.getChildWithName (IDs::MAPPINGINPUTLIST);
    ASSERT_EQ (inputs.getNumChildren(), 1);
    const auto identifier = inputs.getChild (0).getChildWithName (IDs::INPUTCOMBINATION).getChild (0);
    EXPECT_EQ ((int) identifier[IDs::DeviceUniqueId], 12345);
    EXPECT_EQ (identifier[IDs::InputId].toString(), "ButtonA");
    EXPECT_EQ ((int) identifier[IDs::InputType], 1);
    EXPECT_EQ (canvas.getMappingInputTiles().size(), 1);

    EXPECT_EQ (undo()->getUndoDescription(), "Add Mapping Input");
    // One undo has to take away the mapping input together with the combination inside it.
    undo()->undo();
    EXPECT_EQ (inputs.getNumChildren(), 0);
    // The selection belongs to the engine and outlives the canvas, so it is emptied before the
    // canvas and its tiles go.
    deselectAllSceneItems (*engine);
}

TEST_F (DeviceInputSelectorTest, DoubleClickingAnInputAddsItToTheMappingInputWhosePageIsShown)
{
    bindArrangements (1);
    auto sceneTree = arrangementNode().getChild (0);
    auto canvas = std::make_unique<SceneComponent> (*engine, sceneTree);
    canvas->setSize (800, canvas->getHeight());
    // The container is borrowed from the user interface, so the test clears it at the end and does
    // not delete it.
    auto* area = UserInterface::serviceOf<InspectorContainerComponent> (*engine);
    area->setSize (900, 300);

    const auto input = Scene::createMappingInput (sceneTree, nullptr);
    const auto combination = input.getChildWithName (IDs::INPUTCOMBINATION);
    // Creating the mapping input is enough to bring up its page. The double-click below depends on
    // that page, so the test stops here without it.
    ASSERT_NE (dynamic_cast<MappingInputInspectorComponent*> (area->getCurrentInspector().get()), nullptr);

    chooseInput (0, 0, 0);
    auto& list = selector->getInputList();
    auto& model = selector->getInputModel();
    // Row 1 is double-clicked while row 0 is the chosen one, which shows that the row passed in
    // decides. The final 2 is the number of clicks.
    model.listBoxItemDoubleClicked (1, testing_support::mouseEventOn (list, {}, {}, 2));
    ASSERT_EQ (combination.getNumChildren(), 1);
    EXPECT_EQ (combination.getChild (0)[IDs::InputId].toString(), "Hold") << "the row double-clicked";
    EXPECT_EQ ((int) combination.getChild (0)[IDs::DeviceUniqueId], 12345);
    EXPECT_EQ (input[IDs::Name].toString(), "Hold") << "named through its tile";

    // With no mapping input's page shown, a double-click adds nothing.
    area->clear();
    model.listBoxItemDoubleClicked (0, testing_support::mouseEventOn (list, {}, {}, 2));
    EXPECT_EQ (combination.getNumChildren(), 1);

    canvas.reset();
    // Destroyed tiles can leave empty entries in the selection, so it is emptied even though the
    // canvas is gone.
    deselectAllSceneItems (*engine);
}

TEST_F (DeviceInputSelectorTest, DoubleClickingAnInputAddsItToTheCurrentChordOfTheChordMachineShown)
{
    // The instrument kinds are filled in first, since the chord machine created below is one of
    // them.
    addMusicTools (arrangements().getInstrumentKinds());
    bindArrangements (1);
    auto sceneTree = arrangementNode().getChild (0);
    auto canvas = std::make_unique<SceneComponent> (*engine, sceneTree);
    canvas->setSize (800, canvas->getHeight());
    auto* area = UserInterface::serviceOf<InspectorContainerComponent> (*engine);
    area->setSize (1500, 300);

    Scene::createInstrument (sceneTree, 0, nullptr);
    // The page of a new instrument is given a turn of the message loop to appear before it is
    // looked for.
    testing_support::pumpMessages();
    const auto machine = sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0);
    ASSERT_NE (dynamic_cast<ChordMachineInspectorComponent*> (area->getCurrentInspector().get()), nullptr)
        << "a new chord machine shows its page";
    // The const handle does not allow setProperty. A copy refers to the same node, so the change
    // is also seen through the first handle.
    auto editable = machine;
    // Chords count from 0, so this makes the third one current.
    editable.setProperty (IDs::CurrentChord, 2, nullptr);

    chooseInput (0, 0, 0);
    selector->getInputModel().listBoxItemDoubleClicked (
        0, testing_support::mouseEventOn (selector->getInputList(), {}, {}, 2));

    const auto chords = machine.getChildWithName (IDs::CHORDLIST);
    const auto combination = chords.getChild (2).getChildWithName (IDs::INPUTCOMBINATION);
    ASSERT_EQ (combination.getNumChildren(), 1);
    EXPECT_EQ (combination.getChild (0)[IDs::InputId].toString(), "ButtonA");
    // The first chord stays empty, so the input went to the current chord and not simply to the
    // first.
    EXPECT_EQ (chords.getChild (0).getChildWithName (IDs::INPUTCOMBINATION).getNumChildren(), 0);

    // The page is taken down before the canvas, while the chord machine it shows still has its
    // tile.
    area->clear();
    canvas.reset();
    deselectAllSceneItems (*engine);
}

TEST_F (DeviceInputSelectorTest, TheSuitsLongestSetNamesStopShortOfTheirArrows)
{
    // The suit's longest set names beside a short one, on a device of the test's; the sidebar is 334 wide.
    auto node = TestDevice::makeNode();
    node.setProperty (IDs::DeviceUniqueId, 34567, nullptr);
    node.setProperty (IDs::UserDeviceName, "Suit", nullptr);
    auto suit = std::dynamic_pointer_cast<TestDevice> (manager().createDevice (node));
    ASSERT_NE (suit, nullptr);

    // Each set gets one input whose identifier is the set's name without spaces, such as
    // LowerBodyPosture. No display name is given.
    for (const auto* name : { "Lower Body Posture", "Upper Body Posture", "Position" })
        suit->addInputToGroup (suit->addInputGroup (name), juce::String (name).removeCharacters (" "), {},
                               (int) DeviceInputType::Qualifier);

    selector->setSize (334, 160);
    // Row 2 is the suit, behind the two gloves of the fixture.
    choose (selector->getDeviceList(), 2);
    auto& sets = selector->getInputSetList();
    ASSERT_EQ (rowNames (sets), juce::StringArray ({ "Lower Body Posture", "Upper Body Posture", "Position" }));

    // The 12 pixels before the right margin, where the arrow sits, look as beside a short name.
    const auto width = sets.getWidth();
    // Position is short enough to end well before the arrow, so this row shows how the strip looks
    // undisturbed.
    const auto besideShortName = testing_support::paintListRow (sets, 2, width);

    // In a list 100 wide the compared strip would run from x 83 to 95. A name reaching into it
    // changes its pixels and fails the comparison.
    for (int row : { 0, 1 })
        EXPECT_TRUE (testing_support::sameInArea (testing_support::paintListRow (sets, row, width), besideShortName,
                                                  { width - 5 - 12, 0, 12, sets.getRowHeight() }))
            << sets.getModel()->getNameForRow (row) << " runs into its arrow";

    testing_support::saveTestImage (testing_support::renderComponent (*selector), "device-inputs-suit-sets");
    // The test gives up its share of the device before the fixture tears down.
    suit.reset();
}
