#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class DiscoveredDevice;
class PhoneController;

/**
    The phone chooser of the phone app's inspector: its menu lists the phones
    the discovery has found, and choosing one stores its name and id in the
    device's tree. The stored phone's name shows in red while the discovery
    does not list it.
*/
class PhoneSelectorComboBox final : public juce::ComboBox,
                                    private juce::ComboBox::Listener,
                                    private juce::ChangeListener
{
public:
    explicit PhoneSelectorComboBox (PhoneController& phone);
    ~PhoneSelectorComboBox() override;

    /** The values the choice is written to: the inspector refers them to the device's properties. */
    juce::Value& getNameValue() noexcept { return nameValue; }
    juce::Value& getIdValue() noexcept { return idValue; }

    /** Lists the phones found, each named one an item. */
    void showPopup() override;
    void resized() override;

    /** Shows the stored phone's current name, in red when the discovery does not list it. */
    void refreshSelection();
    void updateColours (bool error);
    bool isShowingError() const noexcept { return error; }

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PhoneController& phone;
    std::vector<std::shared_ptr<DiscoveredDevice>> listed;
    juce::Value nameValue, idValue;
    bool error = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneSelectorComboBox)
};
