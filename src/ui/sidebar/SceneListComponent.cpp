/*
 * Shows the children of an arrangement tree as list rows and turns clicks, drags and menu choices
 * into edits of that tree or calls on the arrangement object. The results come back through the
 * tree listener, which redraws or recounts the rows. A row number, a scene's child index and the
 * CurrentScene value are one and the same number. The current scene travels both ways: choosing a
 * row writes CurrentScene at once, while a change of CurrentScene posts a message whose handler
 * selects the row.
 */
#include "ui/sidebar/SceneListComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ColourPalette.h"
#include "ui/look/Icons.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/presets/PresetBuilderComponent.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
/** Tells the list, on a later turn of the message loop, that an arrangement property changed. */
struct ArrangementListBoxUpdateMessage final : public juce::Message
{
    explicit ArrangementListBoxUpdateMessage (const juce::Identifier& p) : property (p) {}
    const juce::Identifier property;
};

// Side in pixels of the square icons and of the slots kept for them at the right of a row.
constexpr int iconSize = 12;
} // namespace

SceneListComponent::SceneListComponent (KorvelEngine& engineToShow)
    : engine (engineToShow),
      arrangements (engineToShow.arrangements()),
      arrangementTree (arrangements.getArrangement().getTree())
{
    // The registration belongs to this ValueTree handle, so the member itself has to be the one
    // listened to; a listener added to a temporary copy would go with the copy.
    arrangementTree.addListener (this);

    // The list box ignores a selection beyond the row count it last read, so the count is
    // refreshed before the current scene's row is selected.
    listBox.updateContent();
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setColour (juce::ListBox::textColourId, juce::Colours::white);
    selectCurrentSceneRow (false);
    listBox.setTitle ("Scene List");
    listBox.setTooltip (Tooltips::getTooltip (tooltipId));
    addAndMakeVisible (listBox);
}

SceneListComponent::~SceneListComponent()
{
    arrangementTree.removeListener (this);
    // The list box is destroyed after this body has run; without a model it cannot call back into
    // an object that is already half gone.
    listBox.setModel (nullptr);
}

void SceneListComponent::resized() { listBox.setBounds (getLocalBounds()); }

// The new row is not added here: it appears when the tree reports the added child to
// valueTreeChildAdded.
void SceneListComponent::addButtonClicked() { arrangements.getArrangement().addScene ({}); }

// The listener is taken off before the handle is pointed at the other tree and put back
// afterwards, so changes in the former arrangement no longer reach the list.
void SceneListComponent::currentArrangementChanged (juce::ValueTree newArrangement)
{
    arrangementTree.removeListener (this);
    arrangementTree = newArrangement;
    arrangementTree.addListener (this);
    listBox.updateContent();
    selectCurrentSceneRow (false);
    repaint();
}

// Without a CurrentScene property the default of -1 fails the range test and the selection stays
// as it is. The selection made here does call selectedRowsChanged, which returns early because the
// row is already the current one.
void SceneListComponent::selectCurrentSceneRow (bool scroll)
{
    const auto current = (int) arrangementTree.getProperty (IDs::CurrentScene, -1);

    if (juce::isPositiveAndBelow (current, getNumRows()))
        listBox.selectRow (current, ! scroll, true);
}

//==============================================================================
int SceneListComponent::getNumRows() { return arrangementTree.getNumChildren(); }

// Row 2 with the title Intro reads "Scene 3: Intro"; a row without a scene gives only "Scene 3".
juce::String SceneListComponent::getNameForRow (int row)
{
    const auto scene = sceneOfRow (row);
    const auto name = "Scene " + juce::String (row + 1);
    return scene.isValid() ? name + ": " + scene[IDs::Title].toString() : name;
}

// When the tree on show is not the manager's current one, the same row number would name a scene
// of another arrangement. Null is returned then: the tooltip falls back to the general one and the
// row is painted without its warning.
const Scene* SceneListComponent::sceneObjectOfRow (int row) const
{
    auto& arrangement = arrangements.getArrangement();
    return arrangement.getTree() == arrangementTree ? arrangement.getScene (row) : nullptr;
}

juce::String SceneListComponent::getTooltipForRow (int row)
{
    if (const auto* scene = sceneObjectOfRow (row))
        if (const auto& notice = scene->getDeliveryCutNotice(); notice.isNotEmpty())
            return notice;

    return Tooltips::getTooltip (tooltipId);
}

void SceneListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list box may ask for rows past the last scene; those get an invalid tree and stay blank.
    const auto scene = sceneOfRow (row);

    if (! scene.isValid())
        return;

    const auto current = (int) arrangementTree[IDs::CurrentScene];
    // An exclusive current scene keeps the global scenes from counting as running, which decides
    // the title's colour further down.
    const auto currentIsExclusive = (bool) arrangementTree.getChild (current)[IDs::IgnoreGlobalScenes];
    const auto colourText = scene[IDs::Colour].toString();
    const auto isGlobal = (bool) scene[IDs::IsGlobal];
    const auto isExclusive = (bool) scene[IDs::IgnoreGlobalScenes];

    const auto normal = getThemedColour (21, 20);
    const auto dimmed = getThemedColour (23, 39);

    if (selected)
        g.fillAll (getThemedColour (28, 35));

    if (dragOver && row == dropRow)
    {
        g.setColour (getColourForId (ColourIds::accent));
        g.drawRect (0, 0, width, height, 1);
    }

    const auto stripe = juce::jmin (4, width);

    if (colourText.isNotEmpty())
    {
        g.setColour (juce::Colour::fromString (colourText));
        g.fillRect (0, 1, stripe, height - 2);
    }

    // The slots are cut from the right, and both are reserved even when they stay empty, so titles
    // end at the same place in every row without a warning. In a row 200 wide the area runs from
    // 12 to 192, the start-up slot from 180 to 192, the flag slot from 164 to 176, and the title
    // from 12 to 156. The minimum and maximum calls keep widths from going negative in a very
    // narrow sidebar.
    auto area = juce::Rectangle<int> (stripe + 8, 0, juce::jmax (0, width - stripe - 16), height);
    const auto startUpSlot = area.removeFromRight (juce::jmin (iconSize, area.getWidth()));
    area.removeFromRight (juce::jmin (4, area.getWidth()));
    const auto flagSlot = area.removeFromRight (juce::jmin (iconSize, area.getWidth()));
    area.removeFromRight (juce::jmin (8, area.getWidth()));

    // A name for which no icon is found draws nothing. The icon keeps its full size even when its
    // slot had to be cut narrower.
    auto drawIcon = [this, &g] (const juce::String& name, juce::Rectangle<int> slot, juce::Colour colour)
    {
        if (auto icon = UserInterfaceServices::service<ondo::Icons> (engine).getIcon (name, colour))
            icon->drawWithin (g, slot.withSizeKeepingCentre (iconSize, iconSize).toFloat(),
                              juce::RectanglePlacement::centred, 1.0f);
    };

    // A scene that cut a value short says so in its row; the row's tooltip says why.
    if (const auto* object = sceneObjectOfRow (row); object != nullptr && object->getDeliveryCutNotice().isNotEmpty())
    {
        // This slot is taken only when needed: in the row 200 wide it covers 144 to 156, and the
        // title then ends at 140.
        const auto warningSlot = area.removeFromRight (juce::jmin (iconSize, area.getWidth()));
        area.removeFromRight (juce::jmin (4, area.getWidth()));
        drawIcon ("warning_24px", warningSlot, getColourForId (ColourIds::error));
    }

    if ((bool) scene[IDs::IsStartUpScene])
        drawIcon ("slideshow_24px", startUpSlot, normal);

    // The two flags share one slot, with the global one winning; the row menu clears the one when
    // it switches on the other.
    if (isGlobal)
        drawIcon ("stars_24px", flagSlot, normal);
    else if (isExclusive)
        drawIcon ("mode_standby_24px", flagSlot, normal);

    // With scene 0 current, a global scene in row 2 has a bright title too; once scene 0 is
    // exclusive, row 2 is dimmed.
    const auto runsNow = row == current || (isGlobal && ! currentIsExclusive);
    g.setColour (runsNow ? normal : dimmed);
    g.setFont (12.0f);
    g.drawText (scene[IDs::Title].toString(), area, juce::Justification::centredLeft, true);
}

// A plain click needs nothing here: the list box selects the row, and selectedRowsChanged makes
// its scene current.
void SceneListComponent::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu())
        showRowMenu (row);
}

void SceneListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { renameScene (row); }

// The list box calls this for the user's choices and for selectCurrentSceneRow alike. The range
// test drops the -1 that comes when nothing is selected any more, and the last test drops a choice
// made while the list shows a tree that is not the manager's current one.
void SceneListComponent::selectedRowsChanged (int lastRowSelected)
{
    // The row of the current scene is the one the list selects as it follows the model: asked for again, a turn
    // later, it would undo whatever switch came meanwhile, and two such requests chase each other for ever.
    if (! juce::isPositiveAndBelow (lastRowSelected, getNumRows()) ||
        lastRowSelected == (int) arrangementTree[IDs::CurrentScene] ||
        arrangementTree != arrangements.getArrangement().getTree())
        return;

    // The user's choice, made here and now in the arrangement shown: posted, it would land in whichever
    // arrangement was current by then.
    arrangementTree.setProperty (IDs::CurrentScene, lastRowSelected, nullptr);
}

void SceneListComponent::deleteKeyPressed (int row) { askToDeleteScene (row); }

juce::var SceneListComponent::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // An empty value keeps the list box from starting a drag.
    if (rows.isEmpty())
        return {};

    // Dragging row 2 gives the pair "Scene" and 2: isInterestedInDragSource checks the first
    // value, itemDropped reads the second.
    return juce::Array<juce::var> { juce::var ("Scene"), rows[0] };
}

//==============================================================================
void SceneListComponent::renameScene (int row)
{
    auto scene = sceneOfRow (row);

    if (! scene.isValid())
        return;

    AlertSpec spec { "Rename Scene",
                     "Please enter the new name for the scene",
                     AlertSpec::Icon::none,
                     { { "Cancel", 0 }, { "OK", 1 } },
                     { { "SceneName", scene[IDs::Title].toString() } } };

    // The captured tree is a handle to the same scene node, not a copy of its data, so the title
    // reaches the right scene even if rows were moved while the window was open.
    engine.getAlerts().showWithTextFields (spec,
                                           [scene] (int result, const juce::StringArray& texts) mutable
                                           {
                                               if (result != 0)
                                                   scene.setProperty (IDs::Title, texts[0], nullptr);
                                           });
}

void SceneListComponent::askToDeleteScene (int row)
{
    AlertSpec spec { "Delete Scene",
                     "Are you sure you want to delete this scene?",
                     AlertSpec::Icon::none,
                     { { "OK", 1 }, { "Cancel", 0 } } };

    // The question may be answered after the list changed: the scene is found again by its tree.
    engine.getAlerts().show (
        spec,
        [safeThis = juce::Component::SafePointer<SceneListComponent> (this), scene = sceneOfRow (row)] (int result)
        {
            // The list may have been destroyed while the question was open, so it is tested before
            // anything is read through it.
            if (result == 0 || safeThis == nullptr)
                return;

            auto& arrangement = safeThis->arrangements.getArrangement();
            const auto index = safeThis->arrangementTree.indexOf (scene);

            // The scene is no longer a child of the shown tree, because it was removed or another
            // arrangement is shown, so there is nothing to delete.
            if (index < 0)
                return;

            arrangement.removeScene (index);

            // The count is read after the removal. Deleting index 3 of four scenes leaves three
            // rows, so the scene at index 2 becomes current; deleting from the middle does not
            // make this call.
            if (index == safeThis->getNumRows())
                arrangement.setCurrentActiveScene (index - 1);
        });
}

//==============================================================================
juce::PopupMenu SceneListComponent::makeRowMenu (const juce::ValueTree& scene, ColourPalette& palette)
{
    juce::PopupMenu menu;
    addSceneItemEditItems (menu, copyItem, cutItem, duplicateItem, deleteItem);
    menu.addItem (alwaysActiveItem, "Always Active", true, (bool) scene[IDs::IsGlobal]);
    menu.addItem (exclusiveItem, "Exclusive", true, (bool) scene[IDs::IgnoreGlobalScenes]);
    menu.addItem (startUpItem, "Make Startup Scene", true, (bool) scene[IDs::IsStartUpScene]);
    menu.addSeparator();
    menu.addItem (sendInitialisersItem, "Send Initialisers");
    menu.addSeparator();
    menu.addItem (saveAsPresetItem, "Save As Preset");
    menu.addSeparator();
    palette.addToMenu (menu, colourItem, "Colour Picker");
    menu.addSeparator();
    menu.addItem (removeColourItem, "Remove Scene Colour");
    return menu;
}

void SceneListComponent::showRowMenu (int row)
{
    const auto scene = sceneOfRow (row);

    if (! scene.isValid())
        return;

    // The palette has to outlive the menu, since the menu's colour item uses it and its colour is
    // read after the menu has closed.
    ColourPalette palette;
    const auto chosen = SidebarMenus::show (makeRowMenu (scene, palette));
    performMenuItem (chosen, row, palette.getSelectedColour());
}

// The scene is held by its tree, so the items that edit properties need no row number. A dismissed
// menu arrives as 0 and ends in the default case without a repaint.
void SceneListComponent::performMenuItem (int itemId, int row, juce::Colour chosenColour)
{
    auto scene = sceneOfRow (row);
    auto& arrangement = arrangements.getArrangement();

    if (! scene.isValid())
        return;

    // Flips a flag and, only when it goes on, clears its opposite. Choosing "Always Active" for an
    // exclusive scene sets IsGlobal and clears IgnoreGlobalScenes; choosing it again clears
    // IsGlobal and leaves the other alone.
    auto toggle = [&scene] (const juce::Identifier& flag, const juce::Identifier& excluded)
    {
        const auto on = ! (bool) scene[flag];
        scene.setProperty (flag, on, nullptr);

        if (on)
            scene.setProperty (excluded, false, nullptr);
    };

    switch (itemId)
    {
        case copyItem: copyTreeToSceneItemClipboard (engine, scene); break;

        // The scene goes to the clipboard before it leaves the arrangement; unlike Delete, this
        // asks no question.
        case cutItem:
            copyTreeToSceneItemClipboard (engine, scene);
            arrangement.removeScene (arrangementTree.indexOf (scene));
            break;

        case duplicateItem: arrangement.addSceneCopy (scene, true, false); break;

        // A scene deleted from the menu cannot be brought back, so it asks as the Delete key does.
        case deleteItem: askToDeleteScene (row); break;

        case alwaysActiveItem: toggle (IDs::IsGlobal, IDs::IgnoreGlobalScenes); break;
        case exclusiveItem: toggle (IDs::IgnoreGlobalScenes, IDs::IsGlobal); break;
        case startUpItem: Arrangement::toggleStartUpScene (scene); break;
        case sendInitialisersItem: arrangement.sendInitialisersOfScene (row); break;

        case saveAsPresetItem:
        {
            auto preset = std::make_shared<Preset> (engine, juce::ValueTree (IDs::PRESET));
            preset->addScene (scene);
            preset->setName (scene[IDs::Title].toString());
            // The builder is used again after openDialogWindow, which therefore must not have
            // deleted it by the time it returns.
            auto* builder = new PresetBuilderComponent (engine, preset);
            UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow ("Create Preset", builder);

            // It opens with the keys in the preset's name, which typing at once replaces.
            builder->getNameBox().showEditor();

            break;
        }

        // The colour is stored as text, which paintListBoxItem turns back into a colour; an empty
        // text means no stripe.
        case colourItem: scene.setProperty (IDs::Colour, chosenColour.toString(), nullptr); break;
        case removeColourItem: scene.setProperty (IDs::Colour, juce::String(), nullptr); break;
        default: return;
    }

    // The tree listener does not repaint for the colour or the start-up flag, so the rows are
    // redrawn here.
    repaint();
    listBox.repaint();
}

//==============================================================================
int SceneListComponent::rowAt (juce::Point<int> position) const
{
    // Returns -1 beside the list and below its last row. With rows 22 high, the list scrolled by
    // 44 and the viewport at the top, a y of 30 gives (44 + 30) / 22 = 3.
    if (! juce::isPositiveAndBelow (position.x, listBox.getWidth()))
        return -1;

    const auto* viewport = listBox.getViewport();
    const auto row = (viewport->getViewPositionY() + position.y - viewport->getY()) / listBox.getRowHeight();
    return juce::isPositiveAndBelow (row, arrangementTree.getNumChildren()) ? row : -1;
}

bool SceneListComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // A panel being dragged describes itself with a plain string, which has no array, so this list
    // refuses it.
    const auto* values = details.description.getArray();
    return values != nullptr && ! values->isEmpty() && values->getReference (0).toString() == "Scene";
}

void SceneListComponent::itemDragMove (const SourceDetails& details)
{
    const auto position = details.localPosition;
    // Scrolling comes before the row is looked up, because it changes which row lies under the
    // mouse. It starts within 50 pixels of an edge, at a speed of at most 2.
    listBox.getViewport()->autoScroll (position.x, position.y, 50, 2);
    dropRow = rowAt (position);
    dragOver = true;
    listBox.repaint();
}

void SceneListComponent::itemDragExit (const SourceDetails&)
{
    // No row equals -1, so paintListBoxItem no longer draws the outline.
    dropRow = -1;
    listBox.repaint();
}

void SceneListComponent::itemDropped (const SourceDetails& details)
{
    // The second value is the row the drag began on, so a description without one moves nothing.
    if (const auto* values = details.description.getArray(); values != nullptr && values->size() > 1)
    {
        const auto from = (int) values->getReference (1);
        const auto to = rowAt (details.localPosition);

        // Dropping row 0 on row 2 calls moveScene with 0 and 2; a drop on the same row or outside
        // the rows changes nothing.
        if (from != to && to != -1)
            arrangements.getArrangement().moveScene (from, to);
    }

    dragOver = false;
    listBox.updateContent();
    listBox.repaint();
}

//==============================================================================
void SceneListComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::Title || property == IDs::IsGlobal || property == IDs::IgnoreGlobalScenes ||
        property == IDs::DeliveryCut)
        listBox.repaint();
    else if (property == IDs::CurrentScene)
        postMessage (new ArrangementListBoxUpdateMessage (IDs::CurrentScene));
}

void SceneListComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // A row shows its scene's own properties: a node or cord added inside a scene changes none of them.
    if (! child.hasType (IDs::SCENE))
        return;

    listBox.updateContent();
    listBox.repaint();
}

void SceneListComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    // Nodes removed inside a scene are reported here as well, but only a scene taken out of the
    // arrangement itself changes the number of rows.
    if (parent != arrangementTree || ! child.hasType (IDs::SCENE))
        return;

    // The arrangement then says which scene is current; the list follows that, asking for nothing itself.
    listBox.updateContent();
    listBox.repaint();
}

// The selection is a row number, so after a reorder it is set again from CurrentScene.
void SceneListComponent::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { selectCurrentSceneRow (false); }

void SceneListComponent::handleMessage (const juce::Message& message)
{
    const auto* update = dynamic_cast<const ArrangementListBoxUpdateMessage*> (&message);

    if (update == nullptr || update->property != IDs::CurrentScene)
        return;

    // The row count is refreshed first so that a scene added just before can be selected. This is
    // the one caller that scrolls, bringing a scene switched to from elsewhere into view.
    listBox.updateContent();
    selectCurrentSceneRow (true);
    listBox.repaint();
}
