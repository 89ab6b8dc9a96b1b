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

    /** Whether the file, as it was when read (its size and time of change), was not told of yet; from now on it was. */
    bool tellFirstTime (const juce::File& file, juce::int64 size, juce::int64 modified);

private:
    ToldPresetFiles() = default;

    std::set<std::tuple<juce::String, juce::int64, juce::int64>> told; // path, size, time of change
};

/**
    The core and user preset libraries as folders of ".preset" files: reading
    every usable preset they hold, and importing a file into the user's
    library without ever losing the file it replaces. The files are read and
    written on the file work of their folders (FileWork), so that a library
    or a chosen file on a disk that does not answer holds up no window; what
    they hold becomes presets on the message thread.
*/
namespace PresetLibrary
{
/**
    The tree stored in a preset file; invalid when the file cannot be read or
    holds no XML element. notice: as loadValueTreeFromXmlFile sets it. Off the
    message thread.
*/
juce::ValueTree readPresetTree (const juce::File& file, juce::String* notice = nullptr);

/** Whether an attachment is of the kind that cannot be installed on this system (ResourceType 2). */
bool hasUninstallableAttachment (const juce::ValueTree& presetTree);

/**
    Reads both libraries, the core presets' then the user's, on the user
    library's file work; onScanned has their usable presets, on the message
    thread, unless the engine has gone by then. Each is upgraded as a project
    is, and remembers its file and whether it lies in the user's library.
    Files that are not presets, cannot be read or carry an attachment of
    type 2 are skipped. Files with bytes that are not text are listed and
    named in one alert (tellOfReplacedBytes); files the reader refused whole
    (larger than Preset::maxFileBytes, not a regular file, not readable) are
    skipped and named, with why, in another. Each file is told of once in the
    engine's run (ToldPresetFiles). Message thread.
*/
void scanLibraries (Engine& engine, std::function<void (std::vector<std::shared_ptr<Preset>>)> onScanned);

enum class ImportOutcome
{
    installed,    // copied into the user's library
    alreadyThere, // the file is the library's own: nothing copied
    declined,     // the user kept the preset of that name
    failed
};

/**
    Copies the chosen file into the user's library under its own name, once
    it was read as a preset, on the chosen file's folder's work. A preset of
    that name already there is replaced only when the user agrees, and only
    once the copy is whole: a failed copy leaves it as it was. onDone gets the
    outcome on the message thread, maybe after the question was answered, and
    on a failure why, with the file, as the user is told it (empty when
    unknown); nothing once the engine has gone. Message thread.
*/
void importPresetFile (Engine& engine, const juce::File& chosen,
                       std::function<void (ImportOutcome, const juce::String& why)> onDone);
} // namespace PresetLibrary
