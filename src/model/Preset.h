#pragma once

#include "core/Engine.h"
#include "core/PropertyOwner.h"
#include "model/PresetIDs.h"

#include <functional>
#include <memory>
#include <vector>

/**
    A reusable bundle of scenes with the devices their mappings use: the model
    object of a PRESET tree, as preset files hold it. Loading brings its
    scenes into the current arrangement, reusing the project's own devices
    where they fit and creating the others. Always owned by a shared pointer,
    because a load keeps going after load() has returned. Message thread.
*/
class Preset : public PropertyOwner,
               public std::enable_shared_from_this<Preset>
{
public:
    /** Wraps the tree, adding missing properties and lists and dropping undeclared root properties. */
    explicit Preset (const juce::ValueTree& presetTree);
    ~Preset() override;

    void refreshFromTree() override {}

    juce::String getName() const;
    juce::String getCreator() const;
    juce::String getDescription() const;

    /** Name becomes the trimmed text; the one scene of a single-scene preset takes the text as its title. */
    void setName (const juce::String& name);
    void setCreator (const juce::String& creator);
    void setDescription (const juce::String& text);

    /** Appends a copy of the scene, and a copy of each device its inputs listen to that is not stored yet. */
    void addScene (const juce::ValueTree& sceneTree);

    /** Asks for the glove type, then matches devices and merges the scenes; returns at once. */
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

    static constexpr const char* filePattern = "*.preset";
    static constexpr const char* fileExtension = ".preset";

private:
    void continueLoad (const juce::String& gloveType);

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
    KORVEL_DECLARE_SERVICE (PendingPreset, EngineSlot::pendingPreset)

    std::shared_ptr<Preset> preset;

private:
    PendingPreset() = default;
};

/** The pending preset, or nullptr. */
std::shared_ptr<Preset> getPendingPreset();

/** Makes the preset the pending one, replacing the previous one, and starts its load. */
void loadPendingPreset (std::shared_ptr<Preset> preset);

/** Lets go of the pending preset: a load still waiting for its devices ends. */
void releasePendingPreset();
