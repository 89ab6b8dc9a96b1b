#pragma once

#include "ui/Inspectable.h"
#include "ui/look/IconComponent.h"
#include "ui/scene/SceneNodeUIElement.h"
#include "ui/scene/SelectableComponent.h"

#include <memory>

class KorvelEngine;

/**
    The tile of a mapping input on the scene canvas: an icon for its kind
    (event or movement), its name (renamed by a double-click), two send ports
    (the second only for toggle and gate events) whose indicators light while
    the node sends, a menu of the editor-wide clipboard and colour operations,
    and its auto name kept up as inputs join or leave the combination. It
    holds nothing of its own: everything it shows is read from the node.
*/
class MappingInputComponent : public SelectableComponent,
                              public Inspectable,
                              public juce::Label::Listener,
                              public juce::ValueTree::Listener,
                              public juce::SettableTooltipClient
{
public:
    /** A tile of an input of a scene of the engine. */
    MappingInputComponent (KorvelEngine& engine, const juce::ValueTree& inputTree);
    ~MappingInputComponent() override;

    SceneNodeUIElement& getSceneNodeUIElement() noexcept { return element; }
    juce::ValueTree getValueTree() override { return tree; }

    /** A new inspector page for the node; the movement graph it shows starts empty. */
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    IconComponent& getEventIcon() noexcept { return *eventIcon; }
    IconComponent& getMovementIcon() noexcept { return *movementIcon; }
    IconComponent& getCurrentIcon() noexcept { return *currentIcon; }
    juce::Colour getTileColour() const noexcept { return tileColour; }

    /** The tile menu's item ids. */
    enum MenuItem
    {
        copyItem = 1,
        cutItem,
        duplicateItem,
        deleteItem,
        copyColourItem,
        pasteColourItem,
        colourSelectorItem
    };

    void labelTextChanged (juce::Label* label) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int rowHeight = 24, margin = 8, iconGap = 4, labelRightSpace = 16;

private:
    KorvelEngine& engine;

    void updateFromTree();
    void setDisplayedName (const juce::String& name);
    void updateAltSendPort();
    void showMenu();
    void layOutCanvas();

    int type = 1;
    SceneNodeUIElement element;
    juce::Label nameLabel;
    juce::ValueTree tree;
    int toggleMode = 0;
    juce::Colour tileColour;
    std::shared_ptr<IconComponent> eventIcon, movementIcon, currentIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingInputComponent)
};
