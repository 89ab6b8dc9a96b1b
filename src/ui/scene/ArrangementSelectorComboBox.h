#pragma once

#include "ui/look/KorvelLookAndFeel.h"

class ArrangementManager;

/**
    The arrangement toolbar's selector: an editable combo box that is its own
    look-and-feel, so that it makes the box's text label itself and can turn
    what the performer types there into a new name for the current
    arrangement (written without undo).
*/
class ArrangementSelectorComboBox : public juce::Component,
                                    public KorvelLookAndFeel,
                                    private juce::Label::Listener
{
public:
    /** Renames the manager's current arrangement. */
    explicit ArrangementSelectorComboBox (ArrangementManager& arrangements);
    ~ArrangementSelectorComboBox() override;

    juce::ComboBox& getComboBox() noexcept { return comboBox; }

    /** The label the combo box shows now; it changes with every look-and-feel change. */
    juce::Label* getTextBox() const noexcept { return textBox; }

    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;

    void lookAndFeelChanged() override;
    void resized() override { comboBox.setBounds (getLocalBounds()); }

private:
    ArrangementManager& arrangements;

    void labelTextChanged (juce::Label* label) override;

    juce::ComboBox comboBox;
    juce::Label* textBox = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementSelectorComboBox)
};
