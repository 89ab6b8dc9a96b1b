/*
 * Shows one stored path as a card with an extension tile, a file name and a folder. What it shows
 * is fixed at construction; a change of selection or of the file's state is shown by a new
 * component that the viewer makes. A missing file also gets a button that has the viewer choose a
 * replacement, writes it to the arrangement and refreshes the list.
 */
#include "ui/scene/AssociatedFileComponent.h"

#include "model/Arrangement.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/AssociatedFilesViewerComponent.h"

AssociatedFileComponent::AssociatedFileComponent (AssociatedFilesViewerComponent& ownerToUse, int rowNumber,
                                                  const juce::String& pathToShow, bool fileExists, bool isSelected)
    : owner (ownerToUse),
      row (rowNumber),
      path (pathToShow),
      exists (fileExists),
      selected (isSelected)
{
    // Clicks beside the search button reach the list box, which selects the row.
    setInterceptsMouseClicks (false, true);

    nameLabel.setText (fileNameOf (path), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, exists ? getThemedColour (41, 20) : getColourForId (43));
    nameLabel.setInterceptsMouseClicks (false, false);
    folderLabel.setText (folderOf (path), juce::dontSendNotification);
    folderLabel.setInterceptsMouseClicks (false, false);

    extensionTile.setExtension (path);
    extensionTile.setFileExists (exists);

    addAndMakeVisible (extensionTile);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (folderLabel);

    // The button becomes a child only for a missing file; resized tests the same flag before
    // placing it.
    if (! exists)
    {
        searchButton.setTitle ("Locate File");
        searchButton.onClick = [this] { relocateFile(); };
        addAndMakeVisible (searchButton);
    }
}

// Splits at either kind of separator, whatever the platform, so "C:\Docs\intro.txt" gives
// "intro.txt". Without a separator the index is -1, the substring starts at 0 and the whole text
// is returned.
juce::String AssociatedFileComponent::fileNameOf (const juce::String& path)
{
    return path.substring (path.lastIndexOfAnyOf ("\\/") + 1);
}

// "/a/b.txt" gives "/a", while "/b.txt" keeps its leading "/" instead of becoming empty. A path
// without a separator is returned whole, so both labels then show the same text.
juce::String AssociatedFileComponent::folderOf (const juce::String& path)
{
    const auto separator = path.lastIndexOfAnyOf ("\\/");

    if (separator < 0)
        return path;

    return separator == 0 ? path.substring (0, 1) : path.substring (0, separator);
}

void AssociatedFileComponent::relocateFile()
{
    // The viewer deletes its row components whenever it refreshes them, so this row may be gone
    // before the answer comes. The callback therefore carries copies of the row number and path,
    // and never uses this.
    owner.chooseFile (
        [safeOwner = juce::Component::SafePointer<AssociatedFilesViewerComponent> (&owner), rowNumber = row,
         oldPath = path] (const juce::File& chosen)
        {
            if (safeOwner == nullptr)
                return;

            Arrangement::relocateAssociatedFile (safeOwner->getArrangementTree(), rowNumber, oldPath,
                                                 chosen.getFullPathName());
            safeOwner->refreshFileList();
        });
}

void AssociatedFileComponent::paint (juce::Graphics& g)
{
    // The 10 pixels left out at the bottom are the gap between cards: a row 90 high shows a card
    // of 80.
    const auto card = getLocalBounds().withTrimmedBottom (10).toFloat();
    g.setColour (getThemedColour (29, 37));
    g.fillRoundedRectangle (card, 16.0f);

    if (selected)
    {
        g.setColour (getColourForId (42));
        g.drawRoundedRectangle (card.reduced (1.0f), 16.0f, 2.0f);
    }
}

void AssociatedFileComponent::resized()
{
    // In a row 450 by 90 the content is 400 by 50, which leaves 15 above and below it inside the
    // card. The tile takes 50, the gap 10, and the text starts at x 85. The search button ends at
    // the content's right edge, 425.
    auto area = juce::Rectangle<int> (25, 15, juce::jmax (getWidth() - 50, 0), juce::jmax (getHeight() - 40, 0));
    const auto areaRight = area.getRight();

    extensionTile.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), area.getHeight())));
    area.removeFromLeft (juce::jmin (10, area.getWidth()));

    nameLabel.setBounds (
        area.removeFromTop (juce::jmin (area.getHeight(), juce::roundToInt (nameLabel.getFont().getHeight()))));
    area.removeFromTop (juce::jmin (10, area.getHeight()));
    folderLabel.setBounds (
        area.removeFromTop (juce::jmin (area.getHeight(), juce::roundToInt (folderLabel.getFont().getHeight()))));

    if (! exists)
        searchButton.setBounds (areaRight - 30, 15, 30, 30);
}
