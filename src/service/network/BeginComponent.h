#pragma once

#include "service/network/ConfigScreenLook.h"
#include "ui/look/IconComponent.h"

class GloveNetworkSetupComponent;

namespace ConfigScreens
{
/** Page 0: what to do before the search, and the "OK" that lets the project's gloves go and starts it. */
class BeginComponent final : public juce::Component
{
public:
    explicit BeginComponent (GloveNetworkSetupComponent& wizard);

    juce::TextButton& getOkButton() noexcept { return ok; }

    void resized() override;

private:
    GloveNetworkSetupComponent& wizard;
    IconComponent icon;
    PageLabel heading;
    juce::TextButton ok { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeginComponent)
};
} // namespace ConfigScreens
