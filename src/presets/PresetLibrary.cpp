#include "presets/PresetLibrary.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "core/UnsavedWork.h"
#include "model/ProjectFiles.h"
#include "model/ProjectUpgrade.h"
#include "platform/FileSystemReads.h"
#include "presets/PresetIDs.h"

#include <optional>

namespace
{
/** The same file by path, or by identity when two paths reach one file. */
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    const auto identity = a.getFileIdentifier();
    return identity != 0 && a.existsAsFile() && identity == b.getFileIdentifier();
}

/** Tells, once the window that asked has opened, of the preset files the library holds but Korvel could not read. */
void tellOfRefusedFiles (Engine& engine, const juce::StringArray& refusals)
{
    if (refusals.isEmpty())
        return;

    AlertSpec spec;
    spec.title = refusals.size() == 1 ? "Preset Not Read" : "Presets Not Read";
    spec.message = refusals.joinIntoString ("\n\n") + "\n\nThe presets list leaves " +
                   (refusals.size() == 1 ? "it" : "them") + " out.";
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 1 } };
    engine.callAfterDelay (0, [&engine, spec] { engine.getAlerts().show (spec, {}); });
}

bool copyReplacing (const juce::File& source, const juce::File& destination)
{
    const auto read = FileSystemReads::readWholeFile (source, Preset::maxFileBytes);

    // Written beside the destination and renamed over it: the old file stays until the copy is whole.
    return read.wasRead() && writeFileSafely (read.bytes.getData(), read.bytes.getSize(), destination).wasOk();
}

/** A preset file as it was read: its bytes, or why they were not, and its size and time of change then. */
struct FileRead
{
    juce::File file;
    bool isUserFolder = false;
    FileSystemReads::WholeFile read;
    juce::int64 size = 0, modified = 0;
};

/** Reads every preset file below the folder, in the order the file search finds them, appending each. */
void readPresetFolder (const juce::File& folder, bool isUserFolder, std::vector<FileRead>& reads)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, Preset::filePattern, juce::File::findFiles))
    {
        FileRead found;
        found.file = entry.getFile();
        found.isUserFolder = isUserFolder;
        found.read = FileSystemReads::readWholeFile (found.file, Preset::maxFileBytes);
        found.size = found.file.getSize();
        found.modified = found.file.getLastModificationTime().toMilliseconds();
        reads.push_back (std::move (found));
    }
}

/** The core presets' folder, then the user's. */
std::vector<FileRead> readLibraries()
{
    std::vector<FileRead> reads;
    readPresetFolder (Preset::getCorePresetsFolder(), false, reads);
    readPresetFolder (Preset::getUserPresetsFolder(), true, reads);
    return reads;
}

/** The usable presets of what was read, with their notices told (scanLibraries). Message thread. */
std::vector<std::shared_ptr<Preset>> presetsOf (Engine& engine, const std::vector<FileRead>& reads)
{
    std::vector<std::shared_ptr<Preset>> presets;
    juce::StringArray notices, refusals; // of both folders, each kind told of in one alert
    auto* told = engine.find<ToldPresetFiles>();
    const auto tellFirstTime = [told] (const FileRead& read)
    { return told == nullptr || told->tellFirstTime (read.file, read.size, read.modified); };

    for (const auto& found : reads)
    {
        const auto& file = found.file;

        // A file the reader refuses before its text (larger than a preset can be, no file, not to be read) is one
        // the user put there and looks for: told of, with why. One gone meanwhile has nothing to tell.
        if (! found.read.wasRead())
        {
            if (! found.read.missing && tellFirstTime (found))
                refusals.add (describeNotOpened (file.getFullPathName(), found.read.refusal));

            continue;
        }

        juce::String notice;
        juce::ValueTree tree;

        // Any other tree given a preset's name is not a preset, and would not load as one.
        if (! loadValueTreeFromXmlBytes (found.read.bytes.getData(), found.read.bytes.getSize(), file, tree, nullptr,
                                         &notice) ||
            ! tree.hasType (IDs::PRESET))
            continue;

        ProjectUpgrade::upgradeProjectTree (tree, engine.getAlerts(), engine.getUniqueIds());

        if (PresetLibrary::hasUninstallableAttachment (tree))
            continue;

        auto preset = std::make_shared<Preset> (engine, tree);
        preset->setUserPreset (found.isUserFolder);
        preset->setPresetFile (file);
        presets.push_back (std::move (preset));

        if (notice.isNotEmpty() && tellFirstTime (found))
            notices.add (notice);
    }

    tellOfReplacedBytes (engine, notices);
    tellOfRefusedFiles (engine, refusals);
    return presets;
}
} // namespace

bool ToldPresetFiles::tellFirstTime (const juce::File& file, juce::int64 size, juce::int64 modified)
{
    return told.emplace (file.getFullPathName(), size, modified).second;
}

juce::ValueTree PresetLibrary::readPresetTree (const juce::File& file, juce::String* notice)
{
    juce::ValueTree tree;

    if (! loadValueTreeFromXmlFile (file, tree, nullptr, notice, Preset::maxFileBytes))
        return {};

    return tree;
}

bool PresetLibrary::hasUninstallableAttachment (const juce::ValueTree& presetTree)
{
    for (const auto& attachment : presetTree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
    {
        // A file stores the number as text: "2" is the kind, not any text whose leading digits read 2.
        const auto stored = attachment[IDs::ResourceType].toString().trim();

        if (stored.isNotEmpty() && isIntegerString (stored) && stored.getLargeIntValue() == 2)
            return true;
    }

    return false;
}

void PresetLibrary::scanLibraries (Engine& engine, std::function<void (std::vector<std::shared_ptr<Preset>>)> onScanned)
{
    engine.getUnsavedWork().getFileWork().run (
        Preset::getUserPresetsFolder(),
        [&engine, onScanned = std::move (onScanned), post = engine.getMessageThreadPoster()]
        {
            // The engine stays for the answer: the poster drops it once the engine has gone.
            post (
                [&engine, onScanned, reads = std::make_shared<std::vector<FileRead>> (readLibraries())]
                {
                    auto presets = presetsOf (engine, *reads);

                    if (onScanned)
                        onScanned (std::move (presets));
                });
        });
}

namespace
{
/** What the look at a chosen file found before its import; an outcome when nothing is left to ask. */
struct ImportLook
{
    std::optional<PresetLibrary::ImportOutcome> outcome;
    juce::String why;
};

ImportLook lookThenImport (const juce::File& chosen, const juce::File& folder, const juce::File& destination)
{
    using Outcome = PresetLibrary::ImportOutcome;

    if (! folder.createDirectory().wasOk())
        return { Outcome::failed, {} };

    if (isSameFile (chosen, destination))
        return { Outcome::alreadyThere, {} };

    // What the library would never list is not installed, and replaces nothing.
    const auto read = FileSystemReads::readWholeFile (chosen, Preset::maxFileBytes);
    juce::ValueTree tree;
    juce::String why = read.refusal;

    if (! read.wasRead() ||
        ! loadValueTreeFromXmlBytes (read.bytes.getData(), read.bytes.getSize(), chosen, tree, &why, nullptr))
        return { Outcome::failed, describeNotOpened (chosen.getFullPathName(), why) };

    if (! tree.hasType (IDs::PRESET))
        return { Outcome::failed, {} };

    if (destination.exists())
        return {}; // the user is asked

    // Written beside the destination and renamed over it: a failed write leaves nothing there.
    return { writeFileSafely (read.bytes.getData(), read.bytes.getSize(), destination).wasOk() ? Outcome::installed
                                                                                               : Outcome::failed,
             {} };
}
} // namespace

void PresetLibrary::importPresetFile (Engine& engine, const juce::File& chosen,
                                      std::function<void (ImportOutcome, const juce::String&)> onDone)
{
    const auto finish = [onDone] (ImportOutcome outcome, const juce::String& why = {})
    {
        if (onDone)
            onDone (outcome, why);
    };

    if (chosen == juce::File())
        return finish (ImportOutcome::failed);

    const auto folder = Preset::getUserPresetsFolder();
    const auto destination = folder.getChildFile (chosen.getFileName());
    auto& work = engine.getUnsavedWork().getFileWork();

    // The engine stays for each answer: the poster drops it once the engine has gone.
    work.run (chosen.getParentDirectory(),
              [&engine, &work, chosen, folder, destination, finish, post = engine.getMessageThreadPoster()]
              {
                  post (
                      [&engine, &work, chosen, destination, finish, post,
                       looked = lookThenImport (chosen, folder, destination)]
                      {
                          if (looked.outcome.has_value())
                              return finish (*looked.outcome, looked.why);

                          AlertSpec spec;
                          spec.title = "Replace Preset?";
                          spec.message = "Your presets already hold a file named \"" + destination.getFileName() +
                                         "\". Do you want to replace it with the one you chose?";
                          spec.buttons = { { "Replace", 1 }, { "Cancel", 0 } };

                          engine.getAlerts().show (
                              spec,
                              [&work, chosen, destination, finish, post] (int result)
                              {
                                  if (result != 1)
                                      return finish (ImportOutcome::declined);

                                  work.run (
                                      chosen.getParentDirectory(),
                                      [chosen, destination, finish, post]
                                      {
                                          post (
                                              [finish, copied = copyReplacing (chosen, destination)]
                                              { finish (copied ? ImportOutcome::installed : ImportOutcome::failed); });
                                      });
                              });
                      });
              });
}
