#include "presets/PresetLibrary.h"

#include "core/Alerts.h"
#include "core/SafeFileWrite.h"
#include "core/TextValidation.h"
#include "model/ProjectFiles.h"
#include "model/ProjectUpgrade.h"
#include "platform/FileSystemReads.h"
#include "presets/PresetIDs.h"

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
} // namespace

bool ToldPresetFiles::tellFirstTime (const juce::File& file)
{
    return told.emplace (file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds())
        .second;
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

void PresetLibrary::scanPresetFolder (Engine& engine, const juce::File& folder, bool isUserFolder,
                                      std::vector<std::shared_ptr<Preset>>& presets, juce::StringArray& notices,
                                      juce::StringArray& refusals)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    auto* told = engine.find<ToldPresetFiles>();
    const auto tellFirstTime = [told] (const juce::File& file)
    { return told == nullptr || told->tellFirstTime (file); };

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, Preset::filePattern, juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto read = FileSystemReads::readWholeFile (file, Preset::maxFileBytes);

        // A file the reader refuses before its text (larger than a preset can be, no file, not to be read) is one
        // the user put there and looks for: told of, with why. One gone meanwhile has nothing to tell.
        if (! read.wasRead())
        {
            if (! read.missing && tellFirstTime (file))
                refusals.add (describeNotOpened (file.getFullPathName(), read.refusal));

            continue;
        }

        juce::String notice;
        juce::ValueTree tree;

        // Any other tree given a preset's name is not a preset, and would not load as one.
        if (! loadValueTreeFromXmlBytes (read.bytes.getData(), read.bytes.getSize(), file, tree, nullptr, &notice) ||
            ! tree.hasType (IDs::PRESET))
            continue;

        ProjectUpgrade::upgradeProjectTree (tree, engine.getAlerts(), engine.getUniqueIds());

        if (hasUninstallableAttachment (tree))
            continue;

        auto preset = std::make_shared<Preset> (engine, tree);
        preset->setUserPreset (isUserFolder);
        preset->setPresetFile (file);
        presets.push_back (std::move (preset));

        if (notice.isNotEmpty() && tellFirstTime (file))
            notices.add (notice);
    }
}

std::vector<std::shared_ptr<Preset>> PresetLibrary::scanLibraries (Engine& engine)
{
    std::vector<std::shared_ptr<Preset>> presets;
    juce::StringArray notices, refusals; // of both folders, each kind told of in one alert
    scanPresetFolder (engine, Preset::getCorePresetsFolder(), false, presets, notices, refusals);
    scanPresetFolder (engine, Preset::getUserPresetsFolder(), true, presets, notices, refusals);
    tellOfReplacedBytes (engine, notices);
    tellOfRefusedFiles (engine, refusals);
    return presets;
}

void PresetLibrary::importPresetFile (Engine& engine, const juce::File& chosen,
                                      std::function<void (ImportOutcome, const juce::String&)> onDone)
{
    const auto finish = [onDone] (ImportOutcome outcome, const juce::String& why = {})
    {
        if (onDone)
            onDone (outcome, why);
    };

    const auto folder = Preset::getUserPresetsFolder();

    if (chosen == juce::File() || ! folder.createDirectory().wasOk())
        return finish (ImportOutcome::failed);

    const auto destination = folder.getChildFile (chosen.getFileName());

    if (isSameFile (chosen, destination))
        return finish (ImportOutcome::alreadyThere);

    // What the library would never list is not installed, and replaces nothing.
    juce::ValueTree tree;
    juce::String why;

    if (! loadValueTreeFromXmlFile (chosen, tree, &why, nullptr, Preset::maxFileBytes))
        return finish (ImportOutcome::failed, describeNotOpened (chosen.getFullPathName(), why));

    if (! tree.hasType (IDs::PRESET))
        return finish (ImportOutcome::failed);

    if (! destination.exists())
        return finish (copyReplacing (chosen, destination) ? ImportOutcome::installed : ImportOutcome::failed);

    AlertSpec spec;
    spec.title = "Replace Preset?";
    spec.message = "Your presets already hold a file named \"" + destination.getFileName() +
                   "\". Do you want to replace it with the one you chose?";
    spec.buttons = { { "Replace", 1 }, { "Cancel", 0 } };

    engine.getAlerts().show (spec,
                             [chosen, destination, finish] (int result)
                             {
                                 if (result != 1)
                                     return finish (ImportOutcome::declined);

                                 finish (copyReplacing (chosen, destination) ? ImportOutcome::installed
                                                                             : ImportOutcome::failed);
                             });
}
