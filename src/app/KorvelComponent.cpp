#include "app/KorvelComponent.h"

#include "app/KorvelApplication.h"
#include "app/KorvelWindow.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/SceneItemSelection.h"

namespace
{
/** Asks the message thread to star the window's title. */
struct NewTitle final : public juce::Message
{
};

/** The application's new-version flag; a component made without the application gets a flag of its own. */
juce::Value newVersionFlag()
{
    if (auto* app = KorvelApplication::getApp())
        return app->getNewVersionAvailable();

    return juce::Value (juce::var (false));
}

/** The inspector area of the engine's user interface; a stand-in when shutdown has begun and the area is gone. */
juce::Component& inspectorAreaOrStandIn (Engine& engine, std::unique_ptr<juce::Component>& standIn)
{
    if (auto* area = UserInterfaceServices::serviceOf<InspectorContainerComponent> (engine))
        return *area;

    standIn = std::make_unique<juce::Component>();
    return *standIn;
}

void markProjectUnsaved (const Engine& engine)
{
    if (auto* project = Project::findIn (engine))
        project->setSaved (false);
}
} // namespace

//==============================================================================
void KorvelComponent::Placeholder::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, true, getName(), {});
}

//==============================================================================
KorvelComponent::KorvelComponent (KorvelEngine& engineToShow, const juce::ValueTree& projectTree,
                                  juce::ApplicationCommandManager& commandManager, KorvelWindow* windowShowingThis)
    : KorvelCommandTarget (engineToShow, commandManager),
      toolbar (engineToShow, projectTree, newVersionFlag()),
      menuBar (this),
      root (projectTree),
      window (windowShowingThis),
      inspectorArea (inspectorAreaOrStandIn (engineToShow, inspectorStandIn))
{
    setProjectTree (root);

    for (auto* child :
         std::initializer_list<juce::Component*> { &toolbar, &sidebar, &arrangementView, &inspectorArea, &menuBar })
        addAndMakeVisible (child);

    arrangementView.setArrangementTree (engine.arrangements().getArrangement().getTree());

    root.addListener (this);
    setSize (defaultWidth, defaultHeight);
}

KorvelComponent::~KorvelComponent()
{
    // The area outlives this component, unless the windows' services went first as the program closes: it leaves
    // empty, and the next main component adds it again.
    if (auto* area = UserInterfaceServices::serviceOf<InspectorContainerComponent> (engine))
        area->clear();

    deselectAllSceneItems (engine);
    clearSceneItemClipboard (engine);
    removeChildComponent (&inspectorArea);

    root.removeListener (this);
    menuBar.setModel (nullptr);
}

void KorvelComponent::paint (juce::Graphics& g) { g.fillAll (getThemedColour (25, 31)); }

void KorvelComponent::resized()
{
    auto area = getLocalBounds();
    menuBar.setBounds (area.removeFromTop (juce::jmin (menuBarHeight, area.getHeight())));

    area.reduce (margin, margin);
    toolbar.setBounds (area.removeFromTop (toolbarHeight));
    area.removeFromTop (margin);

    sidebar.setBounds (area.removeFromLeft (sidebarWidth));
    area.removeFromLeft (margin);

    arrangementView.setBounds (
        area.removeFromTop (juce::jmax (0, juce::jmin (area.getHeight(), getHeight() - heightBesideArrangementView))));
    area.removeFromTop (margin);
    inspectorArea.setBounds (area);
}

//==============================================================================
juce::String KorvelComponent::starredTitle() { return "[" + getProjectName (engine) + "] *"; }

void KorvelComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (! Project::isEdit (node, property))
        return;

    // Changes may come from any thread; the title follows on the message thread, once for all those made before it
    // does: an edit of a hundred thousand nodes posts one message, not one for each.
    if (! titleToStar.exchange (true))
        postMessage (new NewTitle());

    if (property == IDs::CurrentArrangement)
        currentArrangementChanged();
}

void KorvelComponent::handleMessage (const juce::Message& message)
{
    if (dynamic_cast<const NewTitle*> (&message) != nullptr)
    {
        titleToStar = false;
        markUnsaved();
    }
}

void KorvelComponent::markUnsaved()
{
    const auto* project = Project::findIn (engine);
    const auto& file = project != nullptr ? project->getFile() : juce::File();

    if (starred.isEmpty() || project != starredProject || file != starredFile)
    {
        starred = starredTitle();
        starredProject = project;
        starredFile = file;
    }

    setWindowTitle (starred);
    markProjectUnsaved (engine);
}

void KorvelComponent::setWindowTitle (const juce::String& title)
{
    if (window != nullptr)
        window->setName (title);
}

void KorvelComponent::currentArrangementChanged()
{
    auto& arrangement = engine.arrangements().getArrangement();
    const auto arrangementTree = arrangement.getTree();
    arrangementView.setArrangementTree (arrangementTree);
    sidebar.currentArrangementChanged (arrangementTree);

    if ((bool) arrangementTree.getProperty (IDs::AutoLoadAssociatedFiles) &&
        (bool) root.getProperty (IDs::PerformMode) && ! (bool) root.getProperty (IDs::GlobalMute))
        arrangement.openAssociatedFiles();

    // The binding has made the arrangement's current scene active already. Asking for it again later would
    // undo a scene chosen meanwhile, as a remote control's "song, then part" does.
}
