/*
 * Shows the licence agreement between a heading and two buttons, and reports the answer as the
 * result of the dialog it sits in. The text comes from data linked into the program. Agreeing
 * stores the setting before the dialog is ended, so whoever receives the result 1 finds it already
 * set.
 */
#include "ui/EndUserLicenseAgreementComponent.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/look/PanelDrawing.h"

namespace BinaryData
{
// The extern is needed: a const at namespace scope is otherwise private to its own source file.
extern const char* const EndUserLicenseAgreement_txt;
extern const int EndUserLicenseAgreement_txtSize;
} // namespace BinaryData

EndUserLicenseAgreementComponent::EndUserLicenseAgreementComponent (Engine& engineToUse) : engine (engineToUse)
{
    agreementView.setReadOnly (true);
    agreementView.setMultiLine (true, true);
    agreementView.setBufferedToImage (true);
    agreementView.setText (getAgreementText(), false);

    title.setText ("Welcome to Korvel", juce::dontSendNotification);
    title.setFont (juce::Font (20.0f, juce::Font::bold));
    subtitle.setText ("To use Korvel, you must agree to the terms of the software End User License Agreement below...",
                      juce::dontSendNotification);
    subtitle.setFont (juce::Font (14.0f, juce::Font::plain));

    agreeButton.onClick = [this]
    {
        // Where no settings are provided nothing is stored, but the dialog still ends with 1.
        if (auto* settings = engine.findProvided<ApplicationSettings>())
            settings->setValue (IDs::AgreedToEULA, true);

        closeEnclosingDialog (*this, 1);
    };

    quitButton.onClick = [this] { closeEnclosingDialog (*this, 0); };

    for (auto* child :
         std::initializer_list<juce::Component*> { &agreementView, &agreeButton, &quitButton, &title, &subtitle })
        addAndMakeVisible (child);

    // Comes last because it triggers resized, which lays out the children added above.
    setSize (initialWidth, initialHeight);
}

juce::String EndUserLicenseAgreementComponent::getAgreementText()
{
    // Kept with the file's own line ends, so that the view shows exactly what resources/ holds.
    return juce::String::fromUTF8 (BinaryData::EndUserLicenseAgreement_txt, BinaryData::EndUserLicenseAgreement_txtSize)
        .trimEnd();
}

void EndUserLicenseAgreementComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void EndUserLicenseAgreementComponent::resized()
{
    // Shrinking and taking never go below zero: a window too small collapses its children to nothing.
    auto area = getLocalBounds().reduced (30);

    // The button row is taken first, so a window that loses height gives up the text before the
    // buttons. At 660 x 470 the margins leave 600 x 410, and the agreement gets 600 x 290 of it.
    auto buttons = area.removeFromBottom (30);
    title.setBounds (area.removeFromTop (20));
    area.removeFromTop (10);
    subtitle.setBounds (area.removeFromTop (20));
    area.removeFromTop (20);
    area.removeFromBottom (20);
    agreementView.setBounds (area);

    agreeButton.setBounds (buttons.removeFromRight (80));
    quitButton.setBounds (buttons.removeFromLeft (80));
}
