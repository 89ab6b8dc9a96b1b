/*
 * Gives a preset summary panel a null preset and then presets built by hand, and checks its texts,
 * child bounds and rendered pixels. The presets come from summaryPreset, which also registers
 * device kinds on the engine it is given, so that the panel can turn device types into readable
 * names. A separate test types into the preset search box and reads back its words, pumping
 * messages because the box reports edits later than they happen.
 */
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "presets/Preset.h"
#include "presets/PresetIDs.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "ui/look/ThemeColours.h"
#include "ui/presets/PresetSearchComponent.h"
#include "ui/presets/PresetSummaryComponent.h"

#include <gtest/gtest.h>

namespace
{
// The loop appends to a DEVICELIST that the literal tree does not have, so it relies on the Preset
// constructor adding one. A ValueTree is a shared handle, so what is appended here also reaches
// the preset.
std::shared_ptr<Preset> summaryPreset (KorvelEngine& engine, bool withRequirements)
{
    juce::ValueTree tree (IDs::PRESET, { { IDs::Name, "Swell Chords" },
                                         { IDs::Creator, "Ana" },
                                         { IDs::Description, "Bend a finger to play a chord." } });
    auto preset = std::make_shared<Preset> (engine, tree);

    // The kinds are named, as the program's engine names them, though this one makes neither.
    engine.devices().registerDeviceKind ({ IDs::OscInterfaceDevice, "OSC Interface", {} });
    engine.devices().registerDeviceKind ({ IDs::MidiInterfaceDevice, "MIDI Interface", {} });

    // The OSC type is listed twice on purpose: the panel must name each kind once, in order of
    // first appearance.
    for (auto type : { "OscInterfaceDevice", "MidiInterfaceDevice", "OscInterfaceDevice" })
        tree.getChildWithName (IDs::DEVICELIST)
            .appendChild (juce::ValueTree (IDs::DEVICE, { { IDs::DeviceType, type } }), nullptr);

    if (withRequirements)
        preset->setRequirements ("Synth, MIDI cable");

    return preset;
}
} // namespace

TEST (PresetSummaryComponent, ShowsSelectAPresetUntilOneIsSetAndIgnoresAnEmptyPointer)
{
    PresetSummaryComponent summary;
    summary.setSize (300, 420);
    summary.setPreset (nullptr);

    const auto image = testing_support::renderComponent (summary);
    testing_support::saveTestImage (image, "preset-summary-empty");

    EXPECT_EQ (image.getPixelAt (5, 5), getThemedColour (26, 34));
    // The strip covers y 200 to 219, around the middle of the 420 high panel. Antialiased edges
    // have other colours, so a low threshold is enough to show that the hint was drawn.
    EXPECT_GT (testing_support::countPixels (image, { 0, 200, 300, 20 }, getThemedColour (41, 20)), 20);

    // With empty bounds the children draw nothing, so the hint counted above is painted by the
    // panel itself.
    for (auto* child : summary.getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty());

    EXPECT_EQ (summary.getDevicesText(), "Device: ");
    EXPECT_EQ (summary.getRequirementsText(), "Requirements: ");
}

TEST (PresetSummaryComponent, ShowsThePresetsTextsLaidOutFromTheTop)
{
    KorvelEngine engine;
    PresetSummaryComponent summary;
    summary.setSize (300, 420);
    summary.setPreset (summaryPreset (engine, false));

    EXPECT_EQ (summary.getTitleText(), "Swell Chords");
    EXPECT_EQ (summary.getCreatorText(), "Ana");
    EXPECT_EQ (summary.getDevicesText(), "OSC Interface, MIDI Interface");
    EXPECT_EQ (summary.getRequirementsText(), "None");
    EXPECT_EQ (summary.getDescriptionText(), "Bend a finger to play a chord.");

    // Within the area 10 pixels in: title 30 high, a 15 gap, then heading (12), text (20) and a 10 gap for each.
    const juce::Rectangle<int> expected[] = {
        { 20, 10, 280, 30 },  { 20, 55, 280, 12 },  { 22, 67, 280, 20 },  { 20, 97, 280, 12 },   { 22, 109, 280, 20 },
        { 20, 139, 280, 12 }, { 22, 151, 280, 20 }, { 20, 181, 280, 12 }, { 22, 193, 280, 217 },
    };

    // One title and four pairs of heading and text. The loop compares by child index, so the order
    // in which the panel adds its children matters. The last text takes the height that is left:
    // 420 - 10 - 193 = 217.
    ASSERT_EQ (summary.getNumChildComponents(), 9);

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (summary.getChildComponent (i)->getBounds(), expected[i]) << i;

    summary.setPreset (summaryPreset (engine, true));
    // Given as "Synth, MIDI cable", the requirements come back sorted.
    EXPECT_EQ (summary.getRequirementsText(), "MIDI cable, Synth");
    testing_support::saveTestImage (testing_support::renderComponent (summary), "preset-summary");
}

TEST (PresetSearchComponent, ReportsEveryEditAndGivesLowerCaseWords)
{
    PresetSearchComponent search;
    search.setSize (200, 24);
    int edits = 0;
    search.onSearchTextChanged = [&edits] { ++edits; };

    // The editor tells of its changes through the message loop.
    search.getSearchEditor().insertTextAtCaret ("Deep");
    testing_support::pumpMessages();
    search.getSearchEditor().insertTextAtCaret (" \"House Music\"");
    testing_support::pumpMessages();

    EXPECT_EQ (edits, 2);
    // The quoted phrase stays one token and keeps its quotes, while the space outside the quotes
    // separates tokens.
    EXPECT_EQ (search.getSearchTokens(), juce::StringArray ({ "deep", "\"house music\"" }));
    EXPECT_EQ (search.getSearchEditor().getBounds(), juce::Rectangle<int> (0, 0, 200, 24));
    EXPECT_EQ (search.getSearchEditor().getTextToShowWhenEmpty(), "Search...");
}
