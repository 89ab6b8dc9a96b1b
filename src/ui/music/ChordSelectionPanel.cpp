/*
 * Offers the chords as buttons and keeps them in step with the chord machine's node. A click only
 * writes CurrentChord; the outline changes when the node reports back through
 * valueTreePropertyChanged, so a choice made elsewhere looks the same. The current chord lives in
 * isSelected and the played one in the toggle state, so one button can show both.
 */
#include "ui/music/ChordSelectionPanel.h"

#include "core/ModelIDs.h"
#include "model/MusicIDs.h"
#include "ui/look/Tooltips.h"

ChordSelectionPanel::ChordSelectionPanel (const juce::ValueTree& chordMachineTree)
    : InspectorPanelComponent ("Chord"),
      tree (chordMachineTree)
{
    setTooltip (Tooltips::getTooltip (7));
    const auto chords = tree.getChildWithName (IDs::CHORDLIST);

    for (int i = 0; i < numChords; ++i)
    {
        auto* button = chordButtons.add (new MusicalElementSelectionButton (i));
        addAndMakeVisible (button);
        button->addListener (this);

        if (const auto chord = chords.getChild (i); chord.isValid())
            setButtonText (i, chord[IDs::ChordShortName].toString());
    }

    // The page header offers the same action; this panel's layout leaves the button without bounds.
    addAndMakeVisible (stopAllChordsButton);
    stopAllChordsButton.addListener (this);
    tree.addListener (this);
}

ChordSelectionPanel::~ChordSelectionPanel()
{
    tree.removeListener (this);
    stopAllChordsButton.removeListener (this);

    for (auto* button : chordButtons)
        button->removeListener (this);
}

void ChordSelectionPanel::setButtonText (int index, const juce::String& text)
{
    // The array gives null for an index out of range, which makes such a call do nothing.
    // hasEmptyText is kept in step with the text so the button can tell when there is no name to
    // show.
    if (auto* button = chordButtons[index])
    {
        button->setButtonText (text);
        button->hasEmptyText = text.isEmpty();
        button->repaint();
    }
}

void ChordSelectionPanel::buttonClicked (juce::Button* button)
{
    if (button == &stopAllChordsButton)
    {
        tree.sendPropertyChangeMessage (IDs::StopAllChords);
        return;
    }

    for (auto* chordButton : chordButtons)
        if (chordButton == button)
            tree.setProperty (IDs::CurrentChord, chordButton->getIndex(), nullptr);
}

void ChordSelectionPanel::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property == IDs::CurrentChord)
    {
        const int current = tree[IDs::CurrentChord];

        for (auto* button : chordButtons)
        {
            button->isSelected = button->getIndex() == current;
            button->repaint();
        }
    }
    else if (property == IDs::ChordPlayed)
    {
        // Read from the node that changed. A value that matches no index clears the toggle state
        // of all the buttons, and no click is reported.
        const int played = node[IDs::ChordPlayed];

        for (auto* button : chordButtons)
            button->setToggleState (button->getIndex() == played, juce::dontSendNotification);
    }
    else if (property == IDs::ChordShortName)
    {
        // The chord's position among its siblings is its button's index; a node without a parent
        // gives -1 and is skipped.
        const auto index = node.getParent().indexOf (node);

        if (juce::isPositiveAndBelow (index, numChords))
            setButtonText (index, node[IDs::ChordShortName].toString());
    }
}

void ChordSelectionPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    auto area = contentArea;
    area.setTop (area.getY() + 10);
    area.setHeight (juce::jmax (0, contentArea.getHeight() - 20));
    area.setX (area.getX() + 10);
    area.setWidth (juce::jmax (0, contentArea.getWidth() - 20));

    const auto left = area.getX();
    // A content area of 170 by 350 leaves 150 by 330 inside the margins: two columns of 70 with 10
    // between them. Six rows share the height less five gaps of 10, so (330 - 50) / 6 gives 46
    // after rounding down. Below a height of 50 the result turns negative, which the clamping
    // below makes 0.
    auto leftColumn = area.withWidth (juce::jmin (70, area.getWidth()));
    auto rightColumn = area.withX (left + 80).withWidth (juce::jmax (0, area.getWidth() - 80));
    const auto rowHeight = (int) ((double) (area.getHeight() - 50) / 6.0);
    const int current = tree[IDs::CurrentChord];

    for (auto* button : chordButtons)
    {
        auto& column = button->getIndex() % 2 == 0 ? leftColumn : rightColumn;
        button->setBounds (column.removeFromTop (juce::jmax (0, juce::jmin (rowHeight, column.getHeight()))));
        column.removeFromTop (juce::jmin (10, column.getHeight()));
        // The constructor does not mark the current chord, so the first layout is what sets its
        // outline.
        button->isSelected = button->getIndex() == current;
        button->repaint();
    }
}
