#pragma once

#include "core/PropertyOwner.h"
#include "ui/presets/PresetIDs.h"

#include <memory>

/**
    A reusable bundle of scenes with the device trees their mappings refer
    to and its descriptive texts: one PRESET tree, stored as a ".preset"
    file in a library folder. Always held by a shared pointer.
*/
class Preset : public PropertyOwner,
               public std::enable_shared_from_this<Preset>
{
public:
    explicit Preset (const juce::ValueTree& presetTree);

    void refreshFromTree() override {}

    juce::String getName() const { return tree[IDs::Name].toString(); }
    juce::String getCreator() const { return tree[IDs::Creator].toString(); }
    juce::String getDescription() const { return tree[IDs::Description].toString(); }

    /** Name becomes the trimmed text; the one scene of a single-scene preset takes the text as its title. */
    void setName (const juce::String& name);
    void setCreator (const juce::String& creator) { tree.setProperty (IDs::Creator, creator, nullptr); }
    void setDescription (const juce::String& text) { tree.setProperty (IDs::Description, text, nullptr); }

    /** Appends a copy of the scene, and a copy of each device its inputs listen to that is not stored yet. */
    void addScene (const juce::ValueTree& sceneTree);

    /** The user's preset library: "Korvel/User Presets" in the application-data folder; not created here. */
    static juce::File getUserPresetsFolder();

    static constexpr const char* fileExtension = ".preset";
};
