#pragma once

#include "model/ProjectFiles.h"
#include "platform/RuleChecks.h"
#include "presets/AttachmentUnpackProgress.h"
#include "presets/Preset.h"
#include "presets/PresetIDs.h"
#include "presets/PresetSaveDialog.h"
#include "support/HandedPart.h"
#include "support/MessageLoop.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace preset_testing
{
/** The save dialog answered as a user would: saving to the chosen file, or cancelling when there is none. */
class ChosenFileSaveDialog final : public PresetSaveDialog
{
public:
    /** A dialog to set into an engine as it is made (the engine goes first). */
    ChosenFileSaveDialog() = default;

    /** The engine's save dialog until this goes; the engine outlives it. */
    explicit ChosenFileSaveDialog (Engine& engine) : handed (engine, this) {}

    void saveWithDialog (const juce::ValueTree& presetTree, std::function<void (bool)> onDone) override
    {
        ++asked;
        // A double of the dialog, which writes on a worker: the test's file is written here, at once.
        const ThreadChecks::MessageThreadFileWork writtenHere;
        const bool written = chosen != juce::File() && writeValueTreeToXmlFile (presetTree, chosen);

        if (onDone)
            onDone (written);
    }

    juce::File chosen;
    int asked = 0;

private:
    testing_support::HandedPart<PresetSaveDialog> handed;
};

/** Every file and folder below the folder, as paths relative to it, sorted. */
inline juce::StringArray listBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, true, "*", juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles,
             juce::File::FollowSymlinks::no))
        paths.add (entry.getFile().getRelativePathFrom (folder));

    paths.sort (false);
    return paths;
}

inline juce::File presetData (const juce::String& name)
{
    return juce::File (KORVEL_TEST_DATA_DIR).getChildFile ("presets").getChildFile (name);
}

/** The load folders ("preset-" and six letters) in the folder. */
inline juce::Array<juce::File> loadFoldersIn (const juce::File& parent)
{
    return parent.findChildFiles (juce::File::findDirectories, false, "preset-*");
}

/** What an install of a preset's files answered, and the load folder it made (none when it made none). */
struct Installed
{
    std::optional<bool> answer;
    juce::File folder;
};

/** Installs the preset's files below the parent folder, as a load does, and waits for the answer. */
inline Installed installAndWait (Preset& preset, const juce::File& parent)
{
    const auto before = loadFoldersIn (parent);
    auto answer = std::make_shared<std::optional<bool>>();
    preset.installAttachments (parent, [answer] (bool installed) { *answer = installed; });
    testing_support::runMessageLoopUntil ([answer] { return answer->has_value(); }, 60000);

    Installed result { *answer, {} };

    for (const auto& folder : loadFoldersIn (parent))
        if (! before.contains (folder))
            result.folder = folder;

    return result;
}

/** A long unpack's progress as a test sees it: whom it was shown for, what it showed, and a Cancel pressed at once. */
class RecordingUnpackProgress final : public AttachmentUnpackProgress
{
public:
    /** A progress to set into an engine as it is made (the engine goes first). */
    RecordingUnpackProgress() = default;

    /** The engine's unpack progress until this goes; the engine outlives it. */
    explicit RecordingUnpackProgress (Engine& engine) : handed (engine, this) {}

    struct Seen
    {
        juce::StringArray shownFor;
        std::vector<double> fractions;
        bool open = false;
    };

    std::unique_ptr<Shown> show (const juce::String& presetName, std::function<void()> onCancel) override
    {
        seen->shownFor.add (presetName);
        seen->open = true;

        if (cancelAtOnce)
            onCancel();

        return std::make_unique<Recorded> (seen);
    }

    bool cancelAtOnce = false;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();

private:
    struct Recorded final : public Shown
    {
        explicit Recorded (std::shared_ptr<Seen> s) : seen (std::move (s)) {}
        ~Recorded() override { seen->open = false; }
        void setProgress (double fraction) override { seen->fractions.push_back (fraction); }
        std::shared_ptr<Seen> seen;
    };

    testing_support::HandedPart<AttachmentUnpackProgress> handed;
};

/** The ASSOCIATEDPROJECT children of the preset's list. */
inline std::vector<juce::ValueTree> attachmentsOf (const Preset& preset)
{
    std::vector<juce::ValueTree> nodes;

    for (const auto& child : preset.getTree().getChildWithName (IDs::ASSOCIATEDPROJECTLIST))
        nodes.push_back (child);

    return nodes;
}
} // namespace preset_testing
