/*
 * Frames a panel's contents and keeps its height equal in the component and its tree node: resized
 * writes the height to the node, and refreshFromTree sizes the component from it. The constructor
 * has to declare the defaults and bind the node before it reads the height for its first size.
 */
#include "ui/sidebar/SidebarPanelComponent.h"

#include "core/ModelIDs.h"
#include "ui/look/PanelDrawing.h"
#include "ui/sidebar/SidebarIDs.h"

SidebarPanelComponent::SidebarPanelComponent (const juce::ValueTree& panelNode, const juce::String& icon,
                                              const juce::String& name, SidebarPanelComponentChild* panelContents,
                                              int defaultHeight, bool hasAddButton, const juce::String& addButtonTitle,
                                              bool accessible)
    : PropertyOwner (IDs::SIDEBARPANEL),
      contents (panelContents),
      iconName (icon)
{
    jassert (contents != nullptr);
    constrainer.setMinimumHeight (minimumHeight);
    addButton.hideBackground();

    if (accessible)
    {
        setFocusContainerType (FocusContainerType::focusContainer);
        setTitle (contents->getPanelTitle());
    }
    else
    {
        setAccessible (false);
    }

    declareProperty (IDs::Height, defaultHeight);
    declareProperty (IDs::Name, name);

    addAndMakeVisible (bottomEdge);
    addAndMakeVisible (*contents);

    if (hasAddButton)
    {
        addButton.setTitle (addButtonTitle);
        addAndMakeVisible (addButton);
        addButton.onClick = [this] { contents->addButtonClicked(); };
    }

    setTree (panelNode);

    // A stored height of 60 is raised to 100 here, before the first layout.
    if ((int) tree[IDs::Height] < minimumHeight)
        tree.setProperty (IDs::Height, minimumHeight, nullptr);

    setSize (initialWidth, (int) tree[IDs::Height]);
}

SidebarPanelComponent::~SidebarPanelComponent()
{
    // The contents go before the frame's children, which they may still refer to.
    removeChildComponent (contents.get());
    contents.reset();
}

void SidebarPanelComponent::mouseDrag (const juce::MouseEvent&)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // Further mouse moves of the same drag arrive here too and must not start a second one.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    container->startDragging ("SidebarPanel", this, juce::ScaledImage (createComponentSnapshot (getLocalBounds())),
                              false);
}

void SidebarPanelComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, true, contents->getPanelTitle(), iconName);
}

void SidebarPanelComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    // A smaller height is laid out but not stored, so the node keeps the last usable one.
    if (h >= minimumHeight)
        tree.setProperty (IDs::Height, h, nullptr);

    const auto header = juce::jmin (h, headerHeight);

    if (addButton.isVisible())
    {
        const auto right = juce::jmax (w - 16, 0);
        const auto side = juce::jmin (header, right);
        // At a width of 350 the button is 23 wide and starts at 334 - 23 + 8 = 319, ending 8
        // pixels before the edge.
        addButton.setBounds (right - side + 8, 0, side, header);
    }

    // A height of 200 leaves 200 - 5 - 23 = 172 for the contents; at 20 the header takes it all
    // and the rest gets zero, never less.
    const auto strip = juce::jmin (h - header, resizeStripHeight);
    bottomEdge.setBounds (0, h - strip, w, strip);
    contents->setBounds (0, header, w, h - strip - header);
}

// The resized this causes writes back an equal height, which a ValueTree does not report, so no
// loop arises.
void SidebarPanelComponent::refreshFromTree() { setSize (getWidth(), (int) tree[IDs::Height]); }
