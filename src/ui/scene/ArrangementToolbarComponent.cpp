#include "ui/scene/ArrangementToolbarComponent.h"

#include "core/ModelIDs.h"
#include "core/ThemeColours.h"
#include "model/ArrangementManager.h"

ArrangementToolbarComponent::ArrangementToolbarComponent (const juce::ValueTree& projectRoot) : root (projectRoot)
{
    setTitle ("Arrangement Toolbar");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    selector.setTitle ("Arrangement Selector");
    selector.addListener (this);
    addAndMakeVisible (selector);

    root.addListener (this);
    refreshFromCurrentArrangement();
}

ArrangementToolbarComponent::~ArrangementToolbarComponent()
{
    root.removeListener (this);
    selector.removeListener (this);
}

void ArrangementToolbarComponent::refreshFromCurrentArrangement()
{
    if (auto* manager = ArrangementManager::getInstanceWithoutCreating())
        currentArrangement = manager->getCurrentArrangementTree();

    refreshArrangementSelector();
}

void ArrangementToolbarComponent::refreshArrangementSelector()
{
    selector.clear (juce::dontSendNotification);
    const auto arrangements = root.getChildWithName (IDs::ARRANGEMENTMANAGER);

    // An item's id names the arrangement's child index, so an unnamed arrangement shifts no choice.
    for (int i = 0; i < arrangements.getNumChildren(); ++i)
        if (const auto name = arrangements.getChild (i)[IDs::Name].toString(); name.isNotEmpty())
            selector.addItem (name, i + 1);

    selector.setSelectedId (arrangements.indexOf (currentArrangement) + 1, juce::dontSendNotification);
}

void ArrangementToolbarComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &selector || selector.getSelectedId() == 0)
        return;

    if (auto* manager = ArrangementManager::getInstance())
        manager->setCurrentArrangement (selector.getSelectedId() - 1);
}

void ArrangementToolbarComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::Name)
    {
        refreshArrangementSelector();
        resized();
    }
    else if (property == IDs::CurrentArrangement)
    {
        refreshFromCurrentArrangement();
    }
}

void ArrangementToolbarComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::ARRANGEMENT))
        refreshArrangementSelector();
}

void ArrangementToolbarComponent::paint (juce::Graphics& g)
{
    g.setColour (getThemedColour (29, 37));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

void ArrangementToolbarComponent::resized()
{
    auto area = getLocalBounds().reduced (5);
    selector.setBounds (area.getX(), area.getY(), juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
}
