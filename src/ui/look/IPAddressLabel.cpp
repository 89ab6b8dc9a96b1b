/*
 * Filters typed text on its way from a label to value. An edit runs validateEditedText, which
 * either stores the text or restores lastValidText; a write to value runs valueChanged, which
 * updates label and fallback without validating.
 */
#include "ui/look/IPAddressLabel.h"

#include "core/TextValidation.h"
#include "ui/look/ErrorCallout.h"

template <typename LabelType>
IPAddressLabel<LabelType>::IPAddressLabel()
{
    label.onTextChange = [this] { validateEditedText(); };

    // Also for panel labels, which cannot be edited by themselves.
    label.setEditable (true, false, false);

    addAndMakeVisible (label);
    value.addListener (this);
}

template <typename LabelType>
IPAddressLabel<LabelType>::~IPAddressLabel()
{
    value.removeListener (this);
}

template <typename LabelType>
void IPAddressLabel<LabelType>::resized()
{
    label.setBounds (getLocalBounds());
}

template <typename LabelType>
void IPAddressLabel<LabelType>::validateEditedText()
{
    const auto text = label.getText();

    if (isValidIPv4Address (text))
    {
        lastValidText = text;
        // This leads back to valueChanged, which sets the same text without notification, so no
        // second validation follows.
        value = text;
        return;
    }

    // A notification here would validate the fallback too, and that may be unchecked text taken
    // from value.
    label.setText (lastValidText, juce::dontSendNotification);
    showErrorCallout (invalidAddressMessage);
}

template <typename LabelType>
void IPAddressLabel<LabelType>::valueChanged (juce::Value&)
{
    // Whatever the program writes (an older project's text included) is what a refused edit returns to.
    label.setText (value.toString(), juce::dontSendNotification);
    lastValidText = label.getText();
}

template <typename LabelType>
void IPAddressLabel<LabelType>::showErrorCallout (const juce::String& message)
{
    launchErrorCallout (*this, message);
}

// The template's bodies are in this source file, so a further label type needs its own
// instantiation here to link.
template class IPAddressLabel<TextBox>;
template class IPAddressLabel<PanelLabel>;
