/*
 * Shows which melody of a note matrix is current and which hold notes, taking both from the
 * matrix's tree. A click only writes IDs::CurrentMelody; the outline moves when the tree reports
 * the change back to this panel, so a change made elsewhere has the same effect. Added and removed
 * notes arrive through the same listener and refresh the dimming.
 */
#include "ui/music/NoteMatrixMelodySelectionPanel.h"

#include "core/ModelIDs.h"
#include "model/MusicIDs.h"

NoteMatrixMelodySelectionPanel::NoteMatrixMelodySelectionPanel (const juce::ValueTree& noteMatrixTree)
    : InspectorPanelComponent ("Melody"),
      tree (noteMatrixTree)
{
    for (int i = 0; i < numMelodies; ++i)
    {
        auto* button = melodyButtons.add (new MusicalElementSelectionButton (i));
        button->setButtonText (juce::String (i + 1));
        // The chord buttons' tooltip says nothing about melodies.
        button->setTooltip ({});
        addAndMakeVisible (button);

        // The button belongs to this panel's OwnedArray, so the captured pointer does not outlive
        // the panel.
        button->onClick = [this, i]
        {
            // Setting the melody already current sends nothing.
            tree.setProperty (IDs::CurrentMelody, i, nullptr);
        };
    }

    // A listener hears only later changes, so the state the tree already has is read once here.
    updateEmptyFlags();
    updateSelection();
    tree.addListener (this);
}

NoteMatrixMelodySelectionPanel::~NoteMatrixMelodySelectionPanel() { tree.removeListener (this); }

void NoteMatrixMelodySelectionPanel::updateEmptyFlags()
{
    const auto melodies = tree.getChildWithName (IDs::MELODYLIST);

    for (int i = 0; i < numMelodies; ++i)
    {
        auto* button = melodyButtons[i];
        // A missing list, melody or NOTES node yields an invalid tree with no children, so such a
        // melody counts as empty.
        button->hasEmptyText = melodies.getChild (i).getChildWithName (IDs::NOTES).getNumChildren() == 0;
        button->repaint();
    }
}

void NoteMatrixMelodySelectionPanel::updateSelection()
{
    // Reads as 0 while the property is missing, which outlines the first button.
    const int current = tree[IDs::CurrentMelody];

    for (auto* button : melodyButtons)
    {
        button->isSelected = button->getIndex() == current;
        button->repaint();
    }
}

void NoteMatrixMelodySelectionPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The node is not checked: updateSelection reads the panel's own tree, so the same property on
    // a node below costs no more than a repaint.
    if (property == IDs::CurrentMelody)
        updateSelection();
}

void NoteMatrixMelodySelectionPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (child.hasType (IDs::NOTE))
        updateEmptyFlags();
}

void NoteMatrixMelodySelectionPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (child.hasType (IDs::NOTE))
        updateEmptyFlags();
}

void NoteMatrixMelodySelectionPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    // Six rows with five gaps of 10 explain the 50. An inner height of 230 gives rows of (230 -
    // 50) / 6 = 30, starting 0, 40, 80, 120, 160 and 200 below the top. An area 100 wide leaves 80
    // inside: 35 for the left column, a gap of 10 and 35 for the right.
    const auto inner = contentArea.reduced (10);
    const auto leftWidth = juce::jmin (35, inner.getWidth());
    const auto rightX = inner.getX() + leftWidth + 10;
    const auto rightWidth = juce::jmax (0, inner.getRight() - rightX);
    const auto rowHeight = juce::jmax (0, (inner.getHeight() - 50) / 6);

    for (int column = 0; column < 2; ++column)
    {
        auto y = inner.getY();
        auto remaining = inner.getHeight();

        // Stepping by two puts melodies 1, 3, 5 and so on in the left column and 2, 4, 6 in the
        // right.
        for (int i = column; i < numMelodies; i += 2)
        {
            const auto height = juce::jmin (remaining, rowHeight);
            melodyButtons[i]->setBounds (column == 0 ? inner.getX() : rightX, y, column == 0 ? leftWidth : rightWidth,
                                         height);
            y += height;
            remaining -= height;

            const auto gap = juce::jmin (remaining, 10);
            y += gap;
            remaining -= gap;
        }
    }

    updateSelection();
}
