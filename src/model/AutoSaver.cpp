#include "model/AutoSaver.h"

#include "core/Alerts.h"
#include "core/ModelIDs.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "model/ProjectFiles.h"
#include "platform/FolderSize.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>
#include <vector>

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

    // Named once: the message below names the file that was tried, even when the clock has moved on since.
    const auto file = fileForNow();
    const auto saved = saveTo (file);

    if (saved.wasOk())
    {
        lastSaveFailed = false;
        return;
    }

    // The next tick tries again rather than leaving the changes unprotected for five minutes.
    startTimer (tickIntervalMs);

    // Said once: the attempts every second after it would only repeat it.
    if (lastSaveFailed)
        return;

    lastSaveFailed = true;
    const auto folder = getAutoSaveFolder().getFullPathName();
    std::cerr << "Korvel: the auto-save " << file.getFullPathName() << " could not be written ("
              << saved.getErrorMessage() << "); it is tried again every second." << std::endl;

    project.getEngine().getAlerts().show (
        { "Auto-Save Failed",
          "Korvel could not write an auto-save of \"" + project.getProjectName() + "\" into " + folder + ": " +
              saved.getErrorMessage() +
              ". Korvel keeps trying every second; save the project yourself to be sure to keep your changes.",
          AlertSpec::Icon::warning,
          { { "OK", 0 } } },
        nullptr);
}

juce::Result AutoSaver::saveUnsavedWork() { return project.isSaved() ? juce::Result::ok() : saveTo (fileForNow()); }

juce::File AutoSaver::fileForNow() const
{
    auto name = project.getProjectName();

    if (name.endsWith (".korvel"))
        name = name.dropLastCharacters (7);

    const auto format =
        ticksBetweenSaves < 60 ? "Auto-saved on %Y-%m-%d at %H.%M.%S" : "Auto-saved on %Y-%m-%d at %H.%M";
    const auto suffix = " [" + juce::Time (clock.currentTimeMillis()).formatted (format) + "].korvel";
    const auto folder = getAutoSaveFolder();

    // A project's name may take all the file system allows: it is cut, so that the date and the temporary file's
    // mark still fit.
    const auto room = maxWholeNameBytes (folder);
    const auto suffixBytes = std::strlen (suffix.toRawUTF8());
    name = cutToUtf8Bytes (name, room > suffixBytes ? room - suffixBytes : 0);

    return juce::File (folder.getFullPathName() + "/" + name + suffix);
}

juce::Result AutoSaver::saveTo (const juce::File& file)
{
    return writeValueTreeToXmlFileSilently (project.getTree(), file);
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

    std::vector<std::pair<juce::File, juce::int64>> aged;
    juce::int64 newest = std::numeric_limits<juce::int64>::min();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.korvel", juce::File::findFiles))
    {
        const auto modified = entry.getModificationTime().toMilliseconds();

        // An age that cannot be read says nothing about the file: keep it.
        if (modified == 0)
            continue;

        aged.emplace_back (entry.getFile(), modified);
        newest = std::max (newest, modified);
    }

    // Old only when both the clock and the newest auto-save say so: a clock set far wrong, at this start or in the
    // run that wrote one of them, cannot age the others out by itself.
    const auto now = clock.currentTimeMillis();
    const auto isOld = [] (juce::int64 ageMs) { return (double) ageMs / 1000.0 / 86400.0 > maxAgeInDays; };

    for (const auto& [file, modified] : aged)
        if (isOld (now - modified) && isOld (newest - modified) && ! file.deleteFile())
            std::cerr << "Korvel: the old auto-save " << file.getFullPathName() << " could not be deleted."
                      << std::endl;
}

juce::String AutoSaver::getAutoSaveFolderSizeText()
{
    // Counted while the File menu opens: links are not followed (one to a folder above would never end) and a folder
    // of very many files is counted only in part.
    const auto size = FolderSize::measure (getAutoSaveFolder(), maxEntriesCounted);
    return (size.complete ? "" : "at least ") + formatSize (size.bytes);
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
