/*
 * Builds and lays out a small form that edits one ValueTree node. The constructor fills the voice
 * list and remembers each voice's locale; setOutputTree then binds the volume and text controls
 * straight to the node, so their edits need no handler here. The voice goes another way: the
 * chooser's onChange writes it, and setOutputTree reads it back. Both end in showLocaleOf, which
 * keeps the locale label in step.
 */
#include "ui/mapping/SpeechOutputComponent.h"

#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "ui/mapping/OutputEditorChoices.h"

#include <algorithm>

SpeechOutputComponent::SpeechOutputComponent (Engine& engineToUse) : engine (engineToUse)
{
    textLabel.setText ("Text to say", juce::dontSendNotification);
    addAndMakeVisible (textLabel);
    addAndMakeVisible (textBox);

    volumeLabel.setText ("Volume", juce::dontSendNotification);
    addAndMakeVisible (volumeLabel);
    volumeBox.setRange (0.0f, 1.0f, {});
    addAndMakeVisible (volumeBox);

    voiceLabel.setText ("Voice", juce::dontSendNotification);
    addAndMakeVisible (voiceLabel);

    // Ids start at 1 because a ComboBox keeps 0 for no selection.
    int itemId = 1;

    for (auto& [name, locale] : OutputEditorChoices::speechVoices())
    {
        if (name.isNotEmpty())
        {
            voiceChooser.addItem (name, itemId);
            localeOfVoice[name] = locale;
        }

        ++itemId;
    }

    voiceChooser.setText ("Voice", juce::dontSendNotification);
    addAndMakeVisible (voiceChooser);
    addAndMakeVisible (localeLabel);

    voiceChooser.onChange = [this]
    {
        // Before a node is bound, hasType is false for the empty tree, so a pick is dropped.
        if (! node.hasType (IDs::SPEECHOUTPUT))
            return;

        const auto voice = voiceChooser.getText();
        node.setProperty (IDs::Voice, voice, nullptr);
        showLocaleOf (voice);
    };
}

void SpeechOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    node = newNode;

    auto* undo = UndoController::getUndoManager (engine);
    volumeBox.value.referTo (node.getPropertyAsValue (IDs::Volume, undo));
    textBox.getTextValue().referTo (node.getPropertyAsValue (IDs::Text, undo));

    const auto voice = node[IDs::Voice].toString();
    const auto& voices = OutputEditorChoices::speechVoices();
    const auto found = std::find_if (voices.begin(), voices.end(), [&] (auto& v) { return v.first == voice; });

    // Shown without change messages: showing a node never writes to it. A voice that is not
    // in the list shows by its name, so that a node shown after another never shows the other's voice.
    if (found != voices.end())
        voiceChooser.setSelectedItemIndex ((int) std::distance (voices.begin(), found), juce::dontSendNotification);
    else
        voiceChooser.setText (voice, juce::dontSendNotification);

    showLocaleOf (voice);
    resized();
}

void SpeechOutputComponent::showLocaleOf (const juce::String& voice)
{
    // Using find rather than operator[] keeps an unknown name out of the map; the label then goes
    // blank, so no locale stays from the voice shown before.
    const auto locale = localeOfVoice.find (voice);
    localeLabel.setText (locale != localeOfVoice.end() ? locale->second : juce::String(), juce::dontSendNotification);
}

void SpeechOutputComponent::resized()
{
    const auto width = getWidth();
    textLabel.setBounds (0, 10, 100, 20);
    textBox.setBounds (110, 10, juce::jmin (width - 110, 150), 20);
    volumeLabel.setBounds (0, 40, 100, 20);
    volumeBox.setBounds (110, 40, 60, 20);
    voiceLabel.setBounds (0, 70, 100, 20);
    voiceChooser.setBounds (110, 70, juce::jmin (width - 110, 90), 20);
    // Needs the chooser's new bounds. At width 300 the chooser ends at 200 and the label gets 90
    // pixels from 210; at width 200 the remainder is -10, held at 0.
    localeLabel.setBounds (voiceChooser.getRight() + 10, 70, juce::jmax (0, width - voiceChooser.getRight() - 10), 20);
}
