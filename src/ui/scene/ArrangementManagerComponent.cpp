/*
 * Lists the engine's arrangements in a table without a copy: row i is child i of the arrangement
 * tree. The name, MIDI, files and auto-load cells are components bound to their arrangement, while
 * the handle is painted, on the hovered row alone. For reordering, the table supplies the dragged
 * row's number, itemDragMove marks the row under the pointer, and itemDropped has the engine move
 * the arrangement before the table is refreshed. hoveredRow, dropRow and dragging steer the
 * painting, so a change to them is followed by a repaint.
 */
#include "ui/scene/ArrangementManagerComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/look/Icons.h"
#include "ui/look/Labels.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/AssociatedFileListComponent.h"
#include "ui/scene/AutoLoadAssociatedFilesButton.h"
#include "ui/scene/MIDIAssignComponent.h"

namespace
{
// Drags are taken only near the left edge: the margin and the handle column.
constexpr int dragHandleReach = 50;
} // namespace

ArrangementManagerComponent::ArrangementManagerComponent (KorvelEngine& engineToUse)
    : engine (engineToUse),
      arrangements (engine.arrangements().getArrangementManagerTree())
{
    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::textColourId, getThemedColour (22, 39));
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::white.withAlpha ((juce::uint8) 0));

    // Neither set of flags includes sorting or dragging of columns: the rows have to stay in the
    // tree's order, as their numbers are used as child indices.
    constexpr auto fixed = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::appearsOnColumnMenu;
    constexpr auto sized = fixed | juce::TableHeaderComponent::resizable;
    header.addColumn ({}, handleColumn, 50, 30, -1, fixed);
    header.addColumn ("Name", nameColumn, 160, 30, -1, sized);
    header.addColumn ("MIDI", midiColumn, 160, 30, -1, sized);
    header.addColumn ("Associated Files", filesColumn, 200, 30, -1, sized);
    header.addColumn ("Auto-load", autoLoadColumn, 60, 30, -1, fixed);

    addAndMakeVisible (table);
    // With true the listener also hears the table's nested children, so hovering is followed over
    // rows and cells.
    table.addMouseListener (this, true);
    setSize (700, 600);
}

ArrangementManagerComponent::~ArrangementManagerComponent()
{
    // No arrangement stays armed for learning once its cell is gone.
    engine.arrangements().stopListeningForMidiAssignment();

    // The table is a member and outlives this body, so it is cut off from the listener and model
    // that are going away.
    table.removeMouseListener (this);
    table.setModel (nullptr);
}

int ArrangementManagerComponent::getNumRows() { return arrangements.isValid() ? arrangements.getNumChildren() : 0; }

void ArrangementManagerComponent::paintRowBackground (juce::Graphics& g, int row, int width, int height,
                                                      bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (getThemedColour (26, 37));

    if (dragging && row == dropRow)
    {
        g.setColour (getColourForId (42));
        g.drawRect (0, 0, width, height, 1);
    }
}

void ArrangementManagerComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (columnId != handleColumn || row != hoveredRow)
        return;

    if (auto icon = ondo::Icons::find (engine, "drag_indicator_24px", getThemedColour (22, 40)))
        icon->drawWithin (g, juce::Rectangle<int> (width, height).reduced (4).toFloat(),
                          juce::RectanglePlacement::centred, 1.0f);
}

// The table passes in the cell's former component and takes ownership of the one returned, hence
// the plain new. Since the former one is deleted first, it must not be returned on any path.
juce::Component* ArrangementManagerComponent::refreshComponentForCell (int row, int columnId, bool,
                                                                       juce::Component* existing)
{
    // Cells are always made anew, so each shows its arrangement as it is now.
    delete existing;

    if (! arrangements.isValid() || ! juce::isPositiveAndBelow (row, arrangements.getNumChildren()))
        return nullptr;

    auto arrangement = arrangements.getChild (row);

    switch (columnId)
    {
        case nameColumn:
        {
            auto* label = new PanelLabel();
            // The label shares the Name property's value: an edit goes straight into the tree, and
            // a name changed elsewhere shows in the label.
            label->getTextValue().referTo (arrangement.getPropertyAsValue (IDs::Name, nullptr));
            // A single click starts editing, and losing the focus keeps the typed text.
            label->setEditable (true, false, false);
            return label;
        }
        case midiColumn: return new MIDIAssignComponent (engine, arrangement);
        case filesColumn: return new AssociatedFileListComponent (engine, arrangement);
        case autoLoadColumn: return new AutoLoadAssociatedFilesButton (arrangement);
        // The handle column has no component; paintCell draws it.
        default: return nullptr;
    }
}

juce::var ArrangementManagerComponent::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    // An empty description tells the table not to start a drag. With several rows selected, the
    // first one is dragged.
    if (selectedRows.isEmpty())
        return {};

    return selectedRows[0];
}

bool ArrangementManagerComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // Judges where the pointer is, measured from this component's left edge, not what is dragged:
    // 49 is taken, 50 is not.
    return details.localPosition.x < dragHandleReach;
}

int ArrangementManagerComponent::getRowForDropAt (int yInComponent) const
{
    // The table wants its own coordinates, so its top is subtracted. An x of 0 lies inside it,
    // which leaves the height to decide.
    return table.getRowContainingPosition (0, yInComponent - table.getY());
}

void ArrangementManagerComponent::itemDragMove (const SourceDetails& details)
{
    dropRow = getRowForDropAt (details.localPosition.y);
    dragging = true;
    repaint();
    table.repaint();
}

void ArrangementManagerComponent::itemDropped (const SourceDetails& details)
{
    // Any drag that does not carry a row number gets -1 and is turned down below.
    const auto sourceRow = details.description.isInt() ? (int) details.description : -1;
    const auto targetRow = getRowForDropAt (details.localPosition.y);
    const auto count = (unsigned) getNumRows();

    dragging = false;

    // As unsigned, -1 becomes a huge number, so one comparison rejects both a missing row and one
    // past the end.
    if ((unsigned) sourceRow < count && (unsigned) targetRow < count)
    {
        engine.arrangements().moveArrangement (sourceRow, targetRow);

        // The selection goes by row number and would now mark a different arrangement.
        table.deselectAllRows();
        table.updateContent();
    }

    repaint();
    table.repaint();
}

void ArrangementManagerComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto y = e.getEventRelativeTo (&table).y;
    const auto rowHeight = table.getRowHeight();
    const auto* viewport = table.getViewport();
    // The top of row 0 in the table's coordinates, negative once scrolled far enough. With the
    // viewport at 28, scrolled by 44, and rows 22 high it is -16, so row 2 covers 28 to 49.
    const auto firstTop = viewport->getY() - viewport->getViewPositionY();

    for (int i = 0; i < getNumRows(); ++i)
    {
        const auto top = i * rowHeight + firstTop;

        // Moving within the row already hovered changes nothing, which spares a repaint for every
        // mouse move.
        if (y >= top && y < top + rowHeight && i != hoveredRow)
        {
            hoveredRow = i;
            repaint();
            table.repaint();
            return;
        }
    }
}

void ArrangementManagerComponent::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
    table.repaint();
}

void ArrangementManagerComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "Arrangement Manager", "toc_24px");
}

void ArrangementManagerComponent::resized()
{
    // Margins of 16 all round and a title strip of 23: at a height of 600 the table starts at 39
    // and is 545 high. At 40 just 8 remain, the strip takes them and the table's height is 0, not
    // negative.
    const auto inner = juce::jmax (getHeight() - 32, 0);
    const auto header = juce::jmin (inner, 23);
    table.setBounds (16, 16 + header, juce::jmax (getWidth() - 32, 0), inner - header);
}
