/*
 * Declares a page that holds its controls directly and keeps a reference to the wizard, which
 * receives the choices made here and must outlive the page.
 */
#pragma once

#include "service/network/ConfigScreenLook.h"

#include <memory>

class GloveNetworkSetupComponent;

namespace ConfigScreens
{
/** Page 2: the two kinds of network, the Wi-Fi region and, where the glove has it, the magnetometer. */
class ConnectionTypeSelectionComponent final : public juce::Component
{
public:
    explicit ConnectionTypeSelectionComponent (GloveNetworkSetupComponent& wizard);

    juce::Button& getGloveNetworkButton() noexcept { return *gloveNetworkButton; }
    juce::Button& getRouterNetworkButton() noexcept { return *routerNetworkButton; }
    juce::ComboBox& getRegionBox() noexcept { return region; }
    juce::ComboBox& getMagnetometerBox() noexcept { return magnetometer; }
    // Returns the label's current text, which is empty until the first resized() fills it in.
    juce::String getGloveNetworkDescription() const { return gloveNetworkDescription.getText(); }
    juce::String getRouterNetworkDescription() const { return routerNetworkDescription.getText(); }

    void resized() override;

private:
    GloveNetworkSetupComponent& wizard;
    PageLabel heading;
    // Held through the base class, so this header needs no icon button type. The constructor
    // creates both, and the getters dereference them without a check.
    std::unique_ptr<juce::Button> gloveNetworkButton, routerNetworkButton;
    PageLabel gloveNetworkTitle, gloveNetworkDescription, routerNetworkTitle, routerNetworkDescription;
    PageLabel regionLabel, magnetometerLabel;
    juce::ComboBox region, magnetometer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionTypeSelectionComponent)
};
} // namespace ConfigScreens
