/*
 * Filters the output kinds once, at construction, into two parallel arrays, and answers the list
 * box from them. A row number is a place in those arrays and not a kind, so double-clicks and
 * drags translate it through kinds before it leaves the model.
 */
#include "ui/mapping/OutputFormatSelectorModel.h"

#include "outputs/OutputKinds.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputKindViews.h"
#include "ui/mapping/OutputListComponent.h"

OutputFormatSelectorModel::OutputFormatSelectorModel (OutputListComponent& list) : outputList (list)
{
    for (int kind = 0; kind < (int) OutputKinds::all().size(); ++kind)
    {
        if (const auto* view = OutputKindViews::find (OutputKinds::getNodeType (kind));
            view != nullptr && view->offered)
        {
            // Both arrays grow together, which keeps names[row] and kinds[row] about the same
            // kind. If kind 1 were not offered, row 1 would stand for kind 2.
            names.add (OutputKinds::getName (kind));
            kinds.add (kind);
        }
    }
}

int OutputFormatSelectorModel::getNumRows() { return names.size(); }

void OutputFormatSelectorModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto textColour = getThemedColour (21, 20);

    if (rowIsSelected)
        g.fillAll (getThemedColour (28, 35));

    // For a row of 200 x 30, the area is 190 wide and side is 20: the icon takes x 175 to 195 and,
    // after a gap of 5, the text keeps 165. The jmax calls stop a very small row from giving
    // negative sizes.
    auto area = juce::Rectangle<int> (5, 0, juce::jmax (width - 10, 0), juce::jmax (height, 0));
    const auto side = juce::jmin (height - 10, area.getWidth());
    auto iconArea =
        area.removeFromRight (juce::jmax (side, 0)).withSizeKeepingCentre (juce::jmax (side, 0), juce::jmax (side, 0));
    area.removeFromRight (5);

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (names[row], area, juce::Justification::centredLeft, true);

    // Fetched at each paint in the text colour just read, so the arrow always matches the name
    // beside it.
    arrow =
        UserInterfaceServices::service<ondo::Icons> (outputList.getEngine()).getIcon ("arrow_right_24px", textColour);

    if (arrow != nullptr)
        arrow->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void OutputFormatSelectorModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, kinds.size()))
        outputList.addOutputOfKind (kinds[row]);
}

juce::var OutputFormatSelectorModel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    // A void description tells the list box not to start a drag.
    if (rowsToDescribe.isEmpty())
        return {};

    // Only the first selected row is carried, as its kind number.
    return kinds[rowsToDescribe[0]];
}

juce::String OutputFormatSelectorModel::getTooltipForRow (int) { return Tooltips::getTooltip (101); }
