/*
 * Wraps the output list in a viewport it does not own, sizes the list to at least fill the view,
 * and scrolls to the selected row on request.
 */
#include "ui/mapping/OutputListPanel.h"

#include "engine/KorvelEngine.h"
#include "ui/look/Tooltips.h"

OutputListPanel::OutputListPanel (KorvelEngine& engine, juce::ValueTree mappingOutput, juce::Component* commandTarget)
    : InspectorPanelComponent ("Outputs"),
      list (engine, std::move (mappingOutput), commandTarget, this)
{
    // Scrolled by wheel or drag only.
    viewport.setScrollBarsShown (false, false, true, false);
    viewport.setViewedComponent (&list, false);
    addAndMakeVisible (viewport);
    setTooltip (Tooltips::getTooltip (74));
}

OutputListPanel::~OutputListPanel() { viewport.setViewedComponent (nullptr, false); }

void OutputListPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    // At least the view's height, so a short list still accepts drops below its rows. With a
    // content height of 200, three rows give 200, while five need 265 and can scroll by 65.
    list.setBounds (0, 0, contentArea.getWidth(), list.getPreferredHeight (contentArea.getHeight()));
    viewport.setBounds (contentArea);
}

void OutputListPanel::scrollToSelectedOutput()
{
    auto* row = list.getRow (list.getSelectedIndex());

    if (row == nullptr)
        return;

    // This is the position within the list, whatever the current scroll offset. Row 4 starts at 20
    // + 4 * 45 = 200, so a view 201 high goes to the top and one 200 high scrolls down.
    const auto y = row->getBoundsInParent().getY();
    viewport.setViewPosition (0, y < viewport.getHeight() ? 0 : y);
}
