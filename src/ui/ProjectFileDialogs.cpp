#include "ui/ProjectFileDialogs.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "platform/FileStamp.h"
#include "ui/FileChoosers.h"

#include <system_error>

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

/** Writes the tree; a write that fails is said on the engine's alerts, with the file and why. */
bool writeOrTell (Engine& engine, const juce::ValueTree& tree, const juce::File& file, bool isProject)
{
    const auto existed = file.existsAsFile();
    const auto written = writeValueTreeToXmlFile (engine, tree, file, isProject);

    if (written.wasOk())
        return true;

    const auto& reason = written.getErrorMessage();
    AlertSpec spec;
    spec.title = "Not Saved: " + reason.substring (0, 1).toUpperCase() + reason.substring (1);
    spec.message = "Korvel could not write " + file.getFullPathName() + ": " + reason + "." +
                   (existed ? " The file that was there is unchanged." : "");
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 0 } };
    engine.getAlerts().show (spec, {});
    return false;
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
                          juce::ValueTree tree;
                          juce::String why;

                          if (chosen != juce::File() &&
                              ! loadValueTreeFromXmlFile (engine, chosen, tree, pattern, &why))
                              tree = {};

                          if (onDone)
                              onDone (chosen, tree, why);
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

                                          const bool isProject = pattern == projectPattern;
                                          const bool written = writeOrTell (engine, tree, chosen, isProject);

                                          // Only a file that now holds the project becomes its file.
                                          if (written && isProject)
                                              if (auto* project = Project::findIn (engine))
                                                  project->setFile (chosen);

                                          answer (onDone, written);
                                      });
}

void ProjectFileDialogs::saveProject (Engine& engine, const juce::ValueTree& projectTree,
                                      std::function<void (bool)> onDone)
{
    auto* project = Project::findIn (engine);

    if (project == nullptr || ! project->hasFile())
        return saveValueTreeWithDialog (engine, projectTree, projectPattern, std::move (onDone));

    const auto file = project->getFile();

    if (FileStamp::of (file) == project->getFileStamp())
        return answer (onDone, writeOrTell (engine, projectTree, file, true));

    askBeforeSavingOver (engine, projectTree, file, std::move (onDone));
}

void ProjectFileDialogs::askBeforeSavingOver (Engine& engine, const juce::ValueTree& projectTree,
                                              const juce::File& file, std::function<void (bool)> onDone)
{
    enum
    {
        cancel = 0,
        saveOver = 1,
        saveAs = 2
    };

    const auto found = FileStamp::of (file);
    const auto folder = file.getParentDirectory();
    const auto name = "\"" + file.getFileName() + "\"";
    AlertSpec spec;
    spec.icon = AlertSpec::Icon::warning;
    juce::String saveOverText = "Save Over It";

    if (found.missing && ! folder.isDirectory())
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
                                 if (result == saveOver)
                                     return answer (onDone, writeOrTell (engine, projectTree, file, true));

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
