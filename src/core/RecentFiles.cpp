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
    const auto before = paths;
    paths.removeString (file.getFullPathName());
    paths.insert (0, file.getFullPathName());
    setMaxNumberOfItems (maximum);
    changedFrom (before);
}

void RecentFiles::removeFile (const juce::File& file)
{
    const auto before = paths;
    paths.removeString (file.getFullPathName());
    changedFrom (before);
}

void RecentFiles::removeNonExistentFiles()
{
    const auto before = paths;

    for (int i = paths.size(); --i >= 0;)
        if (! getFile (i).exists())
            paths.remove (i);

    changedFrom (before);
}

void RecentFiles::clear()
{
    const auto before = paths;
    paths.clear();
    changedFrom (before);
}

void RecentFiles::changedFrom (const juce::StringArray& before)
{
    if (paths != before && onChange)
        onChange();
}

void RecentFiles::restoreFromString (const juce::String& text)
{
    paths.clear();
    paths.addLines (text);
    setMaxNumberOfItems (maximum);
}
