#pragma once

#include "ui/look/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <set>

class Engine;

/**
    The "Associated Files" tool window's content: the documents that belong
    with one arrangement in performance. The performer adds them by "+" or by
    dropping files, removes them with Delete, points a missing one at its new
    place, opens them all and decides whether they open by themselves in
    perform mode. Edits write the arrangement's node directly, without undo;
    the list is read again only after the viewer's own edits.
*/
class AssociatedFilesViewerComponent : public juce::Component,
                                       public juce::ListBoxModel,
                                       private juce::Button::Listener,
                                       public juce::FileDragAndDropTarget
{
public:
    /** Edits the files of an arrangement of the engine, asking through its choosers and alerts. */
    AssociatedFilesViewerComponent (Engine& engine, const juce::ValueTree& arrangement);
    ~AssociatedFilesViewerComponent() override;

    /**
        Reads the list from the arrangement again and shows it, and has each
        file looked for on the worker of its folder (FileWork): a row shows
        its file missing once the worker has answered that it is.
    */
    void refreshFileList();

    /**
        Asks the performer for one existing file. onChosen has it later, once
        its folder's worker found it there, and only while this viewer lives;
        nothing when the chooser was cancelled or the file is not there.
    */
    void chooseFile (std::function<void (const juce::File&)> onChosen);

    juce::ValueTree& getArrangementTree() noexcept { return arrangement; }
    const juce::StringArray& getFiles() const noexcept { return files; }
    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::Button& getAddButton() noexcept { return addButton; }
    juce::Button& getOpenButton() noexcept { return openButton; }
    juce::Button& getAutoLoadButton() noexcept { return autoLoadButton; }
    bool isDraggingFiles() const noexcept { return dragging; }

    // ListBoxModel
    int getNumRows() override { return files.size(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void deleteKeyPressed (int lastRowSelected) override;

    // FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& droppedFiles, int, int) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    Engine& engine;

    void buttonClicked (juce::Button* button) override;

    juce::ValueTree arrangement;
    IconButton addButton { "add_24px", 0.5f, "ButtonStylePrimary" };
    juce::TextButton openButton { "Open" };
    juce::TextButton autoLoadButton { "Auto-Load Files In Perform Mode" };
    juce::ListBox listBox;
    juce::StringArray files;
    std::map<juce::String, bool> found; // by path, what the workers answered
    std::set<juce::String> looking;     // paths a worker is looking for
    bool dragging = false;

    // Lets an answer that comes after the viewer has gone find it gone.
    const std::shared_ptr<AssociatedFilesViewerComponent*> self =
        std::make_shared<AssociatedFilesViewerComponent*> (this);

    bool isShownThere (const juce::String& path) const;
    void lookAtFiles();
    void fileLookedAt (const juce::String& path, bool there);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssociatedFilesViewerComponent)
};
