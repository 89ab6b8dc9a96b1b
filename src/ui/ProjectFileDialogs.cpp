#include "ui/ProjectFileDialogs.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "ui/FileChoosers.h"

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace
{
const juce::String projectPattern = "*.korvel";

juce::String wildcardFor (const juce::String& pattern)
{
    return pattern.trim().isEmpty() ? juce::String ("*") : pattern;
}

void answer (const std::function<void (bool)>& onDone, bool result)
{
    if (onDone)
        onDone (result);
}

/** What the worker found and did. */
struct Written
{
    juce::Result result = juce::Result::ok();
    bool existed = false;       // a file was there before the write
    bool changedOnDisk = false; // not written: the file is no longer the version the project last read or wrote
    bool folderMissing = false; // nor is its folder there
    FileStamp found, after;     // what was at the path when looked at, and after the write
};

// Message thread only. What waits for each write's answer, by the unsaved work that counts it and its number: the
// answer holds nothing of the tree, which stays on this thread.
std::map<std::pair<const UnsavedWork*, int>, std::function<void (const Written&)>> waitingForWrites;

// Message thread only. The files whose second save was refused while the first hangs, said once; the files whose
// question whether to save over them, changed, is open.
std::set<juce::String> refusalsTold;  // process-wide: a file and its hanging write are the system's, whoever asks
std::set<juce::String> questionsOpen; // process-wide: a file is the system's, whichever window asks about it

/**
    Writes the copy to the file on the worker of its folder (FileWork), having
    looked first, when a stamp is expected, whether the file is still that
    version: it is then not written. The answer comes on the message thread,
    unless the engine has gone by then; a write that takes long is said in a
    notice.
*/
void writeOnWorker (Engine& engine, const UnsavedWork::Copy& copy, const juce::File& file,
                    std::optional<FileStamp> expected, std::function<void (const Written&)> done)
{
    auto& work = UnsavedWork::of (engine);
    const auto write = work.writeStarted (copy, file);
    waitingForWrites[{ &work, write }] = std::move (done);

    tellWhenSlow (
        engine, ProjectFileDialogs::slowWriteNoticeMs, [&work, file] { return work.isWriting (file); },
        "Saving Takes Long", "writing", file, "the title loses its * once the file is written.");

    work.getFileWork().run (file.getParentDirectory(),
                            [&work, copy, file, expected, write, post = engine.getMessageThreadPoster()]
                            {
                                Written w;

                                if (expected.has_value())
                                {
                                    w.found = FileStamp::of (file);
                                    w.changedOnDisk = w.found != *expected;
                                    w.folderMissing =
                                        w.changedOnDisk && w.found.missing && ! file.getParentDirectory().isDirectory();
                                }

                                if (! w.changedOnDisk)
                                {
                                    w.existed = file.existsAsFile();

                                    if (copy.bytes == nullptr || copy.bytes->isEmpty())
                                        w.result = juce::Result::fail ("there is nothing to write");
                                    else if (! file.exists())
                                        w.result = createFolderForWriting (file.getParentDirectory());

                                    if (w.result.wasOk())
                                        w.result = writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), file);

                                    if (w.result.wasOk())
                                        w.after = FileStamp::of (file);
                                    else
                                        std::cerr << "Korvel: " << file.getFullPathName() << " could not be written ("
                                                  << w.result.getErrorMessage()
                                                  << (w.existed ? "); the file that was there is unchanged." : ").")
                                                  << std::endl;
                                }

                                // The answer is on its way before the write counts as ended: what waits for the writes
                                // finds it.
                                post (
                                    [key = std::make_pair (&work, write), w]
                                    {
                                        const auto waiting = waitingForWrites.find (key);

                                        if (waiting == waitingForWrites.end())
                                            return;

                                        const auto done = std::move (waiting->second);
                                        waitingForWrites.erase (waiting);
                                        done (w);
                                    });

                                work.writeEnded (write, ! w.changedOnDisk && w.result.wasOk());
                            });
}

/** Says, once while the first hangs, that a second save of the file was not started. */
void tellStillWriting (Engine& engine, const juce::File& file)
{
    if (! refusalsTold.insert (file.getFullPathName()).second)
        return;

    engine.getAlerts().tell ({ "Still Saving",
                               "Korvel is still writing \"" + file.getFileName() + "\" in " +
                                   file.getParentDirectory().getFullPathName() +
                                   ": the disk there does not answer. Another save of it starts once that one has "
                                   "ended; until then the project keeps its *.",
                               AlertSpec::Icon::warning,
                               {} });
}

/**
    Makes the tree's bytes here (for the open project, as the newest copy of
    the unsaved work), and writes them on the file's worker; a write that
    fails is said on the engine's alerts, with the file and why. A project
    whose file is no longer the version expected is not written: the user is
    asked (askBeforeSavingOver). Answers whether the file was written.
*/
void writeThenTell (Engine& engine, const juce::ValueTree& tree, const juce::File& file, bool isProject,
                    std::optional<FileStamp> expected, std::function<void (bool)> onDone)
{
    auto& work = UnsavedWork::of (engine);

    // A write that hangs is not joined by another of the same file: it would hang behind it.
    if (work.isWriting (file))
    {
        tellStillWriting (engine, file);
        return answer (onDone, false);
    }

    refusalsTold.erase (file.getFullPathName());
    auto* project = Project::findIn (engine);
    const bool ofProject = isProject && project != nullptr && project->getTree() == tree;
    UnsavedWork::Copy copy;

    if (ofProject)
    {
        copy = AutoSaver::makeCopy (*project);
    }
    else
    {
        copy.bytes = std::make_shared<const juce::MemoryBlock> (xmlFileBytesOf (tree));
        copy.edit = -1; // no edit of the project: nothing it holds is kept by it
    }

    writeOnWorker (
        engine, copy, file, expected,
        [&engine, tree, file, isProject, edit = copy.edit, onDone] (const Written& w)
        {
            if (w.changedOnDisk)
                return ProjectFileDialogs::askBeforeSavingOver (engine, tree, file, w.found, w.folderMissing, onDone);

            if (w.result.failed())
            {
                const auto& reason = w.result.getErrorMessage();
                AlertSpec spec;
                spec.title = "Not Saved: " + reason.substring (0, 1).toUpperCase() + reason.substring (1);
                spec.message = "Korvel could not write " + file.getFullPathName() + ": " + reason + "." +
                               (w.existed ? " The file that was there is unchanged." : "");
                spec.icon = AlertSpec::Icon::warning;
                spec.buttons = { { "OK", 0 } };
                engine.getAlerts().show (spec, {});
                return answer (onDone, false);
            }

            // Only a file that now holds the project becomes its file; an edit made while it was written
            // still waits to be saved.
            if (auto* open = Project::findIn (engine); isProject && open != nullptr && open->getTree() == tree)
            {
                open->setFile (file, w.after);

                if (open->getEditCount() == edit)
                    open->setSaved (true);
            }

            addToRecentFiles (engine, file);
            answer (onDone, true);
        });
}
} // namespace

void ProjectFileDialogs::loadValueTreeWithDialog (Engine& engine, const juce::String& pattern,
                                                  std::function<void (juce::ValueTree)> onDone)
{
    loadValueTreeWithDialog (engine, pattern,
                             [onDone] (const juce::File&, juce::ValueTree loaded, const juce::String&)
                             {
                                 if (onDone)
                                     onDone (loaded);
                             });
}

void ProjectFileDialogs::chooseFileToOpen (Engine& engine, const juce::String& pattern,
                                           std::function<void (const juce::File&)> onDone)
{
    FileChooserSpec spec;
    spec.title = "Please select a file to open...";
    spec.initialLocation = getDefaultProjectFolder (engine);
    spec.wildcard = wildcardFor (pattern);

    FileChoosers::of (engine).choose (spec,
                                      [onDone] (const juce::File& chosen)
                                      {
                                          if (onDone)
                                              onDone (chosen);
                                      });
}

void ProjectFileDialogs::loadValueTreeWithDialog (
    Engine& engine, const juce::String& pattern,
    std::function<void (const juce::File&, juce::ValueTree, const juce::String&)> onDone)
{
    chooseFileToOpen (engine, pattern,
                      [&engine, pattern, onDone] (const juce::File& chosen)
                      {
                          if (chosen == juce::File())
                          {
                              if (onDone)
                                  onDone (chosen, {}, {});

                              return;
                          }

                          readOutsideFile (
                              engine, chosen, FileSystemReads::maxFileBytes,
                              [&engine, chosen, pattern, onDone] (const OutsideFileRead& read)
                              {
                                  juce::ValueTree tree;
                                  juce::String why;

                                  if (! loadValueTreeFromXmlRead (engine, chosen, read, tree, pattern, &why))
                                      tree = {};

                                  if (onDone)
                                      onDone (chosen, tree, why);
                              });
                      });
}

void ProjectFileDialogs::saveValueTreeWithDialog (Engine& engine, const juce::ValueTree& tree,
                                                  const juce::String& pattern, std::function<void (bool)> onDone)
{
    saveValueTreeWithDialog (engine, tree, pattern, getDefaultProjectFolder (engine), std::move (onDone));
}

void ProjectFileDialogs::saveValueTreeWithDialog (Engine& engine, const juce::ValueTree& tree,
                                                  const juce::String& pattern, const juce::File& initialLocation,
                                                  std::function<void (bool)> onDone)
{
    FileChooserSpec spec;
    spec.title = "Please select where you would like to save the file...";
    spec.initialLocation = initialLocation;
    spec.wildcard = wildcardFor (pattern);
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    FileChoosers::of (engine).choose (spec,
                                      [&engine, tree, pattern, onDone] (const juce::File& chosen)
                                      {
                                          if (chosen == juce::File())
                                              return answer (onDone, false);

                                          writeThenTell (engine, tree, chosen, pattern == projectPattern, std::nullopt,
                                                         onDone);
                                      });
}

void ProjectFileDialogs::saveProject (Engine& engine, const juce::ValueTree& projectTree,
                                      std::function<void (bool)> onDone)
{
    auto* project = Project::findIn (engine);

    if (project == nullptr || ! project->hasFile())
        return saveValueTreeWithDialog (engine, projectTree, projectPattern, std::move (onDone));

    // The question whether to save over a changed file is on screen already: it is not asked again.
    if (questionsOpen.count (project->getFile().getFullPathName()) != 0)
        return answer (onDone, false);

    writeThenTell (engine, projectTree, project->getFile(), true, project->getFileStamp(), std::move (onDone));
}

void ProjectFileDialogs::askBeforeSavingOver (Engine& engine, const juce::ValueTree& projectTree,
                                              const juce::File& file, const FileStamp& found, bool folderMissing,
                                              std::function<void (bool)> onDone)
{
    enum
    {
        cancel = 0,
        saveOver = 1,
        saveAs = 2
    };

    if (! questionsOpen.insert (file.getFullPathName()).second)
        return answer (onDone, false);

    const auto folder = file.getParentDirectory();
    const auto name = "\"" + file.getFileName() + "\"";
    AlertSpec spec;
    spec.icon = AlertSpec::Icon::warning;
    juce::String saveOverText = "Save Over It";

    if (folderMissing)
    {
        spec.title = "Project Folder Missing";
        spec.message = "The folder " + folder.getFullPathName() + ", which held " + name +
                       ", is no longer there: it was moved or deleted, or the disk it is on was removed. \"Save "
                       "There\" makes the folder again and writes the project into it; \"Save As...\" writes it "
                       "elsewhere.";
        saveOverText = "Save There";
    }
    else if (found.missing)
    {
        spec.title = "Project File Missing";
        spec.message = name + " is no longer in " + folder.getFullPathName() +
                       ": since Korvel opened or last saved it, it was moved, renamed or deleted. \"Save There\" "
                       "writes the project there again; \"Save As...\" writes it elsewhere.";
        saveOverText = "Save There";
    }
    else
    {
        spec.title = "Project File Changed";
        spec.message = name + " in " + folder.getFullPathName() +
                       (found.error != 0
                            ? " cannot be looked at (" + juce::String (std::generic_category().message (found.error)) +
                                  "), so Korvel cannot tell whether another program changed it since Korvel opened "
                                  "or last saved it."
                            : " was changed by another program (a sync tool, another copy of Korvel, a backup) "
                              "since Korvel opened or last saved it.") +
                       " \"Save Over It\" replaces that file with the project as you have it here, and what the "
                       "file holds now is kept nowhere; \"Save As...\" keeps it and writes the project to another "
                       "file.";
    }

    // Only a click writes over the file: Return, pressed as for an ordinary save, keeps it.
    spec.buttons = { { saveOverText, saveOver, true }, { "Save As...", saveAs }, { "Cancel", cancel } };

    engine.getAlerts().show (spec,
                             [&engine, projectTree, file, onDone] (int result)
                             {
                                 questionsOpen.erase (file.getFullPathName());

                                 if (result == saveOver)
                                     return writeThenTell (engine, projectTree, file, true, std::nullopt, onDone);

                                 if (result == saveAs)
                                     return saveProjectAs (engine, projectTree, onDone);

                                 answer (onDone, false);
                             });
}

void ProjectFileDialogs::saveProjectAs (Engine& engine, const juce::ValueTree& projectTree,
                                        std::function<void (bool)> onDone)
{
    saveValueTreeWithDialog (engine, projectTree, projectPattern, std::move (onDone));
}

void ProjectFileDialogs::askToSave (Engine& engine, const juce::ValueTree& projectTree, const juce::String& title,
                                    const juce::String& message, bool confirmSave, std::function<void (bool)> onDone)
{
    auto* project = Project::findIn (engine);

    if (project == nullptr || project->isSaved())
        return answer (onDone, true);

    enum
    {
        cancel = 0,
        dontSave = 1,
        save = 2
    };

    AlertSpec spec;
    spec.title = title;
    spec.message = message;
    spec.buttons = { { "Save", save }, { "Don't Save", dontSave }, { "Cancel", cancel } };

    // The engine stays for as long as the program (or the test) runs: the confirmation after the save goes to its
    // alerts too.
    engine.getAlerts().show (spec,
                             [&engine, projectTree, confirmSave, onDone] (int result)
                             {
                                 if (result == dontSave)
                                     return answer (onDone, true);

                                 if (result != save)
                                     return answer (onDone, false);

                                 saveProject (engine, projectTree,
                                              [&engine, confirmSave, onDone] (bool written)
                                              {
                                                  // What follows may open a new main window: the confirmation comes
                                                  // after it, so that it lies above it rather than hidden behind it.
                                                  answer (onDone, written);

                                                  if (written && confirmSave)
                                                  {
                                                      AlertSpec saved;
                                                      saved.title = "File Saved!";
                                                      saved.message = "The file was saved";
                                                      saved.buttons = { { "OK", 0 } };
                                                      engine.getAlerts().show (saved, {});
                                                  }
                                              });
                             });
}

void ProjectFileDialogs::askToSaveBeforeLoading (Engine& engine, const juce::ValueTree& projectTree,
                                                 std::function<void (bool)> onDone)
{
    askToSave (engine, projectTree, "Load Project", "Save the current Project before loading a new one?", true,
               std::move (onDone));
}
