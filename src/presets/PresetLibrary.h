#pragma once

#include "presets/Preset.h"

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

/**
    The preset files the user was told of in this run (bytes that are not
    text, or not read at all): each is told of once, however often the
    browser reads it again, unless it has changed since (another size or time
    of change). Message thread.
*/
class ToldPresetFiles
{
public:
    KORVEL_DECLARE_SERVICE (ToldPresetFiles)

    /** Whether the file, as it is now, was not told of yet; from now on it was. */
    bool tellFirstTime (const juce::File& file);

private:
    ToldPresetFiles() = default;

    std::set<std::tuple<juce::String, juce::int64, juce::int64>> told; // path, size, time of change
};

/**
    The core and user preset libraries as folders of ".preset" files: reading
    every usable preset they hold, and importing a file into the user's
    library without ever losing the file it replaces. Message thread.
*/
namespace PresetLibrary
{
/**
    The tree stored in a preset file; invalid when the file cannot be read or
    holds no XML element. notice: as loadValueTreeFromXmlFile sets it.
*/
juce::ValueTree readPresetTree (const juce::File& file, juce::String* notice = nullptr);

/** Whether an attachment is of the kind that cannot be installed on this system (ResourceType 2). */
bool hasUninstallableAttachment (const juce::ValueTree& presetTree);

/**
    Appends every usable preset below the folder, in the order the file search
    finds them: each is upgraded as a project is, and remembers its file and
    whether it lies in the user's library. Files that are not presets, cannot
    be read or carry an attachment of type 2 are skipped. Files with bytes
    that are not text are listed, and what the user is told of them is
    appended to notices (tellOfReplacedBytes); files the reader refuses
    whole (larger than Preset::maxFileBytes, not a regular file, not
    readable) are skipped, and why is appended to refusals. Each file is
    told of once in the engine's run (ToldPresetFiles).
*/
void scanPresetFolder (Engine& engine, const juce::File& folder, bool isUserFolder,
                       std::vector<std::shared_ptr<Preset>>& presets, juce::StringArray& notices,
                       juce::StringArray& refusals);

/**
    The core presets, then the user's, as presets of the engine; those with
    bytes that are not text named in one alert, the files that could not be
    read at all, with why, in another.
*/
std::vector<std::shared_ptr<Preset>> scanLibraries (Engine& engine);

enum class ImportOutcome
{
    installed,    // copied into the user's library
    alreadyThere, // the file is the library's own: nothing copied
    declined,     // the user kept the preset of that name
    failed
};

/**
    Copies the chosen file into the user's library under its own name. A
    preset of that name already there is replaced only when the user agrees,
    and only once the copy is whole: a failed copy leaves it as it was.
    onDone gets the outcome, maybe after the question was answered, and on a
    failure why, with the file, as the user is told it (empty when unknown).
*/
void importPresetFile (Engine& engine, const juce::File& chosen,
                       std::function<void (ImportOutcome, const juce::String& why)> onDone);
} // namespace PresetLibrary
