#include "ui/look/Icons.h"

#include "platform/InstalledResources.h"
#include "ui/UserInterfaceServices.h"

#include <iostream>

namespace ondo
{
Icons::Icons()
{
    // Every user interface, the program's and each test's, searches the same folders in the same order.
    const auto base = getIconBaseFolder();
    addIconFolder (base.getFullPathName());
    addIconFolder (base.getChildFile ("material-symbols").getFullPathName());
    addIconFolder (base.getChildFile ("korvel-icons").getFullPathName());
}

Icons::~Icons() = default;

juce::File Icons::getIconBaseFolder()
{
    static const juce::File base = InstalledResources::getFolder ("Icons");
    return base;
}

bool Icons::addIconFolder (const juce::String& folderPath) { return folders.addIfNotAlreadyThere (folderPath); }

juce::String Icons::getCacheKey (const juce::String& iconName, juce::Colour colour)
{
    return iconName + "_" + juce::String::toHexString (colour.getARGB());
}

std::shared_ptr<juce::Drawable> Icons::find (const juce::String& iconName, juce::Colour colour)
{
    // Drawn by what no engine is handed (the look-and-feel, the painting helpers, the icon widgets): the
    // icons of the user interface made last, the program's own.
    auto* userInterface = UserInterfaceServices::getLatest();
    auto* icons = userInterface != nullptr ? userInterface->find<Icons>() : nullptr;
    return icons != nullptr ? icons->getIcon (iconName, colour) : nullptr;
}

std::shared_ptr<juce::Drawable> Icons::find (const Engine& engine, const juce::String& iconName, juce::Colour colour)
{
    return UserInterfaceServices::service<Icons> (engine).getIcon (iconName, colour);
}

std::shared_ptr<juce::Drawable> Icons::getIcon (const juce::String& iconName, juce::Colour colour)
{
    const auto [entry, isNew] = cache.try_emplace (getCacheKey (iconName, colour));

    // A miss stays cached as an empty pointer, so a missing icon is sought only once per colour.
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

std::shared_ptr<juce::Drawable> Icons::loadIcon (const juce::String& iconName, juce::Colour colour)
{
    const auto file = findIconFile (iconName);

    if (file == juce::File())
    {
        reportOnce (iconName, "was not found in " + folders.joinIntoString (", "));
        return {};
    }

    const auto svg = juce::XmlDocument::parse (file);

    if (svg == nullptr || ! svg->hasTagName ("svg"))
    {
        reportOnce (iconName, "is not an SVG drawing: " + file.getFullPathName());
        return {};
    }

    std::shared_ptr<juce::Drawable> drawable = juce::Drawable::createFromSVG (*svg);

    // Icons are drawn in opaque black; only that black takes the caller's colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, colour);

    return drawable;
}

void Icons::reportOnce (const juce::String& iconName, const juce::String& problem)
{
    // Every colour of a missing icon misses again: one word per name is enough.
    if (reported.insert (iconName).second)
        std::cerr << "Korvel: the icon \"" << iconName << "\" " << problem << std::endl;
}
} // namespace ondo
