/*
 * Lists the MIDI messages of an arrangement's outputs in a sortable table. The constructor has
 * gatherRows walk the value tree once into rows; from then on the table asks back through the
 * model calls, with paintCell drawing from rows and a click on a column header reaching
 * sortOrderChanged, which reorders them through compareRows. Later edits to the tree do not reach
 * the rows. After a change to rows, the table needs updateContent to follow.
 */
#include "ui/scene/MappingOverviewComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/MidiOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Icons.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

#include <algorithm>
#include <map>
#include <tuple>

MappingOverviewComponent::MappingOverviewComponent (KorvelEngine& engineToUse, const juce::ValueTree& projectRoot)
    : engine (engineToUse),
      root (projectRoot)
{
    addAndMakeVisible (table);
    table.setModel (this);
    table.setOutlineThickness (0);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    auto& header = table.getHeader();
    header.setColour (juce::TableHeaderComponent::textColourId, getThemedColour (22, 39));
    header.addColumn ("Scene", sceneColumn, 120, 30);
    header.addColumn ("Mapping Output Name", outputNameColumn, 160, 30);
    header.addColumn ("Message Type", messageTypeColumn, 120, 30);
    header.addColumn ("MIDI Channel", channelColumn, 90, 30);
    header.addColumn ("MIDI Number", numberColumn, 90, 30);
    header.addColumn ("Duplicates", duplicatesColumn, 90, 30);
    table.updateContent();

    // The table took this model while rows was still empty, so it must be told again once they are
    // filled.
    rows = gatherRows (engineToUse.arrangements().getCurrentArrangementTree());
    table.updateContent();
    setSize (720, 400);
}

// Takes back the raw model pointer first, so that the table cannot call into this object while its
// members are being destroyed.
MappingOverviewComponent::~MappingOverviewComponent() { table.setModel (nullptr); }

std::vector<MappingOverviewRow> MappingOverviewComponent::gatherRows (const juce::ValueTree& arrangement)
{
    std::vector<MappingOverviewRow> found;

    for (int i = 0; i < arrangement.getNumChildren(); ++i)
    {
        const auto scene = arrangement.getChild (i);

        // A scene without an output list gives an invalid tree, which loops zero times. The braces
        // fill the row's fields in their declared order; channel, message type and number are all
        // ints, so a swap would compile unnoticed.
        for (const auto& output : scene.getChildWithName (IDs::MAPPINGOUTPUTLIST))
            for (const auto& device : output)
                if (device.hasType (IDs::MIDIOUTPUT))
                    found.push_back ({ (int) device[IDs::Channel], (int) device[IDs::MessageType],
                                       (int) device[IDs::MIDINumber], i + 1, scene[IDs::Title].toString(),
                                       output[IDs::Name].toString(), false });
    }

    // Counted by message, so that a project of many thousand outputs opens the window at once.
    const auto messageOf = [] (const MappingOverviewRow& row)
    { return std::make_tuple (row.channel, row.number, row.messageType); };

    std::map<std::tuple<int, int, int>, int> senders;

    // Takes two passes, as a row cannot know of later equals: three rows with channel 1, number 7
    // and one message type count to 3, and the first is marked along with the others. Two devices
    // under one output count as well.
    for (const auto& row : found)
        ++senders[messageOf (row)];

    for (auto& row : found)
        row.isDuplicate = senders[messageOf (row)] > 1;

    return found;
}

bool MappingOverviewComponent::compareRows (const MappingOverviewRow& a, const MappingOverviewRow& b, int columnId,
                                            bool forwards)
{
    // Swaps the operands instead of negating, because a negated less-than would be true for equal
    // rows and std::sort needs a strict order.
    const auto ordered = [forwards] (const auto& x, const auto& y) { return forwards ? x < y : y < x; };
    const auto thenChannelAndNumber = [&] (int result)
    {
        if (result != 0)
            return forwards ? result < 0 : result > 0;

        // Ties go by channel and number, always ascending.
        return std::tie (a.channel, a.number) < std::tie (b.channel, b.number);
    };

    switch (columnId)
    {
        // Goes by the number, not the shown text, which would put "10 - " before "2 - ".
        case sceneColumn: return thenChannelAndNumber (a.sceneNumber - b.sceneNumber);
        case outputNameColumn: return thenChannelAndNumber (a.outputName.compareIgnoreCase (b.outputName));
        case messageTypeColumn: return thenChannelAndNumber (a.messageType - b.messageType);
        // Sorting backwards reverses the number too: channel 1 number 64 then comes before channel
        // 1 number 60, while the ties above stay ascending.
        case channelColumn: return ordered (std::tie (a.channel, a.number), std::tie (b.channel, b.number));
        case numberColumn: return ordered (a.number, b.number);
        default: return false;
    }
}

juce::String MappingOverviewComponent::getCellText (const MappingOverviewRow& row, int columnId)
{
    switch (columnId)
    {
        case sceneColumn: return juce::String (row.sceneNumber) + " - " + row.sceneName;
        case outputNameColumn: return row.outputName;
        case messageTypeColumn: return MidiOutputDevice::getMessageTypeName (row.messageType);
        case channelColumn: return juce::String (row.channel);
        case numberColumn: return juce::String (row.number);
        default: return {};
    }
}

void MappingOverviewComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) rows.size()))
        return;

    const auto& row = rows[(size_t) rowNumber];
    const auto colour = getThemedColour (41, 20);

    if (columnId == duplicatesColumn)
    {
        if (row.isDuplicate)
            if (auto icon = ondo::Icons::find (engine, "warning_24px", colour))
                icon->drawWithin (g, juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ width / 2.0f, height / 2.0f }),
                                  juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    g.setColour (colour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    const auto centred = columnId == channelColumn || columnId == numberColumn;
    const auto area = columnId == sceneColumn ? juce::Rectangle<int> (5, 0, juce::jmax (width - 5, 0), height)
                                              : juce::Rectangle<int> (width, height);
    g.drawFittedText (getCellText (row, columnId), area,
                      centred ? juce::Justification::centred : juce::Justification::centredLeft, 1, 1.0f);
}

void MappingOverviewComponent::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    if (rows.size() < 2)
        return;

    // Sorts rows in place, since paintCell uses the table's row number as a direct index into it.
    std::sort (rows.begin(), rows.end(),
               [newSortColumnId, isForwards] (const auto& a, const auto& b)
               { return compareRows (a, b, newSortColumnId, isForwards); });
    table.updateContent();
    resized();
}

void MappingOverviewComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "MIDI Mapping Overview", "MIDI");
}

void MappingOverviewComponent::resized()
{
    // At the initial height of 400, inner is 368 and the table runs from y 39 to 384, which leaves
    // 16 pixels below it.
    const auto inner = getHeight() - 32;
    const auto header = juce::jmin (inner, 23);
    table.setBounds (16, 16 + header, juce::jmax (getWidth() - 32, 0), juce::jmax (inner, 0) - header);
}
