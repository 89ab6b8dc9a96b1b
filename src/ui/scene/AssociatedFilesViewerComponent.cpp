/*
 * Shows an arrangement's file list and edits it in place. Each edit writes the arrangement and
 * then calls refreshFileList, which reads the paths again, starts a look for each file and updates
 * the rows. Looks run on folder workers and come back through the message thread poster to
 * fileLookedAt, which updates the rows only if an answer changes what they show. Rows take their
 * state from files and found, so both must be up to date before the list box is updated.
 */
#include "ui/scene/AssociatedFilesViewerComponent.h"

#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "model/Arrangement.h"
#include "ui/FileChoosers.h"
#include "ui/look/ThemeColours.h"
#include "ui/scene/AssociatedFileComponent.h"

AssociatedFilesViewerComponent::AssociatedFilesViewerComponent (Engine& engineToUse,
                                                                const juce::ValueTree& arrangementToShow)
    : engine (engineToUse),
      arrangement (arrangementToShow)
{
    addButton.setTitle ("Add Associated File");
    addButton.addListener (this);
    openButton.addListener (this);

    autoLoadButton.setClickingTogglesState (true);
    // The toggle shares its value with the arrangement's property, so a click writes the tree
    // directly and a change in the tree moves the button. That is why this button needs no
    // listener.
    autoLoadButton.getToggleStateValue().referTo (
        arrangement.getPropertyAsValue (IDs::AutoLoadAssociatedFiles, nullptr));

    listBox.setModel (this);
    listBox.setRowHeight (90);
    listBox.getViewport()->setSingleStepSizes (20, 90);
    listBox.setMultipleSelectionEnabled (false);
    // The empty-list hint is painted by this component, behind the list box, and shows only
    // through a transparent background.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (addButton);
    addAndMakeVisible (openButton);
    addAndMakeVisible (autoLoadButton);
    addAndMakeVisible (listBox);

    setSize (500, 350);
    refreshFileList();
}

AssociatedFilesViewerComponent::~AssociatedFilesViewerComponent()
{
    // The list box is a member and outlives this body, while files, declared after it, is
    // destroyed before it. Detaching the model keeps the box from asking for rows in between.
    listBox.setModel (nullptr);
    addButton.removeListener (this);
    openButton.removeListener (this);
}

void AssociatedFilesViewerComponent::refreshFileList()
{
    files = Arrangement::getAssociatedFiles (arrangement);
    // Comes before the rows are updated because it can mark paths as missing at once. Answers from
    // earlier looks stay in found, so a row keeps its last known state until a new answer arrives.
    lookAtFiles();
    repaint();
    listBox.updateContent();
    listBox.repaint();
}

bool AssociatedFilesViewerComponent::isShownThere (const juce::String& path) const
{
    // Not yet looked for, a file is shown as there: its row offers no search before it is known to be missing.
    const auto known = found.find (path);
    return known == found.end() || known->second;
}

void AssociatedFilesViewerComponent::lookAtFiles()
{
    for (const auto& path : files)
    {
        const auto folder = Arrangement::folderOfAssociatedFile (path);

        // A path that is no full one names no file: known missing without a look.
        if (folder == juce::File())
        {
            found[path] = false;
            continue;
        }

        // One look per path at a time: a refresh during a running look, or the same path listed
        // twice, waits for the answer already on its way.
        if (! looking.insert (path).second)
            continue;

        // The job takes copies and a weak pointer, and touches neither found nor looking; both are
        // changed back in fileLookedAt.
        engine.getUnsavedWork().getFileWork().run (
            folder,
            [path, weak = std::weak_ptr<AssociatedFilesViewerComponent*> (self), post = engine.getMessageThreadPoster()]
            {
                const auto there = Arrangement::associatedFileExists (path);

                // The viewer goes on the message thread: one found there stays for the call.
                post (
                    [weak, path, there]
                    {
                        if (const auto viewer = weak.lock())
                            (*viewer)->fileLookedAt (path, there);
                    });
            });
    }
}

void AssociatedFilesViewerComponent::fileLookedAt (const juce::String& path, bool there)
{
    // From here on the next refresh may look for this path again.
    looking.erase (path);
    // Has to be read before found is written, or the comparison would always see equal values. A
    // first answer of true changes nothing, since unknown files already show as there; a first
    // answer of false rebuilds the rows.
    const auto wasShownThere = isShownThere (path);
    found[path] = there;

    if (there != wasShownThere)
    {
        listBox.updateContent();
        listBox.repaint();
    }
}

// Goes from the chooser to the folder's worker and back to the message thread before onChosen
// runs. Inside the callbacks self is a SafePointer that hides the member of the same name.
void AssociatedFilesViewerComponent::chooseFile (std::function<void (const juce::File&)> onChosen)
{
    FileChoosers::of (engine).choose (
        { "Please select a file", juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*" },
        [self = juce::Component::SafePointer<AssociatedFilesViewerComponent> (this),
         onChosen = std::move (onChosen)] (const juce::File& chosen)
        {
            // An empty File means that nothing was chosen.
            if (self == nullptr || chosen == juce::File())
                return;

            // Looked at by its folder's worker: a file on a disk that does not answer holds up no window.
            self->engine.getUnsavedWork().getFileWork().run (
                chosen.getParentDirectory(),
                [self, onChosen, chosen, post = self->engine.getMessageThreadPoster()]
                {
                    // A file that is not there ends the chain here without any call to onChosen.
                    if (chosen.exists())
                        post (
                            [self, onChosen, chosen]
                            {
                                // Tested a second time because the viewer may have been closed
                                // while the worker was looking.
                                if (self != nullptr)
                                    onChosen (chosen);
                            });
                });
        });
}

juce::Component* AssociatedFilesViewerComponent::refreshComponentForRow (int row, bool isRowSelected,
                                                                         juce::Component* existing)
{
    // Rows are cheap and their look depends on what is known of the file, so they are always made anew.
    delete existing;

    // The list box may ask for rows past the end of the list. The old component is already
    // deleted, so nullptr is the answer that leaves such a row empty.
    if (! juce::isPositiveAndBelow (row, files.size()))
        return nullptr;

    return new AssociatedFileComponent (*this, row, files[row], isShownThere (files[row]), isRowSelected);
}

void AssociatedFilesViewerComponent::deleteKeyPressed (int lastRowSelected)
{
    if (! juce::isPositiveAndBelow (lastRowSelected, files.size()))
        return;

    // The entry is passed on by its path, not its row number. files still holds the old list until
    // the refresh below.
    Arrangement::removeAssociatedFile (arrangement, files[lastRowSelected]);
    refreshFileList();
}

void AssociatedFilesViewerComponent::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
    {
        // Capturing this relies on chooseFile, which calls back only while the viewer lives.
        chooseFile (
            [this] (const juce::File& chosen)
            {
                Arrangement::addAssociatedFile (arrangement, chosen.getFullPathName());
                refreshFileList();
            });
    }
    else if (button == &openButton)
    {
        Arrangement::openAssociatedFiles (arrangement, engine);
    }
}

void AssociatedFilesViewerComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dragging = true;
    repaint();
}

void AssociatedFilesViewerComponent::fileDragExit (const juce::StringArray&)
{
    dragging = false;
    repaint();
}

void AssociatedFilesViewerComponent::filesDropped (const juce::StringArray& droppedFiles, int, int)
{
    // Paths are added without being looked for first; the single refresh after the loop starts the
    // looks, and a file that is not there then shows as missing.
    for (const auto& path : droppedFiles)
        Arrangement::addAssociatedFile (arrangement, path);

    // The drop ends the drag, so the flag is cleared here as well as in fileDragExit, ahead of the
    // refresh that repaints without the frame.
    dragging = false;
    refreshFileList();
}

void AssociatedFilesViewerComponent::paint (juce::Graphics& g)
{
    if (files.isEmpty())
    {
        g.setColour (getThemedColour (22, 39));
        g.setFont (juce::Font (15.0f));
        g.drawFittedText ("Click '+' or drag files here...", getLocalBounds(), juce::Justification::centred, 1);
    }

    if (dragging)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 178));
        // Drawn one pixel outside the list box, because children paint over their parent and rows
        // could cover a frame inside it.
        g.drawRect (listBox.getBounds().expanded (1), 1);
    }
}

void AssociatedFilesViewerComponent::resized()
{
    // At the initial 500 by 350 the margins leave 450 by 300. The button strips take 25 each and
    // the gaps 10 each, so the list gets 230 in height, about two and a half rows of 90.
    auto area = getLocalBounds().reduced (25);

    auto top = area.removeFromTop (25);
    addButton.setBounds (top.removeFromLeft (juce::jmin (top.getWidth(), 25)));

    auto bottom = area.removeFromBottom (25);
    openButton.setBounds (bottom.removeFromRight (50));
    bottom.removeFromRight (10);
    autoLoadButton.setBounds (bottom.removeFromRight (180));

    area.removeFromTop (10);
    area.removeFromBottom (10);
    listBox.setBounds (area);
}
