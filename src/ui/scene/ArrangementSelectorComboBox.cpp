/*
 * Makes the combo box's text label itself and turns text typed there into the current
 * arrangement's Name. Each look-and-feel change of the box asks createComboBoxTextBox for a new
 * label. textBox follows the newest one without owning it, and only that label may rename.
 */
#include "ui/scene/ArrangementSelectorComboBox.h"

#include "core/ModelIDs.h"
#include "model/ArrangementManager.h"
#include "ui/look/ThemeColours.h"

ArrangementSelectorComboBox::ArrangementSelectorComboBox (ArrangementManager& arrangementsToRename)
    : arrangements (arrangementsToRename)
{
    setTitle ("Arrangement Selector");
    comboBox.setTitle ("Arrangement Selector");
    addAndMakeVisible (comboBox);
    comboBox.setLookAndFeel (this);
    comboBox.setEditableText (true);
}

ArrangementSelectorComboBox::~ArrangementSelectorComboBox()
{
    // Has to come before the look-and-feel is cleared: clearing makes the box replace its label,
    // and textBox would then point at a deleted one.
    if (textBox != nullptr)
        textBox->removeListener (this);

    comboBox.setLookAndFeel (nullptr);
}

juce::Label* ArrangementSelectorComboBox::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label();
    label->setColour (juce::Label::outlineWhenEditingColourId, getColourForId (42));
    label->addListener (this);
    textBox = label;
    return label;
}

void ArrangementSelectorComboBox::labelTextChanged (juce::Label* label)
{
    // Labels the combo box has replaced may still report while they go.
    if (label != textBox)
        return;

    if (auto current = arrangements.getCurrentArrangementTree(); current.isValid())
        current.setProperty (IDs::Name, label->getText(), nullptr);
}

void ArrangementSelectorComboBox::lookAndFeelChanged()
{
    // Colours go first, because the label that the next call has built reads its outline colour as
    // it is made.
    applyThemeColours();
    comboBox.sendLookAndFeelChange();
    comboBox.repaint();
}
