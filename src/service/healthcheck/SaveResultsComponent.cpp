/*
 * Shows the glove's versions at the end of the test and offers the report. Command 1 has to come
 * first: it copies the glove's information into the wizard, and both the rows and the later
 * version check read it from there. The rows, their captions and the two member-pointer tables
 * share one index, which lets single loops fill and check them.
 */
#include "service/healthcheck/SaveResultsComponent.h"

#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "service/healthcheck/HealthcheckPage.h"

namespace Healthcheck
{
namespace
{
// The device text and the expected version of each row, in row order.
const std::array<juce::String GloveDeviceInfo::*, SaveResultsComponent::numRows> rowTexts {
    &GloveDeviceInfo::hardwareVersion, &GloveDeviceInfo::firmwareVersion, &GloveDeviceInfo::bootloaderVersion,
    &GloveDeviceInfo::wifiFirmwareVersion
};
// Entry i must name the same property as entry i of rowTexts, or the check would compare two
// different versions.
const std::array<juce::String GloveHardwareVersions::*, SaveResultsComponent::numRows> expectedTexts {
    &GloveHardwareVersions::hardwareVersion, &GloveHardwareVersions::firmwareVersion,
    &GloveHardwareVersions::bootloaderVersion, &GloveHardwareVersions::wifiFirmwareVersion
};
} // namespace

SaveResultsComponent::SaveResultsComponent (GloveHealthcheckComponent& wizardToEnd, Glove& gloveUnderTest)
    : wizard (wizardToEnd),
      glove (gloveUnderTest)
{
    setUpTitle (title, "Test Complete");
    setUpCaption (summaryHeading, "Device Summary", 20.0f, true);
    setUpCaption (saveHeading, "Save", 20.0f, true);

    // These captions follow the row order of the two tables above.
    const char* const names[] = { "Wrist PCB Version:", "Wrist PCB Firmware:", "Bootloader Version:",
                                  "Wi-Fi Firmware:" };

    for (size_t i = 0; i < propertyRows.size(); ++i)
    {
        propertyRows[i] = std::make_unique<GlovePropertyComponent> (names[i]);
        addAndMakeVisible (*propertyRows[i]);
    }

    confirmButton.onClick = [this] { confirmLatestHardware(); };
    saveButton.onClick = [this] { wizard.createHtmlReport(); };

    // The casts give the list one element type, since the members are of different classes.
    for (juce::Component* c :
         { (juce::Component*) &title, (juce::Component*) &summaryHeading, (juce::Component*) &confirmButton,
           (juce::Component*) &saveHeading, (juce::Component*) &saveButton })
        addAndMakeVisible (c);
}

void SaveResultsComponent::handleCommandMessage (int commandId)
{
    if (commandId != 1)
        return;

    // What the glove reported when it connected: asking it again would hold the window up.
    wizard.setDeviceInfo (glove.getDeviceInfo (false));

    // The wizard has its device information by now, so only the rows stay unfilled for a glove
    // without firmware updates.
    if (! glove.supportsFirmwareUpdate())
        return;

    for (size_t i = 0; i < propertyRows.size(); ++i)
        propertyRows[i]->setValue (wizard.getDeviceInfo().*rowTexts[i]);

    resized();
}

// Compares the texts for exact equality, not for newer or older. A match passes an empty message,
// while 1.2 against a wanted 1.3 gives "Expected version 1.3".
void SaveResultsComponent::confirmLatestHardware()
{
    const auto expected = glove.getLatestFirmwareVersions();
    const auto& info = wizard.getDeviceInfo();

    for (size_t i = 0; i < propertyRows.size(); ++i)
    {
        const auto& wanted = expected.*expectedTexts[i];
        propertyRows[i]->setExpectedVersionMessage (info.*rowTexts[i] == wanted ? juce::String()
                                                                                : "Expected version " + wanted);
    }
}

void SaveResultsComponent::resized()
{
    const auto w = getWidth();
    const auto centred = [w] (int y, int width, int height)
    { return juce::Rectangle<int> ((w - width) / 2, y, width, height); };

    // The jmax keeps the width from going negative when the page is narrower than the two 20-pixel
    // margins.
    title.setBounds (20, 30, juce::jmax (0, w - 40), titleHeight);
    summaryHeading.setBounds (0, title.getBottom() + 80, w, 20);

    auto y = summaryHeading.getBottom() + 20;

    for (auto& row : propertyRows)
    {
        // Each row takes 40 pixels with its gap, so the four rows run from 180 and the confirm
        // button starts at 340.
        row->setBounds (20, y, juce::jmax (0, w - 40), 30);
        y = row->getBottom() + 10;
    }

    confirmButton.setBounds (centred (y, 130, 30));
    saveHeading.setBounds (0, confirmButton.getBottom() + 50, w, 20);
    saveButton.setBounds (centred (saveHeading.getBottom() + 20, 130, 30));
}
} // namespace Healthcheck
