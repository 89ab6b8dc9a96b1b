#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class Engine;

/**
    Analog Lab V's MIDI configurations: one is copied out of the synthesizer's
    MIDI preferences file into a file of its own, to be attached to a preset,
    and an attached one is installed back into the preferences as the default
    when the preset is loaded. The synthesizer is an outside program; its
    program and preferences files are settings (none by default, as it is not
    made for Linux), so that without them it counts as not installed. The
    settings are those of the engine handed in. Message thread.
*/
namespace AnalogLab
{
/** The synthesizer's program, from the setting AnalogLabProgramFile; an empty File when unset. */
juce::File getProgramFile (Engine& engine);

/** Its MIDI preferences file ("plugin.prefmidi.xml"), from the setting AnalogLabPreferencesFile. */
juce::File getPreferencesFile (Engine& engine);

/** Whether the program file is set and exists. */
bool isAnalogLabInstalled (Engine& engine);

/** Starts the synthesizer when installed, through the engine's program starter; otherwise shows "Analog Lab V Not
    Installed". */
void openAnalogLab (Engine& engine);

/** Whether a midiconfig child of the root is named exactly so. */
bool containsMidiConfigNamed (const juce::ValueTree& root, const juce::String& name);

/** The file read as XML into a tree; an invalid tree when the path is empty, a folder or unreadable. */
juce::ValueTree loadXmlValueTree (const juce::File& file);

/** loadXmlValueTree of the preferences file. */
juce::ValueTree loadAnalogLabPreferences (Engine& engine);

/**
    Adds the configuration file's midiconfig under the name unless one of that
    name exists, and makes the name the default, when the program is there.
    The preferences are written only when that changed them, and the former
    file is kept beside them as "plugin.prefmidi.xml.bak". Returns whether
    they were written. Waits on the disks: off the message thread but for a
    test's own calls.
*/
bool setAnalogLabDefaultMidiConfig (Engine& engine, const juce::File& configFile, const juce::String& name);

/**
    What a preset's load does with its attached configuration: on the worker
    of the preferences' folder, setAnalogLabDefaultMidiConfig; then, on the
    message thread, starts the synthesizer or says it is not installed
    (openAnalogLab), unless the engine has gone by then.
*/
void installMidiConfigThenOpen (Engine& engine, const juce::File& configFile, const juce::String& name);

/**
    Asks which configuration of the preferences file to attach, and an
    optional new name, then writes it into a file of its own in the temporary
    folder. onDone gets the file's full path, or an empty text when nothing was
    written (an unreadable file, no configuration).
*/
void chooseAnalogLabMidiConfig (Engine& engine, const juce::File& preferencesFile,
                                std::function<void (juce::String path)> onDone);

/**
    The configuration file's name: "Arturia Midi Config - [NAME] -STAMP.xml"
    with the configuration's own name, "Arturia Midi Config - [NAME] - STAMP.xml"
    with a typed one; the stamp is "%Y-%m-%d-%H-%M". Names are made safe for a
    file name, and lose any "[" and "]".
*/
juce::String makeConfigFileName (const juce::String& configName, const juce::String& typedName, const juce::Time& time);

/** The configuration name an attachment's file name carries: the text from its first "[" to the next "]". */
juce::String configNameFromFileName (const juce::String& fileName);
} // namespace AnalogLab
