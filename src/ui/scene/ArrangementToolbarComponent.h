#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The strip of the main toolbar from which the performer picks the current
    arrangement: a selector listing the arrangements by name. It reads and
    writes the project tree and the arrangement manager directly; choosing an
    arrangement cannot be undone. Message thread only.
*/
class ArrangementToolbarComponent : public juce::Component,
                                    private juce::ComboBox::Listener,
                                    private juce::ValueTree::Listener
{
public:
    explicit ArrangementToolbarComponent (const juce::ValueTree& projectRoot);
    ~ArrangementToolbarComponent() override;

    /** Refills the selector from the arrangements' names and selects the current one. */
    void refreshArrangementSelector();

    /** Takes the arrangement manager's current arrangement, then refills the selector. */
    void refreshFromCurrentArrangement();

    /** The owner hands over the current arrangement's tree. */
    void setArrangementTree (const juce::ValueTree& arrangementTree) { currentArrangement = arrangementTree; }
    const juce::ValueTree& getArrangementTree() const noexcept { return currentArrangement; }

    juce::ComboBox& getSelector() noexcept { return selector; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;

    juce::ValueTree root;
    juce::ValueTree currentArrangement;
    juce::ComboBox selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementToolbarComponent)
};
