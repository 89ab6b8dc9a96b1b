#pragma once

#include <juce_data_structures/juce_data_structures.h>

class Engine;

/** Whether a file pattern is one of the project files' ("*.korvel", or "*.krv" of older versions). */
bool isProjectPattern (const juce::String& pattern);

/**
    Reads an XML file into the tree (any element gives a tree of its type).
    With a project pattern, a KORVEL tree read makes the file the engine's
    open project's file and a recent file; anything else is only read.
    Returns whether a tree was read; a missing, unreadable or non-XML file
    changes nothing, and why is given the reason in words ("it is not a file").
*/
bool loadValueTreeFromXmlFile (Engine& engine, const juce::File& file, juce::ValueTree& tree,
                               const juce::String& pattern, juce::String* why = nullptr);

/** Reads a file that is no project, as the above does with a pattern that is not a project's. */
bool loadValueTreeFromXmlFile (const juce::File& file, juce::ValueTree& tree, juce::String* why = nullptr);

/**
    Writes a tree as an XML file (declaration, lines wrapped at 60 characters,
    CR LF line ends), creating its folder. A failed or interrupted write never
    damages the file that was there. With markAsSaved the engine's open project counts as
    saved; a project file is offered to the recent files. A failure says why
    (describeWriteError's words).
*/
juce::Result writeValueTreeToXmlFile (Engine& engine, const juce::ValueTree& tree, const juce::File& file,
                                      bool markAsSaved);

/** Writes a file that is no project (not ".korvel" or ".krv"), as the above does without markAsSaved. */
juce::Result writeValueTreeToXmlFile (const juce::ValueTree& tree, const juce::File& file);

/**
    As the above, but a failure is only returned, not also written to standard
    error: for a caller that tells of it itself, once for attempts that keep failing.
*/
juce::Result writeValueTreeToXmlFileSilently (const juce::ValueTree& tree, const juce::File& file);

/** Puts a project file (".korvel" or ".krv") at the front of the engine's recent files, unless it is an auto-save. */
void addToRecentFiles (Engine& engine, const juce::File& file);

/** The engine's open project's file name with its extension, or "Untitled Project". */
juce::String getProjectName (Engine& engine);

/** Where the file dialogs start: the folder of the engine's most recent file, or the user's documents folder. */
juce::File getDefaultProjectFolder (Engine& engine);
