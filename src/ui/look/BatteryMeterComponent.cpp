/*
 * Draws a battery whose bar follows a level and a charging flag, kept apart from each other. The
 * setters store their value, refresh the tooltip and ask for a repaint, and paint works the
 * picture out afresh from the component's size. Right clicks go to a callback.
 */
#include "ui/look/BatteryMeterComponent.h"

#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"

BatteryMeterComponent::BatteryMeterComponent (const Engine& engineToUse) : engine (engineToUse) { updateTooltip(); }

void BatteryMeterComponent::setLevel (float newLevel)
{
    if (newLevel == level)
        return;

    level = juce::jlimit (0.0f, 1.0f, newLevel);
    updateTooltip();
    repaint();
}

void BatteryMeterComponent::setCharging (bool isCharging)
{
    charging = isCharging;
    updateTooltip();
    repaint();
}

void BatteryMeterComponent::updateTooltip()
{
    // The level is kept while charging, so its percentage comes back afterwards: 0.5 reads 50.0%.
    setTooltip (charging ? juce::String ("Charging...") : juce::String (level * 100.0f, 1) + "%");
}

void BatteryMeterComponent::mouseUp (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() && onRightClick != nullptr)
        onRightClick (event);
}

void BatteryMeterComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto width = bounds.getWidth(), height = bounds.getHeight();
    const auto themeColour = getThemedColour (22, 40);
    if (auto outline = ondo::Icons::find (engine, "battery_0_bar_24px", themeColour))
        outline->drawWithin (g, bounds, juce::RectanglePlacement::centred, 1.0f);

    // At a height of 100 the cap takes 10 and the bar's full area runs from 16.75 to 93.25; a
    // level of 0.5 starts the bar at 55.
    const auto cap = 0.1f * height;
    const auto body = height - cap;
    const juce::Rectangle<float> full (0.18f * width, cap + 0.075f * body, juce::jmax (0.0f, 0.64f * width),
                                       juce::jmax (0.0f, 0.85f * body));

    // Charging counts as full, so a low battery is not shown in red meanwhile.
    const auto fill = charging ? 1.0f : level;
    const auto top = full.getY() + (1.0f - fill) * full.getHeight();

    g.setColour (fill < lowLevel ? getColourForId (ColourIds::error) : themeColour);
    g.fillRect (full.withTop (top).withHeight (juce::jmax (0.0f, full.getBottom() - top)));

    if (charging)
        if (auto bolt = ondo::Icons::find (engine, "bolt_24px", getThemedColour (ColourIds::white, ColourIds::black)))
            bolt->drawWithin (g, { 0.0f, cap + body / 4.0f, width, body / 2.0f }, juce::RectanglePlacement::centred,
                              1.0f);
}
