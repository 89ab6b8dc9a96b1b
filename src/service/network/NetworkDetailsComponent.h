#pragma once

#include "service/network/ConfigScreenLook.h"
#include "ui/look/IconComponent.h"

class GloveNetworkSetupComponent;

namespace ConfigScreens
{
/**
    Page 3: the router's network name and password, taken as typed. The name
    is remembered for the next time; the password only for this wizard.
*/
class NetworkDetailsComponent final : public juce::Component
{
public:
    explicit NetworkDetailsComponent (GloveNetworkSetupComponent& wizard);

    juce::TextEditor& getSsidBox() noexcept { return ssid; }
    juce::TextEditor& getPasswordBox() noexcept { return password; }
    juce::TextButton& getConfigureButton() noexcept { return configure; }

    void resized() override;
    void lookAndFeelChanged() override;

private:
    void styleBoxes();

    GloveNetworkSetupComponent& wizard;
    IconComponent icon;
    PageLabel heading;
    juce::TextEditor ssid, password;
    juce::TextButton configure { "Configure" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetworkDetailsComponent)
};
} // namespace ConfigScreens
