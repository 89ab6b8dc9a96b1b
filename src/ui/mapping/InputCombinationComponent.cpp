/*
 * Turns dropped device inputs into children of a combination tree and shows that tree as one
 * column per device. The tree is the source of truth: edits go to it, and rebuildRows then
 * discards the columns and makes new ones. The selection holds raw pointers to slots inside those
 * columns, so it is emptied before they go. A drag passes through enter, then exit or drop, and
 * the two flags it sets decide what the paint methods draw. Keyboard focus is taken after a
 * selection or a drop, so that Delete acts on the slots here.
 */
#include "ui/mapping/InputCombinationComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceInputEvent.h"
#include "engine/KorvelEngine.h"
#include "model/InputCombination.h"
#include "ui/DeleteKey.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/DashedRoundedOutline.h"
#include "ui/sidebar/DeviceInputDragDescription.h"

#include <algorithm>

namespace
{
constexpr int eventKind = (int) DeviceInputType::Event;
constexpr int qualifierKind = (int) DeviceInputType::Qualifier;
constexpr int movementKind = (int) DeviceInputType::Movement;

constexpr int columnWidth = 100, columnGap = 5, columnPitch = columnWidth + columnGap;

// Looked up afresh on each call, so the result can be invalid once the device is gone; its
// properties then read as empty.
juce::ValueTree findDeviceTree (const DeviceInputCombinationComponent& column)
{
    return column.getEngine().devices().getDeviceTreeWithUniqueId (column.getDeviceUniqueId());
}

int kindColourId (int kind)
{
    switch (kind)
    {
        case eventKind: return ColourIds::events;
        case qualifierKind: return ColourIds::teal;
        case movementKind: return ColourIds::pink;
        default: return ColourIds::events;
    }
}
} // namespace

InputCombinationComponent::InputCombinationComponent (KorvelEngine& engineToUse, bool allowEvents, bool allowQualifiers,
                                                      bool allowMovement)
    : engine (engineToUse)
{
    // The order of these additions is the order in which the refusal message lists the kinds. The
    // hint drawn by paint has an order of its own.
    if (allowEvents)
        allowedTypes.add (eventKind);

    if (allowQualifiers)
        allowedTypes.add (qualifierKind);

    if (allowMovement)
        allowedTypes.add (movementKind);

    // Needed for the delete keys: without it the component could not take the focus that
    // takeKeyboardFocus asks for.
    setWantsKeyboardFocus (true);
    setTooltip (Tooltips::getTooltip (47));
}

InputCombinationComponent::~InputCombinationComponent()
{
    tree.removeListener (this);
    selection.deselectAll();
}

void InputCombinationComponent::setInputCombination (juce::ValueTree combination)
{
    // The listener belongs to this ValueTree object, so it comes off before the object is pointed
    // at another node and goes on again afterwards. An invalid combination is accepted and gives
    // an area without columns.
    tree.removeListener (this);
    tree = std::move (combination);
    tree.addListener (this);
    rebuildRows();
}

int InputCombinationComponent::getWidthForColumns (int numColumns) noexcept
{
    // Two columns would need 105 * 2 + 10 = 220 and so get the minimum of 250; three get 105 * 3 +
    // 10 = 325.
    return std::max (250, columnPitch * numColumns + 10);
}

//==============================================================================
void InputCombinationComponent::addDroppedInput (int deviceUniqueId, const juce::Identifier& inputId, int kind)
{
    const auto deviceTree = engine.devices().getDeviceTreeWithUniqueId (deviceUniqueId);

    // An input of an unknown device is dropped silently, since its type could not be stored with
    // it.
    if (! deviceTree.isValid())
        return;

    if (allowedTypes.contains (kind))
    {
        // The device type comes from the device's own tree, not from the caller. A node added here
        // triggers valueTreeChildAdded and thus a rebuild, so slot pointers taken before this call
        // must not be used after it.
        InputCombination::addInputToTree (engine.devices(), tree, deviceUniqueId,
                                          deviceTree[IDs::DeviceType].toString(), inputId.toString(), kind);
        return;
    }

    AlertSpec spec;
    spec.title = "Korvel";
    spec.message = makeRefusalMessage();
    spec.buttons = { { "OK", 1 } };
    engine.getAlerts().show (spec, {});
}

juce::String InputCombinationComponent::makeRefusalMessage() const
{
    // A single allowed kind is named within the sentence; several are listed one to a line.
    if (allowedTypes.size() == 1)
        return "This input combination box only allows " + getInputTypeName (allowedTypes.getFirst()) + " inputs";

    juce::String message ("Please only add the following input types to this input combination box: \n\n");

    for (auto kind : allowedTypes)
        message << getInputTypeName (kind) << "\n";

    return message;
}

void InputCombinationComponent::rebuildRows()
{
    // The selection holds raw pointers to the slots about to go.
    selection.deselectAll();

    // The child links are cut before the columns are released, as the parent holds its children by
    // plain pointer.
    for (auto& column : columns)
        removeChildComponent (column.get());

    columns.clear();

    if (tree.isValid())
    {
        juce::Array<int> deviceIds;

        // One id per device, in order of first appearance: inputs of devices 7, 3, 7 give two
        // columns, 7 and 3, before sorting.
        for (const auto& child : tree)
            deviceIds.addIfNotAlreadyThere ((int) child[IDs::DeviceUniqueId]);

        for (auto id : deviceIds)
        {
            auto column = std::make_shared<DeviceInputCombinationComponent> (*this, tree, id);
            addAndMakeVisible (*column);
            columns.push_back (std::move (column));
        }

        // Moves the shared pointers, not the components. Being stable, it leaves columns that
        // compare equal in the order in which their devices first appear in the tree.
        std::stable_sort (columns.begin(), columns.end(), compareRows);
    }

    setBounds (getX(), getY(), getWidthForColumns ((int) columns.size()), getHeight());
    repaint();
    // setBounds calls resized itself when the size changes, but new columns often leave the width
    // as it was, and they would then stay without bounds.
    resized();
}

bool InputCombinationComponent::compareRows (const std::shared_ptr<DeviceInputCombinationComponent>& a,
                                             const std::shared_ptr<DeviceInputCombinationComponent>& b)
{
    const auto treeA = findDeviceTree (*a);
    const auto treeB = findDeviceTree (*b);

    // A device that is gone has no type, and so follows every device that is still there.
    const auto typeA = treeA[IDs::DeviceType].toString();
    const auto typeB = treeB[IDs::DeviceType].toString();

    if (typeA != typeB)
        return typeA.compare (typeB) > 0;

    // Within a type, a device without a hand follows those with one, so that the order stays consistent.
    const auto handedA = treeA.hasProperty (IDs::Hand);
    const auto handedB = treeB.hasProperty (IDs::Hand);

    if (handedA != handedB)
        return handedA;

    // Hand 0 goes before Hand 1. Two devices without a hand compare as equal: false both ways
    // round, as a strict ordering for the sort requires.
    return handedA && (int) treeA[IDs::Hand] < (int) treeB[IDs::Hand];
}

void InputCombinationComponent::toggleInputSelection (DeviceInputComponent* slot, bool addToSelection)
{
    // A click on a selected slot deselects just that one, even without adding: with A and B
    // selected, clicking B leaves A. A plain click on an unselected C leaves C alone selected.
    if (selection.isSelected (slot))
        selection.deselect (slot);
    else if (addToSelection)
        selection.addToSelection (slot);
    else
        selection.selectOnly (slot);

    takeKeyboardFocus();
    repaint();
}

void InputCombinationComponent::takeKeyboardFocus()
{
    // JUCE expects a component to be on screen when it grabs the focus, and a hidden one could not
    // receive it.
    if (! isShowing())
        return;

    grabKeyboardFocus();

    // A drag's image is a window of its own that takes the keyboard focus while it lasts. When the system hands the
    // focus back to the main window, later, the window gives it to the component it saw focused last before that
    // (the canvas, say), which would then take Delete and remove the whole mapping input. Make that this area.
    if (auto* peer = getPeer(); peer != nullptr && hasKeyboardFocus (false))
    {
        // The loss call makes the window record the focused component, and the gain call gives the
        // focus straight back to it. Both therefore come after the grab, in this order, and are
        // skipped when the grab did not succeed.
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

//==============================================================================
void InputCombinationComponent::mouseDown (const juce::MouseEvent&)
{
    // Reached by clicks on the area itself, outside the columns, so a click on empty space clears
    // the selection.
    selection.deselectAll();
    repaint();
}

bool InputCombinationComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (! isUnmodifiedDeleteKey (key))
        return false;

    // Slots go with the rebuild: take their nodes first.
    juce::Array<juce::ValueTree> doomed;

    for (auto* slot : selection)
        doomed.add (slot->getInputTree());

    // The parent check skips a node that no longer belongs to this combination. Null as undo
    // manager keeps the removal out of the undo history.
    for (auto& node : doomed)
        if (node.getParent() == tree)
            tree.removeChild (node, nullptr);

    // Removal is not among the tree changes this class listens for, so the columns are rebuilt
    // here. The key counts as handled even with nothing selected, which keeps Delete from reaching
    // a parent.
    rebuildRows();
    return true;
}

void InputCombinationComponent::resized()
{
    // Columns start at x = 5, 110 and 215. At a width of 325 the inset leaves 315, exactly three
    // columns with their gaps; the min calls shrink a column that finds less room.
    auto area = getLocalBounds().reduced (5);
    area.removeFromTop (5);

    for (auto& column : columns)
    {
        column->setBounds (area.removeFromLeft (std::min (columnWidth, area.getWidth())));
        area.removeFromLeft (std::min (columnGap, area.getWidth()));
    }
}

//==============================================================================
void InputCombinationComponent::paint (juce::Graphics& g)
{
    // The hint is for an empty box at rest; during a drag the dashed outline takes its place.
    if (! columns.empty() || dragging)
        return;

    auto area = getLocalBounds().reduced (55, 36);
    const auto textColour = getThemedColour (22, 40);

    g.setFont (juce::Font (12.0f));
    g.setColour (textColour);
    g.drawText ("Drop device inputs here", area.removeFromTop (16), juce::Justification::centred);
    area.removeFromTop (10);
    g.drawText ("Valid types:", area.removeFromTop (16), juce::Justification::centred);
    area.removeFromTop (10);

    const struct
    {
        int kind;
        const char* name;
    } typeLines[] = { { eventKind, "Event" }, { movementKind, "Movement" }, { qualifierKind, "Qualifier" } };

    auto first = true;

    for (const auto& line : typeLines)
    {
        if (! allowedTypes.contains (line.kind))
            continue;

        // The gap goes between lines, not before the first one drawn, which need not be the first
        // in the table.
        if (! first)
            area.removeFromTop (6);

        first = false;
        auto row = area.removeFromTop (16);

        g.setColour (getColourForId (kindColourId (line.kind)));
        g.fillRect (row.removeFromLeft (3));
        row.removeFromLeft (4);

        g.setColour (textColour);
        g.drawText (line.name, row, juce::Justification::centredLeft);
    }
}

void InputCombinationComponent::paintOverChildren (juce::Graphics& g)
{
    if (newColumn)
    {
        if (columns.empty())
            drawDashedRoundedOutline (g, juce::Rectangle<int> (5, 5, std::max (0, std::min (getWidth() - 10, 100)),
                                                               std::max (0, getHeight() - 10))
                                             .toFloat());
        else
            drawDashedRoundedOutline (g, columns.back()->getBounds().translated (columnPitch, 0).toFloat());
    }

    g.setColour (juce::Colour (0xffd3d3d3));

    // Slots sit inside the columns, so their bounds are converted to this component's coordinates.
    // Drawing over the children keeps the frame from being covered by them.
    for (auto* slot : selection)
        g.drawRoundedRectangle (getLocalArea (slot, slot->getLocalBounds()).toFloat(), 6.0f, 1.0f);
}

//==============================================================================
bool InputCombinationComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return DeviceInputDragDescription::isDeviceInput (details.description);
}

void InputCombinationComponent::itemDragEnter (const SourceDetails& details)
{
    // Checked before the array is dereferenced, since getArray gives null for a description that
    // is no array.
    if (! DeviceInputDragDescription::isDeviceInput (details.description))
        return;

    const auto& values = *details.description.getArray();
    const auto deviceId = (int) values[DeviceInputDragDescription::deviceIdIndex];
    const auto kind = (int) values[DeviceInputDragDescription::kindIndex];
    const auto group = (int) values[DeviceInputDragDescription::groupIndex];

    dragging = true;
    newColumn = false;

    // Each column gets the call, also those of other devices, and works out its own preview from
    // the device id, kind and group.
    for (auto& column : columns)
        column->previewDrop (deviceId, kind, group);

    // With no columns at all none_of is true, so the first input dropped into an empty box is
    // announced by an outline too.
    newColumn = std::none_of (columns.begin(), columns.end(),
                              [deviceId] (const auto& column) { return column->getDeviceUniqueId() == deviceId; });
    repaint();
}

void InputCombinationComponent::itemDragMove (const SourceDetails&) {}

void InputCombinationComponent::itemDragExit (const SourceDetails&)
{
    dragging = false;
    newColumn = false;

    for (auto& column : columns)
        column->clearPreview();

    repaint();
}

void InputCombinationComponent::itemDropped (const SourceDetails& details)
{
    if (! DeviceInputDragDescription::isDeviceInput (details.description))
        return;

    const auto& values = *details.description.getArray();
    const auto inputId = values[DeviceInputDragDescription::inputIdIndex].toString();

    // JUCE may not call itemDragExit after a drop, so the drag state is cleared here as well. The
    // column previews go with the columns in the rebuild below.
    dragging = false;
    newColumn = false;

    // An empty identifier names no input (and makes no identifier).
    if (inputId.isNotEmpty())
        addDroppedInput ((int) values[DeviceInputDragDescription::deviceIdIndex], inputId,
                         (int) values[DeviceInputDragDescription::kindIndex]);

    // Runs even when the input was refused or its identifier was empty, so that no preview is left
    // behind.
    rebuildRows();

    // What was dragged here is edited here next (a double-click in the sidebar, which has no source, leaves the
    // focus in its list).
    if (details.sourceComponent != nullptr)
        takeKeyboardFocus();
}

//==============================================================================
void InputCombinationComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Compares a property name, not a node type: ordinary property edits on the inputs do not
    // rebuild the columns.
    if (property == IDs::INPUTCOMBINATION)
        rebuildRows();
}

void InputCombinationComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // Hears additions from outside the drop area too, so the columns follow when other code adds
    // an input to this combination.
    if (child.hasType (IDs::INPUTIDENTIFIER))
        rebuildRows();
}
