/*
 * Keeps the combo box in step with both the phone discovery and the phone stored for the device.
 * Opening the menu rebuilds the list of phones, and choosing an item writes that phone's name and
 * serial number to the two shared values. Changes in the phone or the discovery, as well as a
 * resize, look the stored id up again and update the text and colour.
 */
#include "ui/devices/PhoneSelectorComboBox.h"

#include "devices/DeviceManager.h"
#include "devices/other/PhoneController.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

PhoneSelectorComboBox::PhoneSelectorComboBox (PhoneController& phoneToChooseFor) : phone (phoneToChooseFor)
{
    addListener (this);
    phone.addChangeListener (this);

    // Creating a chooser is what sets the discovery going here; the destructor only stops
    // listening and leaves the discovery running.
    auto& discoverer = phone.getDeviceManager().getEngine().service<PhoneDiscoverer>();
    discoverer.start();
    discoverer.addChangeListener (this);

    setTooltip (Tooltips::getTooltip (45));
}

PhoneSelectorComboBox::~PhoneSelectorComboBox()
{
    removeListener (this);
    phone.removeChangeListener (this);

    phone.getDeviceManager().getEngine().service<PhoneDiscoverer>().removeChangeListener (this);
}

void PhoneSelectorComboBox::showPopup()
{
    // Cleared without notification, so that emptying the old menu is not taken for a choice.
    clear (juce::dontSendNotification);
    updateColours (false);
    listed.clear();

    for (auto& device :
         phone.getDeviceManager().getEngine().service<PhoneDiscoverer>().getDevices ({}, DiscoveredDevice::any))
        if (device != nullptr && device->name.isNotEmpty())
            listed.push_back (device);

    // One item per named phone, in list order: item n stands for listed[n - 1].
    for (size_t i = 0; i < listed.size(); ++i)
        addItem (listed[i]->name, (int) i + 1);

    juce::ComboBox::showPopup();
}

void PhoneSelectorComboBox::comboBoxChanged (juce::ComboBox*)
{
    // The selected id is 0 when the text matches no item, which gives -1 here and leaves the
    // stored phone untouched.
    const auto index = getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, (int) listed.size()))
        return;

    nameValue = listed[(size_t) index]->name;
    idValue = listed[(size_t) index]->serialNumber;
    // Called for its refresh of text and colour from the values just stored, not for a change of
    // size.
    resized();
}

void PhoneSelectorComboBox::resized()
{
    refreshSelection();
    juce::ComboBox::resized();
}

void PhoneSelectorComboBox::changeListenerCallback (juce::ChangeBroadcaster*) { refreshSelection(); }

void PhoneSelectorComboBox::refreshSelection()
{
    const auto id = idValue.toString();
    const auto found =
        phone.getDeviceManager().getEngine().service<PhoneDiscoverer>().getDevice (id, DiscoveredDevice::udp);

    // A listed phone's present name replaces the stored one, so a renamed phone is followed by its
    // id. Otherwise the last stored name stays on show.
    if (found != nullptr)
    {
        idValue = id;
        nameValue = found->name;
    }

    setText (nameValue.toString(), juce::sendNotificationAsync);
    updateColours (found == nullptr);
}

void PhoneSelectorComboBox::updateColours (bool isError)
{
    error = isError;
    setColour (juce::ComboBox::textColourId, error ? juce::Colours::red : getThemedColour (41, 20));
}
