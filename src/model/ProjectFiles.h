#pragma once

#include <juce_data_structures/juce_data_structures.h>

/**
    Writes a tree as an XML file (declaration, lines wrapped at 60 characters,
    CR LF line ends), creating its folder. A failed or interrupted write never
    damages the file that was there. With markAsSaved the open project counts as saved; a
    project file is offered to the recent files. Returns whether it was written.
*/
bool writeValueTreeToXmlFile (const juce::ValueTree& tree, const juce::File& file, bool markAsSaved);

/** Puts a project file (".korvel" or ".krv") at the front of the recent files, unless it is an auto-save. */
void addToRecentFiles (const juce::File& file);

/** The open project's file name with its extension, or "Untitled Project". */
juce::String getProjectName();
