/*
 * Builds the column of sidebar panels, one for each child node of a settings tree, and keeps
 * screen order and tree order in step. The constructor reads the stored tree, adds the panels by
 * name, drops leftover nodes and then hands the tree to the property owner. From there a drag
 * moves nodes in the tree first, and the panels are sorted to match before a new layout. A panel
 * that changes its own height reports it through the component listener, which resizes the whole
 * list. The destructor writes the tree back.
 */
#include "ui/sidebar/SidebarPanelListComponent.h"

#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/sidebar/DeviceInputSelectorComponent.h"
#include "ui/sidebar/DeviceManagerComponent.h"
#include "ui/sidebar/SceneListComponent.h"
#include "ui/sidebar/SidebarIDs.h"
#include "ui/sidebar/TooltipDisplayComponent.h"

const juce::StringArray SidebarPanelListComponent::sidebarPanelNames {
    "DeviceManagerComponent", "ArrangementListBoxComponent", "DeviceInputSelectorComponent", "TooltipDisplayComponent"
};

SidebarPanelListComponent::SidebarPanelListComponent (KorvelEngine& engineToUse)
    : PropertyOwner (IDs::SIDEBARPANELLIST),
      engine (engineToUse)
{
    setTitle ("Sidebar");
    setFocusContainerType (FocusContainerType::focusContainer);
    width = defaultWidth;

    juce::ValueTree listTree;

    if (auto* settings = engine.findProvided<ApplicationSettings>())
        listTree = settings->getXmlValue (IDs::SidebarState);

    // Covers a missing settings service, a first run and a stored tree of another type. In each
    // case the list starts from an empty node, and addPanel fills it with fresh children.
    if (! listTree.isValid() || listTree.getType() != IDs::SIDEBARPANELLIST)
        listTree = juce::ValueTree (IDs::SIDEBARPANELLIST);

    addPanel (listTree, "library_add_24px", sidebarPanelNames[0], new DeviceManagerComponent (engine), 240, true,
              "Add a new device", true);
    addPanel (listTree, "spoke_24px", sidebarPanelNames[1], new SceneListComponent (engine), 140, true,
              "Create a new scene", true);
    addPanel (listTree, "family_history_24px", sidebarPanelNames[2], new DeviceInputSelectorComponent (engine), 160,
              false, {}, true);
    addPanel (listTree, "info_24px", sidebarPanelNames[3], new TooltipDisplayComponent(), 130, false, {}, false);

    // Stale nodes go before the tree is handed over. A leftover child without a panel would
    // otherwise shift the child indices, which itemDragMove uses as panel indices.
    removeStalePanels (listTree, sidebarPanelNames);
    setTree (listTree);
    setSize (width, initialHeight);
}

SidebarPanelListComponent::~SidebarPanelListComponent()
{
    if (auto* settings = engine.findProvided<ApplicationSettings>())
        settings->setXmlValue (IDs::SidebarState, tree);

    // The listener must be off before the panels are destroyed, so that no panel can call back
    // into a list that is itself being torn down.
    for (auto* panel : panels)
        panel->removeComponentListener (this);

    panels.clear();
}

void SidebarPanelListComponent::addPanel (juce::ValueTree& listTree, const juce::String& iconName,
                                          const juce::String& name, SidebarPanelComponentChild* contents,
                                          int defaultHeight, bool hasAddButton, const juce::String& addButtonTitle,
                                          bool accessible)
{
    // A node stored under this name is reused, which keeps the position and properties it had. A
    // new node goes to the end of the list, and its Name is not set here.
    auto node = listTree.getChildWithProperty (IDs::Name, name);

    if (! node.isValid())
    {
        node = juce::ValueTree (IDs::SIDEBARPANEL);
        listTree.appendChild (node, nullptr);
    }

    auto* panel = panels.add (new SidebarPanelComponent (node, iconName, name, contents, defaultHeight, hasAddButton,
                                                         addButtonTitle, accessible));
    panel->addComponentListener (this);
    addAndMakeVisible (panel);
    updateHeight();
}

void SidebarPanelListComponent::updateHeight()
{
    int total = 0;

    for (auto* panel : panels)
        total += panel->getHeight() + gap;

    setSize (getWidth(), total);
}

void SidebarPanelListComponent::removeStalePanels (juce::ValueTree& listTree, const juce::StringArray& names)
{
    // Stale children are collected first and removed afterwards, because removing them inside the
    // first loop would change the list being walked.
    juce::Array<juce::ValueTree> stale;

    for (const auto& child : listTree)
        if (! names.contains (child[IDs::Name].toString()))
            stale.add (child);

    for (auto& child : stale)
        listTree.removeChild (child, nullptr);
}

SidebarPanelComponent* SidebarPanelListComponent::findPanel (const juce::String& name) const
{
    for (auto* panel : panels)
        if (panel->getTree()[IDs::Name].toString() == name)
            return panel;

    return nullptr;
}

void SidebarPanelListComponent::resized()
{
    const auto w = getWidth();
    auto remaining = getHeight();
    int y = 0;

    for (auto* panel : panels)
    {
        // Heights are cut to what is left, so nothing is laid out below the list's end. With 300
        // pixels and panels of 240 and 140, the first takes 240, the gap 7, and the second gets
        // the remaining 53.
        const auto h = juce::jmin (remaining, panel->getHeight());

        // The dragged panel is hidden but still takes up its height below, so the others leave an
        // open slot where it would land.
        if (panel == draggedPanel)
            panel->setVisible (false);
        else
            panel->setBounds (0, y, w, h);

        y += h;
        remaining -= h;
        const auto g = juce::jmin (remaining, gap);
        y += g;
        remaining -= g;
    }
}

void SidebarPanelListComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, since resized() itself moves panels and the total height depends on sizes
    // alone.
    if (wasResized)
        updateHeight();
}

void SidebarPanelListComponent::dragOperationStarted (const SourceDetails& details)
{
    draggedPanel = dynamic_cast<SidebarPanelComponent*> (details.sourceComponent.get());
    resized();
}

void SidebarPanelListComponent::dragOperationEnded (const SourceDetails&) { endPanelDrag(); }

void SidebarPanelListComponent::itemDragMove (const SourceDetails& details)
{
    if (draggedPanel == nullptr || ! getLocalBounds().contains (details.localPosition))
        return;

    for (int i = 0; i < panels.size(); ++i)
    {
        const auto bounds = panels[i]->getBounds();
        // The band is 40 pixels high around the panel's middle: a panel at y 100 with height 240
        // has it from 200 up to 240. Outside the bands a drag changes nothing, which keeps panels
        // from swapping back and forth at their borders.
        const juce::Rectangle<int> band (bounds.getX(), bounds.getY() + (bounds.getHeight() - hotBandHeight) / 2,
                                         bounds.getWidth(), hotBandHeight);

        if (band.contains (details.localPosition))
        {
            const auto from = tree.indexOf (draggedPanel->getTree());

            // The panel index i serves as a child index here, so panels and tree must be in the
            // same order. An index of -1 means the dragged panel's node is not in this tree.
            if (from >= 0)
                tree.moveChild (from, i, nullptr);

            refreshFromTree();
            return;
        }
    }
}

void SidebarPanelListComponent::itemDropped (const SourceDetails&) { endPanelDrag(); }

void SidebarPanelListComponent::endPanelDrag()
{
    for (auto* panel : panels)
        panel->setVisible (true);

    // Cleared before the layout, because resized() would hide the panel again while it still
    // counts as dragged. Both the drop and the end of the drag come here, and a second call does
    // no harm.
    draggedPanel = nullptr;
    resized();
}

void SidebarPanelListComponent::refreshFromTree()
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);

        for (int k = 0; k < panels.size(); ++k)
        {
            if (panels[k]->getTree() == child)
            {
                // Panels before i already match the tree, so one pass sorts them. For nodes C, A,
                // B and panels A, B, C, the first step moves C to the front and the rest then fit.
                // The limit matters if the tree has more children than there are panels.
                if (k != i)
                    panels.move (k, juce::jmin (i, panels.size() - 1));

                break;
            }
        }
    }

    resized();
}
