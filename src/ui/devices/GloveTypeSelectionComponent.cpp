/*
 * Lets the user pick a glove generation and reports it as a device type string. The constructor
 * makes one button per entry of a local table, and each click ends in choose, which calls the
 * callback, stores the default if the box is ticked, then closes the dialog window. The choice
 * travels only through the callback, not through the window's modal result.
 */
#include "ui/devices/GloveTypeSelectionComponent.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

GloveTypeSelectionComponent::GloveTypeSelectionComponent (Engine& engineToUse,
                                                          std::function<void (juce::String)> onChosen)
    : engine (engineToUse),
      callback (std::move (onChosen))
{
    // choose calls the callback without testing it, so a callable one is a precondition.
    jassert (callback != nullptr);

    title.setText ("Select Glove Type", juce::dontSendNotification);
    title.setFont (juce::Font (28.0f, juce::Font::bold));
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, getThemedColour (41, 20));
    addAndMakeVisible (title);

    const struct
    {
        const char* caption;
        const char* leftImage;
        const char* rightImage;
        juce::Identifier deviceType;
    } generations[] = {
        { "Ondo Glove (2025+)", "ondo_glove_2025_left", "ondo_glove_2025_right", IDs::OndoGloveV2Device },
        { "Ondo Glove (2019+)", "ondo_glove_2019_left", "ondo_glove_2019_right", IDs::DuverGloveDevice },
    };

    for (auto& generation : generations)
    {
        auto* button =
            buttons.add (new GloveTypeButton (engine, generation.caption, generation.leftImage, generation.rightImage));
        // The type is copied into the lambda as a string because the table is gone once the
        // constructor returns.
        button->onClick = [this, type = generation.deviceType.toString()] { choose (type); };
        addAndMakeVisible (button);
    }

    makeDefault.setButtonText ("Set as default glove type (you can change this later in settings)");
    makeDefault.setColour (juce::ToggleButton::textColourId, getThemedColour (41, 20));
    addAndMakeVisible (makeDefault);

    // Comes last because it triggers resized, which lays out the buttons added above.
    setSize (700, 300);
}

void GloveTypeSelectionComponent::choose (const juce::String& deviceType)
{
    callback (deviceType);

    // When the engine provides no settings, the choice still holds for this time but is not kept
    // as default.
    if (makeDefault.getToggleState())
        if (auto* settings = engine.findProvided<ApplicationSettings>())
            settings->setValue (IDs::DefaultGloveType, deviceType);

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void GloveTypeSelectionComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void GloveTypeSelectionComponent::resized()
{
    auto area = getLocalBounds().reduced (24);
    title.setBounds (area.removeFromTop (30));

    const auto w = getWidth();
    makeDefault.setBounds (24 + (w - 48 - 400) / 2, area.getBottom() - 20, 400, 20);

    // The 60 is 20 above the row, 20 below it and 20 for the tick box. At 700 by 300 the row is
    // 162 high, from 74 to 236, the buttons are 202.5 wide and the tick box starts at 256. jmax
    // keeps the height from going negative in a small window.
    const juce::Rectangle<int> row (area.getX(), area.getY() + 20, area.getWidth(),
                                    juce::jmax (0, area.getHeight() - 60));

    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.justifyContent = juce::FlexBox::JustifyContent::center;
    flex.alignItems = juce::FlexBox::AlignItems::center;

    const auto height = (float) row.getHeight();

    for (auto* button : buttons)
        flex.items.add (juce::FlexItem (*button)
                            .withWidth (height * 1.25f)
                            .withHeight (height)
                            .withMargin (juce::FlexItem::Margin (0.0f, 10.0f, 0.0f, 10.0f)));

    flex.performLayout (row);
}
