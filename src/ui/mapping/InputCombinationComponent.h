#pragma once

#include "ui/mapping/DeviceInputCombinationComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

/**
    The drop area of the "Inputs" panel: device inputs dragged from the
    sidebar land here and join the combination under the combination rules,
    shown as one column per device. Slots are selected by clicking and
    removed with Delete or Backspace. None of these edits is an undo step.
*/
class InputCombinationComponent : public juce::Component,
                                  public juce::DragAndDropTarget,
                                  public juce::SettableTooltipClient,
                                  private juce::ValueTree::Listener
{
public:
    /** Edits inputs of the engine's devices. */
    InputCombinationComponent (KorvelEngine& engine, bool allowEvents, bool allowQualifiers, bool allowMovement);

    KorvelEngine& getEngine() const noexcept { return engine; }
    ~InputCombinationComponent() override;

    void setInputCombination (juce::ValueTree combination);
    const juce::ValueTree& getInputCombination() const noexcept { return tree; }

    /** Adds the input under the combination rules, or tells the user which kinds this box takes. */
    void addDroppedInput (int deviceUniqueId, const juce::Identifier& inputId, int kind);

    /** Makes the columns again from the tree; the selection goes. */
    void rebuildRows();

    /** Deselects a selected slot, else selects it (beside the others when adding); takes the keyboard focus. */
    void toggleInputSelection (DeviceInputComponent* slot, bool addToSelection);

    /**
        Takes the keyboard focus, so that Delete reaches the selected slots, and
        makes the window hand it back here when the window gets it back.
    */
    void takeKeyboardFocus();

    juce::SelectedItemSet<DeviceInputComponent*>& getSelection() noexcept { return selection; }
    const juce::Array<int>& getAllowedTypes() const noexcept { return allowedTypes; }
    const std::vector<std::shared_ptr<DeviceInputCombinationComponent>>& getColumns() const noexcept { return columns; }
    bool showsNewColumn() const noexcept { return newColumn; }

    /** The width that shows every column: 105 for each and 10 more, at least 250. */
    static int getWidthForColumns (int numColumns) noexcept;

    /**
        Columns go by descending device type text, then gloves of one type by
        ascending Hand; devices without Hand follow those with it.
    */
    static bool compareRows (const std::shared_ptr<DeviceInputCombinationComponent>& a,
                             const std::shared_ptr<DeviceInputCombinationComponent>& b);

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    KorvelEngine& engine;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    juce::String makeRefusalMessage() const;

    juce::ValueTree tree;
    std::vector<std::shared_ptr<DeviceInputCombinationComponent>> columns;
    bool dragging = false, newColumn = false;
    juce::Array<int> allowedTypes;
    juce::SelectedItemSet<DeviceInputComponent*> selection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputCombinationComponent)
};
