/*
 * Drives a note grid whose row follows one input and whose column follows another, and checks
 * which cell and note come out. The grid is made by appending a node to the scene's instrument
 * list, which needs a settle() before the instrument can be fetched. The first tests then set
 * input values on the grid and call updateCurrentCell(), or use the static position functions, so
 * no device value takes part. The later ones send values from a test device and compare the MIDI
 * text, where a note's end appears only once runFor() has moved the clock.
 */
#include "InstrumentTest.h"
#include "devices/DeviceIDs.h"
#include "music/NoteMatrixLegacy.h"

#include <gtest/gtest.h>

class NoteMatrixLegacyTest : public InstrumentTest
{
protected:
    /** A grid loaded from a project, as the add-instrument chooser never offers it. */
    std::shared_ptr<NoteMatrixLegacy> addGrid (std::initializer_list<juce::NamedValueSet::NamedValue> properties = {})
    {
        juce::ValueTree node (IDs::INSTRUMENT, { { IDs::Type, "NOTEMATRIXLEGACY" } });

        // The properties go on before the node joins the scene, so the grid meets them as loaded
        // values and fills in only those that are absent.
        for (const auto& p : properties)
            node.setProperty (p.name, p.value, nullptr);

        sceneTree.getChildWithName (IDs::INSTRUMENTLIST).appendChild (node, nullptr);
        settle();
        return std::dynamic_pointer_cast<NoteMatrixLegacy> (scene->getInstrument (scene->getNumInstruments() - 1));
    }

    // Adds the input to the child combination named by childType: ROWINPUT, COLUMNINPUT or
    // QUALIFIERLIST. The grid must be loaded already, since loading is what gives the node these
    // children.
    void addInput (const std::shared_ptr<NoteMatrixLegacy>& grid, const juce::Identifier& childType,
                   const juce::Identifier& input, DeviceInputType type)
    {
        auto combination = grid->getTree().getChildWithName (childType);
        InputCombination::addInputToTree (device->getDeviceManager(), combination, device->getUniqueId(), {},
                                          input.toString(), (int) type);
        settle();
    }

    /** Row input movement1, column input movement2. */
    std::shared_ptr<NoteMatrixLegacy> addWiredGrid()
    {
        auto grid = addGrid();
        addInput (grid, IDs::ROWINPUT, TestDevice::movement1, DeviceInputType::Movement);
        addInput (grid, IDs::COLUMNINPUT, TestDevice::movement2, DeviceInputType::Movement);
        return grid;
    }

    void move (const juce::Identifier& input, float value)
    {
        device->setInputValueFloat (input, value);
        settle();
        deliverDue();
    }

    /** Puts the grid's cell at the row and column, through its input values with the default ranges. */
    static int noteAt (NoteMatrixLegacy& grid, int row, int column)
    {
        // With the default range of 0 to 1, nine rows make the position value * 8 and three
        // columns make it value * 2. Row 5 is sent as 0.625 and gives position 5.0, the cell's own
        // lower edge, which selects it whichever cell was current before.
        grid.setVerticalValue ((float) row / 8.0f);
        grid.setHorizontalValue ((float) column / 2.0f);
        grid.updateCurrentCell();
        EXPECT_EQ (grid.getCurrentRow(), row);
        EXPECT_EQ (grid.getCurrentColumn(), column);
        return grid.getCurrentNote();
    }
};

//==============================================================================
TEST_F (NoteMatrixLegacyTest, ALoadedGridGetsItsDefaultsAndThreeCombinations)
{
    auto grid = addGrid ({ { IDs::Tonic, 48 } });
    ASSERT_NE (grid, nullptr);
    const auto& node = grid->getTree();

    juce::StringArray names;

    for (int i = 0; i < node.getNumProperties(); ++i)
        names.add (node.getPropertyName (i).toString());

    // A tree keeps properties in the order they were added: Type and Tonic came with the node, and
    // the defaults follow.
    EXPECT_EQ (names.joinIntoString (","),
               "Type,Tonic,LabelColour,Mute,Solo,Name,MidiOutputPort,MidiChannel,Mode,NumColumns,NumRows,"
               "ColumnInterval,TonicRow,NoteLengthInMs,NoteVelocity,HorizontalInputMin,HorizontalInputMax,"
               "VerticalInputMin,VerticalInputMax,CurrentRow,CurrentColumn,InvertColumn");
    EXPECT_EQ (node[IDs::Name].toString(), "Note Matrix (Legacy)");
    EXPECT_EQ ((int) node[IDs::Tonic], 48);
    EXPECT_EQ ((int) node[IDs::NumRows], 9);
    EXPECT_EQ ((int) node[IDs::NumColumns], 3);
    EXPECT_EQ ((int) node[IDs::NoteLengthInMs], 300);
    EXPECT_EQ ((int) node[IDs::NoteVelocity], 100);
    EXPECT_EQ ((double) node[IDs::VerticalInputMax], 1.0);
    EXPECT_EQ ((int) node[IDs::InvertColumn], 0);
    EXPECT_TRUE (grid->isReady());

    juce::StringArray children;

    for (const auto& child : node)
        children.add (child.getType().toString());

    EXPECT_EQ (children.joinIntoString (","), "INSTRUMENTPARAMETERS,ROWINPUT,COLUMNINPUT,QUALIFIERLIST");
    EXPECT_EQ (grid->getCurrentRow(), 0);
    EXPECT_EQ (grid->getCurrentColumn(), 0);
}

TEST_F (NoteMatrixLegacyTest, TheDefaultGridLaysTheMajorScaleFromTheTonicRowUpAndAThirdAcross)
{
    auto grid = addGrid();

    // Notes count in scale degrees from the tonic at row 4, and a column adds four degrees. Row 8,
    // column 2 is degree 4 + 8 = 12, an octave and the sixth note: 60 + 12 + 9 = 81. Row 0 is
    // degree -4, the fourth note an octave down: 60 - 12 + 5 = 53.
    const struct
    {
        int row, column, note;
    } cells[] = { { 4, 0, 60 }, { 5, 0, 62 }, { 8, 0, 67 }, { 0, 0, 53 }, { 4, 1, 67 }, { 8, 2, 81 }, { 3, 2, 72 } };

    for (const auto& c : cells)
        EXPECT_EQ (noteAt (*grid, c.row, c.column), c.note) << "row " << c.row << " column " << c.column;
}

TEST_F (NoteMatrixLegacyTest, EachModeHasItsScaleAndAnUnknownModePlaysMiddleC)
{
    auto grid = addGrid ({ { IDs::TonicRow, 0 }, { IDs::ColumnInterval, 0 } });
    auto node = grid->getTree();

    // Degrees 0..8 up the rows from the tonic: a scale and its next octave's first two degrees.
    const struct
    {
        // With TonicRow at 0 the row number is the degree itself. Mode 7 moves by semitones, so
        // degree 7 is 67 and not the octave 72 that the seven-note scales reach there. Modes 9 and
        // -1 have no scale, and 60 comes out whatever the row.
        int mode;
        std::vector<int> notes;
    } modes[] = {
        { 0, { 60, 62, 64, 65, 67, 69, 71, 72, 74 } }, { 1, { 60, 62, 63, 65, 67, 69, 70, 72, 74 } },
        { 2, { 60, 61, 63, 65, 67, 68, 70, 72, 73 } }, { 3, { 60, 62, 64, 66, 67, 69, 71, 72, 74 } },
        { 4, { 60, 62, 64, 65, 67, 69, 70, 72, 74 } }, { 5, { 60, 62, 63, 65, 67, 68, 70, 72, 74 } },
        { 6, { 60, 61, 63, 65, 66, 68, 70, 72, 73 } }, { 7, { 60, 61, 62, 63, 64, 65, 66, 67, 68 } },
        { 8, { 60, 72, 79, 84, 88, 91, 96, 72, 84 } }, // its octave step is still 12
        { 9, { 60, 60, 60, 60, 60, 60, 60, 60, 60 } }, { -1, { 60, 60, 60, 60, 60, 60, 60, 60, 60 } },
    };

    for (const auto& m : modes)
    {
        node.setProperty (IDs::Mode, m.mode, nullptr);

        for (int row = 0; row < 9; ++row)
            EXPECT_EQ (noteAt (*grid, row, 0), m.notes[(size_t) row]) << "mode " << m.mode << " row " << row;
    }
}

TEST_F (NoteMatrixLegacyTest, NotesBeyondTheMidiRangeAreClampedAndTheRowMayLeaveTheGrid)
{
    // Row 8, column 2 lies 21 semitones above the tonic, and 120 + 21 = 141 is cut to 127.
    auto grid = addGrid ({ { IDs::Tonic, 120 } });
    EXPECT_EQ (noteAt (*grid, 8, 2), 127);

    grid->getTree().setProperty (IDs::Tonic, 2, nullptr);
    EXPECT_EQ (noteAt (*grid, 0, 0), 0) << "2 - 7 semitones";

    // Values outside the range give rows outside 0..8: row -4 is degree -8, the seventh two octaves down.
    grid->getTree().setProperty (IDs::Tonic, 60, nullptr);
    // -0.5 * 8 gives row -4. The column is still 0 from the noteAt() before, which the expected
    // note depends on: 60 + 11 - 24 = 47.
    grid->setVerticalValue (-0.5f);
    grid->updateCurrentCell();
    EXPECT_EQ (grid->getCurrentRow(), -4);
    EXPECT_EQ (grid->getCurrentNote(), 47);
}

TEST_F (NoteMatrixLegacyTest, ACellMovesOnlyOncePastItsEdgeByMoreThanTheHysteresis)
{
    // Only the way down is held back: 5.0 from row 4 moves up at once, while from row 5 a position
    // of 4.93 stays and 4.91 leaves, so the margin lies between 0.07 and 0.09 of a row. Rows are
    // not limited to the grid: -0.5 gives -1 and 9.2 gives 9.
    const struct
    {
        float position;
        int current, row;
    } rows[] = { { 4.5f, 4, 4 },  { 5.0f, 4, 5 }, { 4.93f, 5, 5 },  { 4.91f, 5, 4 },
                 { 5.07f, 5, 5 }, { 5.5f, 5, 5 }, { -0.5f, 0, -1 }, { 9.2f, 8, 9 } };

    for (const auto& r : rows)
        EXPECT_EQ (NoteMatrixLegacy::rowForPosition (r.position, r.current), r.row)
            << r.position << " from " << r.current;

    // Columns are held on the way down too, but a negative position differs: -0.5 gives 0 where a
    // row gives -1. Inverting turns the sign, so 1.5 becomes -1.
    const struct
    {
        float position;
        int current;
        bool inverted;
        int column;
    } columns[] = { { 1.0f, 0, false, 1 }, { -0.5f, 1, false, 0 }, { 1.95f, 2, false, 2 }, { 1.5f, 0, true, -1 } };

    for (const auto& c : columns)
        EXPECT_EQ (NoteMatrixLegacy::columnForPosition (c.position, c.current, c.inverted), c.column)
            << c.position << " from " << c.current;

    // An empty input range points nowhere, and the cell stays.
    EXPECT_EQ (NoteMatrixLegacy::rowForPosition (std::numeric_limits<float>::infinity(), 3), 3);
    EXPECT_EQ (NoteMatrixLegacy::rowForPosition (std::nanf (""), 3), 3);
    EXPECT_EQ (NoteMatrixLegacy::columnForPosition (std::nanf (""), 1, false), 1);

    // The operator % keeps the sign of the dividend, so -1 % 7 would be -1, which is no index into
    // a scale; here it is 6. A divisor of 0, undefined for %, gives 0.
    for (const auto& [value, divisor, remainder] :
         { std::tuple { 9, 7, 2 }, std::tuple { -1, 7, 6 }, std::tuple { -7, 7, 0 }, std::tuple { 5, 0, 0 } })
        EXPECT_EQ (NoteMatrixLegacy::positiveRemainder (value, divisor), remainder);
}

TEST_F (NoteMatrixLegacyTest, MovementsPlayEachNewCellOnceAndTheCellReachesTheNode)
{
    auto grid = addWiredGrid();
    // The channel sits in the low half of the status byte, counted from 0, so channel 3 starts
    // notes with 0x92 and ends them with 0x82.
    grid->getTree().setProperty (IDs::MidiChannel, 3, nullptr);

    // Row 0, column 0 at the start: the first movement that keeps the cell plays nothing.
    move (TestDevice::movement1, 0.005f);
    EXPECT_EQ (takeMidi(), "");

    const auto start = now();
    move (TestDevice::movement1, 4.0f / 8.0f);
    runFor (300);
    EXPECT_EQ (takeMidi(), "92 60 100 @" + juce::String (start) + ", 82 60 0 @" + juce::String (start + 300));

    move (TestDevice::movement1, 4.04f / 8.0f);
    EXPECT_EQ (takeMidi(), "") << "within the row";

    move (TestDevice::movement2, 0.5f);
    EXPECT_TRUE (takeMidi().startsWith ("92 67 100"));

    // A position of 4.93 from row 5 keeps it; 4.91 falls back to row 4.
    move (TestDevice::movement1, 5.0f / 8.0f);
    EXPECT_TRUE (takeMidi().startsWith ("92 69 100"));
    move (TestDevice::movement1, 4.93f / 8.0f);
    EXPECT_EQ (takeMidi(), "");
    move (TestDevice::movement1, 4.91f / 8.0f);
    EXPECT_TRUE (takeMidi().startsWith ("92 67 100"));

    settle();
    EXPECT_EQ ((int) grid->getTree()[IDs::CurrentRow], 4);
    EXPECT_EQ ((int) grid->getTree()[IDs::CurrentColumn], 1);
}

TEST_F (NoteMatrixLegacyTest, QualifiersGateMovementsButNotEventsAndTheSceneIsNotAsked)
{
    auto grid = addGrid();
    addInput (grid, IDs::ROWINPUT, TestDevice::movement1, DeviceInputType::Movement);
    addInput (grid, IDs::COLUMNINPUT, TestDevice::event1, DeviceInputType::Event);
    addInput (grid, IDs::QUALIFIERLIST, TestDevice::qualifier1, DeviceInputType::Qualifier);
    scene->setActive (false);
    deliverDue();
    EXPECT_EQ (takeMidi(), "") << "nothing is sent when the scene is left";

    // The rejected 0.5 must not move the cell either, or the event below would play 60 instead of
    // row 0's 53.
    move (TestDevice::movement1, 0.5f);
    EXPECT_EQ (takeMidi(), "") << "the qualifier is off";
    EXPECT_EQ (grid->getCurrentRow(), 0);

    move (TestDevice::event1, 1.0f);
    EXPECT_EQ (takeMidi().upToFirstOccurrenceOf (" @", false, false), "90 53 100") << "row 0's note, all the same";
    // Longer than the 300 ms note, so its end is taken away here and cannot turn up in the next
    // comparison.
    runFor (400);
    takeMidi();

    // The qualifier coming on is an event of its combination too.
    move (TestDevice::qualifier1, 1.0f);
    EXPECT_EQ (takeMidi().upToFirstOccurrenceOf (" @", false, false), "90 53 100");
    runFor (400);
    takeMidi();

    move (TestDevice::movement1, 0.51f);
    EXPECT_EQ (takeMidi().upToFirstOccurrenceOf (" @", false, false), "90 60 100") << "in an inactive scene";
    runFor (400);
    takeMidi();

    grid->getTree().setProperty (IDs::Mute, true, nullptr);
    move (TestDevice::movement1, 0.9f);
    move (TestDevice::event1, 0.0f);
    runFor (200);
    move (TestDevice::event1, 1.0f);
    EXPECT_EQ (takeMidi(), "") << "muted";
}

TEST_F (NoteMatrixLegacyTest, TheSetActionsStoreTheLastAcceptedInputValueAsABound)
{
    auto grid = addWiredGrid();
    auto node = grid->getTree();
    move (TestDevice::movement1, 0.75f);
    move (TestDevice::movement2, 0.25f);

    // sendPropertyChangeMessage() tells the tree's listeners of a change without storing a value,
    // so these properties act as commands. 0.75 and 0.25 are exact in binary, which lets the
    // stored doubles be compared for equality.
    node.sendPropertyChangeMessage (IDs::SetVerticalInputMax);
    node.sendPropertyChangeMessage (IDs::SetHorizontalInputMin);
    EXPECT_EQ ((double) node[IDs::VerticalInputMax], 0.75);
    EXPECT_EQ ((double) node[IDs::HorizontalInputMin], 0.25);
    EXPECT_EQ ((double) node[IDs::VerticalInputMin], 0.0);
    EXPECT_EQ ((double) node[IDs::HorizontalInputMax], 1.0);

    // The new bound counts at once: 0.75 is now the top row.
    move (TestDevice::movement1, 0.7499f);
    // 0.7499 / 0.75 * 8 is about 7.999, just short of row 8.
    EXPECT_EQ (grid->getCurrentRow(), 7);
    move (TestDevice::movement1, 0.75f);
    EXPECT_EQ (grid->getCurrentRow(), 8);

    // An empty range leaves the cell where it is.
    node.sendPropertyChangeMessage (IDs::SetVerticalInputMin);
    // Minimum and maximum are now both 0.75, the last value received, so 0.1 has no position
    // between them.
    move (TestDevice::movement1, 0.1f);
    EXPECT_EQ (grid->getCurrentRow(), 8);
}

TEST_F (NoteMatrixLegacyTest, ARemovedGridPlaysNothingOnceReleased)
{
    auto grid = addWiredGrid();
    std::weak_ptr<NoteMatrixLegacy> weak = grid;
    // The test's own reference has to go, or the weak pointer could not expire.
    grid = nullptr;

    Scene::removeInstrument (sceneTree.getChildWithName (IDs::INSTRUMENTLIST).getChild (0), nullptr);
    // The device thread has to work off the removal before the movement is sent, or the grid might
    // still receive it.
    drainDeviceThread();
    move (TestDevice::movement1, 0.9f);
    EXPECT_EQ (takeMidi(), "");

    runFor (SafeDeleter::sweepIntervalMs);
    EXPECT_TRUE (weak.expired());
}
