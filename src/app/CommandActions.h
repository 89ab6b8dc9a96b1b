#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ArrangementManager;
class Engine;
class KorvelEngine;

/**
    What the menu commands do that lives in the shell itself: device and
    arrangement files, presets, the auto-save folder, the micro:bit hex files,
    the About box and the routing of the clipboard commands. Every action
    answers later through the program's alerts and file choosers and holds
    nothing of the main component, which a project load replaces. Message
    thread only.
*/
namespace CommandActions
{
/**
    How the clipboard commands reach the scene editor's selection: its own
    edits, unless a test replaces them. A paste goes into the engine's current scene.
*/
struct SceneClipboard
{
    std::function<void (KorvelEngine&)> cut, copy, paste;
};

SceneClipboard& getSceneClipboard();

/** The text editor that has the keyboard focus, or nullptr. */
juce::TextEditor* getFocusedTextEditor();

void cut (KorvelEngine& engine);
void copy (KorvelEngine& engine);
void paste (KorvelEngine& engine);

/** Selects the focused editor's text, or asks the engine's current scene's canvas to select all its tiles. */
void selectAll (ArrangementManager& arrangements);

/** Offers to save unsaved changes, then opens a new, empty, unsaved project without a file. */
void newProject (Engine& engine);

/**
    Asks for a project file and opens it (KorvelApplication::openProjectFile,
    which offers to save once it is read); a dismissed dialog does nothing.
*/
void openProject (Engine& engine);

/** Asks which of the project's devices to save, then where. */
void saveDevice (Engine& engine, const juce::ValueTree& projectTree);

/** Reads a device file and adds its device to the project under a new id. */
void loadDevice (KorvelEngine& engine);

/** Saves the current arrangement to a file of its own. */
void exportArrangement (KorvelEngine& engine);

/** Reads an arrangement file and adds it as the current arrangement. */
void importArrangement (KorvelEngine& engine);

/** Reads a preset file and starts loading it into the project. */
void loadPreset (Engine& engine);

/** Copies a preset file into the user's preset library. */
void importPreset (Engine& engine);

/** Shows the auto-save folder, creating it first, through the given file browser. */
void openAutoSaveFolder (const std::function<void (const juce::File&)>& revealInFileBrowser);

/**
    After the user confirms, deletes the project files (".korvel") directly
    inside the auto-save folder and nothing else; then calls onEmptied.
*/
void emptyAutoSaveFolder (Engine& engine, std::function<void()> onEmptied);

/** Deletes the auto-saved projects inside the folder; anything else there stays. Returns how many went. */
int deleteAutoSavedProjects (const juce::File& folder);

/** The carried micro:bit hex file of one of the three hex commands (it may be missing). */
juce::File getMicrobitHexFile (juce::CommandID command);

/** Asks where to save the command's micro:bit hex file and copies it there; a missing source is reported. */
void saveMicrobitHexFile (Engine& engine, juce::CommandID command);

/** The text under "About Korvel" in the About box. */
juce::String getAboutText();

void showAbout (Engine& engine);

/** Opens a tool window of the engine's user interface with the content, which it then owns. */
void openToolWindow (Engine& engine, const juce::String& title, juce::Component* content);

/** Opens a tool window that leaves the main window usable while it is open (the Device Log). */
void openNonModalToolWindow (Engine& engine, const juce::String& title, juce::Component* content);
} // namespace CommandActions
