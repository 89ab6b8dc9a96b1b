#pragma once

#include "ui/mapping/OutputOverviewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KorvelEngine;
class OutputListPanel;

/**
    The outputs of one mapping output, one overview row per output node in
    child order. Outputs are added by a kind from the output-type list (a
    double-click or a drop), chosen by a click and removed by Delete or
    Backspace; none of it is undoable. The chosen output's index goes to the
    inspector page as a command message (-1 for none).

    The selection follows its output node, not its place: when outputs are
    inserted or reordered (an undo, an ungroup), the same output stays
    selected and the rows follow the children's order, so a row always
    stands for the child at its index.
*/
class OutputListComponent : public juce::Component,
                            public juce::DragAndDropTarget,
                            public juce::ValueTree::Listener,
                            public juce::SettableTooltipClient
{
public:
    /** The outputs of a mapping output of a scene of the engine. */
    OutputListComponent (KorvelEngine& engine, juce::ValueTree mappingOutput, juce::Component* commandTarget,
                         OutputListPanel* panel);
    ~OutputListComponent() override;

    KorvelEngine& getEngine() const noexcept { return engine; }

    /** Appends an empty output of that kind (OutputKinds) and selects it; a scene switch is refused on an initialiser
     * or exit message. */
    void addOutputOfKind (int kindIndex);

    /** Selects the row of that output (none when it is no child) and asks the inspector to show it. */
    void selectOutput (const juce::ValueTree& output);

    /** Brings the rows in step with the children and lays them out. */
    void refreshOutputs();

    /** The index of the selected output among the children; -1 when none. */
    int getSelectedIndex() const noexcept { return selectedIndex; }

    int getPreferredHeight (int minimum) const;
    int getNumRows() const noexcept { return (int) rows.size(); }
    InspectorOutputOverviewComponent* getRow (int index) const;

    /** The height each row needs, with the gap after it, and what the list adds around them. */
    static constexpr int rowPitch = 45, margin = 40;

    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    /** Only a kind dragged from an output-type list: any other drag (a device input, a scene) is no output. */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    void postSelectedIndex();

    /** The selected index again from the selected output, after the children moved. */
    void followSelectedOutput();

    KorvelEngine& engine;
    OutputListPanel* panel;
    int selectedIndex = -1;
    juce::ValueTree selectedOutput;
    juce::ValueTree tree;
    std::vector<std::unique_ptr<InspectorOutputOverviewComponent>> rows;
    juce::Component::SafePointer<juce::Component> commandTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputListComponent)
};
