#pragma once

#include "ui/look/IconButton.h"
#include "ui/scene/ArrangementSelectorComboBox.h"

class ArrangementManager;
class Engine;
class KorvelEngine;

/**
    The strip of the main toolbar from which the performer picks the current
    arrangement, renames it in place, creates a new one, deletes the current
    one and opens its associated files. It reads and writes the project tree
    and the arrangement manager directly; none of this can be undone.
    Message thread only.
*/
class ArrangementToolbarComponent : public juce::Component,
                                    private juce::ComboBox::Listener,
                                    private juce::ValueTree::Listener
{
public:
    /** Edits the engine's arrangements, listed under the project root. */
    ArrangementToolbarComponent (KorvelEngine& engine, const juce::ValueTree& projectRoot);
    ~ArrangementToolbarComponent() override;

    /** Refills the selector from the arrangements' names and selects the current one. */
    void refreshArrangementSelector();

    /** Takes the arrangement manager's current arrangement, then refills the selector. */
    void refreshFromCurrentArrangement();

    /** The owner hands over the current arrangement's tree. */
    void setArrangementTree (const juce::ValueTree& arrangementTree) { currentArrangement = arrangementTree; }
    const juce::ValueTree& getArrangementTree() const noexcept { return currentArrangement; }

    /** Asks for a name, then appends a new arrangement and makes it current. */
    void createNewArrangement();

    /** After confirmation removes the current arrangement; the last one is never removed. */
    void deleteCurrentArrangement();

    /** Opens the current arrangement's associated files in their tool window. */
    void openAssociatedFiles();

    juce::ComboBox& getSelector() noexcept { return selector.getComboBox(); }
    ArrangementSelectorComboBox& getSelectorComponent() noexcept { return selector; }
    juce::Button& getNewButton() noexcept { return newButton; }
    juce::Button& getDeleteButton() noexcept { return deleteButton; }
    juce::Button& getAssociatedFilesButton() noexcept { return filesButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    Engine& engine;
    ArrangementManager& manager;

    void comboBoxChanged (juce::ComboBox* box) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;

    juce::ValueTree root;
    juce::ValueTree currentArrangement;
    ArrangementSelectorComboBox selector { manager };
    IconButton newButton { "add_24px", 0.5f, "ButtonStylePrimary" };
    IconButton deleteButton { "delete_24px", 0.5f, "ButtonStylePrimary" };
    IconButton filesButton { "attach_file_24px", 0.5f, "ButtonStylePrimary" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementToolbarComponent)
};
