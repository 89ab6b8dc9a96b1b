#include "model/AutoSaver.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/SafeFileWrite.h"
#include "model/ProjectFiles.h"
#include "platform/UserFolders.h"

#include <iostream>

AutoSaver::AutoSaver (Project& projectToSave)
    : ClockTimer (projectToSave.getEngine().getClock()),
      project (projectToSave),
      clock (projectToSave.getEngine().getClock())
{
    startTimer (tickIntervalMs * (ticksBetweenSaves + 1));
}

AutoSaver::~AutoSaver() { stopTimer(); }

juce::File AutoSaver::getAutoSaveFolder() { return UserFolders::getAutoSaveFolder(); }

void AutoSaver::timerCallback()
{
    // An attempt every 301 ticks: the timer wakes only for the attempts.
    startTimer (tickIntervalMs * (ticksBetweenSaves + 1));

    if (project.isSaved() || (bool) project.getTree().getProperty (IDs::PerformMode))
        return;

    if (saveNow())
    {
        lastSaveFailed = false;
        return;
    }

    // The next tick tries again rather than leaving the changes unprotected for five minutes.
    startTimer (tickIntervalMs);

    if (lastSaveFailed)
        return;

    lastSaveFailed = true;
    project.getEngine().getAlerts().show (
        { "Auto-Save Failed",
          "Korvel could not write an auto-save of \"" + project.getProjectName() + "\" into " +
              getAutoSaveFolder().getFullPathName() +
              ". Check that the disk has free space and that this folder may be written to. Korvel "
              "keeps trying every second; save the project yourself to be sure to keep your changes.",
          AlertSpec::Icon::warning,
          { { "OK", 0 } } },
        nullptr);
}

bool AutoSaver::saveUnsavedWork() { return project.isSaved() || saveNow(); }

bool AutoSaver::saveNow()
{
    auto name = project.getProjectName();

    if (name.endsWith (".korvel"))
        name = name.dropLastCharacters (7);

    const auto folder = getAutoSaveFolder();

    if (! folder.createDirectory())
    {
        std::cerr << "Korvel: the auto-save folder " << folder.getFullPathName() << " could not be created."
                  << std::endl;
        return false;
    }

    const auto format =
        ticksBetweenSaves < 60 ? "Auto-saved on %Y-%m-%d at %H.%M.%S" : "Auto-saved on %Y-%m-%d at %H.%M";
    const auto stamp = juce::Time (clock.currentTimeMillis()).formatted (format);
    const juce::File file (folder.getFullPathName() + "/" + name + " [" + stamp + "].korvel");

    if (writeValueTreeToXmlFile (project.getEngine(), project.getTree(), file, false))
        return true;

    std::cerr << "Korvel: the auto-save " << file.getFullPathName() << " failed; trying again in a second."
              << std::endl;
    return false;
}

juce::Array<juce::File> AutoSaver::recoverUnfinishedAutoSaves()
{
    juce::Array<juce::File> named;
    const auto folder = getAutoSaveFolder();

    if (! folder.isDirectory())
        return named;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.korvel"))
    {
        const auto target = targetOfUnfinishedWrite (file);
        juce::ValueTree tree;

        if (! target.has_value() || ! loadValueTreeFromXmlFile (file, tree) || ! tree.hasType (IDs::KORVEL))
            continue;

        auto name = *target;

        for (int number = 2; name.exists(); ++number)
            name = target->getSiblingFile (target->getFileNameWithoutExtension() + " (" + juce::String (number) + ")" +
                                           target->getFileExtension());

        if (file.moveFileTo (name))
            named.add (name);
        else
            std::cerr << "Korvel: the unfinished auto-save " << file.getFullPathName() << " could not be named "
                      << name.getFullPathName() << "." << std::endl;
    }

    return named;
}

void AutoSaver::deleteOldAutoSaves (const Clock& clock)
{
    const auto folder = getAutoSaveFolder();

    if (! folder.isDirectory())
        return;

    const auto now = clock.currentTimeMillis();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.korvel", juce::File::findFiles))
    {
        const auto modified = entry.getModificationTime().toMilliseconds();

        // An age that cannot be read says nothing about the file: keep it.
        if (modified == 0)
            continue;

        if ((double) (now - modified) / 1000.0 / 86400.0 > maxAgeInDays && ! entry.getFile().deleteFile())
            std::cerr << "Korvel: the old auto-save " << entry.getFile().getFullPathName() << " could not be deleted."
                      << std::endl;
    }
}

juce::String AutoSaver::getAutoSaveFolderSizeText()
{
    juce::int64 total = 0;
    const auto folder = getAutoSaveFolder();

    if (folder.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            if (! entry.isDirectory())
                total += entry.getFileSize();

    return formatSize (total);
}

juce::String AutoSaver::formatSize (juce::int64 numBytes)
{
    if (numBytes < 1000)
        return juce::String (numBytes) + " bytes";

    if (numBytes < 500000)
        return juce::String ((double) numBytes / 1000.0, 1) + " KB";

    if (numBytes < 1000000000)
        return juce::String ((double) numBytes / 1000000.0, 1) + " MB";

    return juce::String ((double) numBytes / 1000000000.0, 1) + " GB";
}
