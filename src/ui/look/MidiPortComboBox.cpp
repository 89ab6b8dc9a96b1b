/*
 * Ties a combo box to a port name held in value. A change of value, the timer and a resize all
 * lead to refresh, which shows the name and checks it against the engine's present ports. A choice
 * by the user goes the other way, through comboBoxChanged into value.
 */
#include "ui/look/MidiPortComboBox.h"

#include "core/Engine.h"
#include "outputs/MidiOutputManager.h"
#include "platform/MidiInputPorts.h"
#include "platform/MidiOutputPorts.h"
#include "ui/look/ThemeColours.h"

namespace
{
// The device class picks the engine's input or output ports at compile time; anything but
// juce::MidiInput means outputs.
template <typename MidiDeviceClass>
juce::Array<juce::MidiDeviceInfo> listPorts (const Engine& engine)
{
    using Ports = std::conditional_t<std::is_same_v<MidiDeviceClass, juce::MidiInput>, MidiInputPorts, MidiOutputPorts>;
    return engine.getPlatform<Ports>().getAvailableDevices();
}
} // namespace

template <typename MidiDeviceClass>
MidiPortComboBox<MidiDeviceClass>::MidiPortComboBox (Engine& engineToList)
    : juce::ComboBox (juce::String()),
      ClockTimer (engineToList.getClock()),
      engine (engineToList)
{
    addListener (this);
    value.addListener (&nameListener);
    applyColours();
    startTimer (refreshIntervalMs);
}

template <typename MidiDeviceClass>
MidiPortComboBox<MidiDeviceClass>::~MidiPortComboBox()
{
    removeListener (this);
    // nameListener is declared after value and so destroyed before it; it must be detached while
    // both exist.
    value.removeListener (&nameListener);
    stopTimer();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::applyColours()
{
    const auto themed = chooseByTheme (lightColour, darkColour);
    // Each change of a colour makes the framework's box build its text label again, so only changes are set.
    setColour (juce::ComboBox::textColourId, portMissing ? getColourForId (::ColourIds::error) : themed);
    setColour (juce::ComboBox::outlineColourId, themed);
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::setThemeColours (juce::Colour light, juce::Colour dark)
{
    lightColour = light;
    darkColour = dark;
    applyColours();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    applyColours();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::resized()
{
    // The framework's own layout still happens, as the last step of refresh.
    refresh();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::refresh()
{
    const auto name = value.toString();
    const auto ports = listPorts<MidiDeviceClass> (engine);

    // The notification comes back later through comboBoxChanged, which writes the same name to
    // value; an unchanged value notifies nobody, so this does not loop.
    setText (name, juce::sendNotificationAsync);

    // The program's own port is missing only when it could not be made, whatever the system lists.
    if (name == MidiOutputManager::virtualPortName)
    {
        portMissing = engine.service<MidiOutputManager>().isVirtualPortUnavailable();
    }
    else
    {
        // With no ports listed, none_of is true and the name counts as missing.
        portMissing = std::none_of (ports.begin(), ports.end(), [&] (const auto& port) { return port.name == name; });
    }

    applyColours();
    // Named on the base class because a plain resized() would call refresh again without end.
    juce::ComboBox::resized();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::showPopup()
{
    clear (juce::sendNotificationAsync);
    portMissing = false;
    applyColours();

    // Ids start at 1 because a combo box keeps 0 for no selection. Counting added items skips
    // nameless ports: "A", "", "B" get ids 1 and 2.
    for (const auto& port : listPorts<MidiDeviceClass> (engine))
        if (port.name.isNotEmpty())
            addItem (port.name, getNumItems() + 1);

    juce::ComboBox::showPopup();
}

template <typename MidiDeviceClass>
void MidiPortComboBox<MidiDeviceClass>::comboBoxChanged (juce::ComboBox*)
{
    const auto text = getText();

    // Emptied for opening and closed without a choice: the stored name comes back.
    if (text.isEmpty())
        refresh();
    else
        value = text;
}

// The member bodies are in this source file, so both directions are instantiated here for other
// files to link against.
template class MidiPortComboBox<juce::MidiInput>;
template class MidiPortComboBox<juce::MidiOutput>;
