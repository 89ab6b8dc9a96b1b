#include "ui/ProjectFileDialogs.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/ThreadChecks.h"
#include "core/UnsavedWork.h"
#include "model/AutoSaver.h"
#include "model/FileWorkUnderway.h"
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
    bool lookFailed = false;    // not written: the file could not be looked at
    FileStamp found, after;     // what was at the path when looked at, and after the write
};

/** What the dialogs of one engine keep between calls. */
struct DialogState
{
    // What waits for each write's answer, by its number in the unsaved work: the answer holds nothing of the tree,
    // which stays on this thread.
    std::map<int, std::function<void (const Written&)>> waitingForWrites;

    // The files whose question whether to save over them, changed, is open.
    std::set<juce::String> questionsOpen;
};

DialogState& stateOf (Engine& engine) { return engine.stateOf<DialogState>(); }

/**
    Looks, when a stamp is expected, whether the file is still that version
    (it is then not written), and writes the copy to the file. A look that
    fails is no change: the write fails with the disk's reason.
*/
Written lookThenWrite (const UnsavedWork::Copy& copy, const juce::File& file, const std::optional<FileStamp>& expected,
                       FileProgress& progress)
{
    Written w;

    if (expected.has_value())
    {
        w.found = FileStamp::of (file);

        // A version that could not be looked at when it was read or written cannot be told from another: the
        // program's own is taken to be there.
        w.changedOnDisk = w.found.error == 0 && expected->error == 0 && w.found != *expected;
        w.folderMissing = w.changedOnDisk && w.found.missing && ! file.getParentDirectory().isDirectory();

        if (w.found.error != 0)
        {
            w.lookFailed = true;
            w.result = juce::Result::fail (describeWriteError (w.found.error));
            std::cerr << "Korvel: " << file.getFullPathName() << " could not be looked at before it was written ("
                      << w.result.getErrorMessage() << "); the file that was there is unchanged." << std::endl;
            return w;
        }
    }

    if (w.changedOnDisk)
        return w;

    w.existed = file.existsAsFile();

    if (copy.bytes == nullptr || copy.bytes->isEmpty())
        w.result = juce::Result::fail ("there is nothing to write");
    else if (! file.exists())
        w.result = createFolderForWriting (file.getParentDirectory());

    if (w.result.wasOk())
        w.result = writeFileSafely (copy.bytes->getData(), copy.bytes->getSize(), file, &progress);

    if (w.result.wasOk())
        w.after = FileStamp::of (file);
    else
        std::cerr << "Korvel: " << file.getFullPathName() << " could not be written (" << w.result.getErrorMessage()
                  << (w.existed ? "); the file that was there is unchanged." : ").") << std::endl;

    return w;
}

/**
    Writes the copy to the file on the worker of its folder (FileWork)
    (lookThenWrite). The answer comes on the message thread, unless the engine
    has gone by then; a write that takes long is said in a notice.
*/
void writeOnWorker (Engine& engine, const UnsavedWork::Copy& copy, const juce::File& file,
                    std::optional<FileStamp> expected, std::function<void (const Written&)> done)
{
    auto& work = engine.getUnsavedWork();
    auto& underway = engine.service<FileWorkUnderway>();
    const auto progress =
        underway.writeStarted (engine, file, copy.bytes != nullptr ? (juce::int64) copy.bytes->getSize() : 0,
                               { "Saving Takes Long", "\"" + file.getFileName() + "\"", file.getParentDirectory(), true,
                                 "the title loses its * once the file is written." },
                               ProjectFileDialogs::slowWriteNoticeMs);
    const auto write = work.writeStarted (copy, file, progress);

    // Its notices go as its answer comes.
    stateOf (engine).waitingForWrites[write] = [&underway, file, done = std::move (done)] (const Written& w)
    {
        underway.writeEnded (file);
        done (w);
    };

    work.getFileWork().run (
        file.getParentDirectory(),
        [&engine, &work, copy, file, expected, write, progress, post = engine.getMessageThreadPoster()]
        {
            const auto w = lookThenWrite (copy, file, expected, *progress);
            progress->ended = true;

            // The answer is on its way before the write counts as ended: what waits for the writes
            // finds it. It runs only while the engine lives.
            post (
                [&engine, write, w]
                {
                    auto& waiting = stateOf (engine).waitingForWrites;
                    const auto found = waiting.find (write);

                    if (found == waiting.end())
                        return;

                    const auto done = std::move (found->second);
                    waiting.erase (found);
                    done (w);
                });

            work.writeEnded (write, ! w.changedOnDisk && w.result.wasOk());
        });
}

/** Says, once while the first hangs, that a second save of the file was not started. */
void tellStillWriting (Engine& engine, const juce::File& file)
{
    engine.service<FileWorkUnderway>().tellOfWrite (
        engine, file,
        { "Still Saving", "\"" + file.getFileName() + "\"", file.getParentDirectory(), true,
          "another save of it starts once that one has ended; until then the project keeps its *." });
}

/** Says that the file was not written, and why. */
void tellNotWritten (Engine& engine, const juce::File& file, const Written& w)
{
    const auto& reason = w.result.getErrorMessage();
    AlertSpec spec;
    spec.title = "Not Saved: " + reason.substring (0, 1).toUpperCase() + reason.substring (1);
    spec.message = w.lookFailed
                       ? "Korvel could not look at " + file.getFullPathName() + " before writing it: " + reason +
                             ". Nothing was written, and the file that was there is unchanged."
                       : "Korvel could not write " + file.getFullPathName() + ": " + reason + "." +
                             (w.existed ? " The file that was there is unchanged." : "");
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 0 } };
    engine.getAlerts().show (spec, {});
}

/** What a write is of: the open project of an identity, to its own file or to one chosen for it; or another tree. */
struct WriteOf
{
    std::optional<juce::int64> project;
    bool toChosenFile = false; // the file was chosen for the project (Save As), not its own
    juce::ValueTree tree;      // what else is written (an export), when no project
};

/**
    Makes the bytes here (for the open project, as the newest copy of the
    unsaved work), and writes them on the file's worker; a write that fails is
    said on the engine's alerts, with the file and why. A project whose file
    is no longer the version expected is not written: the user is asked
    (askBeforeSavingOver). Answers whether the file was written.
*/
void writeThenTell (Engine& engine, const WriteOf& what, const juce::File& file, std::optional<FileStamp> expected,
                    std::function<void (bool)> onDone)
{
    auto* project = what.project.has_value() ? Project::findIn (engine, *what.project) : nullptr;

    // Whoever asks for a project's write has made sure that the project asked about is still open: its bytes go into
    // its own file, or into one chosen for it, and into no other.
    const bool itsOwn = project != nullptr && (what.toChosenFile || file == project->getFile());
    KORVEL_ASSERT_RULE (! what.project.has_value() || itsOwn,
                        "a project is written only while it is open, into its own file or one chosen for it.");

    if (what.project.has_value() && ! itsOwn)
        return answer (onDone, false);

    auto& work = engine.getUnsavedWork();

    // A write that hangs is not joined by another of the same file: it would hang behind it.
    if (work.isWriting (file))
    {
        tellStillWriting (engine, file);
        return answer (onDone, false);
    }

    UnsavedWork::Copy copy;

    if (project != nullptr)
    {
        copy = AutoSaver::makeCopy (*project);
    }
    else
    {
        copy.bytes = std::make_shared<const juce::MemoryBlock> (xmlFileBytesOf (what.tree));
        copy.edit = -1; // no edit of the project: nothing it holds is kept by it
    }

    writeOnWorker (engine, copy, file, expected,
                   [&engine, identity = what.project, file, edit = copy.edit, onDone] (const Written& w)
                   {
                       if (w.changedOnDisk && identity.has_value())
                           return ProjectFileDialogs::askBeforeSavingOver (engine, *identity, file, w.found,
                                                                           w.folderMissing, onDone);

                       if (w.result.failed())
                       {
                           tellNotWritten (engine, file, w);
                           return answer (onDone, false);
                       }

                       // Only a file that now holds the project becomes its file, and only while it is open; an edit
                       // made while it was written still waits to be saved.
                       if (auto* open = identity.has_value() ? Project::findIn (engine, *identity) : nullptr)
                       {
                           open->setFile (file, w.after);

                           if (open->getEditCount() == edit)
                               open->setSaved (true);
                       }

                       addToRecentFiles (engine, file);
                       answer (onDone, true);
                   });
}

/** What the save dialog asks, for the pattern, starting at the file or folder. */
FileChooserSpec saveChooserSpec (const juce::String& pattern, const juce::File& initialLocation)
{
    FileChooserSpec spec;
    spec.title = "Please select where you would like to save the file...";
    spec.initialLocation = initialLocation;
    spec.wildcard = wildcardFor (pattern);
    spec.saving = true;
    spec.warnAboutOverwriting = true;
    return spec;
}

/** saveProjectAs of the project of the identity: nothing is written once it is no longer open. */
void saveProjectAsOf (Engine& engine, juce::int64 identity, std::function<void (bool)> onDone)
{
    FileChoosers::of (engine).choose (saveChooserSpec (projectPattern, getDefaultProjectFolder (engine)),
                                      [&engine, identity, onDone] (const juce::File& chosen)
                                      {
                                          // Another project opened while the dialog was open: it was not asked for.
                                          if (chosen == juce::File() || Project::findIn (engine, identity) == nullptr)
                                              return answer (onDone, false);

                                          writeThenTell (engine, { identity, true, {} }, chosen, std::nullopt, onDone);
                                      });
}

/** saveProject of the project of the identity: nothing is written once it is no longer open. */
void saveProjectOf (Engine& engine, juce::int64 identity, std::function<void (bool)> onDone)
{
    auto* project = Project::findIn (engine, identity);

    if (project == nullptr)
        return answer (onDone, false);

    if (! project->hasFile())
        return saveProjectAsOf (engine, identity, std::move (onDone));

    // The question whether to save over a changed file is on screen already: it is not asked again.
    if (stateOf (engine).questionsOpen.count (project->getFile().getFullPathName()) != 0)
        return answer (onDone, false);

    writeThenTell (engine, { identity, false, {} }, project->getFile(), project->getFileStamp(), std::move (onDone));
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
                              [&engine, chosen, pattern, onDone] (OutsideFileRead& read)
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
    if (auto* project = Project::findIn (engine);
        project != nullptr && pattern == projectPattern && tree == project->getTree())
        return saveProjectAsOf (engine, project->getIdentity(), std::move (onDone));

    FileChoosers::of (engine).choose (
        saveChooserSpec (pattern, initialLocation),
        [&engine, tree, onDone] (const juce::File& chosen)
        {
            if (chosen == juce::File())
                return answer (onDone, false);

            writeThenTell (engine, { std::nullopt, false, tree }, chosen, std::nullopt, onDone);
        });
}

void ProjectFileDialogs::saveProject (Engine& engine, std::function<void (bool)> onDone)
{
    if (auto* project = Project::findIn (engine))
        return saveProjectOf (engine, project->getIdentity(), std::move (onDone));

    answer (onDone, false);
}

void ProjectFileDialogs::askBeforeSavingOver (Engine& engine, juce::int64 projectIdentity, const juce::File& file,
                                              const FileStamp& found, bool folderMissing,
                                              std::function<void (bool)> onDone)
{
    enum
    {
        cancel = 0,
        saveOver = 1,
        saveAs = 2
    };

    auto& questionsOpen = stateOf (engine).questionsOpen;

    if (Project::findIn (engine, projectIdentity) == nullptr || ! questionsOpen.insert (file.getFullPathName()).second)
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
                       " was changed by another program (a sync tool, another copy of Korvel, a backup) since Korvel "
                       "opened or last saved it. \"Save Over It\" replaces that file with the project as you have it "
                       "here, and what the file holds now is kept nowhere; \"Save As...\" keeps it and writes the "
                       "project to another file.";
    }

    // Only a click writes over the file: Return, pressed as for an ordinary save, keeps it.
    spec.buttons = { { saveOverText, saveOver, true }, { "Save As...", saveAs }, { "Cancel", cancel } };

    engine.getAlerts().show (
        spec,
        [&engine, projectIdentity, file, onDone] (int result)
        {
            stateOf (engine).questionsOpen.erase (file.getFullPathName());
            auto* project = Project::findIn (engine, projectIdentity);

            // The project asked about was replaced meanwhile, or its file is another now: the
            // question has gone with it, and nothing is written.
            if (project == nullptr || result == cancel)
                return answer (onDone, false);

            if (result == saveAs)
                return saveProjectAsOf (engine, projectIdentity, onDone);

            if (result == saveOver && project->getFile() == file)
                return writeThenTell (engine, { projectIdentity, false, {} }, file, std::nullopt, onDone);

            answer (onDone, false);
        });
}

void ProjectFileDialogs::saveProjectAs (Engine& engine, std::function<void (bool)> onDone)
{
    if (auto* project = Project::findIn (engine))
        return saveProjectAsOf (engine, project->getIdentity(), std::move (onDone));

    answer (onDone, false);
}

void ProjectFileDialogs::askToSave (Engine& engine, const juce::String& title, const juce::String& message,
                                    bool confirmSave, std::function<void (bool)> onDone)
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
    engine.getAlerts().show (
        spec,
        [&engine, identity = project->getIdentity(), title, message, confirmSave, onDone] (int result)
        {
            if (result != save && result != dontSave)
                return answer (onDone, false);

            // Another project replaced the one asked about: the question is about the one open now.
            if (Project::findIn (engine, identity) == nullptr)
                return askToSave (engine, title, message, confirmSave, onDone);

            if (result == dontSave)
                return answer (onDone, true);

            saveProjectOf (engine, identity,
                           [&engine, title, message, confirmSave, onDone] (bool written)
                           {
                               if (! written)
                                   return answer (onDone, false);

                               // Asked again: an edit made while the file was written, or another project opened
                               // meanwhile, is not dropped unasked. What follows may open a new main window: the
                               // confirmation comes after it, so that it lies above it rather than hidden behind it.
                               askToSave (engine, title, message, confirmSave, onDone);

                               if (confirmSave)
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

void ProjectFileDialogs::askToSaveBeforeLoading (Engine& engine, std::function<void (bool)> onDone)
{
    askToSave (engine, "Load Project", "Save the current Project before loading a new one?", true, std::move (onDone));
}
