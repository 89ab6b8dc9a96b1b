#include "ui/mapping/OutputFormatSelectorModel.h"

#include "ui/UserInterfaceServices.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputKinds.h"
#include "ui/mapping/OutputListComponent.h"

OutputFormatSelectorModel::OutputFormatSelectorModel (OutputListComponent& list) : outputList (list)
{
    // System control and speech outputs are kept in projects but no longer offered.
    const juce::Array<int> excluded { OutputKinds::systemControl, OutputKinds::speech };

    for (int kind = 0; kind < OutputKinds::numKinds; ++kind)
        if (! excluded.contains (kind))
            names.add (OutputKinds::getName (kind));
}

int OutputFormatSelectorModel::getNumRows() { return names.size(); }

void OutputFormatSelectorModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto textColour = getThemedColour (21, 20);

    if (rowIsSelected)
        g.fillAll (getThemedColour (28, 35));

    auto area = juce::Rectangle<int> (5, 0, juce::jmax (width - 10, 0), juce::jmax (height, 0));
    const auto side = juce::jmin (height - 10, area.getWidth());
    auto iconArea =
        area.removeFromRight (juce::jmax (side, 0)).withSizeKeepingCentre (juce::jmax (side, 0), juce::jmax (side, 0));
    area.removeFromRight (5);

    g.setColour (textColour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (names[row], area, juce::Justification::centredLeft, true);

    if (auto* icons = UserInterfaceServices::serviceOf<ondo::Icons> (outputList.getEngine()))
        arrow = icons->getIcon ("arrow_right_24px", textColour);

    if (arrow != nullptr)
        arrow->drawWithin (g, iconArea.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void OutputFormatSelectorModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    outputList.addOutputOfKind (row);
}

juce::var OutputFormatSelectorModel::getDragSourceDescription (const juce::SparseSet<int>& rowsToDescribe)
{
    if (rowsToDescribe.isEmpty())
        return {};

    return rowsToDescribe[0];
}

juce::String OutputFormatSelectorModel::getTooltipForRow (int) { return Tooltips::getTooltip (101); }
