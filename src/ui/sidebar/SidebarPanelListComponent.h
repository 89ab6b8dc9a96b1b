#pragma once

#include "core/PropertyOwner.h"
#include "ui/sidebar/SidebarPanelComponent.h"

class KorvelEngine;

/**
    The sidebar's column of panels over the SIDEBARPANELLIST tree: the four
    panels stacked in the tree's order with gaps of 7, reordered by dragging
    a panel's header over another panel's middle band. The layout is read
    from the setting SidebarState at construction and written back there by
    the destructor.
*/
class SidebarPanelListComponent : public juce::Component,
                                  public juce::ComponentListener,
                                  public juce::DragAndDropContainer,
                                  public juce::DragAndDropTarget,
                                  public PropertyOwner
{
public:
    static constexpr int gap = 7, defaultWidth = 334, initialHeight = 1000, hotBandHeight = 40;

    /** The panels' names, by their fixed index: devices, scenes, device inputs, info. */
    static const juce::StringArray sidebarPanelNames;

    /** The panels of the engine's devices, scenes and inputs. */
    explicit SidebarPanelListComponent (KorvelEngine& engineToUse);
    ~SidebarPanelListComponent() override;

    void addPanel (juce::ValueTree& listTree, const juce::String& iconName, const juce::String& name,
                   SidebarPanelComponentChild* contents, int defaultHeight, bool hasAddButton,
                   const juce::String& addButtonTitle, bool accessible);

    /** The list as tall as its panels with a gap below each. */
    void updateHeight();

    /** Drops every stored panel whose Name the table does not hold. */
    static void removeStalePanels (juce::ValueTree& listTree, const juce::StringArray& names);

    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    void dragOperationStarted (const SourceDetails& details) override;
    void dragOperationEnded (const SourceDetails& details) override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragMove (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void refreshFromTree() override;

    int getNumPanels() const noexcept { return panels.size(); }
    SidebarPanelComponent* getPanel (int index) const noexcept { return panels[index]; }

    /** The panel stored under that Name, or nullptr. */
    SidebarPanelComponent* findPanel (const juce::String& name) const;

    SidebarPanelComponent* getDraggedPanel() const noexcept { return draggedPanel; }

private:
    void endPanelDrag();

    KorvelEngine& engine; // its settings keep the panels' order and sizes
    juce::OwnedArray<SidebarPanelComponent> panels;
    SidebarPanelComponent* draggedPanel = nullptr;
    int width = defaultWidth;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarPanelListComponent)
};
