#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The square tile at the left of an associated file's row: the file's
    extension in capitals, crossed out in red when the file is missing.
*/
class FileExtensionComponent : public juce::Component
{
public:
    FileExtensionComponent();

    /** Takes the extension from a stored path: what follows its last "." in the file name, dots removed, at most 6
     * characters, upper case; "." when there is none. */
    void setExtension (const juce::String& path);
    const juce::String& getExtension() const noexcept { return extension; }

    void setFileExists (bool exists);
    bool getFileExists() const noexcept { return fileExists; }

    /** The extension text that setExtension stores for a path. */
    static juce::String extensionOf (const juce::String& path);

    void paint (juce::Graphics& g) override;

private:
    juce::String extension;
    bool fileExists = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileExtensionComponent)
};
