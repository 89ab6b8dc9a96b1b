/*
 * Lets the user pick region, magnetometer setting and network kind. The two boxes are filled from
 * the stored settings on construction and write back on each valid change. The network buttons set
 * the wizard's connection mode and move it on. Texts and the magnetometer's visibility depend on
 * the wizard's state and are refreshed in resized(), so a change there shows only after the next
 * layout.
 */
#include "service/network/ConnectionTypeSelectionComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "service/network/GloveNetworkSetupComponent.h"
#include "ui/look/IconButton.h"
#include "ui/look/Styles.h"

namespace ConfigScreens
{
namespace
{
const juce::String gloveNetworkText = "Set up your glove(s) to connect directly to your computer without the need "
                                      "of a router. One of your gloves will broadcast a network that you can "
                                      "connect your computer to.";
// Starts with a space because it is appended directly to the sentence above.
const juce::String openGloveNetworkText = " That network has no password: anyone nearby can join it.";

// Returns the fallback both when there are no settings and when the key is not stored. Callers
// pass a value that selects nothing: 0 for an item id, -1 for an item index.
int readStoredInt (const ApplicationSettings* settings, const juce::Identifier& key, int missing)
{
    if (settings != nullptr)
        return settings->getPropertiesFile().getIntValue (key.toString(), missing);

    return missing;
}

// Without settings the choice is dropped silently and the box still shows it.
void storeInt (ApplicationSettings* settings, const juce::Identifier& key, int value)
{
    if (settings != nullptr)
        settings->setValue (key, value);
}
} // namespace

ConnectionTypeSelectionComponent::ConnectionTypeSelectionComponent (GloveNetworkSetupComponent& w)
    : wizard (w),
      heading ("Choose network type and Wi-Fi Region for your glove(s)", 16.0f, true),
      gloveNetworkTitle ("Glove Network", 14.0f, true, juce::Justification::centredLeft),
      gloveNetworkDescription ({}, 12.0f, false, juce::Justification::topLeft),
      routerNetworkTitle ("Router Network", 14.0f, true, juce::Justification::centredLeft),
      routerNetworkDescription ({}, 12.0f, false, juce::Justification::topLeft),
      regionLabel ("Wi-Fi Region:", 12.0f, true, juce::Justification::centredLeft),
      magnetometerLabel ("Magnetometer:", 12.0f, true, juce::Justification::centredLeft)
{
    heading.setColourIds (41, 20);

    // The options' titles and descriptions read in the text colour, their descriptions on no background.
    for (auto* label : { &gloveNetworkTitle, &gloveNetworkDescription, &routerNetworkTitle, &routerNetworkDescription })
        label->setColourIds (41, 20);

    for (auto* label : { &gloveNetworkDescription, &routerNetworkDescription })
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // Both buttons must exist before the click handlers are attached below, and before a getter or
    // resized() dereferences them.
    gloveNetworkButton = std::make_unique<IconButton> ("hand_gesture_24px", 0.5f, StyleNames::buttonPrimary);
    routerNetworkButton = std::make_unique<IconButton> ("router_24px", 0.5f, StyleNames::buttonPrimary);

    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected". The region is stored
    // as this id, so renumbering the items would change the meaning of values already saved.
    region.addItem ("USA", 1);
    region.addItem ("Europe", 2);
    region.addItem ("Japan", 3);
    magnetometer.addItem ("Disable", 1);
    magnetometer.addItem ("Enable", 2);

    // A stored value that names no item leaves the box without a selection, and nothing is written.
    region.setSelectedId (readStoredInt (wizard.getSettings(), IDs::DuverZaridUouterRegion, 0),
                          juce::dontSendNotification);
    // Unlike the region, this is stored as an item index: 0 for "Disable", 1 for "Enable". The
    // order of the items is therefore part of the stored format. Loading sends no notification, so
    // it does not trigger a write.
    magnetometer.setSelectedItemIndex (readStoredInt (wizard.getSettings(), IDs::DuverGloveEnableMagnetometer, -1),
                                       juce::dontSendNotification);

    region.onChange = [this]
    {
        // An empty selection has id 0 and is not saved, so the stored region stays as it was.
        if (region.getSelectedId() != 0)
            storeInt (wizard.getSettings(), IDs::DuverZaridUouterRegion, region.getSelectedId());
    };
    magnetometer.onChange = [this]
    {
        if (magnetometer.getSelectedItemIndex() >= 0)
            storeInt (wizard.getSettings(), IDs::DuverGloveEnableMagnetometer, magnetometer.getSelectedItemIndex());
    };
    gloveNetworkButton->onClick = [this]
    {
        // The mode is set before the wizard is called, so the code that runs next already sees the
        // choice. This path goes straight to configuring the gloves, while the router path first
        // shows the network details page.
        wizard.connectionMode = GloveNetworkSetupComponent::gloveNetwork;
        wizard.configureGloves();
    };
    routerNetworkButton->onClick = [this]
    {
        wizard.connectionMode = GloveNetworkSetupComponent::routerNetwork;
        wizard.showPage (GloveNetworkSetupComponent::networkDetailsPage);
    };

    for (auto* c : std::initializer_list<juce::Component*> {
             &heading, gloveNetworkButton.get(), &gloveNetworkTitle, &gloveNetworkDescription,
             routerNetworkButton.get(), &routerNetworkTitle, &routerNetworkDescription, &regionLabel, &region })
        addAndMakeVisible (c);

    // Hidden at first; resized() shows the pair if the wizard reports a magnetometer option.
    addChildComponent (magnetometerLabel);
    addChildComponent (magnetometer);
}

void ConnectionTypeSelectionComponent::resized()
{
    const auto w = getWidth();
    // The text is put together anew on each layout, with the sentence about the missing password
    // added only while the wizard reports the glove network as open.
    gloveNetworkDescription.setText (gloveNetworkText +
                                         (wizard.isGloveNetworkOpen() ? openGloveNetworkText : juce::String()),
                                     juce::dontSendNotification);
    // A glove kind other than 0 gets the wording that names a 5GHz network.
    routerNetworkDescription.setText (
        wizard.getGloveKind() != 0
            ? "Set up your gloves to connect to a 5GHz Wi-Fi Network provided by a third party router (advised for "
              "live performances)"
            : "Set up your gloves to connect to a Wi-Fi Network provided by a third party router (advised for live "
              "performances)",
        juce::dontSendNotification);

    heading.setBounds (30, 20, w - 60, 20);

    // Places one option: the button on the left, the title level with its top and the description
    // in the rest of the 80 pixel row. For y = 70 and a title 14 high, the description starts at
    // 94 and is 56 high, ending with the button at 150.
    auto placeOption = [w] (int y, juce::Button& button, juce::Label& optionTitle, juce::Label& description)
    {
        constexpr int rowHeight = 80;
        button.setBounds (80, y, 80, rowHeight);
        const auto titleHeight = juce::roundToInt (optionTitle.getFont().getHeight());
        optionTitle.setBounds (170, y, w - 200, titleHeight);
        const auto descriptionTop = y + titleHeight + 10;
        // The lower limit of 0 matters if a tall title font uses up the row, as the remaining
        // height would then be negative.
        description.setBounds (170, descriptionTop, w - 200, juce::jlimit (0, 100, y + rowHeight - descriptionTop));
    };

    placeOption (70, *gloveNetworkButton, gloveNetworkTitle, gloveNetworkDescription);
    placeOption (170, *routerNetworkButton, routerNetworkTitle, routerNetworkDescription);
    regionLabel.setBounds (80, 270, 120, 20);
    region.setBounds (200, 270, 80, 20);

    const auto showMagnetometer = wizard.hasMagnetometerOption();
    magnetometerLabel.setVisible (showMagnetometer);
    magnetometer.setVisible (showMagnetometer);
    magnetometerLabel.setBounds (80, 300, 120, 20);
    magnetometer.setBounds (200, 300, 80, 20);
}
} // namespace ConfigScreens
