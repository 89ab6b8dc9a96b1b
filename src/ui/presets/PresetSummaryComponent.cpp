/*
 * Shows one preset's details, or a prompt until the first preset arrives. setPreset() copies the
 * texts into the child components and sets hasPreset, which makes paint() drop the prompt and lets
 * resized() place the children. Until then the children are visible but have no size, so nothing
 * covers the prompt. The preset itself is not kept, so later changes to it show only after another
 * setPreset().
 */
#include "ui/presets/PresetSummaryComponent.h"

#include "presets/Preset.h"
#include "ui/look/ThemeColours.h"

PresetSummaryComponent::PresetSummaryComponent()
{
    summaryTitle.setFont (juce::Font (26.0f, juce::Font::bold));
    devicesText.setText ("Device: ", juce::dontSendNotification);
    requirementsText.setText ("Requirements: ", juce::dontSendNotification);

    const std::pair<PanelLabel*, const char*> headings[] = { { &creatorHeading, "Creator:" },
                                                             { &devicesHeading, "Devices:" },
                                                             { &requirementsHeading, "Requirements:" },
                                                             { &descriptionHeading, "Description:" } };

    for (auto [heading, text] : headings)
    {
        heading->setText (text, juce::dontSendNotification);
        heading->setFont (juce::Font (12.0f, juce::Font::italic));
    }

    descriptionText.setReadOnly (true);
    descriptionText.setMultiLine (true, true);
    descriptionText.setFont (juce::Font (12.0f));
    // Fully transparent, so the panel's own fill shows through.
    descriptionText.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    descriptionText.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));

    for (auto* child : std::initializer_list<juce::Component*> {
             &summaryTitle, &creatorHeading, &creatorText, &devicesHeading, &devicesText, &requirementsHeading,
             &requirementsText, &descriptionHeading, &descriptionText })
        addAndMakeVisible (child);

    lookAndFeelChanged();
}

void PresetSummaryComponent::setPreset (const std::shared_ptr<Preset>& preset)
{
    // A null preset leaves the summary as it was; it does not bring the prompt back.
    if (preset == nullptr)
        return;

    // Must be set before resized() is called below, which returns early without it.
    hasPreset = true;
    auto requirements = preset->getRequirements().joinIntoString (", ");

    if (requirements.isEmpty())
        requirements = "None";

    summaryTitle.setText (preset->getName(), juce::dontSendNotification);
    creatorText.setText (preset->getCreator(), juce::dontSendNotification);
    devicesText.setText (preset->getDeviceNames().joinIntoString (", "), juce::dontSendNotification);
    requirementsText.setText (requirements, juce::dontSendNotification);
    descriptionText.setText (preset->getDescription(), false);

    // The repaint clears the prompt. The layout is run by hand because the component's size has
    // not changed, so JUCE would not call it.
    repaint();
    resized();
}

void PresetSummaryComponent::paint (juce::Graphics& g)
{
    g.fillAll (getThemedColour (26, 34));

    if (! hasPreset)
    {
        g.setColour (getThemedColour (41, 20));
        g.drawText ("Select a preset", getLocalBounds(), juce::Justification::centred, false);
    }
}

void PresetSummaryComponent::resized()
{
    if (! hasPreset)
        return;

    auto area = getLocalBounds().reduced (10);

    // Each piece keeps the area's whole width at its offset, limited to the height that is left.
    const auto place = [&area] (juce::Component& c, int x, int height)
    {
        height = juce::jmin (height, area.getHeight());
        c.setBounds (area.getX() + x, area.getY(), area.getWidth(), height);
        area.removeFromTop (height);
    };
    // Spacing is capped too, so a low panel squeezes the last pieces to zero height.
    const auto gap = [&area] (int height) { area.removeFromTop (juce::jmin (height, area.getHeight())); };

    place (summaryTitle, 10, 30);
    gap (15);

    for (auto [heading, text] : { std::pair<juce::Label*, juce::Label*> { &creatorHeading, &creatorText },
                                  std::pair<juce::Label*, juce::Label*> { &devicesHeading, &devicesText },
                                  std::pair<juce::Label*, juce::Label*> { &requirementsHeading, &requirementsText } })
    {
        // A 12 point heading gives 12 + 20 + 10 = 42 pixels a block. With the 10 pixel margin and
        // 45 for title and gap, the description heading starts at 10 + 45 + 126 = 181.
        place (*heading, 10, juce::roundToInt (heading->getFont().getHeight()));
        place (*text, 12, 20);
        gap (10);
    }

    place (descriptionHeading, 10, juce::roundToInt (descriptionHeading.getFont().getHeight()));
    // Comes last because it takes all the height that is left.
    place (descriptionText, 12, area.getHeight());
}

void PresetSummaryComponent::lookAndFeelChanged()
{
    descriptionText.setColour (juce::TextEditor::textColourId, getThemedColour (41, 20));
    // The colour set above applies to text inserted later; text already in the editor keeps its
    // old colour until it is recoloured here.
    descriptionText.applyColourToAllText (getThemedColour (41, 20));
    repaint();
}
