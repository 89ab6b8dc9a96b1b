/*
 * Turns movement values into cells of a note grid, and cells into MIDI notes. A movement stores
 * the value of its axis, updateCurrentCell scales both axes to grid positions, and a changed cell
 * is played at once from the settings of that moment. Settings come from the node through
 * refreshFromTree or valueTreePropertyChanged and are shared with the playing side as atomics. In
 * the other direction a new cell is stored, flagged by cellChanged and announced through the
 * mailbox, in that order, so that writeCurrentCell can copy it to the node.
 */
#include "music/NoteMatrixLegacy.h"

#include "core/ModelIDs.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"

#include <cmath>

namespace
{
// Keeps floor() of far-off positions within an int; any such cell plays a note clamped to 0-127 anyway.
constexpr double positionLimit = 1 << 20;

// Rounds down rather than towards zero, so -0.2 becomes -1 and not 0. Both callers rule out NaN
// and infinity first.
int floorOf (float position) noexcept
{
    return (int) std::floor (juce::jlimit (-positionLimit, positionLimit, (double) position));
}
} // namespace

//==============================================================================
NoteMatrixLegacy::NoteMatrixLegacy (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs)
    : Instrument (IDs::NOTEMATRIXLEGACY, "Note Matrix (Legacy)", scene),
      midi (midiOutputs),
      portIndex (MidiOutputManager::virtualPortIndex)
{
    declareProperty (IDs::Tonic, 60);
    declareProperty (IDs::Mode, 0);
    declareProperty (IDs::NumColumns, 3);
    declareProperty (IDs::NumRows, 9);
    declareProperty (IDs::ColumnInterval, 4);
    declareProperty (IDs::TonicRow, 4);
    declareProperty (IDs::NoteLengthInMs, 300);
    declareProperty (IDs::NoteVelocity, 100);
    declareProperty (IDs::HorizontalInputMin, 0.0);
    declareProperty (IDs::HorizontalInputMax, 1.0);
    declareProperty (IDs::VerticalInputMin, 0.0);
    declareProperty (IDs::VerticalInputMax, 1.0);
    declareProperty (IDs::CurrentRow, 0);
    declareProperty (IDs::CurrentColumn, 0);
    declareProperty (IDs::InvertColumn, 0);

    addRequiredChildType (IDs::ROWINPUT);
    addRequiredChildType (IDs::COLUMNINPUT);
    addRequiredChildType (IDs::QUALIFIERLIST);

    rowInput = std::make_shared<InputCombination> (getDeviceManager());
    columnInput = std::make_shared<InputCombination> (getDeviceManager());
    qualifiers = std::make_shared<InputCombination> (getDeviceManager());

    columnInput->addListener (this);
    rowInput->addListener (this);
    qualifiers->addListener (this);

    // Comes last: a refresh from the tree uses all three combinations, which must exist by then.
    setTree (node);
}

// Unregisters nothing itself: releaseOnDeviceThread takes this object off its inputs and has to
// run before this.
NoteMatrixLegacy::~NoteMatrixLegacy() = default;

const std::array<NoteMatrixLegacy::ScaleTable, NoteMatrixLegacy::numModes>& NoteMatrixLegacy::getScaleTables()
{
    // The position in this list is the Mode number, so reordering the entries would change the
    // scale that a stored Mode selects.
    static const std::array<ScaleTable, numModes> tables {
        ScaleTable { 7, { 0, 2, 4, 5, 7, 9, 11 } },                  // major
        ScaleTable { 7, { 0, 2, 3, 5, 7, 9, 10 } },                  // Dorian
        ScaleTable { 7, { 0, 1, 3, 5, 7, 8, 10 } },                  // Phrygian
        ScaleTable { 7, { 0, 2, 4, 6, 7, 9, 11 } },                  // Lydian
        ScaleTable { 7, { 0, 2, 4, 5, 7, 9, 10 } },                  // Mixolydian
        ScaleTable { 7, { 0, 2, 3, 5, 7, 8, 10 } },                  // natural minor
        ScaleTable { 7, { 0, 1, 3, 5, 6, 8, 10 } },                  // Locrian
        ScaleTable { 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }, // chromatic
        ScaleTable { 7, { 0, 12, 19, 24, 28, 31, 36 } },
    };

    return tables;
}

//==============================================================================
void NoteMatrixLegacy::setVerticalInputMin (float value) noexcept
{
    // The range is kept ready as max minus min, so each setter of a limit must renew it. With min
    // 1 and max 0 it is -1, which reverses the axis: a value of 0.25 then lies 0.75 of the way
    // along.
    verticalInputMin.store (value);
    verticalRange.store (verticalInputMax.load() - value);
}

void NoteMatrixLegacy::setVerticalInputMax (float value) noexcept
{
    verticalInputMax.store (value);
    verticalRange.store (value - verticalInputMin.load());
}

void NoteMatrixLegacy::setHorizontalInputMin (float value) noexcept
{
    horizontalInputMin.store (value);
    horizontalRange.store (horizontalInputMax.load() - value);
}

void NoteMatrixLegacy::setHorizontalInputMax (float value) noexcept
{
    horizontalInputMax.store (value);
    horizontalRange.store (value - horizontalInputMin.load());
}

int NoteMatrixLegacy::positiveRemainder (int value, int divisor) noexcept
{
    if (divisor < 1)
        return 0;

    // The % operator takes the sign of the dividend: -1 % 7 is -1, which is then moved up to 6.
    const auto r = value % divisor;
    return r < 0 ? r + divisor : r;
}

int NoteMatrixLegacy::rowForPosition (float position, int row) noexcept
{
    // An empty input range points nowhere: the row stays.
    if (! std::isfinite (position) || std::abs ((double) position - row) <= hysteresis)
        return row;

    // From row 3, a position of 2.95 is within the hysteresis and keeps the row, while 2.9 gets
    // here and gives row 2. The result is not limited to the grid: a value outside the input range
    // can give row -1 or a row past NumRows.
    return floorOf (position);
}

int NoteMatrixLegacy::columnForPosition (float position, int column, bool inverted) noexcept
{
    if (! std::isfinite (position) || std::abs ((double) position - column) <= hysteresis)
        return column;

    const auto k = juce::jmax (0, floorOf (position));
    // Inverted columns count down from 0: position 2.4 gives column -2, which at a ColumnInterval
    // of 4 lies 8 degrees lower.
    return inverted ? -k : k;
}

bool NoteMatrixLegacy::updateCurrentCell()
{
    // The factor is one less than the number of rows, so that the upper limit lands on the last
    // row: with limits 0 and 1 and 9 rows, 0.5 gives position 4 and 1.0 gives 8.
    const auto p =
        (verticalValue.load() - verticalInputMin.load()) / verticalRange.load() * (float) (numRows.load() - 1);
    const auto q =
        (horizontalValue.load() - horizontalInputMin.load()) / horizontalRange.load() * (float) (numColumns.load() - 1);

    const auto row = rowForPosition (p, currentRow.load());
    const auto column = columnForPosition (q, currentColumn.load(), invertColumn.load());

    const auto changed = row != currentRow.load() || column != currentColumn.load();

    if (changed)
    {
        currentRow.store (row);
        currentColumn.store (column);
        // Set after the row and the column, so that a reader who sees the flag also sees the cell.
        // The wake-up must follow the flag, or the message thread could find nothing to write.
        cellChanged.store (true, std::memory_order_release);
        mailbox.wake();
    }

    return changed;
}

int NoteMatrixLegacy::getNoteForDegree (int degree, const ScaleTable& table) const noexcept
{
    // Degree -1 in major on tonic 60 has index 6 and octave (-1 - 6) / 7 = -1, which gives 11 + 60
    // - 12 = 59.
    const auto n = table.size;
    const auto index = positiveRemainder (degree, n);
    const auto octave = (degree - index) / n; // floor division: the remainder is never negative

    return table.offsets[(size_t) index] + tonic.load() + 12 * octave;
}

int NoteMatrixLegacy::getCurrentNote() const noexcept
{
    const auto m = mode.load();

    if (! juce::isPositiveAndBelow (m, numModes))
        return 60;

    // In 64 bits, so that no setting can overflow the degree before the clamp.
    const auto degree =
        (juce::int64) currentRow.load() - tonicRow.load() + (juce::int64) currentColumn.load() * columnInterval.load();
    // The bound keeps 12 * octave far inside an int. In ordinary use, row 5 with TonicRow 4,
    // column 1 and ColumnInterval 4 gives degree 5, which in major on tonic 60 is note 69.
    const auto limited = (int) juce::jlimit ((juce::int64) -100000, (juce::int64) 100000, degree);

    return juce::jlimit (0, 127, getNoteForDegree (limited, getScaleTables()[(size_t) m]));
}

//==============================================================================
void NoteMatrixLegacy::refreshFromTree()
{
    if (! tree.isValid())
        return;

    // From here until ready is 1 again, mayPlay turns away new movements and events, so that none
    // starts on a half-loaded mix of settings.
    ready.store (0);

    setNumColumns ((int) tree[IDs::NumColumns]);
    setMode ((int) tree[IDs::Mode]);
    setTonic ((int) tree[IDs::Tonic]);
    setColumnInterval ((int) tree[IDs::ColumnInterval]);
    setTonicRow ((int) tree[IDs::TonicRow]);
    setNoteLengthMs ((int) tree[IDs::NoteLengthInMs]);
    setNoteVelocity ((int) tree[IDs::NoteVelocity]);
    setNumRows ((int) tree[IDs::NumRows]);
    setHorizontalInputMin ((float) (double) tree[IDs::HorizontalInputMin]);
    setHorizontalInputMax ((float) (double) tree[IDs::HorizontalInputMax]);
    setVerticalInputMin ((float) (double) tree[IDs::VerticalInputMin]);
    setVerticalInputMax ((float) (double) tree[IDs::VerticalInputMax]);
    midiChannel.store ((int) tree[IDs::MidiChannel]);
    mute.store ((bool) tree[IDs::Mute]);
    solo.store ((bool) tree[IDs::Solo]);
    invertColumn.store ((int) tree[IDs::InvertColumn] != 0);

    rowInput->setTree (tree.getChildWithName (IDs::ROWINPUT));
    columnInput->setTree (tree.getChildWithName (IDs::COLUMNINPUT));
    qualifiers->setTree (tree.getChildWithName (IDs::QUALIFIERLIST));

    ready.store (1);
}

void NoteMatrixLegacy::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (node != tree)
        return;

    const auto value = node[property];

    // The four Set... properties act as triggers: whatever their new value, they copy the last
    // stored input value into a limit property, and the change of that property updates the limit.
    // CurrentRow and CurrentColumn match no branch, so writeCurrentCell sets off nothing here.
    if (property == IDs::Tonic)
        setTonic ((int) value);
    else if (property == IDs::Mode)
        setMode ((int) value);
    else if (property == IDs::NoteLengthInMs)
        setNoteLengthMs ((int) value);
    else if (property == IDs::NoteVelocity)
        setNoteVelocity ((int) value);
    else if (property == IDs::NumRows)
        setNumRows ((int) value);
    else if (property == IDs::TonicRow)
        setTonicRow ((int) value);
    else if (property == IDs::ColumnInterval)
        setColumnInterval ((int) value);
    else if (property == IDs::MidiChannel)
        midiChannel.store ((int) value);
    else if (property == IDs::InvertColumn)
        invertColumn.store ((int) value != 0);
    else if (property == IDs::Mute)
        mute.store ((bool) value);
    else if (property == IDs::Solo)
        solo.store ((bool) value);
    else if (property == IDs::HorizontalInputMin)
        setHorizontalInputMin ((float) (double) value);
    else if (property == IDs::HorizontalInputMax)
        setHorizontalInputMax ((float) (double) value);
    else if (property == IDs::VerticalInputMin)
        setVerticalInputMin ((float) (double) value);
    else if (property == IDs::VerticalInputMax)
        setVerticalInputMax ((float) (double) value);
    else if (property == IDs::SetVerticalInputMin)
        tree.setProperty (IDs::VerticalInputMin, (double) verticalValue.load(), nullptr);
    else if (property == IDs::SetVerticalInputMax)
        tree.setProperty (IDs::VerticalInputMax, (double) verticalValue.load(), nullptr);
    else if (property == IDs::SetHorizontalInputMin)
        tree.setProperty (IDs::HorizontalInputMin, (double) horizontalValue.load(), nullptr);
    else if (property == IDs::SetHorizontalInputMax)
        tree.setProperty (IDs::HorizontalInputMax, (double) horizontalValue.load(), nullptr);
}

void NoteMatrixLegacy::writeCurrentCell()
{
    // Clearing the flag before reading the cell loses no move: one that lands in between sets the
    // flag again and wakes the mailbox once more.
    if (! cellChanged.exchange (false, std::memory_order_acquire) || ! tree.isValid())
        return;

    tree.setProperty (IDs::CurrentRow, currentRow.load(), nullptr);
    tree.setProperty (IDs::CurrentColumn, currentColumn.load(), nullptr);
}

//==============================================================================
bool NoteMatrixLegacy::mayPlay() const noexcept
{
    // The scene's activity is not asked: the grid plays in any scene.
    return ready.load() == 1 &&
           Instrument::muteAndSoloAllow (mute.load (std::memory_order_relaxed), solo.load (std::memory_order_relaxed));
}

void NoteMatrixLegacy::playCurrentNote()
{
    // A note-on of velocity 0 is a note-off: it would end a note still sounding, and start none.
    if (noteVelocity.load (std::memory_order_relaxed) <= 0)
        return;

    midi.sendNoteWithLength (portIndex, midiChannel.load (std::memory_order_relaxed), getCurrentNote(),
                             noteVelocity.load (std::memory_order_relaxed),
                             noteLengthMs.load (std::memory_order_relaxed));
}

void NoteMatrixLegacy::movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value)
{
    // A movement turned away here is not stored either, so the cell stays where the last accepted
    // value put it.
    if (! mayPlay() || ! qualifiers->allInputsActive())
        return;

    if (combination == rowInput)
        verticalValue.store (value);
    else if (combination == columnInput)
        horizontalValue.store (value);
    else
        return;

    // The other axis takes part with its last stored value. A movement that stays within the cell
    // sends nothing.
    if (updateCurrentCell())
        playCurrentNote();
}

void NoteMatrixLegacy::eventReceived (const std::shared_ptr<InputCombination>&, float)
{
    // The event's own value is not used. Before any movement the cell is row 0, column 0, which
    // with the default settings is degree -4 and note 53.
    if (mayPlay())
        playCurrentNote();
}

//==============================================================================
void NoteMatrixLegacy::prepareForDeletion()
{
    SafelyDeleted::prepareForDeletion();

    for (auto* combination : { &rowInput, &columnInput, &qualifiers })
        (*combination)->setBeingDeleted();
}

void NoteMatrixLegacy::releaseOnDeviceThread()
{
    // Undoes the constructor's addListener calls. The list holds pointers to the members, so the
    // loop copies no shared_ptr.
    for (auto* combination : { &rowInput, &columnInput, &qualifiers })
    {
        (*combination)->removeListener (this);
        (*combination)->removeAllInputIdentifiers();
    }
}
