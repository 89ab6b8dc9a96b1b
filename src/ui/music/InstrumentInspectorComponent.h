#pragma once

#include "ui/InspectorComponent.h"
#include "ui/mapping/InputCombinationPanel.h"
#include "ui/mapping/MovementDisplayPanel.h"

#include <map>
#include <memory>
#include <utility>

class KorvelEngine;

/**
    What the music tools' inspector pages share: the tool's node, and a view
    chooser in the header that switches the body between the tool's own
    panels ("Main Panel") and the two panels of one of its parameters: the
    inputs that drive it and how it follows them. A device input dropped
    anywhere on the page goes to whatever the page is editing.
*/
class InstrumentInspectorComponent : public InspectorComponent,
                                     public juce::DragAndDropTarget
{
public:
    /** The movement panels read the signal monitor of the engine the tool runs in, which outlives the page. */
    /** The page of a music tool of a scene of the engine. */
    InstrumentInspectorComponent (KorvelEngine& engine, const juce::ValueTree& instrumentTree,
                                  const juce::String& iconName, const SignalMonitor& signalMonitor);
    ~InstrumentInspectorComponent() override;

    /** A device input was dropped on the page: it joins the input combination of what the page edits. */
    virtual void inputDropped (const juce::DragAndDropTarget::SourceDetails& details) = 0;

    /** Whether the parameter of that id exists and at least one device input drives it. */
    bool isParameterDrivenByInput (const juce::Identifier& parameterId) const;

    /** For a parameter's panel: (true, whether its parameter is the one chosen); for any other panel (false, false). */
    std::pair<bool, bool> getParameterPanelVisibility (const std::shared_ptr<InspectorPanelComponent>& panel) const;

    juce::ComboBox& getViewChooser() noexcept { return viewChooser; }
    const juce::String& getSelectedPanelName() const noexcept { return selectedPanelName; }
    bool isMainPanelChosen() const noexcept { return selectedPanelName == mainPanelName; }

    /** The parameter panels by parameter id. */
    const std::map<juce::String, std::shared_ptr<InputCombinationPanel>>& getParameterInputPanels() const noexcept
    {
        return inputPanels;
    }
    const std::map<juce::String, std::shared_ptr<MovementDisplayPanel>>& getParameterMovementPanels() const noexcept
    {
        return movementPanels;
    }

    const juce::ValueTree& getValueTree() const noexcept { return tree; }

    static constexpr const char* mainPanelName = "Main Panel";

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

protected:
    /** Builds each parameter's panels and fills the view chooser; derived pages call it once. */
    void setupParameters();

    /** A movement panel for the node, made a visible child and appended to the panel list. */
    std::shared_ptr<MovementDisplayPanel> addMovementDisplayPanel (juce::ValueTree node, const juce::String& title);

    KorvelEngine& engine;
    juce::ValueTree tree;
    juce::ComboBox viewChooser;
    juce::String selectedPanelName;

private:
    const SignalMonitor& monitor;
    std::map<juce::String, std::shared_ptr<InputCombinationPanel>> inputPanels;
    std::map<juce::String, std::shared_ptr<MovementDisplayPanel>> movementPanels;
    juce::NamedValueSet parameterNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentInspectorComponent)
};
