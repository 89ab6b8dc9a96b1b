#pragma once

#include "core/Engine.h"
#include "core/PropertyOwner.h"
#include "devices/Device.h"
#include "platform/FileSystemReads.h"
#include "presets/AttachmentInstaller.h"
#include "presets/InstalledAttachments.h"
#include "presets/PresetIDs.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
    A reusable bundle of scenes with the devices their mappings use: the model
    object of a PRESET tree, as preset files hold it. Loading brings its
    scenes into the current arrangement of the engine it was made for, reusing
    the project's own devices where they fit and creating the others. Always
    owned by a shared pointer, because a load keeps going after load() has
    returned. Message thread.
*/
class Preset : public PropertyOwner,
               public std::enable_shared_from_this<Preset>
{
public:
    /** Wraps the tree, adding missing properties and lists and dropping undeclared root properties. */
    Preset (Engine& engine, const juce::ValueTree& presetTree);
    ~Preset() override;

    Engine& getEngine() const noexcept { return engine; }

    void refreshFromTree() override {}

    juce::String getName() const;
    juce::String getCreator() const;
    juce::String getDescription() const;

    /** The tags and the requirements, sorted ignoring case. */
    juce::StringArray getTags() const;
    juce::StringArray getRequirements() const;

    /** The display name of each stored device's type, each once, in the list's order ("NAME-ERROR" for an unknown
     * type). */
    juce::StringArray getDeviceNames() const;

    /** Name becomes the trimmed text; the one scene of a single-scene preset takes the text as its title. */
    void setName (const juce::String& name);
    void setCreator (const juce::String& creator);
    void setDescription (const juce::String& text);

    /**
        Appends one tag per comma-separated token (commas inside double quotes
        do not split), trimmed and in lower case; existing tags stay.
    */
    void setTags (const juce::String& text);

    /** As setTags, keeping each token's case, for the requirements. */
    void setRequirements (const juce::String& text);

    /** Empties the tag and requirement lists, so that a form saved again stores its texts once. */
    void clearTagsAndRequirements();

    /** The file the preset was read from, and whether it lies in the user's library (only those may be deleted). */
    void setPresetFile (const juce::File& file) { presetFile = file; }
    const juce::File& getPresetFile() const noexcept { return presetFile; }
    void setUserPreset (bool isUsers = true) noexcept { userPreset = isUsers; }
    bool isUserPreset() const noexcept { return userPreset; }

    /**
        Deletes the preset's file when it is a user preset's existing file;
        otherwise does nothing. Returns false only when such a file is still
        there after the attempt.
    */
    bool deletePresetFile();

    /**
        The most a preset file may take, read or written: one attached file of
        the most it may hold (a third larger as text), with room beside it for
        the scenes and devices.
    */
    static constexpr size_t maxFileBytes = 384 * 1024 * 1024;

    /**
        Reads a preset file of at most maxBytes; nullptr when it is larger,
        does not parse as XML or holds something else than a preset. The
        preset remembers the file, and what the user is to be told of its
        bytes that are not text, which its load tells once the glove question
        is answered (tellOfReplacedBytes).
    */
    static std::shared_ptr<Preset> readPresetFile (Engine& engine, const juce::File& file, juce::String* why = nullptr,
                                                   size_t maxBytes = maxFileBytes);

    /** As readPresetFile, for the file's bytes read already (off the message thread, say). */
    static std::shared_ptr<Preset> fromFileBytes (Engine& engine, const juce::File& file,
                                                  const FileSystemReads::WholeFile& bytes, juce::String* why = nullptr);

    /** Writes the tree as a preset file (XML 1.0, UTF-8, lines wrapped at 60 characters, CR LF). */
    bool writeToFile (const juce::File& file) const;

    /** The full path of each file or folder to attach, and the file to open in each attached folder by its identity. */
    using FolderTargets = std::map<juce::uint64, juce::String>;

    /**
        Stamps DateCreated, packs the attachments into the preset and saves it
        where the user chooses in the save dialog. onDone answers whether the
        file was written. A path that is not absolute, a folder without a file
        to open, an attachment that cannot be read, or attachments that would
        make the file larger than maxBytes (so that it could not be read back)
        are reported and nothing is saved; the attachments replace those a
        previous save stored. The attached files are read off the message
        thread, so onDone may come later, or never when the preset has gone
        or was saved again meanwhile.
    */
    void writePresetFile (const juce::StringArray& attachmentPaths, const FolderTargets& folderTargets,
                          std::function<void (bool written)> onDone, size_t maxBytes = maxFileBytes);

    /**
        Installs the attached files into a new folder of the load's own below
        the parent folder, on a thread of its own and with a progress the user
        can stop when there is much to write (AttachmentInstaller), then tells
        of a folder made for another system and offers to open each file that
        has something to open. Anything refused, failing or stopped installs
        nothing and leaves no folder; a refusal or failure is told. onDone
        answers, on the message thread, whether the files were installed.

        The folder stays for the rest of the run, as documents opened from it
        may still be in use: a later install of the same files below the same
        folder, by this preset or another, uses it again instead of writing
        the files twice (InstalledAttachments).
    */
    void installAttachments (const juce::File& parentFolder, std::function<void (bool installed)> onDone = {});

    /**
        The browser's search words: the text in lower case, split at spaces,
        tabs and line ends; a double-quoted stretch is one word with its
        quotes, and two separators in a row give an empty word.
    */
    static juce::StringArray getSearchTokens (const juce::String& searchText);

    /**
        Whether every word occurs, ignoring case, in one of the preset's texts:
        description, creator, name, device names, requirements, tags or its
        group ("User" or "Core"). An empty word is always found.
    */
    bool matchesSearch (const juce::StringArray& tokens) const;

    /** The time as DateCreated holds it: "9 Dec 2026 11:48:21pm". */
    static juce::String formatDateCreated (const juce::Time& time);

    /** Appends a copy of the scene, and a copy of each device its inputs listen to that is not stored yet. */
    void addScene (const juce::ValueTree& sceneTree);

    /**
        Asks for the glove type, then tells what its file held that was not
        text (when read with readPresetFile, and not told before) and matches
        devices and merges the scenes; returns at once.
    */
    void load();

    /** Called once a load has merged the scenes. */
    std::function<void()> onPresetLoaded;

    /** Failed presence checks of the load under way. */
    int loadAttempts = 0;

    /** How many presence checks a load makes, and how long it waits between them. */
    static constexpr int maxLoadAttempts = 3;
    static constexpr int retryDelayMs = 200;

    /** Puts the preset's generic glove entries below node down as the glove type. */
    static void applyGloveType (juce::ValueTree node, const juce::String& gloveType);

    /** The tree and all its descendants of the type, in pre-order; a match is not searched further. */
    static void collectNodesOfType (const juce::ValueTree& tree, const juce::Identifier& type,
                                    juce::Array<juce::ValueTree>& found);

    /**
        Gives every preset device a project device, reusing matching ones and
        creating the rest, and points the scenes' device references at them.
        Returns the project device ids used.
    */
    std::vector<int> matchPresetDevices();

    /** Merges once every device is present; otherwise tries again later, and gives up after the third try. */
    void checkAllDevicesArePresentAndLoadPreset (std::vector<int> deviceIds);

    /** Titles the preset's scenes and appends copies of them to the current arrangement; the first becomes current. */
    void mergeScenesIntoArrangement();

    /** The user's own preset library: "User Presets" in the program's folder of the user's data (maybe not there yet).
     */
    static juce::File getUserPresetsFolder();

    /** The presets the program carries beside itself, read-only to it: the installation's "Presets" folder. */
    static juce::File getCorePresetsFolder();

    static constexpr const char* filePattern = "*.preset";
    static constexpr const char* fileExtension = ".preset";

private:
    void continueLoad (const juce::String& gloveType);

    /** The copy a load under way works on, or the preset's own tree outside a load. */
    juce::ValueTree& treeForLoad() noexcept;

    void attachmentsInstalled (const AttachmentInstaller::Outcome& outcome);

    Engine& engine;
    juce::ValueTree loading;
    std::unique_ptr<AttachmentInstaller> attachmentInstaller;
    juce::File installParent;                                        // of the install under way
    std::vector<AttachmentUnpack::Attachment> attachmentsInstalling; // likewise
    std::shared_ptr<InstalledAttachments::Folder> installedFiles;    // what the last install put in place
    std::function<void (bool)> onAttachmentsInstalled;
    std::vector<std::pair<std::shared_ptr<Device>, juce::ValueTree>> pendingImports;
    std::vector<int> createdDeviceIds;
    juce::File presetFile;
    juce::String fileNotice; // of its file's bytes that are not text; told by the first load
    bool userPreset = false;
    int saves = 0; // writePresetFile calls: the last one's packing counts
    const std::shared_ptr<int> savesAlive = std::make_shared<int> (0); // a packing's answer finds this preset here

    JUCE_DECLARE_NON_COPYABLE (Preset)
};

/**
    The engine's hold on the preset whose load was started last, by a menu
    command or the welcome window: it keeps that preset alive while its load
    runs, and lets go when the engine goes, first. Message thread.
*/
class PendingPreset
{
public:
    KORVEL_DECLARE_SERVICE (PendingPreset)

    std::shared_ptr<Preset> preset;

private:
    PendingPreset() = default;
};

/** The engine's pending preset, or nullptr. */
std::shared_ptr<Preset> getPendingPreset (Engine& engine);

/** Makes the preset the pending one of its engine, replacing the previous one, and starts its load. */
void loadPendingPreset (std::shared_ptr<Preset> preset);

/** Lets go of the engine's pending preset: a load still waiting for its devices ends. */
void releasePendingPreset (Engine& engine);
