/*
 * Turns a stored path into a short text and paints it as a tile. Whether the file exists is told
 * by the caller, not looked up here.
 */
#include "ui/scene/FileExtensionComponent.h"

#include "ui/look/ThemeColours.h"

FileExtensionComponent::FileExtensionComponent() { setInterceptsMouseClicks (false, false); }

juce::String FileExtensionComponent::extensionOf (const juce::String& path)
{
    // Stored paths may come from either kind of system, so both separators end a folder name.
    const auto dot = path.lastIndexOfChar ('.');
    // In "C:\set.1\readme" the last dot is at 6 and the last separator at 8, so the dot belongs to
    // a folder. With neither present both are -1, which also gives no extension.
    const auto separator = path.lastIndexOfAnyOf ("\\/");
    // "take.projectx" becomes ".projectx", then "projectx", then "PROJEC".
    const auto text =
        dot > separator ? path.substring (dot).removeCharacters (".").substring (0, 6).toUpperCase() : juce::String();

    return text.isEmpty() ? juce::String (".") : text;
}

void FileExtensionComponent::setExtension (const juce::String& path)
{
    extension = extensionOf (path);
    repaint();
}

void FileExtensionComponent::setFileExists (bool exists)
{
    fileExists = exists;
    repaint();
}

void FileExtensionComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (getThemedColour (22, 32));
    g.fillRect (bounds);

    g.setColour (juce::Colours::white.withAlpha (fileExists ? (juce::uint8) 255 : (juce::uint8) 128));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain));
    g.drawFittedText (extension, bounds.reduced (10), juce::Justification::centred, 1);

    if (! fileExists)
    {
        const auto area = bounds.toFloat();
        g.setColour (getColourForId (43));
        g.drawLine ({ area.getTopLeft(), area.getBottomRight() });
        g.drawLine ({ area.getBottomLeft(), area.getTopRight() });
    }
}
