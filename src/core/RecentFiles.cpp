#include "core/RecentFiles.h"

void RecentFiles::setMaxNumberOfItems (int newMaximum)
{
    maximum = juce::jmax (1, newMaximum);
    paths.removeRange (maximum, paths.size());
}

juce::File RecentFiles::getFile (int index) const
{
    const auto path = paths[index];
    return path.isNotEmpty() ? juce::File (path) : juce::File();
}

void RecentFiles::addFile (const juce::File& file)
{
    removeFile (file);
    paths.insert (0, file.getFullPathName());
    setMaxNumberOfItems (maximum);
}

void RecentFiles::removeFile (const juce::File& file) { paths.removeString (file.getFullPathName()); }

void RecentFiles::removeNonExistentFiles()
{
    for (int i = paths.size(); --i >= 0;)
        if (! getFile (i).exists())
            paths.remove (i);
}

void RecentFiles::restoreFromString (const juce::String& text)
{
    paths.clear();
    paths.addLines (text);
    setMaxNumberOfItems (maximum);
}
