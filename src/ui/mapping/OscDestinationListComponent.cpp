/*
 * Shows the children of the destination list as table rows and keeps the two in step. The add
 * button and a confirmed deletion change only the tree; the child-added and child-removed
 * callbacks then make the table ask for its rows again. Each editable cell shares a juce::Value
 * with a property of its row's node, so a typed edit reaches the tree with no further code here.
 * All these changes pass a null undo manager or go through the manager service.
 */
#include "ui/mapping/OscDestinationListComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "outputs/OscDestinationManager.h"
#include "outputs/OutputIDs.h"
#include "ui/OscPorts.h"
#include "ui/look/IPAddressLabel.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

namespace
{
/** The port cell: a number box drawn without its outline, also after a change of look-and-feel. */
class PortCell final : public IntegerNumberBox
{
public:
    PortCell()
    {
        setRange (OscPorts::lowest, OscPorts::highest, {});
        applyCellColours();
    }

    void lookAndFeelChanged() override
    {
        // The base class handles the change first, so that the transparent colours and the
        // centring are the last to be set.
        IntegerNumberBox::lookAndFeelChanged();
        applyCellColours();
    }

private:
    void applyCellColours()
    {
        label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
        label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
        label.setJustificationType (juce::Justification::centred);
    }
};

// Asks before removing a destination. The callback holds copies of both trees, which share their
// nodes with the originals and keep them alive, and it doesn't capture the component.
void askToDelete (Engine& engine, juce::ValueTree list, juce::ValueTree destination)
{
    AlertSpec spec;
    spec.title = "Delete OSC Destination";
    spec.message = "Are you sure you want to delete this OSC destination?";
    spec.buttons = { { "OK", 1 }, { "Cancel", 0 } };

    // The answer may come after the window has closed: it needs only the list, which the manager keeps.
    engine.getAlerts().show (spec,
                             [list, destination] (int result) mutable
                             {
                                 // The destination may have left the list while the question was
                                 // open. If two questions are open for one row and both get OK,
                                 // the second finds index -1 and does nothing.
                                 if (result == 1 && list.indexOf (destination) >= 0)
                                     list.removeChild (destination, nullptr);
                             });
}
} // namespace

OscDestinationListComponent::OscDestinationListComponent (Engine& engineToUse)
    : engine (engineToUse),
      addButton ("add_24px", 0.5f, StyleNames::buttonPrimary)
{
    list = engine.service<OscDestinationManager>().destinations;
    // JUCE attaches a listener to this ValueTree object and not to the shared node, so the tree is
    // first copied into the member, which lives as long as the component.
    list.addListener (this);

    table.setModel (this);
    table.updateContent();
    addAndMakeVisible (table);

    addAndMakeVisible (addButton);
    addButton.onClick = [this] { engine.service<OscDestinationManager>().addNewDestination(); };

    table.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    // Leaving out the sortable and draggable flags keeps the columns in this order. The ids don't
    // follow the positions: the delete column comes first but has id 4.
    constexpr auto fixed = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::appearsOnColumnMenu;
    auto& header = table.getHeader();
    header.addColumn ({}, deleteColumn, 20, 20, -1, fixed);
    header.addColumn ("Destination Name", nameColumn, 200, 30, -1, fixed | juce::TableHeaderComponent::resizable);
    header.addColumn ("IP Address", ipAddressColumn, 80, 30, -1, fixed);
    header.addColumn ("Port", portColumn, 60, 30, -1, fixed);
    header.setColour (juce::TableHeaderComponent::textColourId, getThemedColour (22, 39));

    // Sizing comes last because it calls resized(), which places the table and the button.
    setSize (450, 400);
}

OscDestinationListComponent::~OscDestinationListComponent()
{
    list.removeListener (this);
    // The table drops its pointer to this model before it is itself destroyed.
    table.setModel (nullptr);
}

int OscDestinationListComponent::getNumRows() { return list.isValid() ? list.getNumChildren() : 0; }

// Rows show no background and no selection: the cells are child components that draw themselves
// over the panel.
void OscDestinationListComponent::paintRowBackground (juce::Graphics&, int, int, int, bool) {}

void OscDestinationListComponent::paintCell (juce::Graphics&, int, int, int, int, bool) {}

// The table hands over the old cell and takes ownership of the returned one. Reusing a cell would
// leave it on the wrong node: after row 0 is deleted, the old cell of row 0 would still edit the
// removed destination.
juce::Component* OscDestinationListComponent::refreshComponentForCell (int row, int columnId, bool,
                                                                       juce::Component* existing)
{
    // Cells are always made anew, each bound to its destination as the list is now.
    delete existing;

    // A table may ask about rows past the end of the list. The old cell is already deleted, so
    // nullptr leaves the place empty.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return nullptr;

    auto destination = list.getChild (row);

    switch (columnId)
    {
        case nameColumn:
        {
            auto* label = new PanelLabel();
            label->getTextValue().referTo (destination.getPropertyAsValue (IDs::Name, nullptr));
            // One click starts editing, and losing the focus keeps the typed text.
            label->setEditable (true, false, false);
            return label;
        }
        case ipAddressColumn:
        {
            auto* address = new IPAddressLabel<PanelLabel>();
            address->value.referTo (destination.getPropertyAsValue (IDs::IPAddress, nullptr));
            return address;
        }
        case portColumn:
        {
            auto* port = new PortCell();
            port->value.referTo (destination.getPropertyAsValue (IDs::Port, nullptr));
            return port;
        }
        case deleteColumn:
        {
            auto* button = new IconButton ("close_small_24px", 0.5f, StyleNames::buttonPrimary);
            button->hideBackground();
            button->setTitle ("Delete OSC Destination");
            // The node is captured instead of the row number, so the right destination goes even
            // if rows shift before the answer.
            button->onClick = [this, l = list, destination] { askToDelete (engine, l, destination); };
            return button;
        }
        default: return nullptr;
    }
}

void OscDestinationListComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    table.updateContent();
    resized();
}

void OscDestinationListComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    table.updateContent();
    resized();
}

void OscDestinationListComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "OSC Destinations", "OSC");
}

void OscDestinationListComponent::resized()
{
    // Each part takes no more than what is left, so sizes never go negative in a small window. At
    // 450 x 400, b is 418 and a is 368; header, button row and gap leave 315 for the table. The
    // table then spans y 39 to 354 and the button starts at y 364, 10 below it.
    const auto b = juce::jmax (getWidth() - 32, 0);
    const auto a = juce::jmax (getHeight() - 32, 0);
    const auto header = juce::jmin (a, 23);
    auto rest = a - header;

    const auto buttonRow = juce::jmin (rest, 20);
    rest -= buttonRow;
    const auto gap = juce::jmin (rest, 10);
    rest -= gap;

    const auto inset = juce::jmin (b, 5);
    addButton.setBounds (16 + inset, 16 + a - buttonRow, juce::jmin (b - inset, 20), buttonRow);
    table.setBounds (16, 16 + header, b, rest);
}
