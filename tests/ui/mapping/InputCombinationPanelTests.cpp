/*
 * Exercises the panel on which a mapping input's combination of device inputs is built by
 * dragging, clicking and keys. The fixture makes one scene with an empty combination and a panel
 * showing it; tests then change the combination either by dropping on the panel or by writing to
 * the tree, and read the outcome from both the tree and the slots on screen. Alerts, popup menus
 * and their answers are recorded or preset, so a test sets the menu choice before the click that
 * opens the menu. Some column changes arrive only on a later message loop turn, so those tests
 * pump messages or rebuild the rows before reading slots.
 */
#include "../sidebar/SidebarTest.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/InputCombination.h"
#include "support/ComponentImages.h"
#include "support/TestGlove.h"
#include "support/ThemeScope.h"
#include "ui/look/ThemeColours.h"
#include "ui/mapping/InputCombinationPanel.h"

using namespace testing_support;

namespace
{
// Input kinds as stored under InputType and as passed when inputs are added to a test device.
constexpr int event = 1, qualifier = 2, movement = 3;

/** Counts the SCENE announcements a scene node receives. */
struct SceneAnnouncements : juce::ValueTree::Listener
{
    // A ValueTree listener also hears changes in the whole subtree, so an edited identifier below
    // the scene arrives here too. Testing both the node type and the property keeps those out of
    // the count.
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
    {
        if (node.hasType (IDs::SCENE) && property == IDs::SCENE)
            ++count;
    }

    int count = 0;
};

// Holds the combination and the panel under test, with helpers that create devices, imitate drags
// and clicks, and turn the tree or the slots into short texts that one comparison can check.
class InputCombinationPanelTest : public SidebarTest
{
protected:
    // The order matters: the glove kinds are registered before a test calls addGlove, the scene
    // comes from the bound arrangement, and the combination must exist before makePanel hands it
    // to the panel.
    void SetUp() override
    {
        SidebarTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        bindArrangements (1, 1);

        scene = arrangementNode().getChild (0);
        combination = makeCombination();
        panel = makePanel (true, true, true);
    }

    // The panel was built on the engine, so it is destroyed before the base class tears its own
    // state down.
    void TearDown() override
    {
        panel.reset();
        SidebarTest::TearDown();
    }

    /** The INPUTCOMBINATION of a new mapping input of the scene. */
    juce::ValueTree makeCombination()
    {
        return Scene::createMappingInput (scene, nullptr).getChildWithName (IDs::INPUTCOMBINATION);
    }

    /** A panel 250 wide whose drop area is 300 high, showing the combination. */
    std::unique_ptr<InputCombinationPanel> makePanel (bool events, bool qualifiers, bool movements,
                                                      const juce::String& caption = {})
    {
        auto p = std::make_unique<InputCombinationPanel> (*engine, events, qualifiers, movements, caption);
        // The title strip takes 23 of the 323 pixels, which leaves 300 for the drop area.
        p->setSize (250, 323);
        p->setInputCombination (combination);
        return p;
    }

    /** A device with two input groups: "Buttons" (two events, two qualifiers) and "Motion" (a movement, an event). */
    std::shared_ptr<TestDevice> addDevice (int id, const juce::String& name)
    {
        // The id and name are set on the node before the manager creates the device from it, so
        // the device starts out with them.
        auto node = TestDevice::makeNode();
        node.setProperty (IDs::DeviceUniqueId, id, nullptr);
        node.setProperty (IDs::UserDeviceName, name, nullptr);
        auto device = std::dynamic_pointer_cast<TestDevice> (manager().createDevice (node));

        // The two groups let tests tell apart inputs of one device that replace each other from
        // those that stand side by side: Button A and Button B share a group, while Tap is an
        // event in another.
        auto buttons = device->addInputGroup ("Buttons");
        device->addInputToGroup (buttons, "ButtonA", "Button A", event);
        device->addInputToGroup (buttons, "ButtonB", "Button B", event);
        device->addInputToGroup (buttons, "Hold", "Hold", qualifier);
        device->addInputToGroup (buttons, "Grip", "Grip", qualifier);
        auto motion = device->addInputGroup ("Motion");
        device->addInputToGroup (motion, "Pitch", "Pitch", movement);
        device->addInputToGroup (motion, "Tap", "Tap", event);
        return device;
    }

    // Creates a glove of the given type; tests pass hand 0 for a left glove and 1 for a right one,
    // the value by which columns of one type are sorted.
    std::shared_ptr<Device> addGlove (int id, const juce::String& name, int hand,
                                      const juce::Identifier& type = TestGlove::type)
    {
        auto node = TestGlove::makeNode (type, hand);
        node.setProperty (IDs::DeviceUniqueId, id, nullptr);
        node.setProperty (IDs::UserDeviceName, name, nullptr);
        return manager().createDevice (node);
    }

    /** The drag description the sidebar's input list gives for a device's input. */
    juce::var describe (int deviceId, const juce::String& inputId)
    {
        // The input is looked up on the live device, so the device must still exist. A test that
        // drops an input of a removed device has to call this before the removal.
        const auto device = manager().getDeviceWithUniqueId (deviceId);
        const auto index = device->getIndexOfInput (inputId);
        const auto input = device->getInput (index);
        return juce::Array<juce::var> { "DeviceInput", deviceId, input->getKind(), inputId, input->getGroup() };
    }

    static juce::DragAndDropTarget::SourceDetails details (const juce::var& description)
    {
        // There is no source component and the position is the origin, so only the description can
        // decide what a drop does.
        return { description, nullptr, {} };
    }

    // Goes straight to itemDropped without first asking isInterestedInDragSource, so the drop
    // handler itself has to turn down a bad description.
    void drop (const juce::var& description) { dropArea().itemDropped (details (description)); }

    /** Puts the identifier in the combination as the model's rules do, without the panel. */
    void addToTree (int deviceId, const juce::String& inputId, int kind)
    {
        InputCombination::addInputToTree (engine->devices(), combination, deviceId, {}, inputId, kind);
    }

    /** Appends the identifier as it stands, as an older project may hold it. */
    void appendToTree (int deviceId, const juce::String& inputId, int kind)
    {
        // Nothing is replaced here, which makes states possible that a drop would not leave
        // behind, such as a movement beside an event.
        combination.appendChild (juce::ValueTree (IDs::INPUTIDENTIFIER, { { IDs::DeviceUniqueId, deviceId },
                                                                          { IDs::InputId, inputId },
                                                                          { IDs::InputType, kind } }),
                                 nullptr);
    }

    InputCombinationComponent& dropArea() { return panel->getDropArea(); }

    /** The identifiers of the combination as "device:input", in order. */
    juce::StringArray treeInputs()
    {
        juce::StringArray texts;

        for (const auto& child : combination)
            texts.add (child[IDs::DeviceUniqueId].toString() + ":" + child[IDs::InputId].toString());

        return texts;
    }

    /** Each column's slots as the user reads them, columns separated by "|". */
    juce::String shownSlots()
    {
        // One column with Hold and another with a broken Grip give "Hold|Error: Grip"; slots
        // within a column are separated by commas.
        juce::StringArray columns;

        for (const auto& column : dropArea().getColumns())
        {
            juce::StringArray texts;

            for (auto* slot : column->getSlots())
                texts.add (slot->getShownText());

            columns.add (texts.joinIntoString (","));
        }

        return columns.joinIntoString ("|");
    }

    /** Which slots are highlighted, in the same layout: 1 highlighted, 0 not. */
    juce::String highlights()
    {
        // The marks within a column have no separator: "011|1" means the second and third slots of
        // the first column and the only slot of the second.
        juce::StringArray columns;

        for (const auto& column : dropArea().getColumns())
        {
            juce::String marks;

            for (auto* slot : column->getSlots())
                marks << (slot->isHighlighted() ? "1" : "0");

            columns.add (marks);
        }

        return columns.joinIntoString ("|");
    }

    // Columns count in displayed order, not in the order the inputs were added. Neither index is
    // checked here, and the reference should be fetched anew after the columns are rebuilt.
    DeviceInputComponent& slot (int column, int index)
    {
        return *dropArea().getColumns()[(size_t) column]->getSlots()[index];
    }

    /** A press on the component with the modifiers, as the framework delivers it. */
    static juce::MouseEvent press (juce::Component& on, juce::ModifierKeys mods = {})
    {
        return testing_support::mouseEventOn (on, {}, mods);
    }

    static juce::MouseEvent rightClick (juce::Component& on)
    {
        return press (on, juce::ModifierKeys::rightButtonModifier);
    }

    // ValueTree objects are handles to shared nodes, so an edit through combination changes the
    // same node the panel was given.
    juce::ValueTree scene, combination;
    std::unique_ptr<InputCombinationPanel> panel;
};
} // namespace

//==============================================================================
TEST_F (InputCombinationPanelTest, DropAreaWidensWithItsColumnsWhichSortByTypeThenHand)
{
    // The devices are created in another order than the expected one, so a result that merely
    // follows creation or insertion cannot pass.
    addDevice (101, "Pad");
    addGlove (201, "Right", 1);
    addGlove (202, "Left", 0);
    addGlove (301, "New", 0, TestGlove::type2025);

    addToTree (101, "ButtonA", event);
    // The area is never narrower than the panel. From the numbers checked here, each column needs
    // 105 and the margins 10: three columns give 10 + 3 * 105 = 325 and four give 430, while one
    // would need only 115 and stays at 250.
    EXPECT_EQ (dropArea().getWidth(), 250);

    addToTree (201, IDs::Posture1.toString(), qualifier);
    addToTree (301, IDs::Posture1.toString(), qualifier);
    EXPECT_EQ (dropArea().getWidth(), 325);

    addToTree (202, IDs::Posture1.toString(), qualifier);
    EXPECT_EQ (dropArea().getWidth(), 430);

    // Descending type text ("TestGlove2025", "TestGlove", "TestDevice"), then ascending Hand.
    juce::Array<int> order;

    for (const auto& column : dropArea().getColumns())
        order.add (column->getDeviceUniqueId());

    EXPECT_EQ (order, juce::Array<int> ({ 301, 202, 201, 101 }));

    // Columns sit 105 apart from x 5, 100 wide, from y 10.
    EXPECT_EQ (dropArea().getColumns()[1]->getBounds(), juce::Rectangle<int> (110, 10, 100, 285));
}

// Sorting with a comparison that is not a strict weak ordering is undefined behaviour in the
// standard library. Comparing by hand only when both devices have one is the typical way to break
// it, so the mix here includes hands, no hands, another type and a missing device.
TEST_F (InputCombinationPanelTest, ColumnOrderIsAStrictWeakOrderingWhenDevicesOfOneTypeMixWithAndWithoutHand)
{
    // Devices of one type, some with Hand and some without, and one that is gone.
    for (auto [id, hand] : { std::pair { 401, 1 }, { 402, -1 }, { 403, 0 }, { 404, -1 }, { 405, 1 } })
    {
        addDevice (id, "Device");

        // A negative value means the property is not set at all, which differs from a hand of 0.
        if (hand >= 0)
            manager().getDeviceTreeWithUniqueId (id).setProperty (IDs::Hand, hand, nullptr);
    }

    addGlove (501, "Glove", 0);

    // Each identifier belongs to a different device, so no event replaces another and all seven
    // get a column. Device 999 was never created and stands for the missing one.
    for (auto id : { 401, 402, 403, 404, 405, 501, 999 })
        addToTree (id, "ButtonA", event);

    const auto& columns = dropArea().getColumns();
    ASSERT_EQ (columns.size(), 7u);

    const auto less = [] (const auto& a, const auto& b) { return InputCombinationComponent::compareRows (a, b); };
    // Two columns are equivalent when neither sorts before the other, as with 401 and 405, which
    // share type and hand.
    const auto equivalent = [&] (const auto& a, const auto& b) { return ! less (a, b) && ! less (b, a); };

    for (const auto& a : columns)
    {
        // Irreflexive: no column sorts before itself.
        EXPECT_FALSE (less (a, a));

        for (const auto& b : columns)
        {
            // Asymmetric: two columns cannot each sort before the other.
            EXPECT_FALSE (less (a, b) && less (b, a));

            for (const auto& c : columns)
            {
                // An implication written as "not the premise, or the conclusion": if a sorts
                // before b and b before c, then a must sort before c. The next check asks the same
                // of equivalence, which fails first when a device without a hand ties with devices
                // of different hands.
                EXPECT_TRUE (! (less (a, b) && less (b, c)) || less (a, c));
                EXPECT_TRUE (! (equivalent (a, b) && equivalent (b, c)) || equivalent (a, c));
            }
        }
    }

    juce::StringArray order;

    for (const auto& column : columns)
        order.add (juce::String (column->getDeviceUniqueId()));

    // Hands in ascending order, the devices without a hand after them, the missing device last.
    EXPECT_EQ (order.joinIntoString (" "), "501 403 401 405 402 404 999");
}

TEST_F (InputCombinationPanelTest, OnlyAFiveElementDeviceInputDescriptionIsTakenIn)
{
    addDevice (101, "Pad");
    const auto valid = describe (101, "ButtonA");

    // A juce::var holds its array by reference, so a plain copy would share it and removing the
    // element would spoil the valid description as well. clone() gives each variant its own array.
    auto fourElements = valid.clone();
    fourElements.getArray()->removeLast();

    auto wrongCase = valid.clone();
    wrongCase.getArray()->set (0, "deviceInput");

    const juce::var notAnArray ("DeviceInput");

    for (const auto& description : { fourElements, wrongCase, notAnArray })
    {
        SCOPED_TRACE (juce::JSON::toString (description, true).toStdString());

        // The description is refused at each entry point separately: the interest check, the drag
        // preview and the drop itself.
        EXPECT_FALSE (dropArea().isInterestedInDragSource (details (description)));
        dropArea().itemDragEnter (details (description));
        EXPECT_FALSE (dropArea().showsNewColumn());
        drop (description);
        EXPECT_EQ (combination.getNumChildren(), 0);
    }

    // The unchanged description is accepted, which shows that the refusals above come from the
    // altered parts and not from the device or the input.
    EXPECT_TRUE (dropArea().isInterestedInDragSource (details (valid)));
    drop (valid);
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:ButtonA" }));
    EXPECT_EQ (alerts.shown.size(), 0u);
}

TEST_F (InputCombinationPanelTest, AKindTheOwnerDoesNotTakeIsRefusedWithAMessage)
{
    addDevice (101, "Pad");

    struct Case
    {
        bool events, qualifiers, movements;
        juce::String expected;
    };

    const Case cases[] = {
        { false, false, true, "This input combination box only allows Movement inputs" },
        { true, true, false,
          "Please only add the following input types to this input combination box: \n\n"
          "Event\nQualifier\n" },
    };

    for (const auto& c : cases)
    {
        // This panel shows the same combination as the fixture's own, so the empty tree checked
        // below proves that nothing was added through either.
        auto owner = makePanel (c.events, c.qualifiers, c.movements, "Chord");
        EXPECT_EQ (owner->getPanelTitle(), "Inputs (Chord)");

        const auto before = alerts.shown.size();
        // A kind the owner does not take is chosen for each case: an event for the box that takes
        // only movements, a movement for the one that takes events and qualifiers.
        owner->itemDropped (details (describe (101, c.movements ? "ButtonA" : "Pitch")));

        ASSERT_EQ (alerts.shown.size(), before + 1);
        EXPECT_EQ (alerts.shown.back().title, "Korvel");
        EXPECT_EQ (alerts.shown.back().message, c.expected);
        EXPECT_EQ (alerts.shown.back().buttons.size(), 1u);
        EXPECT_EQ (combination.getNumChildren(), 0);
    }

    EXPECT_EQ (panel->getPanelTitle(), "Inputs");
}

TEST_F (InputCombinationPanelTest, DropsFollowTheCombinationRulesAndAGoneDeviceAddsNothing)
{
    addDevice (101, "Left");
    addDevice (102, "Right");

    drop (describe (101, "Pitch"));
    drop (describe (101, "ButtonA"));
    // Movement and events exclude each other across groups: Pitch is in "Motion" and Button A in
    // "Buttons", yet Pitch goes.
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:ButtonA" })) << "an event replaces movement";

    drop (describe (101, "Tap"));     // another group: beside it
    drop (describe (102, "ButtonB")); // another device: beside it
    drop (describe (101, "Hold"));
    drop (describe (101, "ButtonB")); // same device and group: replaces Button A
    // A replaced event is removed and the new one appended, so Button B of device 101 stands last
    // rather than in Button A's old place. The qualifier Hold shares that group but is untouched,
    // since it is another kind.
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:Tap", "102:ButtonB", "101:Hold", "101:ButtonB" }));

    drop (describe (101, "Pitch"));
    // All three events go, including the one of device 102, while the qualifier stays.
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:Hold", "101:Pitch" })) << "movement replaces every event";

    // Described while the device still exists, as a drag would be that began before the device
    // went away.
    auto gone = describe (102, "Grip");
    manager().getDeviceManagerTree().removeChild (manager().getDeviceTreeWithUniqueId (102), nullptr);
    pumpMessages();
    drop (gone);
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:Hold", "101:Pitch" }));
    EXPECT_EQ (alerts.shown.size(), 0u);
}

TEST_F (InputCombinationPanelTest, SlotsStackUnderTheHeaderAndAnInvertedQualifierReadsNotButAnErrorNever)
{
    addGlove (201, "Left", 0);
    const auto fist = IDs::Posture1.toString();

    // Appended directly so that the tree order, and with it the slot order, is exactly as written
    // here.
    appendToTree (201, fist, qualifier);
    appendToTree (201, IDs::DrumHit.toString(), event);
    appendToTree (201, IDs::Slap.toString(), event);
    combination.getChild (0).setProperty (IDs::Inverted, true, nullptr);
    dropArea().rebuildRows();

    ASSERT_EQ (dropArea().getHeight(), 300);
    const auto& column = *dropArea().getColumns()[0];

    // Slots start 65 below the top of the column, under the header, and are 20 high with a gap of
    // 3, so their tops lie at 65, 88 and 111.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (column.getSlots()[i]->getBounds(), juce::Rectangle<int> (0, 65 + 23 * i, 100, 20));

    // The slot shows the input's display name and not its identifier: Slap reads "Bounce".
    EXPECT_EQ (shownSlots(), "Not Fist,Drum Hit,Bounce");

    // The device goes: the same slots read as errors, without "Not ".
    manager().removeDeviceWithUniqueId (201);
    dropArea().rebuildRows();
    // With the device gone there is no display name to look up, so the raw identifier is shown.
    // The first input is still inverted in the tree, but its error text does not say so.
    EXPECT_EQ (shownSlots(),
               "Error: " + fist + ",Error: " + IDs::DrumHit.toString() + ",Error: " + IDs::Slap.toString());
}

TEST_F (InputCombinationPanelTest, DraggingAnInputHighlightsWhatItsDropWouldReplace)
{
    addDevice (101, "A");
    addDevice (102, "B");
    addDevice (103, "C");

    // A movement beside events, as an older project may hold it.
    appendToTree (101, "Hold", qualifier);
    appendToTree (101, "Pitch", movement);
    appendToTree (101, "ButtonA", event);
    appendToTree (102, "Tap", event);
    ASSERT_EQ (shownSlots(), "Hold,Pitch,Button A|Tap");

    // Expected preview for one drag: the highlight marks of both columns, whether the first column
    // shows a new slot, and whether a new column is shown.
    struct Case
    {
        int device;
        juce::String input;
        juce::String highlighted;
        bool newSlotInFirst, newColumn;
    };

    // A highlight and a new slot or column exclude each other in these cases. Grip of 103 finds no
    // column for its device, so a new column is shown; Grip of 101 shares device, group and kind
    // with Hold, so Hold is marked instead.
    const Case cases[] = {
        // Movement: every movement and event slot of every column.
        { 101, "Pitch", "011|1", false, false },
        // An event of A's "Buttons": the movement slots, and A's events of that group only.
        { 101, "ButtonB", "011|0", false, false },
        // An event of B's "Motion" group: B's Tap and A's movement.
        { 102, "Tap", "010|1", false, false },
        // A qualifier of A in another group than Hold: nothing to replace, a new slot in A.
        { 103, "Grip", "000|0", false, true },
        { 101, "Grip", "100|0", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input.toStdString() + " of " + std::to_string (c.device));
        const auto description = describe (c.device, c.input);

        // Only the enter and exit calls are made, without a drop, so the combination stays the
        // same for every case.
        dropArea().itemDragEnter (details (description));
        EXPECT_EQ (highlights(), c.highlighted);
        EXPECT_EQ (dropArea().getColumns()[0]->showsNewSlot(), c.newSlotInFirst);
        EXPECT_EQ (dropArea().showsNewColumn(), c.newColumn);

        // Leaving must clear the whole preview; otherwise marks of one case would carry over into
        // the next.
        dropArea().itemDragExit (details (description));
        EXPECT_EQ (highlights(), "000|0");
        EXPECT_FALSE (dropArea().getColumns()[0]->showsNewSlot());
        EXPECT_FALSE (dropArea().showsNewColumn());
    }

    // A drag from a device with a column and nothing to replace shows the new slot there.
    combination.removeChild (2, nullptr);
    // The higher index was removed first, so index 1 still means Pitch here. Hold of device 101
    // and Tap of device 102 remain.
    combination.removeChild (1, nullptr);
    dropArea().rebuildRows();
    ASSERT_EQ (shownSlots(), "Hold|Tap");
    dropArea().itemDragEnter (details (describe (101, "Tap")));
    // Tap of 101 is an event in "Motion". The first column now holds only a qualifier, and the
    // other Tap belongs to another device, so neither is replaced and the input would get its own
    // slot in the first column.
    EXPECT_EQ (highlights(), "0|0");
    EXPECT_TRUE (dropArea().getColumns()[0]->showsNewSlot());
    EXPECT_FALSE (dropArea().getColumns()[1]->showsNewSlot());
}

TEST_F (InputCombinationPanelTest, ARightClickOnAQualifierInvertsItAndOnAnEventOffersNothing)
{
    addDevice (101, "A");
    addToTree (101, "Hold", qualifier);
    addToTree (101, "ButtonA", event);

    // Preset answer for the menus opened below: the item with id 1, which is Invert.
    chooseFromMenu = 1;

    // The same item toggles: the first click sets Inverted and the second clears it.
    for (auto expected : { true, false })
    {
        slot (0, 0).mouseDown (rightClick (slot (0, 0)));
        EXPECT_EQ ((bool) combination.getChild (0)[IDs::Inverted], expected);
    }

    ASSERT_EQ (shownMenus.size(), 2u);
    ASSERT_EQ (shownMenus[0].size(), 1u);
    EXPECT_EQ (shownMenus[0][0].text, "Invert");
    // The first menu was built before its item was chosen, so Invert was not yet ticked.
    EXPECT_FALSE (shownMenus[0][0].isTicked);

    slot (0, 1).mouseDown (rightClick (slot (0, 1)));
    // The count stays at two, so a right click on the event opened no menu at all, not even an
    // empty one.
    EXPECT_EQ (shownMenus.size(), 2u);
}

TEST_F (InputCombinationPanelTest, SelectedSlotsGoWithBackspaceButNotWithShiftDelete)
{
    addDevice (101, "A");
    addToTree (101, "Hold", qualifier);
    addToTree (101, "ButtonA", event);
    addToTree (101, "Tap", event);

    auto& selection = dropArea().getSelection();

    slot (0, 0).mouseDown (press (slot (0, 0)));
    // Shift adds the slot to the selection and keeps the first one selected.
    slot (0, 1).mouseDown (press (slot (0, 1), juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (selection.getNumSelected(), 2);

    // A plain click on a selected slot deselects it; clicking beside the slots deselects all.
    slot (0, 1).mouseDown (press (slot (0, 1)));
    // The plain click takes away only the clicked slot; Hold is still selected.
    EXPECT_EQ (selection.getNumSelected(), 1);
    dropArea().mouseDown (press (dropArea()));
    EXPECT_EQ (selection.getNumSelected(), 0);

    slot (0, 0).mouseDown (press (slot (0, 0)));
    // Hold and Tap are selected with Button A between them left out, so the deletion below must
    // follow the selection and not a range.
    slot (0, 2).mouseDown (press (slot (0, 2), juce::ModifierKeys::shiftModifier));

    // Returning false leaves the key unused, so it can go on to other handlers, and the selection
    // stays for the backspace that follows.
    EXPECT_FALSE (
        dropArea().keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (combination.getNumChildren(), 3);

    EXPECT_TRUE (dropArea().keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:ButtonA" }));
    EXPECT_EQ (shownSlots(), "Button A");
    // The deleted slots must also leave the selection, or it would still refer to slots that no
    // longer exist.
    EXPECT_EQ (selection.getNumSelected(), 0);
}

//==============================================================================
TEST_F (InputCombinationPanelTest, RepairingABrokenInputAsksToMoveOnlyWhatItWillChange)
{
    addDevice (101, "Pad A");
    addGlove (201, "Glove", 0); // has no "Hold"

    const auto missing = 777;
    addToTree (missing, "Hold", qualifier);

    // Two more references to the missing device elsewhere in the project: an input and a feedback output.
    auto other = makeCombination();
    InputCombination::addInputToTree (engine->devices(), other, missing, {}, "Grip", qualifier);
    // The output is built for a real project device and then pointed at the missing id, which
    // makes it a broken reference of another kind than an input.
    auto feedback = makeFeedbackOutputNode (addProjectDevice(), TestDevice::ledOutput.toString(), 1.0);
    feedback.getChild (0).setProperty (IDs::DeviceUniqueId, missing, nullptr);
    scene.getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (feedback, nullptr);
    // The three references are the slot to be repaired, the second combination and the feedback
    // output.
    ASSERT_EQ (arrangements().countEntitiesThatUseDevice (missing), 3);

    // Attached after the setup, so only announcements from the repair itself are counted.
    SceneAnnouncements announcements;
    scene.addListener (&announcements);

    ASSERT_EQ (shownSlots(), "Error: Hold");
    // The menu gives each device's item the device's unique id, so this chooses Pad A.
    chooseFromMenu = 101;
    auto* clicked = &slot (0, 0);
    clicked->mouseDown (rightClick (*clicked));

    ASSERT_EQ (shownMenus.size(), 1u);
    const auto& menu = shownMenus[0];
    ASSERT_GE (menu.size(), 3u);
    EXPECT_TRUE (menu[0].isSectionHeader);
    EXPECT_EQ (menu[0].text, "Assign To...");

    // Only a device that has the same input can take it.
    for (const auto& item : menu)
    {
        // Other devices of the project may be listed too; only these two are judged. Pad A has an
        // input "Hold" and the glove does not.
        if (item.id == 101 || item.id == 201)
        {
            EXPECT_EQ (item.isEnabled, item.id == 101) << item.text;
        }
    }

    // The slot is the device's now; the other two references are what the question offers to move.
    EXPECT_EQ ((int) combination.getChild (0)[IDs::DeviceUniqueId], 101);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Update Other Inputs");
    EXPECT_EQ (alerts.shown[0].message, "There are 2 other broken inputs in the project that came from the same "
                                        "missing device, assign these to this new device also?");

    // After OK both remaining references, the input and the feedback output, carry the new id and
    // none points to the missing device.
    ASSERT_TRUE (alerts.answer ("OK"));
    EXPECT_EQ (arrangements().countEntitiesThatUseDevice (missing), 0);
    EXPECT_EQ ((int) other.getChild (0)[IDs::DeviceUniqueId], 101);
    EXPECT_EQ ((int) feedback.getChild (0)[IDs::DeviceUniqueId], 101);
    // One announcement covers the whole repair, although three references changed.
    EXPECT_EQ (announcements.count, 1);

    pumpMessages();
    EXPECT_EQ (shownSlots(), "Hold");
    EXPECT_EQ (dropArea().getColumns()[0]->getDeviceUniqueId(), 101);
    scene.removeListener (&announcements);
}

TEST_F (InputCombinationPanelTest, TheOnlyBrokenInputIsRepairedWithoutAQuestionAfterItsClickHasReturned)
{
    addDevice (101, "Pad A");
    addDevice (102, "Pad B");
    addToTree (101, "Hold", qualifier);
    addToTree (777, "Grip", qualifier);
    ASSERT_EQ (shownSlots(), "Hold|Error: Grip");

    chooseFromMenu = 102;
    // The pointer is kept to check that this very slot outlives its click. Rebuilding the columns
    // inside mouseDown could delete the slot while its own handler is still running.
    auto* clicked = &slot (1, 0);
    clicked->mouseDown (rightClick (*clicked));

    EXPECT_EQ (alerts.shown.size(), 0u);
    // The click has returned and its slot is still there; the columns change on the next turn of the loop.
    EXPECT_EQ (&slot (1, 0), clicked);
    pumpMessages();
    // Hold was never broken and keeps its place in the first column; the repaired Grip now stands
    // under Pad B.
    EXPECT_EQ (shownSlots(), "Hold|Grip");
    EXPECT_EQ (dropArea().getColumns()[1]->getDeviceUniqueId(), 102);
}

TEST_F (InputCombinationPanelTest, CancellingTheQuestionMovesOnlyTheRepairedInputAndNoDevicesMeansNothingToChoose)
{
    addDevice (101, "Pad A");
    // Both inputs refer to the same missing device and share one column, so repairing Hold leaves
    // exactly one other broken input to ask about.
    addToTree (777, "Hold", qualifier);
    addToTree (777, "Grip", qualifier);

    chooseFromMenu = 101;
    slot (0, 0).mouseDown (rightClick (slot (0, 0)));
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (alerts.shown[0].message.startsWith ("There are 1 other"));
    ASSERT_TRUE (alerts.answer ("Cancel"));
    pumpMessages();
    // Cancel does not undo the repair: Hold stays with device 101, and Grip keeps the missing id.
    EXPECT_EQ (treeInputs(), juce::StringArray ({ "101:Hold", "777:Grip" }));
    EXPECT_EQ (shownSlots(), "Hold|Error: Grip");

    // Now no device is left to choose, and the input repaired above is broken again.
    manager().getDeviceManagerTree().removeAllChildren (nullptr);
    pumpMessages();
    dropArea().rebuildRows();
    shownMenus.clear();
    // Zero is the result a JUCE popup menu gives when it is dismissed without a choice.
    chooseFromMenu = 0;
    slot (0, 0).mouseDown (rightClick (slot (0, 0)));
    ASSERT_EQ (shownMenus.size(), 1u);
    ASSERT_EQ (shownMenus[0].size(), 1u);
    EXPECT_EQ (shownMenus[0][0].text, "No Devices To Assign To");
    // Still the one alert from the first repair; a menu with nothing to assign raises no question.
    EXPECT_EQ (alerts.shown.size(), 1u);
}

TEST_F (InputCombinationPanelTest, AnEmptyAreaListsTheKindsItTakesInAFixedOrder)
{
    // Taken as qualifiers, then movement; listed as Movement above Qualifier.
    auto owner = makePanel (false, true, true);
    const auto image = renderComponent (*owner);

    // Below the title strip, inset 55 and 36: two 16-pixel lines with 10-pixel gaps, then the kinds 6 apart.
    const auto firstKindTop = 23 + 36 + 16 + 10 + 16 + 10;
    EXPECT_EQ (image.getPixelAt (56, firstKindTop + 8), getColourForId (46));
    EXPECT_EQ (image.getPixelAt (56, firstKindTop + 22 + 8), getColourForId (47));
    // A third line would begin at 111 + 44 = 155. No pixel there has the event colour, so a kind
    // the owner does not take is not listed.
    EXPECT_EQ (countPixels (image, { 55, firstKindTop + 44, 3, 16 }, getColourForId (48)), 0);
}

//==============================================================================
TEST_F (InputCombinationPanelTest, TwoGlovePanelImage)
{
    addGlove (201, "Left Glove", 0);
    addGlove (202, "Right Glove", 1);

    // The right glove's input is added first, so the left glove's column can come first only
    // through the sort by hand. The two events stay together because they belong to different
    // devices.
    addToTree (202, IDs::DrumHit.toString(), event);
    addToTree (201, IDs::Posture1.toString(), qualifier);
    // The glove has no such input, so the slot reads as an error although its device is present.
    // It is inverted below as well, and its text still has no "Not".
    addToTree (202, "RetiredSensor", qualifier);
    addToTree (201, IDs::Slap.toString(), event);
    combination.getChild (1).setProperty (IDs::Inverted, true, nullptr);
    combination.getChild (2).setProperty (IDs::Inverted, true, nullptr);
    dropArea().rebuildRows();

    EXPECT_EQ (shownSlots(), "Not Fist,Bounce|Drum Hit,Error: RetiredSensor");

    for (auto theme : { 0, 1 })
    {
        // Set before rendering and alive until the end of the pass, so the image and the expected
        // colours are both taken under the same theme.
        ThemeScope scope (theme);
        SCOPED_TRACE (theme);

        const auto image = renderComponent (*panel);
        saveTestImage (image, theme == 0 ? "input-combination-two-gloves" : "input-combination-two-gloves-light");

        // Panel title strip 23, drop area columns from y 10: the first slots at y 98 of the panel.
        for (int column = 0; column < 2; ++column)
        {
            // The columns start at x 5 and x 110. One pixel in lies the kind edge, 12 pixels in
            // the slot box beyond it.
            const auto x = 5 + 105 * column;
            // The left glove's first slot is a qualifier and the right glove's an event, hence the
            // two colours. They are looked up by one id under either theme, while the box and
            // header colours take a pair.
            EXPECT_EQ (image.getPixelAt (x + 1, 108), getColourForId (column == 0 ? 47 : 48)) << "kind edge";
            EXPECT_EQ (image.getPixelAt (x + 12, 99), getThemedColour (29, 36)) << "slot box";
            EXPECT_EQ (image.getPixelAt (x + 12, 99 + 23), getThemedColour (29, 36)) << "second slot box";
        }

        // Each glove's icon is drawn in the header's colour.
        EXPECT_GT (countPixels (image, { 35, 33, 40, 40 }, getThemedColour (41, 20)), 20);
        EXPECT_GT (countPixels (image, { 140, 33, 40, 40 }, getThemedColour (41, 20)), 20);
    }
}
