#pragma once

#include "ui/Inspectable.h"
#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/mapping/NameLabel.h"
#include "ui/mapping/OutputOverviewComponent.h"
#include "ui/scene/SceneNodeUIElement.h"
#include "ui/scene/SelectableComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

/**
    The tile of a mapping output on the scene canvas. With one output it shows
    that output's kind icon and what it sends (or the output's name); with
    several, their distinct kind icons, the node's name and an arrow that
    expands the tile into one overview row per output, which the canvas
    places under it. It carries the node's mute and solo switches, marks
    initialisers and exit messages, and offers the clipboard, initialiser,
    exit-message, group and colour operations in its menu. It holds nothing
    of its own: everything it shows is read from the node.
*/
class MappingOutputComponent : public SelectableComponent,
                               public Inspectable,
                               public juce::ValueTree::Listener
{
public:
    /** A tile of an output of a scene of the engine. */
    MappingOutputComponent (KorvelEngine& engine, const juce::ValueTree& outputTree);
    ~MappingOutputComponent() override;

    SceneNodeUIElement& getSceneNodeUIElement() noexcept { return element; }
    juce::ValueTree getValueTree() override { return tree; }

    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** One overview row per output, in output order, for the canvas to place under the expanded tile. */
    const std::vector<std::shared_ptr<SceneViewableOutputOverviewComponent>>& getOverviewComponents() const noexcept
    {
        return overviews;
    }

    /** The tile menu's item ids. */
    enum MenuItem
    {
        copyItem = 1,
        cutItem,
        duplicateItem,
        deleteItem,
        initialiserItem,
        exitMessageItem,
        ungroupItem,
        groupItem,
        copyColourItem,
        pasteColourItem,
        colourSelectorItem
    };

    // What tests look at.
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getSummaryLabel() noexcept { return summaryLabel; }
    juce::Label& getEmptyLabel() noexcept { return emptyLabel; }
    IconButton& getPowerButton() noexcept { return powerButton; }
    IconButton& getSoloButton() noexcept { return soloButton; }
    IconButton& getExpandButton() noexcept { return expandButton; }
    IconComponent& getInitialiserIcon() noexcept { return initialiserIcon; }
    IconComponent& getExitMessageIcon() noexcept { return exitMessageIcon; }
    IconComponent* getKindIcon (const juce::Identifier& outputType) const;
    IconComponent* getCurrentKindIcon() const noexcept { return currentKindIcon.get(); }
    juce::Component* getDeviceFeedbackSummary() const noexcept { return feedbackSummary.get(); }
    juce::Colour getTileColour() const noexcept { return tileColour; }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    KorvelEngine& engine;

    void setDisplayedName (const juce::String& name);
    void updateSingleOutputSummary();
    void renewDeviceFeedbackSummary (const juce::ValueTree& output);
    void layoutSingleOutput (juce::Rectangle<int> row);
    void layoutSeveralOutputs (juce::Rectangle<int> row);
    void addKindIcon (const juce::Identifier& outputType);
    void showMenu();

    SceneNodeUIElement element;
    std::vector<std::shared_ptr<SceneViewableOutputOverviewComponent>> overviews;
    juce::ValueTree tree;
    juce::int64 nodeId = 0;
    bool initialiser = false, exitMessage = false;
    NameLabel nameLabel, summaryLabel, emptyLabel;
    std::unique_ptr<juce::Component> feedbackSummary;
    IconButton powerButton, soloButton;
    juce::Colour tileColour { 0 };
    std::shared_ptr<IconComponent> currentKindIcon;
    std::vector<std::pair<juce::Identifier, std::shared_ptr<IconComponent>>> kindIcons;
    IconButton expandButton;
    IconComponent initialiserIcon, exitMessageIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingOutputComponent)
};
