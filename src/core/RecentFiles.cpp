/*
 * Keeps an ordered list of paths and, apart from it, what the last look at the disk found for each
 * path. Edits compare the list with a copy taken beforehand, so onChange hears only of real
 * differences. Looks run on workers, and their answers update the list later, by path, because
 * positions may have changed by then.
 */
#include "core/RecentFiles.h"

#include <juce_events/juce_events.h>

void RecentFiles::setMaxNumberOfItems (int newMaximum)
{
    maximum = juce::jmax (1, newMaximum);
    // With 12 paths and a maximum of 10, this drops the two oldest, at 10 and 11; a shorter list
    // is left alone. onChange is not called from here.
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
    // Adding C to {A, B, C} gives {C, A, B}; adding the file already first changes nothing, so
    // onChange stays silent.
    paths.removeString (file.getFullPathName());
    paths.insert (0, file.getFullPathName());
    setMaxNumberOfItems (maximum);

    // Added as it was opened or saved: it is there.
    found[file.getFullPathName()] = true;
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

    // Goes backwards so that a removal does not shift entries still to be checked. The disk is
    // asked on the calling thread.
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

bool RecentFiles::wasFoundThere (int index) const
{
    // An index beyond the end gives an empty path here, and the range check below then returns
    // false.
    const auto known = found.find (paths[index]);
    return juce::isPositiveAndBelow (index, paths.size()) && known != found.end() && known->second;
}

void RecentFiles::lookAtFiles (FileWork& work, bool removeMissing)
{
    for (const auto& path : paths)
    {
        if (! looking.insert (path).second)
            continue;

        const juce::File file (path);

        // The task holds copies and a weak pointer, so the list may be destroyed while a disk is
        // still being asked.
        work.run (file.getParentDirectory(),
                  [file, path, removeMissing, weak = std::weak_ptr<RecentFiles*> (self)]
                  {
                      const bool there = file.existsAsFile();

                      // The list goes on the message thread: one found there stays for the call.
                      FileWork::answer (
                          [weak, path, there, removeMissing]
                          {
                              const auto list = weak.lock();

                              if (list == nullptr)
                                  return;

                              auto& files = **list;
                              // From here on the path can be looked at again.
                              files.looking.erase (path);
                              files.found[path] = there;

                              if (! there && removeMissing)
                              {
                                  const auto before = files.paths;
                                  // Does nothing if the path has left the list meanwhile, and
                                  // onChange is then not called.
                                  files.paths.removeString (path);
                                  files.changedFrom (before);
                              }
                          });
                  });
    }
}
