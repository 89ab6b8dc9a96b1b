#pragma once

#include "ui/UserInterfaceSlots.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

class Engine;

namespace ondo
{
/**
    The process-wide cache of SVG icons: finds "<name>.svg" in an ordered list
    of folders, replaces the drawing's opaque black by the colour the caller
    asks for, and keeps one drawable per name and colour for the life of the
    process. Message thread only, except creation.
*/
class Icons
{
public:
    ~Icons();

    KORVEL_DECLARE_SERVICE (Icons)

    /**
        The folder of the installed icons, listed first: "share/korvel/Icons"
        beside the program's folder when it exists there, else the one the
        build fills. Its "material-symbols" and "korvel-icons" subfolders
        follow it in the list from the start.
    */
    static juce::File getIconBaseFolder();

    /** Appends a folder to the search list unless it is listed already. */
    bool addIconFolder (const juce::String& folderPath);
    const juce::StringArray& getIconFolders() const noexcept { return folders; }

    /**
        The icon in that colour, shared and read-only, or an empty pointer when no
        folder holds it or it is no SVG drawing. A miss is remembered for that
        name and colour.
    */
    std::shared_ptr<juce::Drawable> getIcon (const juce::String& iconName, juce::Colour colour);

    /**
        The icon from the cache of the user interface made last, as getIcon
        gives it; an empty pointer (nothing drawn) once the user interface is
        closing and the cache is gone.
    */
    static std::shared_ptr<juce::Drawable> find (const juce::String& iconName, juce::Colour colour);

    /** The icon from the cache of the engine's user interface, which a window handed the engine can count on. */
    static std::shared_ptr<juce::Drawable> find (const Engine& engine, const juce::String& iconName,
                                                 juce::Colour colour);

    /** The first "<name>.svg" file over the folders, or an empty file. */
    juce::File findIconFile (const juce::String& iconName) const;

    /** The cache key of a name and colour: "<name>_<ARGB in lower-case hex>", for example "sunny_24px_ffffffff". */
    static juce::String getCacheKey (const juce::String& iconName, juce::Colour colour);

private:
    Icons();

    std::shared_ptr<juce::Drawable> loadIcon (const juce::String& iconName, juce::Colour colour);
    void reportOnce (const juce::String& iconName, const juce::String& problem);

    juce::StringArray folders;
    std::unordered_map<juce::String, std::shared_ptr<juce::Drawable>> cache;
    std::unordered_set<juce::String> reported;

    JUCE_DECLARE_NON_COPYABLE (Icons)
};
} // namespace ondo
