/*
 * Draws one mapping output node as a tile whose layout depends on how many outputs the node holds:
 * a fixed label for none, an icon with a name or summary for one, an arrow, kind icons and the
 * name for several. The switches are bound to tree properties, so a click changes the tree, and
 * the tree listener then lays out and repaints the tile. Adding, removing and reordering outputs
 * keeps the list of overview rows in step with the tree. The summary text, icons and visibility
 * are renewed in resized(), which therefore has to run after a change of the outputs.
 */
#include "ui/scene/MappingOutputComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "model/MappingOutput.h"
#include "model/UndoController.h"
#include "outputs/OutputIDs.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ColourPalette.h"
#include "ui/look/Labels.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/MappingOutputInspectorComponent.h"
#include "ui/mapping/OutputKindViews.h"
#include "ui/scene/SceneComponent.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
constexpr int outputTileTooltip = 68, soloTooltip = 118;

// The constructor and the property listener both read the colour here, so a tile looks the same
// whether it was just made or recoloured.
juce::Colour readLabelColour (const juce::ValueTree& tree)
{
    return juce::Colour ((juce::uint32) tree[IDs::LabelColour].toString().getHexValue64());
}
} // namespace

MappingOutputComponent::MappingOutputComponent (KorvelEngine& engineToUse, const juce::ValueTree& outputTree)
    : SelectableComponent (engineToUse),
      engine (engineToUse),
      element (*this, engineToUse.getClock(), (juce::int64) outputTree[IDs::UniqueId], 1, 0),
      tree (outputTree),
      powerButton ("power_rounded_24px", 0.6f, StyleNames::buttonTranslucentMute),
      soloButton ("solo", 0.5f, StyleNames::buttonTranslucentSolo),
      expandButton ("arrow_right_24px", 1.0f, StyleNames::buttonBlackIcon),
      initialiserIcon ("sensors_24px", juce::Colours::black, juce::Colours::black),
      exitMessageIcon ("flare_24px", juce::Colours::black, juce::Colours::black)
{
    setFocusContainerType (FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    for (const auto& kind : OutputKindViews::all())
        addKindIcon (kind.type);

    // front() needs at least one kind in OutputKindViews::all(). The icons are made once, hidden,
    // and the layout later shows those it needs.
    currentKindIcon = kindIcons.front().second;

    // Expansion, mute and solo are views and switches, not edits: none is undoable.
    expandButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::ViewIsExpanded, nullptr));
    expandButton.hideBackground();
    expandButton.setClickingTogglesState (true);
    expandButton.setTitle ("Expand Outputs");
    addAndMakeVisible (expandButton);

    powerButton.setClickingTogglesState (true);
    powerButton.setCircular();
    powerButton.setTitle ("Mapping Output Mute");
    addAndMakeVisible (powerButton);
    // The button is on when the output is muted, since its state is the Mute property itself.
    powerButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::Mute, nullptr));

    soloButton.setClickingTogglesState (true);
    soloButton.setCircular();
    soloButton.setTooltip (Tooltips::getTooltip (soloTooltip));
    soloButton.setTitle ("Mapping Output Solo");
    addAndMakeVisible (soloButton);
    soloButton.getToggleStateValue().referTo (tree.getPropertyAsValue (IDs::Solo, nullptr));

    emptyLabel.setText ("Empty Mapping Output", juce::dontSendNotification);
    emptyLabel.setEditable (false, false, false);
    emptyLabel.setTooltip (Tooltips::getTooltip (outputTileTooltip));
    emptyLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    emptyLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (emptyLabel);

    // Presses go through the summary to the tile, so selecting, dragging and double-clicking work
    // on top of the text too.
    summaryLabel.setInterceptsMouseClicks (false, false);
    summaryLabel.setTooltip (Tooltips::getTooltip (outputTileTooltip));
    summaryLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (summaryLabel);

    addChildComponent (initialiserIcon);
    addChildComponent (exitMessageIcon);

    for (auto* icon : { &initialiserIcon, &exitMessageIcon })
        icon->setInterceptsMouseClicks (false, false);

    nodeId = (juce::int64) tree[IDs::UniqueId];
    // The layout and the menu read these two copies instead of the tree, so
    // valueTreePropertyChanged has to keep them current.
    initialiser = (bool) tree[IDs::Initialiser];
    exitMessage = (bool) tree[IDs::ExitMessage];

    // One row for each output, in the tree's order; the three child callbacks below keep that
    // match. The rows are not made children of this tile.
    for (const auto& output : tree)
        overviews.push_back (std::make_shared<SceneViewableOutputOverviewComponent> (engine, output));

    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::black);
    // A rename is an edit of the node: it goes through the undo manager.
    nameLabel.getTextValue().referTo (tree.getPropertyAsValue (IDs::Name, UndoController::getUndoManager (engine)));
    nameLabel.setFont (juce::Font (12.0f, juce::Font::bold));
    nameLabel.setTooltip (Tooltips::getTooltip (outputTileTooltip));
    nameLabel.setTitle ("Mapping Output Name");
    addAndMakeVisible (nameLabel);

    setDisplayedName (tree[IDs::Name].toString());
    tileColour = readLabelColour (tree);

    // Added last, when the members that the callbacks use are in place; the call after it makes
    // the first layout.
    tree.addListener (this);
    resized();
}

MappingOutputComponent::~MappingOutputComponent()
{
    tree.removeListener (this);
    // Called from this destructor while the object is still a MappingOutputComponent; in a base
    // class's destructor it no longer would be.
    leaveSceneItemSelection();
}

// Returns null for a kind that has no icon, which callers must check. The icon stays owned by
// kindIcons.
IconComponent* MappingOutputComponent::getKindIcon (const juce::Identifier& outputType) const
{
    for (const auto& [type, icon] : kindIcons)
        if (type == outputType)
            return icon.get();

    return nullptr;
}

void MappingOutputComponent::addKindIcon (const juce::Identifier& outputType)
{
    auto icon = std::make_shared<IconComponent> (getIconNameForOutputType (outputType), juce::Colours::black,
                                                 juce::Colours::black);
    icon->setInterceptsMouseClicks (false, false);
    addChildComponent (*icon);
    kindIcons.emplace_back (outputType, std::move (icon));
}

std::unique_ptr<InspectorComponent> MappingOutputComponent::createInspectorComponent()
{
    return std::make_unique<MappingOutputInspectorComponent> (engine, tree);
}

void MappingOutputComponent::setDisplayedName (const juce::String& name)
{
    // The visible label is left alone, because its text value already refers to the Name property;
    // only the titles need telling.
    setTitle ("Mapping Output: " + name);
    element.setPortTitles (name);
}

//==============================================================================
void MappingOutputComponent::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Select is a request to show this node in the inspector, not a change of the tile, so it ends
    // without a new layout.
    if (property == IDs::Select)
    {
        auto& inspector = UserInterfaceServices::service<InspectorContainerComponent> (engine);

        if (inspector.getCurrentInspectable() != this)
        {
            // The repeated message below comes back to this method too; it goes no further once
            // the inspector's current item is this tile, so the page must be shown first.
            inspector.showInspectable (*this);
            // Once more, so that the page just made (its output list) hears it too.
            node.sendPropertyChangeMessage (IDs::Select);
        }

        return;
    }

    // Outputs below the node send their changes here as well; without this test an output's
    // property of the same name would be taken for the node's.
    if (node.getType() == IDs::MAPPINGOUTPUT)
    {
        if (property == IDs::Initialiser)
            initialiser = (bool) tree[IDs::Initialiser];
        else if (property == IDs::ExitMessage)
            exitMessage = (bool) tree[IDs::ExitMessage];
        else if (property == IDs::Name)
            setDisplayedName (tree[IDs::Name].toString());
        else if (property == IDs::LabelColour)
            tileColour = readLabelColour (tree);
    }

    // Reached for changes in the outputs too, since the summary is built from them and is renewed
    // only by a layout.
    resized();
    repaint();
}

void MappingOutputComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A node added deeper down, inside an output, needs no row and only causes a new layout.
    if (parent == tree)
    {
        // Rows stay in output order, so a row inserted between others lands at its place.
        const auto index = (size_t) juce::jlimit (0, (int) overviews.size(), tree.indexOf (child));
        // The limit keeps the insertion inside the list even if rows and outputs differ: with 2
        // rows, a position of 5 becomes 2 and one of -1 becomes 0.
        overviews.insert (overviews.begin() + (std::ptrdiff_t) index,
                          std::make_shared<SceneViewableOutputOverviewComponent> (engine, child));
    }

    resized();
}

void MappingOutputComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == tree)
    {
        // The row of that output, whatever its place: an index can point at another output's row.
        overviews.erase (std::remove_if (overviews.begin(), overviews.end(),
                                         [&child] (const auto& row) { return row->getOutputTree() == child; }),
                         overviews.end());

        // The child is already gone when this is called, so going from two outputs to one
        // collapses the node. A single output is shown on the tile itself, where the arrow that
        // could collapse it is hidden.
        if (tree.getNumChildren() <= 1)
            tree.setProperty (IDs::ViewIsExpanded, false, nullptr);
    }

    resized();
}

void MappingOutputComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != tree)
        return;

    // The canvas places the rows in list order: keep it the outputs' order.
    std::stable_sort (overviews.begin(), overviews.end(),
                      [this] (const auto& a, const auto& b)
                      { return tree.indexOf (a->getOutputTree()) < tree.indexOf (b->getOutputTree()); });
    resized();
}

//==============================================================================
void MappingOutputComponent::mouseDown (const juce::MouseEvent& event)
{
    // The inspector changes only when selectFromMouseEvent() returns true.
    if (selectFromMouseEvent (engine, event))
        UserInterfaceServices::service<InspectorContainerComponent> (engine).showInspectable (*this);

    // A right press with Shift held can still select above, but opens no menu.
    if (! event.mods.isRightButtonDown() || event.mods.isShiftDown())
        return;

    showMenu();
}

void MappingOutputComponent::showMenu()
{
    // Both answers are taken before the tile is added to the selection, so they describe the
    // selection as the press left it.
    const auto allOutputs = areAllSelectedSceneItemsMappingOutputs (engine);
    const auto onlyThis = isOnlySelectedSceneItem (engine, this);
    addSceneItemToSelection (engine, this);

    const SceneItemMenuIds ids { copyItem,       cutItem,         duplicateItem,     deleteItem,
                                 copyColourItem, pasteColourItem, colourSelectorItem };
    // The palette is used to build the menu and again to carry out the choice, so it has to live
    // until the result has been handled.
    ColourPalette palette;
    juce::PopupMenu menu;
    addSceneItemEditItems (menu, ids.copy, ids.cut, ids.duplicate, ids.remove);
    menu.addItem (initialiserItem, "Initialiser", true, initialiser);
    menu.addItem (exitMessageItem, "Exit Message", true, exitMessage);
    menu.addSeparator();

    // One selected tile with three outputs offers Ungroup, two selected output tiles offer Group,
    // and an output selected together with another kind of item offers neither.
    const auto canUngroup = onlyThis && tree.getNumChildren() > 1;
    const auto canGroup = ! onlyThis && allOutputs;

    if (canUngroup)
        menu.addItem (ungroupItem, "Ungroup");
    if (canGroup)
        menu.addItem (groupItem, "Group");
    if (canUngroup || canGroup)
        menu.addSeparator();

    addSceneItemColourItems (menu, ids, palette);

    auto* canvas = dynamic_cast<SceneComponent*> (getParentComponent());
    const auto result = SidebarMenus::show (menu);

    // The shared items get the first chance at the result. The ids of the items below must
    // therefore differ from those in ids, or their cases would not be reached.
    if (performSceneItemMenuItem (engine, result, ids, tileColour, palette))
        return;

    switch (result)
    {
        case initialiserItem:
            // The model refuses (and says why) a node that cannot start a scene; clearing always works.
            if (initialiser || MappingOutput::canBeInitialiserOrExitMessage (tree, engine.getAlerts()))
                tree.setProperty (IDs::Initialiser, ! initialiser, nullptr);
            break;

        case exitMessageItem:
            // As with the initialiser, only the tree is written; the copied flag and the icon
            // follow through valueTreePropertyChanged.
            if (exitMessage || MappingOutput::canBeInitialiserOrExitMessage (tree, engine.getAlerts()))
                tree.setProperty (IDs::ExitMessage, ! exitMessage, nullptr);
            break;

        case ungroupItem:
            if (canvas != nullptr)
                canvas->ungroupMappingOutput (tree);
            break;

        case groupItem:
            if (canvas != nullptr)
            {
                groupSelectedMappingOutputs (engine, canvas->getSceneTree());
                canvas->repaint();
                canvas->resized();
            }
            break;

        default: break;
    }
}

void MappingOutputComponent::mouseDrag (const juce::MouseEvent&)
{
    startDraggingSceneItem (*this, "MappingOutputComponent");
}

// No value is stored: the property name is just a message to the tree's listeners. This tile hears
// it too and merely lays itself out again.
void MappingOutputComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Sends the output value at once, as the inspector's "Send Value" button does.
    if (event.mods.isCtrlDown() && event.mods.isShiftDown())
        tree.sendPropertyChangeMessage (IDs::SendMessageButtonPressed);
}

//==============================================================================
void MappingOutputComponent::paint (juce::Graphics& g)
{
    // The same pair of colours as on an input tile, but handed over in the opposite order.
    const auto shifted = tileColour.withHue (tileColour.getHue() - 0.05f);
    paintSceneItemTile (engine, g, *this, shifted, tileColour);

    for (const auto& output : tree)
    {
        // One invalid device feedback output is enough for the frame, hence the break; outputs of
        // other kinds are not tested.
        if (output.getType() == IDs::DEVICEFEEDBACKOUTPUT && ! (bool) output[IDs::Valid])
        {
            g.setColour (getColourForId (ColourIds::error));
            g.drawRoundedRectangle (getLocalBounds().toFloat(), 6.0f, 3.0f);
            break;
        }
    }
}

void MappingOutputComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto numOutputs = tree.getNumChildren();

    // Everything that depends on the number of outputs starts hidden, so that nothing of the
    // former layout remains; the branches below show what they need.
    nameLabel.setVisible (false);
    summaryLabel.setVisible (false);
    expandButton.setVisible (false);
    emptyLabel.setVisible (numOutputs == 0);
    initialiserIcon.setVisible (initialiser);
    exitMessageIcon.setVisible (exitMessage);

    if (feedbackSummary != nullptr)
        feedbackSummary->setVisible (false);

    auto r = w;
    // Each call moves r left by the size and a gap of 8. In a tile 200 wide the power button lands
    // at 176 and the solo button at 152; with both flags set, the exit icon follows at 129 and the
    // initialiser icon at 105. The order of the calls is thus the order from right to left.
    const auto placeFromRight = [&r, h] (juce::Component& c, int size)
    {
        r -= 8 + size;
        c.setBounds (r, (h - size) / 2, size, size);
    };

    placeFromRight (powerButton, 16);
    placeFromRight (soloButton, 16);

    if (exitMessage)
        placeFromRight (exitMessageIcon, 15);

    if (initialiser)
        placeFromRight (initialiserIcon, 16);

    // The row gets what is left, with 16 free on either side: r = 152 gives x = 16 and a width of
    // 120. It is 24 high and centred.
    const juce::Rectangle<int> row (16, (juce::jmax (h, 0) - 24) / 2, juce::jmax (r - 32, 0), 24);

    if (numOutputs == 0)
    {
        // A node whose last output was removed may still show that output's icon.
        for (auto& [type, icon] : kindIcons)
            icon->setVisible (false);

        emptyLabel.setBounds (row);
    }
    else if (numOutputs == 1)
    {
        layoutSingleOutput (row);
    }
    else
    {
        layoutSeveralOutputs (row);
    }
}

void MappingOutputComponent::updateSingleOutputSummary()
{
    const auto output = tree.getChild (0);
    const auto type = output.getType();

    expandButton.setVisible (false);

    for (auto& [kind, icon] : kindIcons)
        icon->setVisible (false);

    // Stays null when the type has no icon, which layoutSingleOutput() takes as a sign to place
    // nothing.
    currentKindIcon.reset();

    for (auto& [kind, icon] : kindIcons)
        if (kind == type)
            currentKindIcon = icon;

    if (currentKindIcon != nullptr)
        currentKindIcon->setVisible (true);

    if (const auto* kind = OutputKindViews::find (type))
    {
        // Trimmed, so that a name of spaces counts as none and the kind's own summary is shown
        // instead.
        const auto name = nameLabel.getText().trim();
        summaryLabel.setText (kind->nameOnTile && name.isNotEmpty() ? name : kind->summary (output, engine),
                              juce::dontSendNotification);
    }

    // Done at each layout of such an output, so the summary component follows a new device or
    // identifier.
    if (type == IDs::DEVICEFEEDBACKOUTPUT)
        renewDeviceFeedbackSummary (output);
}

void MappingOutputComponent::renewDeviceFeedbackSummary (const juce::ValueTree& output)
{
    const auto deviceId = (int) output[IDs::DeviceUniqueId];
    const auto identifier = output[IDs::OutputIdentifier].toString();

    // With no output chosen there is nothing for a device to summarise; dropping the component
    // makes the layout fall back to the text label.
    if (identifier.isEmpty() || identifier == "NULL")
    {
        feedbackSummary.reset();
        return;
    }

    const auto device = engine.devices().getDeviceWithUniqueId (deviceId);

    // An unknown device keeps what was shown.
    if (device == nullptr)
        return;

    // The old component leaves the tile before reset() below replaces it.
    if (feedbackSummary != nullptr)
        removeChildComponent (feedbackSummary.get());

    juce::Identifier outputId (identifier);
    // Copying a ValueTree copies a handle, so this is still the same node, only no longer const.
    auto outputNode = output;
    feedbackSummary.reset (device->createDeviceFeedbackSummaryComponent (outputId, outputNode));

    // A device may return no component; the text label then takes its place.
    if (feedbackSummary != nullptr)
    {
        // Set before lookAndFeelChanged(), so that a component that reads the property there finds
        // it.
        feedbackSummary->getProperties().set (LabelProperties::alwaysBlackText, true);
        feedbackSummary->lookAndFeelChanged();
        feedbackSummary->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*feedbackSummary);
    }
}

void MappingOutputComponent::layoutSingleOutput (juce::Rectangle<int> row)
{
    // Has to come first: it chooses currentKindIcon and renews feedbackSummary, and the rest of
    // the method places both.
    updateSingleOutputSummary();

    if (currentKindIcon == nullptr)
        return;

    // In a row of 120 by 24 at x = 16 the icon takes 24 and the gap 4, which leaves 92 from x =
    // 44. A row narrower than its height narrows the icon instead of overrunning.
    const auto side = juce::jmin (row.getWidth(), row.getHeight());
    currentKindIcon->setBounds (row.getX(), row.getY(), side, row.getHeight());
    row.removeFromLeft (side);
    row.removeFromLeft (4);

    if (tree.getChild (0).getType() == IDs::DEVICEFEEDBACKOUTPUT)
    {
        summaryLabel.setVisible (feedbackSummary == nullptr);
        nameLabel.setVisible (false);

        if (feedbackSummary != nullptr)
        {
            feedbackSummary->setVisible (true);
            // Inset by 4 in the remaining row: from x = 44, a width of 92 and a height of 24 it
            // gets x = 48, 88 and 16.
            feedbackSummary->setBounds (row.getX() + 4, row.getY() + 4, juce::jmax (row.getWidth(), 0) - 4,
                                        juce::jmax (row.getHeight() - 8, 0));
        }
        else
        {
            summaryLabel.setBounds (row);
        }

        return;
    }

    nameLabel.setVisible (nameLabel.getText().trim().isNotEmpty());
    // isVisible() gives the label's own flag, whether or not the tile is on screen, so exactly one
    // of the two labels shows and they can share the same bounds.
    summaryLabel.setVisible (! nameLabel.isVisible());
    nameLabel.setBounds (row);
    summaryLabel.setBounds (row);
}

void MappingOutputComponent::layoutSeveralOutputs (juce::Rectangle<int> row)
{
    summaryLabel.setVisible (false);
    nameLabel.setVisible (true);
    expandButton.setVisible (true);

    std::vector<IconComponent*> icons;

    for (auto& [kind, icon] : kindIcons)
        icon->setVisible (false);

    // Collects each icon once, in the order in which the kinds first appear: three outputs of two
    // kinds give two icons. Kinds without an icon are passed over.
    for (const auto& output : tree)
        if (auto* icon = getKindIcon (output.getType());
            icon != nullptr && std::find (icons.begin(), icons.end(), icon) == icons.end())
            icons.push_back (icon);

    const auto h = row.getHeight();
    const auto arrowWidth = juce::jmin (h / 2, row.getWidth());
    // The bounds must be set before the transform below, which turns the button about their
    // centre. In a row 24 high the arrow is 12 by 12, 6 below the row's top.
    expandButton.setBounds (row.getX(), row.getY() + h / 4, arrowWidth, h / 2);
    row.removeFromLeft (arrowWidth);

    // Turned a quarter to point down while the rows show.
    expandButton.setTransform ((bool) tree[IDs::ViewIsExpanded]
                                   ? juce::AffineTransform::rotation (1.5707964f,
                                                                      (float) expandButton.getBounds().getCentreX(),
                                                                      (float) expandButton.getBounds().getCentreY())
                                   : juce::AffineTransform());

    row.removeFromLeft (5);

    // One or two icons stand side by side at full height, 24 + 3 = 27 each. From three on they are
    // halved and stacked in pairs.
    if (icons.size() < 3)
    {
        for (auto* icon : icons)
        {
            icon->setVisible (true);
            icon->setBounds (row.removeFromLeft (h));
            row.removeFromLeft (3);
        }
    }
    else
    {
        // Each pass fills one column of two: five icons make three columns of 12 + 3, or 45 in
        // all, where full size would need 135.
        for (size_t i = 0; i < icons.size(); i += 2)
        {
            auto column = row.removeFromLeft (h / 2);
            row.removeFromLeft (3);

            // The limit leaves the lower half of the last column empty when the number of icons is
            // odd.
            for (size_t j = i; j < juce::jmin (i + 2, icons.size()); ++j)
            {
                icons[j]->setVisible (true);
                icons[j]->setBounds (column.removeFromTop (h / 2));
            }
        }
    }

    // The name gets the rest: in a row of 120 at x = 16, the arrow with its gap takes 17 and two
    // icons 54, so it starts at 87 with a width of 49.
    nameLabel.setBounds (row.getX(), row.getY() + 4, juce::jmax (row.getWidth(), 0), juce::jmax (h - 8, 0));
}
