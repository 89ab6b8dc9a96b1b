/*
 * Keeps a selector and three buttons in step with the arrangements under the project root. User
 * actions go to the manager, the tree or a dialog, and do not touch the selector directly. The
 * tree's listener callbacks then refill it, so changes made elsewhere show up the same way.
 * currentArrangement is the shared binding: the selector shows it, and deletion and the files
 * window act on it. Dialog answers arrive later, so their callbacks must not assume that the
 * toolbar still exists.
 */
#include "ui/scene/ArrangementToolbarComponent.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/AssociatedFilesViewerComponent.h"

// The selector is constructed from manager, so manager has to stay declared before it in the
// class.
ArrangementToolbarComponent::ArrangementToolbarComponent (KorvelEngine& engineToUse, const juce::ValueTree& projectRoot)
    : engine (engineToUse),
      manager (engineToUse.arrangements()),
      root (projectRoot)
{
    setTitle ("Arrangement Toolbar");
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    addAndMakeVisible (selector);

    const auto setUp = [this] (IconButton& button, const juce::String& title, int tooltip, std::function<void()> action)
    {
        button.setTitle (title);
        button.setTooltip (Tooltips::getTooltip (tooltip));
        button.onClick = std::move (action);
        addAndMakeVisible (button);
    };

    setUp (newButton, "New Arrangement", 81, [this] { createNewArrangement(); });
    setUp (deleteButton, "Delete Arrangement", 19, [this] { deleteCurrentArrangement(); });
    setUp (filesButton, "Associated Files", 0, [this] { openAssociatedFiles(); });

    getSelector().addListener (this);
    // A listener on the root also hears changes in every subtree, so the callbacks filter by
    // property or type. It belongs to this ValueTree object, so the destructor must remove it from
    // the same member.
    root.addListener (this);
    refreshFromCurrentArrangement();
}

ArrangementToolbarComponent::~ArrangementToolbarComponent()
{
    root.removeListener (this);
    getSelector().removeListener (this);
}

void ArrangementToolbarComponent::refreshFromCurrentArrangement()
{
    currentArrangement = manager.getCurrentArrangementTree();

    refreshArrangementSelector();
}

void ArrangementToolbarComponent::refreshArrangementSelector()
{
    auto& box = getSelector();
    // Silent, like the selection below, so that a refill does not come back as a choice made by
    // the performer. Ids are child index plus one because JUCE keeps 0 for "nothing selected".
    // Children "Intro", "" and "Finale" give ids 1 and 3; with "Finale" current, indexOf gives 2
    // and id 3 is selected. A current arrangement not in the list gives -1, hence id 0 and no
    // selection.
    box.clear (juce::dontSendNotification);
    const auto arrangements = root.getChildWithName (IDs::ARRANGEMENTMANAGER);

    // An item's id names the arrangement's child index, and the arrangement is chosen and shown by that id, not by
    // the item's position: unnamed arrangements get no item, so positions and child indexes can disagree.
    for (int i = 0; i < arrangements.getNumChildren(); ++i)
        if (const auto name = arrangements.getChild (i)[IDs::Name].toString(); name.isNotEmpty())
            box.addItem (name, i + 1);

    // The arrangement shown is the one bound as current, found by identity rather than by a stored position.
    box.setSelectedId (arrangements.indexOf (currentArrangement) + 1, juce::dontSendNotification);
}

// Reverses the id rule of refreshArrangementSelector: id 3 means child 2, and id 0 becomes -1,
// which the range check rejects.
void ArrangementToolbarComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &getSelector())
        return;

    // Text that names no arrangement selects nothing and is dropped.
    const auto index = box->getSelectedId() - 1;
    const auto arrangements = root.getChildWithName (IDs::ARRANGEMENTMANAGER);

    if (index >= 0 && index < arrangements.getNumChildren())
        manager.setCurrentArrangement (index);
}

void ArrangementToolbarComponent::createNewArrangement()
{
    AlertSpec spec { "New Arrangement", "Enter Name", AlertSpec::Icon::none, { { "OK", 1 }, { "Cancel", 0 } } };
    spec.textFields.push_back ({ "NewArrangementName", "New Arrangement" });

    // The callback holds the manager and not the toolbar, so an answer still counts after the
    // toolbar has gone, but the manager must outlive the dialog. Result 0 is Cancel.
    engine.getAlerts().showWithTextFields (spec,
                                           [&arrangements = manager] (int result, const juce::StringArray& texts)
                                           {
                                               if (result != 0)
                                                   arrangements.createArrangement (texts[0]);
                                           });
}

void ArrangementToolbarComponent::deleteCurrentArrangement()
{
    if (root.getChildWithName (IDs::ARRANGEMENTMANAGER).getNumChildren() <= 1)
    {
        engine.getAlerts().show (
            { "Error", "You can't delete the last Arrangement", AlertSpec::Icon::none, { { "OK", 0 } } }, {});
        return;
    }

    // The SafePointer turns null if the toolbar is deleted while the question is open; the answer
    // is then dropped.
    engine.getAlerts().show ({ "Delete Arrangement",
                               "Are you sure you want to delete the current arrangement?",
                               AlertSpec::Icon::none,
                               { { "OK", 1 }, { "Cancel", 0 } } },
                             [safeThis = juce::Component::SafePointer<ArrangementToolbarComponent> (this)] (int result)
                             {
                                 if (result == 0 || safeThis == nullptr)
                                     return;

                                 // A current arrangement that is no longer listed is left alone.
                                 auto list = safeThis->root.getChildWithName (IDs::ARRANGEMENTMANAGER);

                                 // Removing the child calls valueTreeChildRemoved, which refills
                                 // the selector, so no refresh is needed here.
                                 if (list.indexOf (safeThis->currentArrangement) >= 0)
                                     list.removeChild (safeThis->currentArrangement, nullptr);
                             });
}

void ArrangementToolbarComponent::openAssociatedFiles()
{
    // The viewer keeps its own handle to this arrangement's node, so choosing another arrangement
    // later does not change what an open window edits.
    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
        "Associated Files", new AssociatedFilesViewerComponent (engine, currentArrangement));
}

void ArrangementToolbarComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // A Name change anywhere under the root refills the list, as the changed tree is not examined.
    // Only a change of CurrentArrangement asks the manager again which arrangement is bound.
    if (property == IDs::Name)
    {
        refreshArrangementSelector();
        resized();
    }
    else if (property == IDs::CurrentArrangement)
    {
        refreshFromCurrentArrangement();
    }
}

void ArrangementToolbarComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // Ids depend on child indexes, so they go stale when an earlier arrangement leaves: with the
    // first of three gone, the second moves from id 2 to id 1.
    if (child.hasType (IDs::ARRANGEMENT))
        refreshArrangementSelector();
}

void ArrangementToolbarComponent::lookAndFeelChanged()
{
    selector.sendLookAndFeelChange();
    selector.repaint();
}

void ArrangementToolbarComponent::paint (juce::Graphics& g)
{
    g.setColour (getThemedColour (29, 37));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}

void ArrangementToolbarComponent::resized()
{
    auto area = getLocalBounds();
    // Each call takes a square from the right, as wide as the strip is high, or whatever width is
    // left. At 300 by 30 the buttons start at 270, 240 and 210, and after the gap of 3 and the
    // inset of 5 the selector gets 197 by 20.
    const auto square = [&area] { return area.removeFromRight (juce::jmin (area.getWidth(), area.getHeight())); };

    deleteButton.setBounds (square());
    filesButton.setBounds (square());
    newButton.setBounds (square());
    area.removeFromRight (juce::jmin (3, area.getWidth()));

    const auto inner = area.reduced (5);
    selector.setBounds (inner.getX(), inner.getY(), juce::jmax (0, inner.getWidth()),
                        juce::jmax (0, inner.getHeight()));
}
