/*
 * Keeps a column of rows in step with the children of one ValueTree node and remembers which child
 * is selected. Adding and deleting change the tree; its listener callbacks then adjust the
 * selection and call refreshOutputs, which matches rows to children and has the panel lay them
 * out. selectedIndex and selectedOutput are set together: the node survives a move, the index is
 * what gets posted to the command target. Rows must be replaced before sizes are worked out,
 * because the preferred height is counted from them.
 */
#include "ui/mapping/OutputListComponent.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "outputs/OutputIDs.h"
#include "outputs/OutputKinds.h"
#include "ui/DeleteKey.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/OutputFormatSelectorModel.h"
#include "ui/mapping/OutputListPanel.h"
#include "ui/scene/SceneEditorIDs.h"

OutputListComponent::OutputListComponent (KorvelEngine& engineOfScene, juce::ValueTree mappingOutput,
                                          juce::Component* target, OutputListPanel* holdingPanel)
    : engine (engineOfScene),
      panel (holdingPanel),
      tree (std::move (mappingOutput)),
      commandTarget (target)
{
    setTooltip (Tooltips::getTooltip (74));
    tree.addListener (this);
    setWantsKeyboardFocus (true);
    // This already calls the holding panel's layoutContent while the panel is still constructing
    // its members, so whatever that method touches has to be declared before the list.
    refreshOutputs();
}

OutputListComponent::~OutputListComponent() { tree.removeListener (this); }

InspectorOutputOverviewComponent* OutputListComponent::getRow (int index) const
{
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].get() : nullptr;
}

void OutputListComponent::postSelectedIndex()
{
    // The message is delivered later and carries the index as it was when posted. commandTarget
    // becomes null once its component is deleted, and then nothing is sent.
    if (commandTarget != nullptr)
        commandTarget->postCommandMessage (selectedIndex);
}

void OutputListComponent::followSelectedOutput()
{
    // indexOf compares nodes by identity: with index 1 selected and an output inserted at 0, the
    // index becomes 2. A node that is no longer a child gives -1 and is dropped. Nothing is posted
    // from here.
    selectedIndex = selectedOutput.isValid() ? tree.indexOf (selectedOutput) : -1;

    if (selectedIndex < 0)
        selectedOutput = {};
}

void OutputListComponent::addOutputOfKind (int kindIndex)
{
    const auto type = OutputKinds::getNodeType (kindIndex);

    if (type == IDs::SCENESWITCHOUTPUT && ((bool) tree[IDs::Initialiser] || (bool) tree[IDs::ExitMessage]))
    {
        AlertSpec spec;
        spec.title = "Scene Switches Can't Be Initialisers or Exit Messages";
        spec.message = "The mapping output you are trying to add this scene switch to is either an initialiser or an "
                       "exit message.";
        spec.icon = AlertSpec::Icon::none;
        spec.buttons = { { "OK", 0 } };
        engine.getAlerts().show (spec, {});
    }
    else if (type.isValid())
    {
        // Not undoable: the model fills in the output's defaults when it binds to the empty node.
        juce::ValueTree output (type);
        // valueTreeChildAdded runs before this call returns, so the row exists by the time the
        // next line moves the selection to it. With three outputs already present, the new index
        // is 3.
        tree.appendChild (output, nullptr);
        selectOutput (output);
    }

    refreshOutputs();
}

void OutputListComponent::selectOutput (const juce::ValueTree& output)
{
    selectedIndex = tree.indexOf (output);
    selectedOutput = selectedIndex >= 0 ? output : juce::ValueTree();
    postSelectedIndex();
}

void OutputListComponent::refreshOutputs()
{
    // Rows are matched to the children by their output node, so a row always stands for the child at its index.
    std::vector<std::unique_ptr<InspectorOutputOverviewComponent>> inOrder;
    inOrder.reserve ((size_t) tree.getNumChildren());

    for (const auto& child : tree)
    {
        auto existing =
            std::find_if (rows.begin(), rows.end(),
                          [&child] (const auto& row) { return row != nullptr && row->getOutputTree() == child; });

        if (existing != rows.end())
        {
            inOrder.push_back (std::move (*existing));
        }
        else
        {
            inOrder.push_back (std::make_unique<InspectorOutputOverviewComponent> (engine, child));
            addAndMakeVisible (*inOrder.back());
        }
    }

    // Reused rows were moved out and left null behind, so what remains belongs to outputs that are
    // gone. Rows A, B, C against children C, A give C, A; B is detached here and destroyed when
    // rows is replaced.
    for (auto& row : rows)
        if (row != nullptr)
            removeChildComponent (row.get());

    rows = std::move (inOrder);

    if (panel != nullptr)
    {
        // A strip of up to 23 pixels stays free above the content. Capping it at the panel's
        // height keeps the content height from going negative: a panel 10 high gives 10 and 0.
        const auto panelHeight = panel->getHeight();
        const auto title = juce::jmin (23, panelHeight);
        panel->layoutContent ({ 0, title, panel->getWidth(), panelHeight - title });
    }

    // Setting bounds calls resized only when the size changes, so a reorder with the same number
    // of rows needs this call to move them.
    resized();
    repaint();
}

int OutputListComponent::getPreferredHeight (int minimum) const
{
    return juce::jmax (minimum, rowPitch * (int) rows.size() + margin);
}

void OutputListComponent::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press that hits no row deselects and posts -1. Rows also forward their
    // presses here, with eventComponent still naming the row that was hit.
    selectedIndex = -1;
    selectedOutput = {};

    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].get() == e.eventComponent || rows[i]->isParentOf (e.eventComponent))
        {
            selectedOutput = rows[i]->getOutputTree();
            selectedIndex = tree.indexOf (selectedOutput);
            break;
        }
    }

    postSelectedIndex();
    refreshOutputs();
}

bool OutputListComponent::keyPressed (const juce::KeyPress& key)
{
    if (! isUnmodifiedDeleteKey (key))
        return false;

    if (juce::isPositiveAndBelow (selectedIndex, tree.getNumChildren()))
    {
        // Not undoable; valueTreeChildRemoved moves the selection on.
        tree.removeChild (selectedIndex, nullptr);

        if (selectedIndex == tree.getNumChildren())
        {
            selectedIndex = -1;
            selectedOutput = {};
        }

        refreshOutputs();
    }

    // The key counts as handled even with nothing selected, so it does not travel on to parent
    // components.
    return true;
}

void OutputListComponent::paint (juce::Graphics& g)
{
    if (! rows.empty())
        return;

    g.setFont (juce::Font (12.0f));
    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
    g.drawText ("Drop outputs here", getLocalBounds(), juce::Justification::centred, true);
}

void OutputListComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so that a row's own fill cannot cover the outline. getRow gives
    // null for -1, which means no outline.
    if (auto* row = getRow (selectedIndex))
    {
        g.setColour (getColourForId (ColourIds::accent));
        g.drawRoundedRectangle (row->getBounds().toFloat(), OutputOverviewComponent::cornerSize, 2.0f);
    }
}

void OutputListComponent::resized()
{
    // The rows' geometry has to agree with rowPitch and margin: 35 plus a gap of 10 is 45, and 20
    // above and below is 40. Three rows thus need 175 and start at y 20, 65 and 110. When the
    // height runs out, the remaining rows shrink to nothing.
    auto area = juce::Rectangle<int> (20, 20, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 40, 0));
    area.removeFromRight (20);

    for (auto& row : rows)
    {
        row->setBounds (area.removeFromTop (juce::jmin (35, area.getHeight())));
        area.removeFromTop (juce::jmin (10, area.getHeight()));
    }
}

void OutputListComponent::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    // A listener on the tree hears its whole subtree. Changes to the mapping output itself are
    // ignored; those up to two levels below it are handled.
    if (changed == tree || ! (changed.getParent() == tree || changed.getParent().getParent() == tree))
        return;

    if (property == IDs::Select || property == IDs::Display)
        selectOutput (changed);

    resized();
    repaint();
}

void OutputListComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    if (parent != tree)
        return;

    followSelectedOutput();
    refreshOutputs();
}

void OutputListComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex)
{
    if (parent != tree)
        return;

    if (selectedOutput.isValid() && child == selectedOutput)
    {
        // The child has already left, so formerIndex now holds the one that followed it. Deleting
        // index 1 of three selects the former index 2, now at 1; deleting the last one clears the
        // selection.
        if (formerIndex < tree.getNumChildren())
        {
            selectOutput (tree.getChild (formerIndex));
        }
        else
        {
            selectedIndex = -1;
            selectedOutput = {};
            postSelectedIndex();
        }
    }
    else
    {
        followSelectedOutput();
    }

    refreshOutputs();
}

void OutputListComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent != tree)
        return;

    followSelectedOutput();
    refreshOutputs();
}

bool OutputListComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto& description = details.description;

    if (! description.isInt() || ! juce::isPositiveAndBelow ((int) description, (int) OutputKinds::all().size()))
        return false;

    // An integer in range could come from another list, so the list box's model decides. The
    // source is held weakly; if it has been deleted, the cast gives null and the drag is refused.
    auto* listBox = dynamic_cast<juce::ListBox*> (details.sourceComponent.get());
    return listBox != nullptr && dynamic_cast<OutputFormatSelectorModel*> (listBox->getModel()) != nullptr;
}

void OutputListComponent::itemDropped (const SourceDetails& details)
{
    if (isInterestedInDragSource (details))
        addOutputOfKind ((int) details.description);
}
