/*
 * Lists the presets of the libraries in a table that can be filtered, searched and sorted, and
 * imports, deletes and loads them. A scan fills allPresets; applyFilters derives shownPresets from
 * it, sortShownPresets orders that list, and contentChanged brings the table up to date. Scans,
 * questions, file choosers and loads answer through callbacks that may come after the window has
 * closed, so each callback holds a weak pointer to the browser and checks it before use.
 */
#include "ui/presets/PresetBrowserComponent.h"

#include "core/Alerts.h"
#include "presets/PresetLibrary.h"
#include "ui/DialogWindowManager.h"
#include "ui/FileChoosers.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"
#include "ui/presets/PresetColumnComparator.h"

#include <algorithm>

namespace
{
void showBrowserAlert (Alerts& alerts, const juce::String& title, const juce::String& message)
{
    // The callback is empty: the message has a single button and nothing depends on the answer.
    alerts.show ({ title, message, AlertSpec::Icon::none, { { "OK", 0 } } }, {});
}

void refillFilterBox (juce::ComboBox& box, const juce::String& allItem, juce::StringArray entries)
{
    // Sorts the by-value copy, so the caller's list is untouched. Natural order puts "Pad 2"
    // before "Pad 10".
    entries.sortNatural();
    box.clear (juce::sendNotificationAsync);
    box.addItem (allItem, 1);
    // An empty creator is an entry too; addItem would drop it.
    box.addItemList (entries, 2);
    // The "all" item has id 1 and the entries count from 2. The text changes at once, but onChange
    // is called later, when the box is completely filled; refilling thus resets the filter to
    // "all".
    box.setSelectedId (1, juce::sendNotificationAsync);
}

struct PresetTableColumn
{
    int id;
    const char* title;
    int width;
};

// The ids have to start above 0, which a table header reserves for no column. The widths add up to
// 750, within the 770 that resized() gives the table.
constexpr PresetTableColumn presetTableColumns[] = { { 1, "Name", 120 },      { 2, "Creator", 120 },
                                                     { 3, "Device(s)", 130 }, { 4, "Requirements", 150 },
                                                     { 5, "Tags", 150 },      { 6, "Group", 80 } };
} // namespace

PresetBrowserComponent::PresetBrowserComponent (Engine& engineToUse) : engine (engineToUse)
{
    setSize (1070, 400);
    refreshPresetList();

    table.setModel (&tableModel);

    for (const auto& column : presetTableColumns)
        table.getHeader().addColumn (column.title, column.id, column.width, 30);

    table.updateContent();
    // Starts with the names in ascending order. The header remembers the column and direction, so
    // a refresh can sort by them again.
    table.getHeader().setSortColumnId (1, true);
    table.getHeader().reSortTable();
    lookAndFeelChanged();

    for (auto* box : { &deviceFilterBox, &creatorFilterBox })
    {
        addAndMakeVisible (box);
        box->onChange = [this] { applyFilters(); };
    }

    importButton.setButtonText ("Import preset");
    addAndMakeVisible (importButton);
    loadButton.setButtonText ("Load this preset");
    // The button is permanently in its on state, which only affects how it is drawn; clicks must
    // not toggle it, or its look would change with each load.
    loadButton.setClickingTogglesState (false);
    loadButton.setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (loadButton);
    importButton.onClick = [this] { importPreset(); };
    loadButton.onClick = [this] { loadSelectedPreset(); };

    addAndMakeVisible (table);
    addAndMakeVisible (summaryComponent);
    addAndMakeVisible (searchComponent);
    searchComponent.onSearchTextChanged = [this] { applyFilters(); };
}

// Detaches the table from the model before the members are destroyed, so it cannot call a model
// that has gone.
PresetBrowserComponent::~PresetBrowserComponent() { table.setModel (nullptr); }

void PresetBrowserComponent::refreshPresetList()
{
    // Read on the library's worker: a library on a disk that does not answer holds up no window.
    PresetLibrary::scanLibraries (engine,
                                  [self = juce::Component::SafePointer<PresetBrowserComponent> (this)] (auto presets)
                                  {
                                      if (auto* browser = self.getComponent())
                                      {
                                          browser->allPresets = std::move (presets);
                                          // Resets both filter boxes to "all", so of the user's
                                          // filters only the search text still narrows the list in
                                          // applyFilters. That lists the matches in the order of
                                          // allPresets, hence the sort at the end.
                                          browser->fillFilterBoxes();
                                          browser->applyFilters();
                                          browser->table.getHeader().reSortTable(); // in the order the header shows
                                      }
                                  });
}

void PresetBrowserComponent::fillFilterBoxes()
{
    shownPresets = allPresets;
    juce::StringArray creators, devices;

    for (const auto& preset : allPresets)
    {
        // Trimmed here and again when compared in applyFilters, so "Studio A" and "Studio A "
        // share one entry that finds both.
        creators.addIfNotAlreadyThere (preset->getCreator().trim());

        // A preset with several devices adds each of them and can be found under any one.
        for (const auto& name : preset->getDeviceNames())
            devices.addIfNotAlreadyThere (name);
    }

    refillFilterBox (creatorFilterBox, "All Creators", creators);
    refillFilterBox (deviceFilterBox, "All Devices", devices);
    contentChanged();
}

// Rebuilds the list from allPresets each time, so loosening a filter brings rows back. A preset
// has to pass the creator, the device and the search together.
void PresetBrowserComponent::applyFilters()
{
    shownPresets.clear();
    const auto creator = creatorFilterBox.getText();
    const auto device = deviceFilterBox.getText();
    const auto tokens = searchComponent.getSearchTokens();

    for (const auto& preset : allPresets)
    {
        // The text has to match the item given to refillFilterBox in fillFilterBoxes, and so does
        // "All Devices" below; changing one alone would turn the "all" item into a filter for that
        // name.
        if (creator != "All Creators" && preset->getCreator().trim() != creator.trim())
            continue;

        if (device != "All Devices" && ! preset->getDeviceNames().contains (device))
            continue;

        if (preset->matchesSearch (tokens))
            shownPresets.push_back (preset);
    }

    contentChanged();
}

void PresetBrowserComponent::sortShownPresets (int columnId, bool forwards)
{
    // std::sort needs a comparator that answers false for equal rows in both directions. It does
    // not keep the order of equal rows, so presets with the same value may change places.
    std::sort (shownPresets.begin(), shownPresets.end(), PresetColumnComparator { columnId, forwards });
    contentChanged();
}

void PresetBrowserComponent::contentChanged()
{
    // The table works with a remembered row count, so it has to be told whenever shownPresets
    // changes.
    table.updateContent();
    resized();
    repaint();
}

void PresetBrowserComponent::deletePreset (std::shared_ptr<Preset> preset)
{
    if (preset == nullptr)
        return;

    AlertSpec spec;
    spec.title = "Delete Preset?";
    spec.message = "This will permanently delete the preset, are you sure?";
    spec.buttons = { { "OK", 1 }, { "Cancel", 0 } };

    juce::WeakReference<PresetBrowserComponent> self (this);

    // The callback shares ownership of the preset, so it survives until the question is answered
    // even if a refresh drops it from the lists. The alerts are captured separately because the
    // failure message must not go through a browser that may have closed.
    engine.getAlerts().show (spec,
                             [self, preset, &alerts = engine.getAlerts()] (int result)
                             {
                                 // Only OK answers 1; any other result leaves the file alone.
                                 if (result != 1)
                                     return;

                                 // A file that stays would come back at the next scan: its row stays too.
                                 if (! preset->deletePresetFile())
                                     return showBrowserAlert (alerts, "Delete Failed",
                                                              "The preset file could not be deleted:\n" +
                                                                  preset->getPresetFile().getFullPathName());

                                 // Checked after the deletion: a confirmed delete is carried out
                                 // even when the browser has closed, and only the update of the
                                 // list is skipped.
                                 auto* browser = self.get();

                                 if (browser == nullptr)
                                     return;

                                 auto& all = browser->allPresets;

                                 // Compares pointers, not names, so another preset of the same
                                 // name keeps its row.
                                 if (auto found = std::find (all.begin(), all.end(), preset); found != all.end())
                                     all.erase (found);

                                 browser->applyFilters();
                             });
}

void PresetBrowserComponent::importPreset()
{
    FileChooserSpec spec;
    spec.title = "Please select a file to open...";
    spec.initialLocation = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    spec.wildcard = Preset::filePattern;

    juce::WeakReference<PresetBrowserComponent> self (this);

    FileChoosers::of (engine).choose (
        spec,
        [self, &engine = engine, &alerts = engine.getAlerts()] (const juce::File& chosen)
        {
            // An empty file means the chooser was cancelled.
            if (chosen == juce::File())
                return;

            PresetLibrary::importPresetFile (
                engine, chosen,
                [self, &alerts] (PresetLibrary::ImportOutcome outcome, const juce::String& why)
                {
                    using Outcome = PresetLibrary::ImportOutcome;

                    // Declining is the user's own choice, so no message follows.
                    if (outcome == Outcome::declined)
                        return;

                    if (outcome == Outcome::failed)
                        return showBrowserAlert (alerts, "Error",
                                                 "Preset could not be installed" +
                                                     (why.isEmpty() ? juce::String() : ". " + why));

                    // Without a browser there is no list to refresh, but the success message is
                    // still shown.
                    if (auto* browser = self.get())
                        browser->refreshPresetList();

                    showBrowserAlert (alerts, "Success", "Preset installed successfully");
                });
        });
}

void PresetBrowserComponent::loadSelectedPreset()
{
    if (selectedPreset == nullptr)
        return showBrowserAlert (engine.getAlerts(), "No Preset Selected", "Please select a preset to load");

    loadPreset (selectedPreset);
}

void PresetBrowserComponent::loadPreset (std::shared_ptr<Preset> preset)
{
    if (preset == nullptr)
        return;

    juce::Component::SafePointer<PresetBrowserComponent> self (this);

    // Set before the load starts, so that its end cannot be missed. The callback captures the
    // browser but not the preset: a preset owning a callback that owned it in turn would never be
    // freed.
    preset->onPresetLoaded = [self]
    {
        if (auto* browser = self.getComponent())
            closeEnclosingDialog (*browser, 0);
    };

    // The engine holds the preset while its load runs, even once this window has gone.
    loadPendingPreset (std::move (preset));
}

void PresetBrowserComponent::selectPreset (std::shared_ptr<Preset> preset)
{
    // Comes before the move below, which leaves the parameter null.
    summaryComponent.setPreset (preset);
    selectedPreset = std::move (preset);
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, false, {}, {});
}

void PresetBrowserComponent::resized()
{
    // At the initial 1070 by 400, the margins leave 1038 by 368. The strip is 45 high with 25 for
    // its controls; the buttons and boxes with their gaps take 540, leaving 498 for the search
    // field. Below it, the table takes 770 and a gap of 10 follows, which leaves 258 for the
    // summary.
    auto area = getLocalBounds();
    const auto trim = [] (juce::Rectangle<int> r, int amount)
    {
        r = r.withTrimmedLeft (juce::jmin (amount, r.getWidth())).withTrimmedRight (juce::jmin (amount, r.getWidth()));
        return r.withTrimmedTop (juce::jmin (amount, r.getHeight()))
            .withTrimmedBottom (juce::jmin (amount, r.getHeight()));
    };
    const auto fromRight = [] (juce::Rectangle<int>& r, int width)
    { return r.removeFromRight (juce::jmin (width, r.getWidth())); };
    const auto fromLeft = [] (juce::Rectangle<int>& r, int width)
    { return r.removeFromLeft (juce::jmin (width, r.getWidth())); };

    area = trim (area, 16);
    // The strip loses 10 at the top and bottom only after being cut off, so the table starts 10
    // below the controls.
    auto strip = area.removeFromTop (juce::jmin (45, area.getHeight()));
    strip = strip.withTrimmedTop (juce::jmin (10, strip.getHeight()));
    strip = strip.withTrimmedBottom (juce::jmin (10, strip.getHeight()));

    loadButton.setBounds (fromRight (strip, 100));
    fromRight (strip, 10);
    importButton.setBounds (fromRight (strip, 100));
    fromRight (strip, 10);
    deviceFilterBox.setBounds (fromLeft (strip, 150));
    fromLeft (strip, 10);
    creatorFilterBox.setBounds (fromLeft (strip, 150));
    fromLeft (strip, 10);
    searchComponent.setBounds (strip);

    table.setBounds (fromRight (area, 770));
    fromRight (area, 10);
    summaryComponent.setBounds (area);
}

// Colours set on the table itself do not follow a change of theme, so they are looked up again
// here; the constructor calls this for the first set.
void PresetBrowserComponent::lookAndFeelChanged()
{
    table.setColour (juce::ListBox::backgroundColourId, getThemedColour (26, 34));
    // Fully transparent, so whatever lies behind the scroll bar shows through.
    table.getVerticalScrollBar().setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    table.getHeader().setColour (juce::TableHeaderComponent::textColourId, getThemedColour (41, 20));
    repaint();
}
