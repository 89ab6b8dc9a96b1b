/*
 * Builds a page from the parameter nodes under an instrument's tree and decides which of their
 * panels belong to the current view. setupParameters makes two panels for each parameter, files
 * them in maps keyed by parameter id and fills the chooser. Picking an item stores its text and
 * lays the page out again; getParameterPanelVisibility then compares that text with the name
 * stored for the panel's id. The chooser is therefore tied to the panels by parameter name, while
 * the model is tied to them by id.
 */
#include "ui/music/InstrumentInspectorComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/MusicIDs.h"
#include "ui/sidebar/DeviceInputDragDescription.h"

InstrumentInspectorComponent::InstrumentInspectorComponent (KorvelEngine& engineToUse,
                                                            const juce::ValueTree& instrumentTree,
                                                            const juce::String& iconName,
                                                            const SignalMonitor& signalMonitor)
    : InspectorComponent (iconName),
      engine (engineToUse),
      tree (instrumentTree),
      monitor (signalMonitor)
{
    viewChooser.setTitle ("View");
}

InstrumentInspectorComponent::~InstrumentInspectorComponent() = default;

void InstrumentInspectorComponent::setupParameters()
{
    const auto parameters = tree.getChildWithName (IDs::INSTRUMENTPARAMETERS);

    for (auto parameter : parameters)
    {
        const auto name = parameter[IDs::parameterName].toString();
        const auto id = parameter[IDs::parameterId].toString();

        // A parameter is driven by movement, which qualifiers may gate.
        auto inputs = std::make_shared<InputCombinationPanel> (engine, false, true, true, name);
        // Added hidden, whereas the movement panel below is made visible as it is added. Both are
        // appended to the panel list in this pass, so a parameter's input panel comes directly
        // before its movement panel.
        addChildComponent (*inputs);
        panels.push_back (inputs);
        inputPanels[id] = inputs;

        movementPanels[id] = addMovementDisplayPanel (parameter, name);
        inputs->setInputCombination (parameter.getChildWithName (IDs::INPUTCOMBINATION));

        // A juce::Identifier must not be empty, so a parameter without an id still gets its panels
        // but no stored name, and shownFor then reports it as not chosen.
        if (id.isNotEmpty())
            parameterNames.set (juce::Identifier (id), name);
    }

    viewChooser.addItem (mainPanelName, 1);
    // With three parameters of which the second is nameless, the chooser holds the ids 1, 2 and 4.
    int itemId = 2;

    // Ids follow the parameters' places, so a nameless one still takes its number.
    for (const auto& parameter : parameters)
    {
        if (const auto name = parameter[IDs::parameterName].toString(); name.isNotEmpty())
            viewChooser.addItem (name, itemId);

        ++itemId;
    }

    addAndMakeVisible (viewChooser);
    viewChooser.onChange = [this]
    {
        selectedPanelName = viewChooser.getText();
        resized();
    };
    // Asynchronous, so onChange runs from the message loop once the caller has finished; until
    // then selectedPanelName is still empty.
    viewChooser.setSelectedId (1, juce::sendNotificationAsync);
}

std::shared_ptr<MovementDisplayPanel> InstrumentInspectorComponent::addMovementDisplayPanel (juce::ValueTree node,
                                                                                             const juce::String& title)
{
    auto panel = std::make_shared<MovementDisplayPanel> (engine, node, title, monitor);
    addAndMakeVisible (*panel);
    panels.push_back (panel);
    return panel;
}

bool InstrumentInspectorComponent::isParameterDrivenByInput (const juce::Identifier& parameterId) const
{
    // A missing parameters node or input combination yields an invalid tree, which has no
    // children, so both cases end in false.
    for (const auto& parameter : tree.getChildWithName (IDs::INSTRUMENTPARAMETERS))
        if (parameter[IDs::parameterId].toString() == parameterId.toString())
            return parameter.getChildWithName (IDs::INPUTCOMBINATION).getNumChildren() > 0;

    return false;
}

std::pair<bool, bool>
InstrumentInspectorComponent::getParameterPanelVisibility (const std::shared_ptr<InspectorPanelComponent>& panel) const
{
    const auto shownFor = [this] (const juce::String& id)
    {
        const auto* name = id.isNotEmpty() ? parameterNames.getVarPointer (juce::Identifier (id)) : nullptr;
        // A nameless parameter has no item in the chooser, so its panels are never the ones chosen.
        return std::pair { true,
                           name != nullptr && name->toString().isNotEmpty() && name->toString() == selectedPanelName };
    };

    for (const auto& [id, inputs] : inputPanels)
        if (inputs == panel)
            return shownFor (id);

    for (const auto& [id, movement] : movementPanels)
        if (movement == panel)
            return shownFor (id);

    return { false, false };
}

bool InstrumentInspectorComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return DeviceInputDragDescription::isDeviceInput (details.description);
}

void InstrumentInspectorComponent::itemDropped (const SourceDetails& details) { inputDropped (details); }
