/*
 * Collects the router's name and password and hands them to the wizard before asking it to
 * configure the gloves. Each box passes its text on when it loses focus, and the button passes
 * both on again. The name also goes to the settings, when the engine has any.
 */
#include "service/network/NetworkDetailsComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "service/network/GloveNetworkSetupComponent.h"

namespace ConfigScreens
{
namespace
{
void storeRouterName (ApplicationSettings* settings, const juce::String& name)
{
    if (settings != nullptr)
        settings->setValue (IDs::DuverConfigRouterName, name);
}
} // namespace

NetworkDetailsComponent::NetworkDetailsComponent (GloveNetworkSetupComponent& w)
    : wizard (w),
      icon ("router_24px", juce::Colours::black, juce::Colours::white),
      heading ("Type in the name and password for your router's network", 14.0f, true)
{
    ssid.setMultiLine (false);
    password.setMultiLine (false);
    // The box displays a bullet for each character, while getText still returns what was typed.
    password.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    styleBoxes();

    ssid.onFocusLost = [this]
    {
        // Storing the name here means it is remembered even if the wizard is closed without
        // configuring a glove.
        storeRouterName (wizard.getSettings(), ssid.getText());
        wizard.routerNetworkName = ssid.getText();
    };
    password.onFocusLost = [this] { wizard.routerPassword = password.getText(); };

    // Only the network name is stored; the password stays in this window.
    configure.onClick = [this]
    {
        // getWifiChoice reads the wizard's fields and not the boxes, so both are brought up to
        // date before the configuration starts, whether or not a box has just lost the focus.
        storeRouterName (wizard.getSettings(), ssid.getText());
        wizard.routerNetworkName = ssid.getText();
        wizard.routerPassword = password.getText();
        wizard.configureGloves();
    };

    for (auto* c : std::initializer_list<juce::Component*> { &icon, &heading, &ssid, &password, &configure })
        addAndMakeVisible (c);
}

void NetworkDetailsComponent::styleBoxes()
{
    const juce::Font font (20.0f);

    for (auto* box : { &ssid, &password })
        styleTextBox (*box, font, true);

    // The placeholder's colour is passed along with its text, so both are set again whenever the
    // look and feel changes.
    ssid.setTextToShowWhenEmpty ("Network Name (SSID)", getPlaceholderColour());
    password.setTextToShowWhenEmpty ("Password", getPlaceholderColour());
}

void NetworkDetailsComponent::lookAndFeelChanged() { styleBoxes(); }

void NetworkDetailsComponent::resized()
{
    // The last network named is offered again each time the page is laid out.
    juce::String stored;

    if (auto* settings = wizard.getSettings())
        stored = settings->getText (IDs::DuverConfigRouterName);

    ssid.setText (stored, true);

    const auto area = getLocalBounds().reduced (20);
    layOutColumn (area, { { &icon, 50, 50, 0, 30 },
                          { &heading, area.getWidth(), 20, 0, 20 },
                          { &ssid, 300, 30, 0, 10 },
                          { &password, 300, 30, 0, 20 },
                          { &configure, 80, 20 } });
}
} // namespace ConfigScreens
