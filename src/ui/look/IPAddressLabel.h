#pragma once

#include "ui/look/Labels.h"
#include "ui/look/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Entry of an IPv4 address in a text box or a panel label. Owners make value
    refer to the property that holds the address. A typed address reaches value
    only when it is four dot-separated numbers of 0 to 255; anything else puts
    the last good text back and says why in a callout. An address written into
    value from outside is shown as it is and becomes the text to fall back to.
*/
template <typename LabelType>
class IPAddressLabel : public juce::Component,
                       public juce::Value::Listener
{
public:
    IPAddressLabel();
    ~IPAddressLabel() override;

    /** What refused text is told. */
    static constexpr const char* invalidAddressMessage = "Must be a valid IP address";

    /** Owners set its text, tooltip and style directly. */
    LabelType label;

    /** The accepted address, as text. */
    juce::Value value;

    /** The text last accepted or last received through value. */
    const juce::String& getLastValidText() const noexcept { return lastValidText; }

    /** Shows the message in a callout pointing at this entry. */
    void showErrorCallout (const juce::String& message);

    void resized() override;
    void valueChanged (juce::Value&) override;

private:
    void validateEditedText();

    juce::String lastValidText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IPAddressLabel)
};

extern template class IPAddressLabel<TextBox>;
extern template class IPAddressLabel<PanelLabel>;
