#include "ui/mapping/SceneSwitchOutputComponent.h"

#include "core/ModelIDs.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Tooltips.h"

SceneSwitchOutputComponent::SceneSwitchOutputComponent()
{
    sceneLabel.setText ("Scene", juce::dontSendNotification);
    sceneLabel.setTooltip (Tooltips::getTooltip (123));
    addAndMakeVisible (sceneLabel);

    sceneChooser.setTooltip (Tooltips::getTooltip (123));
    addAndMakeVisible (sceneChooser);
    sceneChooser.addListener (this);
}

SceneSwitchOutputComponent::~SceneSwitchOutputComponent() { sceneChooser.removeListener (this); }

void SceneSwitchOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    node = newNode;
    refreshSceneList();

    // Shown without a change message: showing a node never writes to it.
    sceneChooser.setSelectedId ((int) node[IDs::SceneToSwitchTo], juce::dontSendNotification);
    resized();
}

void SceneSwitchOutputComponent::refreshSceneList()
{
    sceneChooser.clear (juce::dontSendNotification);

    auto arrangement = node;

    while (arrangement.isValid() && ! arrangement.hasType (IDs::ARRANGEMENT))
        arrangement = arrangement.getParent();

    // A node outside any arrangement has no scenes to offer.
    if (! arrangement.isValid())
        return;

    for (int i = 0; i < arrangement.getNumChildren(); ++i)
        if (const auto title = arrangement.getChild (i)[IDs::Title].toString(); title.isNotEmpty())
            sceneChooser.addItem (title, i + 1);
}

void SceneSwitchOutputComponent::comboBoxChanged (juce::ComboBox* chooser)
{
    if (chooser != &sceneChooser || ! node.hasType (IDs::SCENESWITCHOUTPUT))
        return;

    // A chooser left without a selection (its list emptied) is no choice of a scene.
    if (const auto id = sceneChooser.getSelectedId(); id > 0)
        node.setProperty (IDs::SceneToSwitchTo, id, nullptr);
}

void SceneSwitchOutputComponent::resized()
{
    sceneLabel.setBounds (0, 10, 100, 20);
    sceneChooser.setBounds (110, 10, 150, 20);
}
