#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The list of recently opened project files, newest first and at most
    a given number long. Its text form (full paths, one a line) is what the
    settings have always stored, so a list kept by an earlier version reads
    back unchanged.
*/
class RecentFiles
{
public:
    void setMaxNumberOfItems (int newMaximum);
    int getNumFiles() const noexcept { return paths.size(); }

    /** The file at the index; a file with an empty path beyond the end. */
    juce::File getFile (int index) const;

    /** Puts the file first, taking out an earlier entry of it. */
    void addFile (const juce::File& file);
    void removeFile (const juce::File& file);
    void removeNonExistentFiles();
    void clear();

    /** Called after addFile, removeFile, removeNonExistentFiles or clear changed the list. */
    std::function<void()> onChange;

    const juce::StringArray& getAllFilenames() const noexcept { return paths; }

    juce::String toString() const { return paths.joinIntoString ("\n"); }
    void restoreFromString (const juce::String& text);

private:
    void changedFrom (const juce::StringArray& before);

    juce::StringArray paths;
    int maximum = 10;
};
