/*
 * Builds the toolbar, lays it out and keeps it in step with the project. One listener on the
 * project's root hears the changes of the whole tree and sorts them by the type of the tree that
 * changed. A change of arrangement goes through refresh, which reads the current arrangement again
 * and ties the controls to it, while smaller changes update just the control concerned. The name
 * box and two of the switches share their values with tree properties, so edits travel both ways
 * without code here. The notes window is owned by the toolbar, and the instrument chooser is only
 * watched.
 */
#include "app/ToolbarComponent.h"

#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "model/UndoController.h"
#include "ui/ApplicationCommands.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/Tooltips.h"
#include "ui/music/InstrumentSelectorComponent.h"
#include "ui/presets/PresetBrowserComponent.h"
#include "ui/scene/CurrentSceneEdit.h"

#ifndef KORVEL_FEEDBACK_PAGE
#error "The build sets KORVEL_FEEDBACK_PAGE, the address of the maker's feedback form"
#endif

namespace
{
// Holds the button by reference, so the copy that the constructor's loop makes of each entry still
// changes the toolbar's own member.
struct ButtonText
{
    juce::Button& button;
    const char* title;
    int tooltip;
};
} // namespace

// The engine and the root are declared before the arrangement toolbar, which is built from them,
// and that order must stay. The copied Value shares its source with the one passed in, so a later
// answer of the version check arrives here too.
ToolbarComponent::ToolbarComponent (KorvelEngine& engineToShow, const juce::ValueTree& projectRoot,
                                    const juce::Value& newVersionValue)
    : openWebPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); }),
      engine (engineToShow),
      root (projectRoot),
      arrangementToolbar (engine, root),
      newVersionAvailable (newVersionValue)
{
    setTitle ("Toolbar");
    setFocusContainerType (FocusContainerType::focusContainer);

    arrangementTree = engine.arrangements().getCurrentArrangementTree();

    for (auto [button, title, tooltip] : {
             ButtonText { soloIndicator, "Global Solo", 34 },
             ButtonText { globalMuteButton, "Global Mute", 33 },
             ButtonText { performModeButton, "Performance Mode", 102 },
             ButtonText { newMappingInputButton, "New Mapping Input", 82 },
             ButtonText { newMappingOutputButton, "New Mapping Output", 85 },
             ButtonText { newConnectedPairButton, "New Pre-Connected Mapping Input and Output", 83 },
             ButtonText { instrumentMenuButton, "Open Create Instrument Menu", 84 },
             ButtonText { sceneNotesButton, "Scene Notes", 125 },
             ButtonText { feedbackButton, "User Feedback", 130 },
             ButtonText { presetsButton, "Presets", 112 },
         })
    {
        button.setTitle (title);
        button.setTooltip (Tooltips::getTooltip (tooltip));
    }

    feedbackButton.setButtonText ("Feedback");
    presetsButton.setButtonText ("Presets");
    newVersionNotice.setTitle ("New Version of Korvel Available");
    themeToggle.setTitle ("Toggle Theme");

    sceneNameBox.setTitle ("Current Scene Name");
    sceneNameBox.setDescription ("Current Scene Name");
    sceneNameBox.setTooltip (Tooltips::getTooltip (5));
    sceneNameBox.setFont (juce::Font (16.0f, juce::Font::bold | juce::Font::italic));
    sceneNameBox.setMinimumHorizontalScale (1.0f);

    // A click flips the state of these two, and refresh ties that state to a property of the root,
    // so the click itself writes the project. The solo indicator gets its state from the solo
    // count instead.
    globalMuteButton.setClickingTogglesState (true);
    performModeButton.setClickingTogglesState (true);

    soloIndicator.onClick = [this]
    {
        // With no solo there is nothing to clear. The indicator lets the mouse through then, but
        // this handler can also be reached without the mouse.
        if ((int) arrangementTree[IDs::SoloCount] >= 1)
            engine.arrangements().getArrangement().clearAllSolos();
    };

    newMappingInputButton.onClick = [this]
    {
        addToCurrentScene (engine, "Add Mapping Input",
                           [] (juce::ValueTree scene, juce::UndoManager* um)
                           { Scene::createMappingInput (scene, um); });
    };

    newMappingOutputButton.onClick = [this]
    {
        addToCurrentScene (engine, "Add Mapping Output",
                           [] (juce::ValueTree scene, juce::UndoManager* um)
                           { Scene::createMappingOutput (scene, um); });
    };

    newConnectedPairButton.onClick = [this]
    {
        addToCurrentScene (engine, "Add Mapping Input and Output",
                           [] (juce::ValueTree scene, juce::UndoManager* um)
                           { Scene::createConnectedInputAndOutput (scene, um); });
    };

    instrumentMenuButton.onClick = [this] { showInstrumentMenu(); };
    sceneNotesButton.onClick = [this] { showSceneNotes(); };

    feedbackButton.onClick = [this]
    {
        // The function is public and may have been set to nothing, and calling an empty one would
        // throw.
        if (openWebPage != nullptr)
            openWebPage (getFeedbackPage());
    };

    presetsButton.onClick = [this]
    {
        UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
            "Presets", new PresetBrowserComponent (engine));
    };

    for (auto* child : std::initializer_list<juce::Component*> {
             &arrangementToolbar, &presetsButton, &sceneNameBox, &newMappingInputButton, &newMappingOutputButton,
             &newConnectedPairButton, &instrumentMenuButton, &sceneNotesButton, &themeToggle, &feedbackButton,
             &soloIndicator, &performModeButton, &globalMuteButton })
        addAndMakeVisible (child);

    // A project opened after the version check has answered still shows its answer.
    addChildComponent (newVersionNotice);
    // The listener added below hears only later changes, so the value as it stands now is read
    // here.
    newVersionNotice.setVisible ((bool) newVersionAvailable.getValue());

    // The root's listener also hears changes in all trees below it, so the arrangement and its
    // scenes need none of their own. Listeners belong to the ValueTree object they were added to,
    // which is why the root is kept as a member.
    root.addListener (this);
    newVersionAvailable.addListener (this);
    refresh();
}

ToolbarComponent::~ToolbarComponent()
{
    newVersionAvailable.removeListener (this);
    root.removeListener (this);
    // The notes window holds a reference to this toolbar as its owner, so it goes first, while the
    // toolbar's members are all still there.
    sceneNotesWindow = nullptr;
}

juce::URL ToolbarComponent::getFeedbackPage() { return juce::URL (KORVEL_FEEDBACK_PAGE); }

//==============================================================================
void ToolbarComponent::refresh()
{
    // Everything below, getCurrentScene included, reads this member, so it has to be renewed
    // before the rest.
    arrangementTree = engine.arrangements().getCurrentArrangementTree();

    updateSceneNameBox();
    updateSceneNotesButton();

    // No undo manager is given, so switching global mute or perform mode is not an undo step.
    globalMuteButton.getToggleStateValue().referTo (root.getPropertyAsValue (IDs::GlobalMute, nullptr));
    performModeButton.getToggleStateValue().referTo (root.getPropertyAsValue (IDs::PerformMode, nullptr));

    updateSoloIndicator ((int) arrangementTree[IDs::SoloCount]);

    arrangementToolbar.setArrangementTree (arrangementTree);
    arrangementToolbar.refreshArrangementSelector();

    resized();
}

juce::ValueTree ToolbarComponent::getCurrentScene() const
{
    // A missing property reads as 0, the first scene. With three scenes, 0 to 2 give a scene,
    // while -1 and 3 give an invalid tree, as does any index in an arrangement that is empty or
    // invalid.
    const auto index = (int) arrangementTree[IDs::CurrentScene];
    return juce::isPositiveAndBelow (index, arrangementTree.getNumChildren()) ? arrangementTree.getChild (index)
                                                                              : juce::ValueTree();
}

void ToolbarComponent::updateSceneNameBox()
{
    auto scene = getCurrentScene();

    // Without a current scene the box must not keep editing a scene of another arrangement.
    if (! scene.isValid())
    {
        showNoScene();
        return;
    }

    // The box and the scene's title become one value, so a name typed here goes into the tree
    // through the undo manager, and a title changed elsewhere shows in the box.
    sceneNameBox.getTextValue().referTo (
        scene.getPropertyAsValue (IDs::Title, UndoController::getUndoManager (engine)));
    sceneNameBox.setEditable (true, false, false);
    sceneNameBox.setTitle ("Current Scene Name: " + scene[IDs::Title].toString());
}

void ToolbarComponent::updateSceneNotesButton()
{
    // The button is lit while the scene has notes. No notification is sent, so setting the state
    // does not count as a click.
    if (const auto scene = getCurrentScene(); scene.isValid())
        sceneNotesButton.setToggleState (scene[IDs::Description].toString().isNotEmpty(), juce::dontSendNotification);
}

void ToolbarComponent::updateSoloIndicator (int soloCount)
{
    const auto anySolo = soloCount > 0;
    soloIndicator.setToggleState (anySolo, juce::dontSendNotification);
    // At a count of 0 the indicator fades to 0.3 and clicks pass through it. From 1 on it is
    // opaque and takes the click that clears the solos.
    soloIndicator.setInterceptsMouseClicks (anySolo, anySolo);
    soloIndicator.setAlpha (anySolo ? 1.0f : 0.3f);
}

void ToolbarComponent::updateSceneNotesWindow()
{
    if (sceneNotesWindow != nullptr)
        sceneNotesWindow->getNotes().refreshFromCurrentScene();
}

//==============================================================================
void ToolbarComponent::addToCurrentScene (KorvelEngine& engine, const juce::String& transactionName,
                                          const std::function<void (juce::ValueTree, juce::UndoManager*)>& edit)
{
    // The scene comes from the engine and not from a toolbar's arrangementTree, as this method is
    // static and menu commands use it without a toolbar. The scene must be had first, since there
    // may be none until this call.
    const auto scene = beginCurrentSceneEdit (engine, transactionName);
    edit (scene, UndoController::getUndoManager (engine));
}

void ToolbarComponent::showInstrumentMenu()
{
    // The box has no parent component, so its target area is given in screen coordinates. It owns
    // the chooser and deletes itself when dismissed, hence the safe pointer, which turns null by
    // itself.
    instrumentCallOut = &juce::CallOutBox::launchAsynchronously (std::make_unique<InstrumentSelectorComponent> (engine),
                                                                 instrumentMenuButton.getScreenBounds(), nullptr);
    ApplicationCommands::passKeysTo (*instrumentCallOut);
}

void ToolbarComponent::showSceneNotes()
{
    // An open window is reused and just comes to the front. The cast is made here because Owner is
    // a private base: inside make_unique the conversion would not be allowed.
    if (sceneNotesWindow == nullptr)
        sceneNotesWindow = std::make_unique<SceneNotesWindow> (static_cast<SceneNotesWindow::Owner&> (*this), engine,
                                                               getParentComponent());

    sceneNotesWindow->toFront (true);
}

void ToolbarComponent::deleteSceneNotesWindow()
{
    // The pointer is cleared before the window goes, so nothing reaches a window half destroyed.
    auto closing = std::move (sceneNotesWindow);
    closing = nullptr;
}

//==============================================================================
void ToolbarComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (IDs::ARRANGEMENTMANAGER))
    {
        if (property == IDs::CurrentArrangement)
        {
            // Refresh does not touch the notes window, so that is updated separately.
            refresh();
            updateSceneNotesWindow();
        }
    }
    else if (tree.hasType (IDs::ARRANGEMENT))
    {
        // Only the arrangement shown here; other arrangements' changes are not this toolbar's.
        if (tree != arrangementTree)
            return;

        if (property == IDs::SoloCount)
        {
            updateSoloIndicator ((int) tree[IDs::SoloCount]);
        }
        else if (property == IDs::CurrentScene)
        {
            // The name box still shares the title of the scene that was current before, and must
            // be tied to the new one, or typing would rename the old scene.
            updateSceneNameBox();
            updateSceneNotesButton();
            updateSceneNotesWindow();
        }
    }
    else if (tree.hasType (IDs::SCENE) && tree == getCurrentScene())
    {
        // The box's text follows the title by itself. Its accessible title is a copy with a
        // prefix, so it has to be set again.
        if (property == IDs::Description)
            updateSceneNotesButton();
        else if (property == IDs::Title)
            sceneNameBox.setTitle ("Current Scene Name: " + tree[IDs::Title].toString());
    }
}

void ToolbarComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! parent.hasType (IDs::ARRANGEMENT) || ! child.hasType (IDs::SCENE))
        return;

    // The child is already out when this is called, so the count is of the scenes left. Removing
    // the only scene gives 0 and empties the box; removing one of two gives 1 and leaves it alone.
    if (! arrangementTree.isValid() || arrangementTree.getNumChildren() == 0)
        showNoScene();
}

void ToolbarComponent::showNoScene()
{
    // Tying the box to the toolbar's own value cuts its link to the scene it showed, which would
    // otherwise live on in the box and take edits.
    sceneNameBox.getTextValue().referTo (noSceneName);
    sceneNameBox.setEditable (false, false, false);
}

void ToolbarComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // Refresh reads the current arrangement again and has the selector follow the new order.
    if (parent.hasType (IDs::ARRANGEMENTMANAGER))
        refresh();
}

void ToolbarComponent::valueChanged (juce::Value& value)
{
    // The framework may pass another Value object than the member, so the sources are compared and
    // not the addresses.
    if (! value.refersToSameSourceAs (newVersionAvailable))
        return;

    newVersionNotice.setVisible (value.getValue() == juce::var (true));
    resized();
}

//==============================================================================
void ToolbarComponent::resized()
{
    // Pieces are cut from the left end, then from the right, and what is between them stays empty.
    // At a height of 30 the left takes 842 and the right 386, together 1228, which fits the
    // window's smallest width of 1240. Each unit of height adds 10 to that sum.
    auto area = getLocalBounds();
    const auto height = getHeight();

    auto block = area.removeFromLeft (arrangementBlockWidth);
    // Of the block's 334 the presets button takes 70 and the gap 3, which leaves 261 for the
    // arrangement toolbar.
    presetsButton.setBounds (block.removeFromRight (presetsWidth));
    block.removeFromRight (3);
    arrangementToolbar.setBounds (block);

    area.removeFromLeft (8);
    sceneNameBox.setBounds (area.removeFromLeft (sceneNameWidth));

    for (auto* button : { &newMappingInputButton, &newMappingOutputButton, &newConnectedPairButton,
                          &instrumentMenuButton, &sceneNotesButton })
    {
        area.removeFromLeft (5);
        button->setBounds (area.removeFromLeft (height));
    }

    area.removeFromLeft (25);

    // From here the order is from the right edge inwards. A cut never takes more than is left, so
    // in too narrow a strip the new-version notice, cut last, shrinks first.
    globalMuteButton.setBounds (area.removeFromRight (height));
    area.removeFromRight (3);
    performModeButton.setBounds (area.removeFromRight (height));
    area.removeFromRight (3);
    soloIndicator.setBounds (area.removeFromRight (height));
    area.removeFromRight (3);
    feedbackButton.setBounds (area.removeFromRight (feedbackWidth));
    area.removeFromRight (6);
    themeToggle.setBounds (area.removeFromRight (2 * height));
    area.removeFromRight (6);
    newVersionNotice.setBounds (area.removeFromRight (newVersionWidth));
}
