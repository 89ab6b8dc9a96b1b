#pragma once

#include "platform/FileWork.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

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

    /**
        Whether the file at the index was there when last looked at: by
        lookAtFiles, or as it was added (a file just opened or saved). False
        until then, for a file whose disk has not answered, and beyond the end.
    */
    bool wasFoundThere (int index) const;

    /**
        Looks whether each file is there, on the worker of its folder, so
        that a disk that does not answer (a network share whose server is
        gone) holds neither the caller nor the other files' looks; a file
        still being looked at is not looked at again. The answers come on the
        message thread, for wasFoundThere; with removeMissing, a file found
        missing leaves the list. Message thread.
    */
    void lookAtFiles (FileWork& work, bool removeMissing = false);

    const juce::StringArray& getAllFilenames() const noexcept { return paths; }

    juce::String toString() const { return paths.joinIntoString ("\n"); }
    void restoreFromString (const juce::String& text);

private:
    void changedFrom (const juce::StringArray& before);

    juce::StringArray paths;
    int maximum = 10;
    std::map<juce::String, bool> found; // by path: whether it was there when last looked at
    std::set<juce::String> looking;     // the paths being looked at
    const std::shared_ptr<RecentFiles*> self = std::make_shared<RecentFiles*> (this); // the answers find it gone

    RecentFiles (const RecentFiles&) = delete;
    RecentFiles& operator= (const RecentFiles&) = delete;

public:
    RecentFiles() = default;
};
