/*
 * Shows a handful of settings as captioned combo boxes in two sections and stores a choice as soon
 * as it is made. The constructor adds a row, fills its list, translates the stored value to an
 * item and calls attach, which selects that item and installs the handler that writes later
 * choices. Sections and rows are kept in maps by key, and resized places them by the same keys.
 * The rows differ in what they store: an item index, an item id, a consent number or a device
 * identifier, so reading and writing must be changed together.
 */
#include "ui/KorvelPreferencesPanel.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

namespace
{
// The numbers kept in the settings. A setting that was never stored reads as 0, which is neither.
constexpr int crashReportsDeclined = 1, crashReportsAgreed = 2;
} // namespace

KorvelPreferencesPanel::KorvelPreferencesPanel (ondo::SettingsInterface& settingsToUse) : settings (settingsToUse)
{
    auto& file = settings.getPropertiesFile();

    addSection (generalSection, "General");

    // addRow returns null for a key already in use, which skips the setup and leaves the existing
    // row as it was.
    if (auto initialContent = addRow (initialContentRow, "Mapping output initial content"))
    {
        initialContent->addItemList ({ "Empty", "MIDI Message", "OSC Message" }, 1);
        // Stored as the item's index; a value that names no item shows nothing.
        const auto stored = file.getIntValue (IDs::MappingOutputInitialContent.toString());
        // Indexes start at 0 and item ids at 1: a stored 1 selects "MIDI Message", whose id is 2.
        // Reordering the list would change what stored values mean.
        attach (
            initialContentRow, initialContent->getItemId (stored),
            [] (juce::ComboBox& box) { return juce::var (box.getSelectedItemIndex()); },
            IDs::MappingOutputInitialContent);
    }

    if (auto oscType = addRow (oscDefaultTypeRow, "OSC messages default type"))
    {
        oscType->addItemList ({ "Address & Port", "Destination" }, 1);
        const auto stored = file.getIntValue (IDs::OscOutputsDefaultType.toString(), 1);
        // This row stores the item id itself, not the index. A stored 7 matches no item and
        // becomes 0, which selects nothing.
        attach (
            oscDefaultTypeRow, oscType->indexOfItemId (stored) >= 0 ? stored : 0,
            [] (juce::ComboBox& box) { return juce::var (box.getSelectedId()); }, IDs::OscOutputsDefaultType);
    }

    if (auto crashReports = addRow (crashReportingRow, "Allow Crash Reporting"))
    {
        crashReports->addItemList ({ "Disable", "Enable" }, 1);
        const auto stored = file.getIntValue (IDs::ConsentToCrashReports.toString());
        // Anything but a stored agreement shows as "Disable", including no answer yet; showing it
        // writes nothing.
        attach (
            crashReportingRow, stored == crashReportsAgreed ? 2 : 1,
            [] (juce::ComboBox& box)
            { return juce::var (box.getSelectedId() == 2 ? crashReportsAgreed : crashReportsDeclined); },
            IDs::ConsentToCrashReports);
    }

    addSection (gloveSection, "Ondo Gloves");

    if (auto gloveType = addRow (gloveTypeRow, "Default Ondo Glove Type"))
    {
        gloveType->addItemList ({ "Always Ask", "Ondo Glove (2025+)", "Ondo Glove (2019+)" }, 1);
        const auto stored = file.getValue (IDs::DefaultGloveType.toString());
        // The ids follow the order of the list above, and the switch below must map them back the
        // same way. Stored text that is neither of the two identifiers shows "Always Ask".
        const auto shown = stored == IDs::OndoGloveV2Device.toString()  ? 2
                           : stored == IDs::DuverGloveDevice.toString() ? 3
                                                                        : 1;
        attach (
            gloveTypeRow, shown,
            [] (juce::ComboBox& box)
            {
                switch (box.getSelectedId())
                {
                    case 2: return juce::var (IDs::OndoGloveV2Device.toString());
                    case 3: return juce::var (IDs::DuverGloveDevice.toString());
                    default: return juce::var (juce::String());
                }
            },
            IDs::DefaultGloveType);
    }

    // Comes last because setting the size runs resized, which can place just the rows and sections
    // that exist by then.
    setSize (initialWidth, initialHeight);
}

void KorvelPreferencesPanel::attach (int key, int shownItemId, std::function<juce::var (juce::ComboBox&)> valueToStore,
                                     const juce::Identifier& setting)
{
    // The row must have been added before, since at throws for an unknown key.
    auto& control = *rows.at (key).control;
    // Selected without a notification, so that opening the panel does not write the settings back.
    control.setSelectedId (shownItemId, juce::dontSendNotification);

    // The handler keeps the row's key and looks the box up when it runs. Holding the shared
    // pointer in the box's own callback would make the box keep itself alive.
    control.onChange = [this, key, valueToStore = std::move (valueToStore), setting]
    {
        auto row = rows.find (key);

        if (row == rows.end())
            return;

        auto& box = *row->second.control;

        // A list the program emptied stores nothing.
        if (box.getSelectedId() != 0)
            settings.setValue (setting, valueToStore (box));
    };
}

juce::ComboBox* KorvelPreferencesPanel::getComboBox (int rowKey) const
{
    auto row = rows.find (rowKey);
    // The panel keeps ownership of the box; an unknown key gives null.
    return row != rows.end() ? row->second.control.get() : nullptr;
}

void KorvelPreferencesPanel::addSection (int key, const juce::String& title)
{
    if (sections.count (key) != 0)
        return;

    auto label = std::make_unique<PanelLabel>();
    label->setText (title, juce::dontSendNotification);
    label->setFont (juce::Font (16.0f, juce::Font::bold));
    label->setColour (juce::Label::textColourId, getThemedColour (41, 20));
    addAndMakeVisible (*label);
    sections[key] = std::move (label);
}

std::shared_ptr<juce::ComboBox> KorvelPreferencesPanel::addRow (int key, const juce::String& caption)
{
    if (rows.count (key) != 0)
        return {};

    PreferencesRow row;
    row.caption = std::make_unique<PanelLabel>();
    row.caption->setText (caption, juce::dontSendNotification);
    addAndMakeVisible (*row.caption);

    row.control = std::make_shared<juce::ComboBox>();
    addAndMakeVisible (*row.control);

    // Copied before the row is moved into the map, because the move leaves row.control empty.
    auto control = row.control;
    rows[key] = std::move (row);
    return control;
}

// Takes its band and the gap below it off the top of the caller's area, so the next call lands
// underneath. A missing key takes no room.
void KorvelPreferencesPanel::layoutSection (int key, juce::Rectangle<int>& area)
{
    auto section = sections.find (key);

    if (section == sections.end())
        return;

    section->second->setBounds (area.removeFromTop (bandHeight));
    area.removeFromTop (gap);
}

void KorvelPreferencesPanel::layoutRow (int key, juce::Rectangle<int>& area)
{
    auto row = rows.find (key);

    if (row == rows.end())
        return;

    auto band = area.removeFromTop (bandHeight);
    // The box is served before the caption, so in a narrow panel it is the caption that shrinks
    // first.
    row->second.control->setBounds (band.removeFromRight (comboWidth));
    band.removeFromRight (captionGap);
    row->second.caption->setBounds (band);
    area.removeFromTop (gap);
}

void KorvelPreferencesPanel::resized()
{
    // The margin and header together put the first section 40 pixels down; from there the order of
    // the calls is the order on screen.
    auto area = getLocalBounds().reduced (20);
    area.removeFromTop (20); // the panel's header

    layoutSection (generalSection, area);
    layoutRow (initialContentRow, area);
    layoutRow (oscDefaultTypeRow, area);
    layoutRow (crashReportingRow, area);
    // Added to the gap the last row already took, this puts three gaps between the sections.
    area.removeFromTop (gap * 2);
    layoutSection (gloveSection, area);
    layoutRow (gloveTypeRow, area);
}

void KorvelPreferencesPanel::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, true, "Preferences", "settings_24px");
}
