/*
 * Connects presets with the synthesizer program they are played by. The program and its
 * preferences are found through two settings; the preferences are an XML file handled as a
 * ValueTree, in which a MIDI configuration can be added and made the default before the program is
 * started. The other way round, chooseAnalogLabMidiConfig copies a configuration the user picks
 * from such a file into a temporary file. Loading problems show up as a tree without the expected
 * root type, which is what callers test. installMidiConfigThenOpen does its disk work on a worker,
 * while the other functions work on the calling thread.
 */
#include "presets/AnalogLabMidiConfig.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "model/ProjectFiles.h"
#include "platform/FileSystemReads.h"
#include "platform/ProgramStarter.h"
#include "platform/RuleChecks.h"
#include "platform/UserFolders.h"
#include "presets/PresetIDs.h"

#include <iostream>

namespace
{
// Gives an empty File when there are no settings, or when the text is blank or a relative path,
// which juce::File does not accept. Callers therefore have a single "not set" value to test.
juce::File fileFromSetting (Engine& engine, const juce::Identifier& key)
{
    auto* settings = engine.findProvided<ApplicationSettings>();
    const auto path = settings != nullptr ? settings->getText (key).trim() : juce::String();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// exists() also accepts a folder, so a program that is a directory counts as there.
bool isProgramThere (const juce::File& program) { return program != juce::File() && program.exists(); }

/** A name as it may stand between the brackets of a file name. */
juce::String safeConfigName (const juce::String& name)
{
    // "Lead [2]" becomes "Lead 2". configNameFromFileName stops at the first closing bracket, so
    // one left in the name would cut it short.
    return juce::File::createLegalFileName (name).removeCharacters ("[]").trim();
}
} // namespace

namespace AnalogLab
{
juce::File getProgramFile (Engine& engine) { return fileFromSetting (engine, IDs::AnalogLabProgramFile); }
juce::File getPreferencesFile (Engine& engine) { return fileFromSetting (engine, IDs::AnalogLabPreferencesFile); }

bool isAnalogLabInstalled (Engine& engine) { return isProgramThere (getProgramFile (engine)); }

namespace
{
/** Starts the program that was found there, or says that Analog Lab is not installed. */
void startOrTellNotInstalled (Engine& engine, const juce::File& program, bool installed)
{
    // The caller passes in what it found, so that nothing here has to ask the disk when this runs
    // as the answer to the worker's job.
    if (! installed)
    {
        AlertSpec spec;
        spec.title = "Analog Lab V Not Installed";
        spec.message = "You do not have Analog Lab V. Please install this before trying to load this preset. Did you "
                       "know Arturia Analog Lab V Intro comes for free when you buy Korvel?";
        spec.buttons = { { "OK", 0 } };
        engine.getAlerts().show (spec, {});
        return;
    }

    if (! engine.getPlatform<ProgramStarter>().start (program))
        std::cerr << "Korvel: could not start " << program.getFullPathName() << std::endl;
}

// Adds the configuration from configFile under the given name, unless one of that name is there,
// and points the default at it. True only when the preferences were rewritten: false also covers a
// missing program, unreadable preferences and a file that already says all this.
bool setDefaultMidiConfig (const juce::File& program, const juce::File& file, const juce::File& configFile,
                           const juce::String& name)
{
    if (! isProgramThere (program))
        return false;

    // Read once: the backup below is of these bytes, not of the file opened again, which may be another by then.
    const auto read = FileSystemReads::readWholeFile (file);
    juce::ValueTree preferences;

    if (! read.wasRead() ||
        ! loadValueTreeFromXmlBytes (read.bytes.getData(), read.bytes.getSize(), file, preferences) ||
        ! preferences.hasType (IDs::AnalogLab::rootnode))
        return false;

    // A deep copy: a plain ValueTree assignment would share the node, and the comparison below
    // would never see a change.
    const auto before = preferences.createCopy();

    if (! AnalogLab::containsMidiConfigNamed (preferences, name))
    {
        auto config = AnalogLab::loadXmlValueTree (configFile);

        if (config.hasType (IDs::AnalogLab::midiconfig))
        {
            // Renamed before it is added, so that the default set below and the next call's search
            // by name both find it.
            config.setProperty (IDs::AnalogLab::name, name, nullptr);
            preferences.appendChild (config, nullptr);
        }
    }

    // An existing default element is changed; a file without one is not given one.
    auto defaultConfig = preferences.getChildWithName (IDs::AnalogLab::defaultmidiconfig);

    if (defaultConfig.isValid())
        defaultConfig.setProperty (IDs::AnalogLab::name, name, nullptr);

    // Rewriting drops the file's comments and layout: only a real change is worth that.
    if (preferences.isEquivalentTo (before))
        return false;

    // Goes beside the original with the ending added to the full name: "a.xml" is kept as
    // "a.xml.bak". It has to come before the preferences are overwritten.
    writeFileSafely (read.bytes.getData(), read.bytes.getSize(), file.getSiblingFile (file.getFileName() + ".bak"));
    return writeValueTreeToXmlFile (preferences, file);
}
} // namespace

void openAnalogLab (Engine& engine)
{
    const auto program = getProgramFile (engine);
    startOrTellNotInstalled (engine, program, isProgramThere (program));
}

void installMidiConfigThenOpen (Engine& engine, const juce::File& configFile, const juce::String& name)
{
    // The settings are read before the job is handed over, so the worker has its own copies of the
    // paths and merely passes the engine on to the posted answer.
    const auto program = getProgramFile (engine), preferences = getPreferencesFile (engine);

    // Looked at, read and written by the worker of the preferences' folder: a disk that does not answer holds up no
    // window. The engine stays for the answer: the poster drops it once the engine has gone.
    engine.getUnsavedWork().getFileWork().run (
        preferences != juce::File() ? preferences.getParentDirectory() : program.getParentDirectory(),
        [&engine, program, preferences, configFile, name, post = engine.getMessageThreadPoster()]
        {
            const auto installed = isProgramThere (program);
            // The result is not used: the program is started whether or not the preferences needed
            // a change. Posting after this line means that the program does not start until the
            // write has been tried.
            setDefaultMidiConfig (program, preferences, configFile, name);
            post ([&engine, program, installed] { startOrTellNotInstalled (engine, program, installed); });
        });
}

bool containsMidiConfigNamed (const juce::ValueTree& root, const juce::String& name)
{
    // Looks at direct children only and compares names with case. An invalid tree has no children,
    // so it gives false.
    for (const auto& child : root)
        if (child.hasType (IDs::AnalogLab::midiconfig) && child[IDs::AnalogLab::name].toString() == name)
            return true;

    return false;
}

juce::ValueTree loadXmlValueTree (const juce::File& file)
{
    juce::ValueTree tree;

    // An invalid tree stands for every failure; hasType is false on it, so callers need no
    // separate check.
    if (file == juce::File() || file.isDirectory() || ! loadValueTreeFromXmlFile (file, tree))
        return {};

    return tree;
}

juce::ValueTree loadAnalogLabPreferences (Engine& engine) { return loadXmlValueTree (getPreferencesFile (engine)); }

bool setAnalogLabDefaultMidiConfig (Engine& engine, const juce::File& configFile, const juce::String& name)
{
    return setDefaultMidiConfig (getProgramFile (engine), getPreferencesFile (engine), configFile, name);
}

juce::String makeConfigFileName (const juce::String& configName, const juce::String& typedName, const juce::Time& time)
{
    const auto stamp = time.formatted ("%Y-%m-%d-%H-%M");
    const auto typed = safeConfigName (typedName);

    // Also taken when the typed name held nothing but characters that a file name may not have.
    if (typed.isEmpty())
        return "Arturia Midi Config - [" + safeConfigName (configName) + "] -" + stamp + ".xml";

    return "Arturia Midi Config - [" + typed + "] - " + stamp + ".xml";
}

juce::String configNameFromFileName (const juce::String& fileName)
{
    // The pattern wants a closing bracket somewhere after an opening one, so "a]b[c" gives an
    // empty name, while "x - [Lead] - y.xml" gives "Lead".
    if (! fileName.matchesWildcard ("*[*]*", true))
        return {};

    return fileName.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
}

void chooseAnalogLabMidiConfig (Engine& engine, const juce::File& preferencesFile,
                                std::function<void (juce::String path)> onDone)
{
    // Still read here: the synthesizer's preferences, some kilobytes the user has just attached.
    const ThreadChecks::MessageThreadFileWork readHere;
    const auto preferences = loadXmlValueTree (preferencesFile);

    if (! preferences.hasType (IDs::AnalogLab::rootnode))
    {
        // onDone is called on this path too, with an empty path, so a caller waiting for the
        // answer gets one.
        if (onDone)
            onDone ({});

        return;
    }

    // Filled side by side: the position chosen in the combo box is the index into configs, so an
    // entry added to one must be added to the other.
    juce::StringArray names;
    std::vector<juce::ValueTree> configs;

    for (const auto& child : preferences)
    {
        if (child.hasType (IDs::AnalogLab::midiconfig))
        {
            names.add (child[IDs::AnalogLab::name].toString());
            // The ValueTree shares ownership of its node, so the configuration outlives the
            // preferences tree, which is gone by the time the window answers.
            configs.push_back (child);
        }
    }

    AlertSpec spec;
    spec.title = "Choose Analog Lab MIDI Config";
    spec.message = "Please choose the MIDI config file to use for this Analog Lab preset";
    spec.comboBoxes = { { "MIDI Config", {}, names } };
    spec.textBlock = "Optional: if you would like to give the MIDI config a custom name, please enter it in the box "
                     "below, otherwise the existing name will be used";
    spec.textFields = { { "Rename", {} } };
    spec.buttons = { { "OK", 1 } };

    // However the window was closed, the current choice counts.
    engine.getAlerts().showWithTextFields (
        spec,
        [configs, onDone] (int, const juce::StringArray& answers)
        {
            const auto typedName = answers[0].trim();
            // The typed name comes first among the answers and the combo box's index second.
            // Without a second answer the index is -1 and nothing is written.
            const auto index = answers.size() > 1 ? answers[1].getIntValue() : -1;
            juce::String written;

            if (answers.size() > 1 && index >= 0 && index < (int) configs.size())
            {
                const auto& config = configs[(size_t) index];
                const auto file = UserFolders::getTemporaryFilesFolder().getChildFile (makeConfigFileName (
                    config[IDs::AnalogLab::name].toString(), typedName, juce::Time::getCurrentTime()));

                // Still written here: a configuration of some kilobytes, in the program's temporary folder.
                const ThreadChecks::MessageThreadFileWork writtenHere;

                // The name's time stamp ends at the minute, so a second choice within the same
                // minute may meet its own earlier file. deleteFile also succeeds when there is
                // none.
                if (file.deleteFile() && writeValueTreeToXmlFile (config, file))
                    written = file.getFullPathName();
            }

            // An empty path tells the caller that no file was written.
            if (onDone)
                onDone (written);
        });
}
} // namespace AnalogLab
