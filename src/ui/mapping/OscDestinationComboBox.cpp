#include "ui/mapping/OscDestinationComboBox.h"

#include "core/ModelIDs.h"
#include "outputs/OscDestinationManager.h"

juce::ValueTree OscDestinationComboBox::getDestinationList()
{
    return engine.service<OscDestinationManager>().destinations;
}

void OscDestinationComboBox::showPopup()
{
    // The shown name stays while the list is open: a dismissed list leaves the chooser as it was.
    const auto shown = getText();
    clear (juce::dontSendNotification);

    const auto list = getDestinationList();

    for (int i = 0; i < list.getNumChildren(); ++i)
        if (const auto name = list.getChild (i)[IDs::Name].toString(); name.isNotEmpty())
            addItem (name, i + 1);

    setText (shown, juce::dontSendNotification);
    juce::ComboBox::showPopup();
}
