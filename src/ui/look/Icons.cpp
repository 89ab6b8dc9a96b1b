#include "ui/look/Icons.h"

namespace ondo
{
JUCE_IMPLEMENT_SINGLETON (Icons)

Icons::Icons()
{
    // The installed icons live in the program's own folder.
    addIconFolder (juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                       .getParentDirectory()
                       .getChildFile ("Icons")
                       .getFullPathName());
}

Icons::~Icons() { clearSingletonInstance(); }

bool Icons::addIconFolder (const juce::String& folderPath) { return folders.addIfNotAlreadyThere (folderPath); }

std::shared_ptr<juce::Drawable> Icons::getIcon (const juce::String& iconName, juce::Colour colour)
{
    const auto [entry, isNew] = cache.try_emplace (iconName + "_" + juce::String::toHexString (colour.getARGB()));

    // A miss stays cached as an empty pointer, so a missing icon is sought only once.
    if (isNew)
        entry->second = loadIcon (iconName, colour);

    return entry->second;
}

juce::File Icons::findIconFile (const juce::String& iconName) const
{
    for (auto& folder : folders)
    {
        const auto file = juce::File (folder).getChildFile (iconName + ".svg");

        if (file.existsAsFile())
            return file;
    }

    return {};
}

std::shared_ptr<juce::Drawable> Icons::loadIcon (const juce::String& iconName, juce::Colour colour) const
{
    const auto file = findIconFile (iconName);

    if (file == juce::File())
        return {};

    const auto svg = juce::XmlDocument::parse (file);

    if (svg == nullptr || ! svg->hasTagName ("svg"))
        return {};

    std::shared_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG (*svg);

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}
} // namespace ondo
