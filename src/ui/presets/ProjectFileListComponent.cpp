/*
 * Collects dropped paths as attachments, taking them one at a time. addDroppedPath adds a row,
 * then either goes straight on to the next path or hands that step to a question, which continues
 * the drop once answered. Three records grow along the way: the paths shown as rows, the launch
 * file picked for a folder, and the files written from preferences files, which the destructor
 * deletes from disk. The questions' callbacks hold a weak reference, because the list may be gone
 * before an answer comes.
 */
#include "ui/presets/ProjectFileListComponent.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "presets/AnalogLabMidiConfig.h"
#include "ui/FileChoosers.h"
#include "ui/look/ThemeColours.h"

#include <iostream>

namespace
{
void deleteGeneratedFile (const juce::File& file)
{
    // A file that is already gone passes silently. A failed deletion is reported and nothing more,
    // so the destructor's loop goes on to the next file.
    if (file.existsAsFile() && ! file.deleteFile())
        std::cerr << "Korvel: could not delete " << file.getFullPathName() << std::endl;
}
} // namespace

// The list box is its own model: the row callbacks below read attachmentPaths directly.
ProjectFileListComponent::ProjectFileListComponent (Engine& engineToUse) : engine (engineToUse) { setModel (this); }

ProjectFileListComponent::~ProjectFileListComponent()
{
    // Deleting a row does not touch generatedFiles, so a generated file goes here even if it is no
    // longer attached. juce::File wants an absolute path, so other entries are skipped.
    for (const auto& path : generatedFiles)
        if (juce::File::isAbsolutePath (path))
            deleteGeneratedFile (juce::File (path));
}

void ProjectFileListComponent::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (attachmentPaths.isEmpty())
    {
        g.setColour (getThemedColour (24, 40));
        g.drawText ("Drag Attachments Here", getLocalBounds(), juce::Justification::centred, true);
    }
}

int ProjectFileListComponent::getNumRows() { return attachmentPaths.size(); }

void ProjectFileListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (rowIsSelected)
        g.fillAll (getThemedColour (28, 35));

    const auto path = attachmentPaths[row];
    // Takes the later of the two separators: in "/sets/a.mid" it is at 5, so the text drawn is
    // "a.mid". Without a separator both searches give -1 and the whole path is drawn.
    const auto slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));

    g.setColour (getThemedColour (41, 20));
    g.drawFittedText (path.substring (slash + 1), 10, 0, width, height, juce::Justification::left, 1);
}

void ProjectFileListComponent::deleteKeyPressed (int lastRowSelected)
{
    if (! juce::isPositiveAndBelow (lastRowSelected, attachmentPaths.size()))
        return;

    attachmentPaths.remove (lastRowSelected);
    contentChanged();
}

bool ProjectFileListComponent::isInterestedInFileDrag (const juce::StringArray&) { return true; }

void ProjectFileListComponent::filesDropped (const juce::StringArray& files, int, int) { addDroppedPath (files, 0); }

// One step of a drop, with index as the position in paths; running past the end finishes it. The
// array is taken by value because later steps run from callbacks, after the caller's array may
// have gone.
void ProjectFileListComponent::addDroppedPath (juce::StringArray paths, int index)
{
    if (index >= paths.size())
        return;

    const auto path = paths[index];
    attachmentPaths.add (path);
    contentChanged();

    // A path that is not absolute becomes an empty File, which is neither a folder nor an existing
    // file: it stays a plain attachment and no question is asked.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    const auto identity = file.getFileIdentifier();
    juce::WeakReference<ProjectFileListComponent> self (this);

    const auto next = [self, paths, index]
    {
        if (auto* list = self.get())
            list->addDroppedPath (paths, index + 1);
    };

    // The identity is the key of launchTargets, and 0 means that none could be read. Such a folder
    // is attached without asking.
    if (file.isDirectory() && identity != 0)
    {
        AlertSpec notice;
        notice.title = "Provide Launch File For Directory";
        notice.message = "You have given a directory as one of the associated files. After clicking Ok, you will be "
                         "asked to specify which file should be launched when the preset is loaded";
        notice.buttons = { { "OK", 0 } };
        engine.getAlerts().show (notice, {});

        FileChooserSpec spec;
        spec.title = "Please select the file that should be loaded within the folder";
        spec.initialLocation = file;
        spec.wildcard = "*";

        FileChoosers::of (engine).choose (spec,
                                          [self, file, identity, next] (const juce::File& chosen)
                                          {
                                              // An empty File means nothing was chosen: no target
                                              // is recorded, yet the drop goes on. For the folder
                                              // /sets/live, choosing /sets/live/a/b.als stores
                                              // "a/b.als".
                                              if (auto* list = self.get(); list != nullptr && chosen != juce::File())
                                                  list->launchTargets[identity] = chosen.getRelativePathFrom (file);

                                              next();
                                          });
        // The callback continues the drop. Falling through to the last next() would take the
        // remaining paths twice.
        return;
    }

    if (file.existsAsFile() && file.getFileName() == analogLabPreferencesFileName)
    {
        // The path was appended above, so its row is the last one.
        const auto row = attachmentPaths.size() - 1;

        AnalogLab::chooseAnalogLabMidiConfig (engine, file,
                                              [self, row, path, next] (juce::String written)
                                              {
                                                  auto* list = self.get();

                                                  // Nothing is left to delete it once the list has gone.
                                                  if (list == nullptr)
                                                  {
                                                      if (juce::File::isAbsolutePath (written))
                                                          deleteGeneratedFile (juce::File (written));

                                                      return;
                                                  }

                                                  // The row may have moved while the question was open.
                                                  auto at = list->attachmentPaths[row] == path
                                                                ? row
                                                                : list->attachmentPaths.indexOf (path);

                                                  // A negative position means the row was deleted
                                                  // while the question was open. The written file is
                                                  // then not attached, but it is still recorded below
                                                  // for deletion.
                                                  if (at >= 0)
                                                      list->attachmentPaths.set (at, written);

                                                  list->generatedFiles.add (written);
                                                  list->contentChanged();

                                                  if (list->onAnalogLabConfigAdded)
                                                      list->onAnalogLabConfigAdded();

                                                  next();
                                              });
        return;
    }

    next();
}

void ProjectFileListComponent::contentChanged()
{
    // updateContent() takes in a changed number of rows. The repaint covers a path replaced in
    // place and the hint drawn over an empty list.
    updateContent();
    repaint();
}
