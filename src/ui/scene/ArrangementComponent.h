#pragma once

#include "ui/look/Labels.h"
#include "ui/scene/SceneComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

/**
    The main editing area: one canvas per scene of the current arrangement,
    of which only the current scene's shows, in a vertically scrolling
    viewport; a hint when the arrangement has no scene, and "Empty Scene"
    behind a canvas without tiles.
*/
class ArrangementComponent : public juce::Component,
                             private juce::ValueTree::Listener
{
public:
    /** Shows arrangements of the engine. */
    explicit ArrangementComponent (KorvelEngine& engine);
    ~ArrangementComponent() override;

    /** Follows another arrangement: its scenes get new canvases. */
    void setArrangementTree (const juce::ValueTree& arrangement);

    void rebuildSceneComponents();
    void addSceneComponent (const juce::ValueTree& sceneTree);
    void removeSceneComponent (const juce::ValueTree& sceneTree);

    /** The canvas in the viewport, or nullptr. */
    SceneComponent* getCurrentSceneComponent() const;
    int getNumSceneComponents() const noexcept { return (int) sceneComponents.size(); }
    juce::Label& getHintLabel() noexcept { return hint; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** Opens the add-processor chooser in a call-out box pointing at a position of the area. */
    void showProcessorMenu (juce::Point<int> position);

    /** The call-out box of the add-processor chooser while it is open. */
    juce::CallOutBox* getProcessorCallOut() const noexcept { return processorCallOut.getComponent(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { rebuildSceneComponents(); }

    int getCurrentSceneIndex() const;

    /** Takes every scene's canvas off and deletes it. */
    void removeSceneComponents();

    KorvelEngine& engine;
    juce::ValueTree arrangementTree;
    std::vector<std::unique_ptr<SceneComponent>> sceneComponents;
    RegularLabel hint;
    juce::Viewport viewport;
    juce::Component::SafePointer<juce::CallOutBox> processorCallOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangementComponent)
};
