#include "ui/sidebar/DeviceInputListModels.h"

#include "devices/DeviceManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/MappingInputInspectorComponent.h"
#include "ui/music/InstrumentInspectorComponent.h"

namespace
{
constexpr int deviceInputsTooltip = 22;
constexpr float rowTextHeight = 12.0f;
constexpr int arrowWidth = 8, arrowGap = 4;

void fillSelectedRow (juce::Graphics& g, juce::Rectangle<int> area, bool selected)
{
    if (selected)
    {
        g.setColour (getThemedColour (28, 35));
        g.fillRect (area);
    }

    g.setColour (selected ? getThemedColour (21, 20) : getThemedColour (23, 39));
}

/** The stripe colour of an input kind; qualifier sets, which have no colour of their own, take the blue. */
juce::Colour inputTypeColour (int inputType)
{
    switch (inputType)
    {
        case 1: return getColourForId (ColourIds::events);
        case 2: return getColourForId (ColourIds::teal);
        case 3: return getColourForId (ColourIds::pink);
        default: return getColourForId (ColourIds::blue);
    }
}
} // namespace

//==============================================================================
ArrowIconOwner::ArrowIconOwner (const Engine& engine)
{
    auto& icons = UserInterfaceServices::service<ondo::Icons> (engine);
    const juce::String name ("keyboard_arrow_right_24px");
    darkOff = icons.getIcon (name, getColourForId (39));
    darkOn = icons.getIcon (name, getColourForId (20));
    lightOff = icons.getIcon (name, getColourForId (23));
    lightOn = icons.getIcon (name, getColourForId (21));
}

void ArrowIconOwner::drawArrow (juce::Graphics& g, juce::Rectangle<int> area, bool selected) const
{
    const auto& icon = isLightTheme() ? (selected ? lightOn : lightOff) : (selected ? darkOn : darkOff);

    if (icon == nullptr)
        return;

    const juce::Rectangle<int> box (area.getRight() - arrowWidth, area.getCentreY() - 4, arrowWidth, 8);
    icon->drawWithin (g, box.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void paintSelectorRow (juce::Graphics& g, const juce::String& text, int width, int height, bool selected,
                       const ArrowIconOwner& arrows)
{
    const juce::Rectangle<int> area (5, 0, juce::jmax (width - 10, 0), height);
    fillSelectedRow (g, { 0, 0, width, height }, selected);
    g.setFont (rowTextHeight);

    // The text stops short of the arrow at the right, which drawArrow places in the area's last 8 pixels.
    g.drawFittedText (text, area.withTrimmedRight (juce::jmin (area.getWidth(), arrowWidth + arrowGap)),
                      juce::Justification::centredLeft, 1);
    arrows.drawArrow (g, area, selected);
}

//==============================================================================
DeviceListBoxModel::DeviceListBoxModel (const Engine& engine, DeviceManager& devicesToList)
    : ArrowIconOwner (engine),
      devices (devicesToList),
      deviceManagerTree (devices.getDeviceManagerTree())
{
}

int DeviceListBoxModel::getNumRows()
{
    // Only devices that are there: the project may keep one of a kind this program does not have.
    rows.clear();
    for (const auto& child : deviceManagerTree)
        if (devices.getDeviceWithUniqueId (child[IDs::DeviceUniqueId]) != nullptr)
            rows.push_back (child);

    return (int) rows.size();
}

juce::ValueTree DeviceListBoxModel::getNodeForRow (int row) const
{
    return juce::isPositiveAndBelow (row, rows.size()) ? rows[(size_t) row] : juce::ValueTree();
}

juce::String DeviceListBoxModel::getNameForRow (int row) { return getNodeForRow (row)[IDs::UserDeviceName].toString(); }

void DeviceListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintSelectorRow (g, getNameForRow (row), width, height, selected, *this);
}

void DeviceListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    const auto device = getNodeForRow (lastRowSelected);
    selectedDeviceId = device.isValid() ? (int) device[IDs::DeviceUniqueId] : -1;
    sendChangeMessage();
}

juce::String DeviceListBoxModel::getTooltipForRow (int) { return Tooltips::getTooltip (deviceInputsTooltip); }

//==============================================================================
void InputSetListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    paintSelectorRow (g, setNames[row], width, height, selected, *this);
}

void InputSetListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    selectedSet = lastRowSelected;
    sendChangeMessage();
}

juce::String InputSetListBoxModel::getTooltipForRow (int) { return Tooltips::getTooltip (deviceInputsTooltip); }

void InputSetListBoxModel::setDevice (const Device& device)
{
    setNames.clear();

    for (int i = 0; i < device.getNumInputGroups(); ++i)
        setNames.add (device.getInputGroupName (i));
}

void InputSetListBoxModel::clear()
{
    selectedSet = -1;
    setNames.clear();
}

//==============================================================================
juce::String InputListBoxModel::getNameForRow (int row)
{
    return juce::isPositiveAndBelow (row, (int) entries.size()) ? entries[(size_t) row].text : juce::String();
}

void InputListBoxModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    const auto& entry = entries[(size_t) row];
    const auto stripe = juce::jmin (2, width);

    g.setColour (inputTypeColour (entry.inputType));
    g.fillRect (0, 1, stripe, juce::jmax (height - 2, 0));

    fillSelectedRow (g, { stripe, 0, width - stripe, height }, selected);
    g.setFont (rowTextHeight);
    g.drawText (entry.text, juce::Rectangle<int> (stripe + 5, 0, juce::jmax (width - stripe - 10, 0), height),
                juce::Justification::centredLeft, true);
}

void InputListBoxModel::listBoxItemClicked (int row, const juce::MouseEvent&) { selectedRowsChanged (row); }

void InputListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    chosenRow = lastRowSelected;

    if (onSelectionChanged)
        onSelectionChanged (lastRowSelected);
}

void InputListBoxModel::deleteKeyPressed (int lastRowSelected)
{
    if (onDeleteKey)
        onDeleteKey (lastRowSelected);
}

void InputListBoxModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto shown = UserInterfaceServices::service<InspectorContainerComponent> (engine).getCurrentInspector();

    auto* mappingInputPage = dynamic_cast<MappingInputInspectorComponent*> (shown.get());
    auto* instrumentPage = dynamic_cast<InstrumentInspectorComponent*> (shown.get());

    if (mappingInputPage == nullptr && instrumentPage == nullptr)
        return;

    chosenRow = row;
    const auto description = makeDragDescription();

    if (description.isVoid())
        return;

    // The input joins what the page edits, exactly as if it had been dropped on its "Inputs" panel.
    if (mappingInputPage != nullptr)
        mappingInputPage->itemDropped ({ description, nullptr, {} });
    else
        instrumentPage->inputDropped ({ description, nullptr, {} });
}

juce::var InputListBoxModel::getDragSourceDescription (const juce::SparseSet<int>&) { return makeDragDescription(); }

juce::String InputListBoxModel::getTooltipForRow (int) { return Tooltips::getTooltip (deviceInputsTooltip); }

void InputListBoxModel::showInputsOfSet (const Device& device, int set)
{
    deviceUniqueId = device.getUniqueId();

    if (set != setIndex)
    {
        setIndex = set;

        if (onSelectionChanged)
            onSelectionChanged (set);
    }

    entries.clear();

    if (set < device.getNumInputGroups())
        for (const auto& input : device.getInputsInGroup (set))
            entries.push_back ({ input->getName(), input->getKind() });
}

void InputListBoxModel::clear()
{
    entries.clear();
    chosenRow = -1;
}

juce::var InputListBoxModel::makeDragDescription() const
{
    if (deviceUniqueId == -1 || setIndex == -1 || chosenRow == -1)
        return {};

    const auto device = devices.getDeviceWithUniqueId (deviceUniqueId);

    if (device == nullptr)
        return {};

    juce::Array<juce::var> description;

    if (setIndex < device->getNumInputGroups())
    {
        const auto inputs = device->getInputsInGroup (setIndex);

        if (juce::isPositiveAndBelow (chosenRow, inputs.size()))
        {
            const auto& input = inputs.getReference (chosenRow);
            description = { "DeviceInput", deviceUniqueId, input->getKind(), input->getIdentifier().toString(),
                            setIndex };
        }
    }

    return description;
}
