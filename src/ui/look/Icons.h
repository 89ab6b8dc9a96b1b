#pragma once

#include "core/Singleton.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <unordered_map>

namespace ondo
{
/**
    The process-wide cache of SVG icons: finds "<name>.svg" in an ordered list
    of folders, replaces the drawing's opaque black by the colour the caller
    asks for, and keeps one drawable per name and colour. Message thread only,
    except creation.
*/
class Icons : public juce::DeletedAtShutdown
{
public:
    ~Icons() override;

    KORVEL_DECLARE_SINGLETON (Icons)

    /** Appends a folder to the search list unless it is listed already. */
    bool addIconFolder (const juce::String& folderPath);
    const juce::StringArray& getIconFolders() const noexcept { return folders; }

    /**
        The icon in that colour, shared and read-only, or an empty pointer when no
        folder holds it. A miss is remembered for that name and colour.
    */
    std::shared_ptr<juce::Drawable> getIcon (const juce::String& iconName, juce::Colour colour);

    juce::File findIconFile (const juce::String& iconName) const;

private:
    Icons();

    std::shared_ptr<juce::Drawable> loadIcon (const juce::String& iconName, juce::Colour colour) const;

    juce::StringArray folders;
    std::unordered_map<juce::String, std::shared_ptr<juce::Drawable>> cache;

    JUCE_DECLARE_NON_COPYABLE (Icons)
};
} // namespace ondo
