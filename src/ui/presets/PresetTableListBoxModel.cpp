/*
 * Serves the browser's table straight from its list of shown presets: no rows are held here, so a
 * row number is an index into getShownPresets() at the moment of the call. Painting reads that
 * list, while loading, selecting, deleting and sorting are handed to the browser. The handlers
 * that index by row check it against the list's present size first.
 */
#include "ui/presets/PresetTableListBoxModel.h"

#include "ui/look/ThemeColours.h"
#include "ui/presets/PresetBrowserComponent.h"
#include "ui/presets/PresetColumnComparator.h"
#include "ui/sidebar/SidebarMenus.h"

int PresetTableListBoxModel::getNumRows() { return (int) browser->getShownPresets().size(); }

void PresetTableListBoxModel::paintRowBackground (juce::Graphics& g, int, int, int, bool rowIsSelected)
{
    g.fillAll (rowIsSelected ? getThemedColour (28, 35) : getThemedColour (26, 34));
}

void PresetTableListBoxModel::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    const auto& shown = browser->getShownPresets();

    if (! juce::isPositiveAndBelow (row, (int) shown.size()) || shown[(size_t) row] == nullptr)
        return;

    g.setFont (juce::Font (12.0f));
    g.setColour (getThemedColour (41, 20));
    // The text starts 5 in and gives up 10 of the width: a cell 100 wide leaves 90. At 10 or less
    // the width is 0, not negative.
    g.drawFittedText (PresetColumnComparator::getColumnText (*shown[(size_t) row], columnId), 5, 0,
                      width > 10 ? width - 10 : 0, height, juce::Justification::left, 1, 1.0f);
}

void PresetTableListBoxModel::cellClicked (int row, int, const juce::MouseEvent& event)
{
    const auto& shown = browser->getShownPresets();

    if (! event.mods.isRightButtonDown() || ! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    // A copy of the pointer, so the preset asked about is the one deleted even if the list changes
    // while the menu is up.
    auto preset = shown[(size_t) row];

    if (preset == nullptr || ! preset->isUserPreset())
        return;

    juce::PopupMenu menu;
    menu.addItem (deleteItem, "Delete");

    if (SidebarMenus::show (menu) == deleteItem)
        browser->deletePreset (preset);
}

void PresetTableListBoxModel::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    const auto& shown = browser->getShownPresets();

    if (juce::isPositiveAndBelow (row, (int) shown.size()))
        browser->loadPreset (shown[(size_t) row]);
}

void PresetTableListBoxModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    browser->sortShownPresets (newSortColumnId, isForwards);
}

void PresetTableListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    const auto& shown = browser->getShownPresets();

    if (juce::isPositiveAndBelow (lastRowSelected, (int) shown.size()))
        browser->selectPreset (shown[(size_t) lastRowSelected]);
}
