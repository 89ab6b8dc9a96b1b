/*
 * Shows an icon, a prompt and an OK button in one centred column, and hands control to the
 * wizard's scan when OK is clicked.
 */
#include "service/network/BeginComponent.h"

#include "service/network/GloveNetworkSetupComponent.h"

namespace ConfigScreens
{
BeginComponent::BeginComponent (GloveNetworkSetupComponent& w)
    : wizard (w),
      icon ("network_manage_24px", juce::Colours::black, juce::Colours::white),
      heading ("Switch on the glove(s) you want to configure and connect via USB", 14.0f, false)
{
    ok.onClick = [this] { wizard.startScan (true); };

    addAndMakeVisible (icon);
    addAndMakeVisible (heading);
    addAndMakeVisible (ok);
}

void BeginComponent::resized()
{
    const auto area = getLocalBounds().reduced (50);
    // Each entry gives width, height, gap above and gap below; the icon leaves both gaps at 0.
    layOutColumn (area, { { &icon, 50, 50 }, { &heading, area.getWidth(), 20, 20, 20 }, { &ok, 80, 20, 20, 20 } });
}
} // namespace ConfigScreens
