#pragma once

#include "ui/sidebar/SidebarPanelListComponent.h"
#include "ui/sidebar/SidebarViewport.h"

/** The sidebar at the left of the main window: the panel list in a viewport that scrolls without scroll bars. */
class DynamicSidebarComponent : public juce::Component
{
public:
    /** The sidebar of the engine's project. */
    explicit DynamicSidebarComponent (KorvelEngine& engine);
    ~DynamicSidebarComponent() override;

    void resized() override;

    /** Tells the contents of every panel that another arrangement is current. */
    void currentArrangementChanged (const juce::ValueTree& arrangementTree);

    SidebarViewport& getViewport() noexcept { return viewport; }
    SidebarPanelListComponent& getPanelList() noexcept { return panelList; }

private:
    SidebarViewport viewport;
    SidebarPanelListComponent panelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicSidebarComponent)
};
