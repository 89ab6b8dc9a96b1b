#pragma once

#include "app/KorvelCommandTarget.h"
#include "app/ToolbarComponent.h"
#include "ui/scene/ArrangementComponent.h"
#include "ui/sidebar/DynamicSidebarComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class KorvelWindow;
class Project;

/**
    The content of the main window: the menu bar, the toolbar, the sidebar,
    the view of the current arrangement and the inspector area in one fixed
    layout. It is the command target and menu bar model, and it watches the
    project tree: any edit stars the window title and marks the project
    unsaved, and a change of the current arrangement rebinds the views.
    Message thread.
*/
class KorvelComponent final : public juce::Component,
                              private juce::ValueTree::Listener,
                              private juce::MessageListener,
                              public KorvelCommandTarget
{
public:
    /** Builds the views over the engine's project tree; window may be nullptr when nothing shows the title. */
    KorvelComponent (KorvelEngine& engine, const juce::ValueTree& projectTree,
                     juce::ApplicationCommandManager& commandManager, KorvelWindow* window);
    ~KorvelComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    ToolbarComponent& getToolbar() noexcept { return toolbar; }
    DynamicSidebarComponent& getSidebar() noexcept { return sidebar; }
    juce::Component& getArrangementView() noexcept { return arrangementView; }
    /** The program's one inspector area, which this component shows while it lives. */
    juce::Component& getInspectorArea() noexcept { return inspectorArea; }
    juce::MenuBarComponent& getMenuBar() noexcept { return menuBar; }

    static constexpr int defaultWidth = 1240, defaultHeight = 685;
    static constexpr int menuBarHeight = 20, margin = 8, toolbarHeight = 26, sidebarWidth = 334;

    /** What the right-hand column leaves below the arrangement view for the inspector and the strips above. */
    static constexpr int heightBesideArrangementView = 344;

private:
    /** A plain panel holding the place of a view that is not built yet. */
    class Placeholder final : public juce::Component
    {
    public:
        explicit Placeholder (const juce::String& name) : Component (name) {}
        void paint (juce::Graphics& g) override;
    };

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { markUnsaved(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { markUnsaved(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { markUnsaved(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void handleMessage (const juce::Message& message) override;
    void setWindowTitle (const juce::String& title) override;

    /** Stars the title at once and marks the project unsaved. */
    void markUnsaved();

    void currentArrangementChanged();

    juce::String starredTitle();

    ToolbarComponent toolbar;
    DynamicSidebarComponent sidebar { engine };
    ArrangementComponent arrangementView { engine };
    juce::MenuBarComponent menuBar;
    juce::ValueTree root;
    KorvelWindow* window = nullptr;
    std::atomic<bool> titleToStar { false };           // a NewTitle message is on its way
    juce::String starred;                              // the starred title last made, and of which project and file:
    const Project* starredProject = nullptr;           // an edit of many nodes marks the project unsaved for each,
    juce::File starredFile;                            // and the title is made again only when it would change
    std::unique_ptr<juce::Component> inspectorStandIn; // only when the area is gone at shutdown
    juce::Component& inspectorArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelComponent)
};
