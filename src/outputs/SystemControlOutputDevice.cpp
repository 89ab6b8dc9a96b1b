#include "outputs/SystemControlOutputDevice.h"

#include "core/Alerts.h"
#include "core/UnsavedWork.h"
#include "platform/FileOpener.h"

#include <iostream>

namespace
{
void tellOfRefusal (Engine& engine, const juce::String& message)
{
    // A gesture may fire many times a second: one refusal on screen at a time is enough.
    auto& flags = engine.getFlags();

    if (flags.programRefusalShown)
        return;

    flags.programRefusalShown = true;
    AlertSpec spec { "File Not Opened", message, AlertSpec::Icon::warning, { { "OK", 1 } } };
    const auto shown = [&flags] (int) { flags.programRefusalShown = false; };

    // Without windows to ask (a test's engine), the log has it and no answer ever comes.
    engine.getAlerts().show (spec, shown);
}

void tellOfFailure (Engine& engine, const juce::String& path, const FileOpener::Outcome& outcome)
{
    if (outcome.status == FileOpener::Outcome::notFound)
    {
        std::cerr << "Korvel: Load File: there is no file at \"" << path << "\"." << std::endl;
        return;
    }

    std::cerr << "Korvel: Load File: " << outcome.message << std::endl;

    if (outcome.status == FileOpener::Outcome::refusedProgram || outcome.status == FileOpener::Outcome::refusedFile)
        tellOfRefusal (engine, outcome.message);
}
} // namespace

SystemControlOutputDevice::SystemControlOutputDevice (const juce::ValueTree& node, Engine& engine)
    : PropertyOwner (IDs::SYSTEMCONTROLOUTPUT),
      OutputDevice (engine.getFlags()),
      filesToOpen ([&engine] (juce::String& path) { openFile (engine, path); })
{
    declareProperty (IDs::Action, IDs::KeynoteNextSlide.toString());
    declareProperty (IDs::FilePath, juce::String());
    setTree (node);
}

void SystemControlOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();
    setAction (tree.getProperty (IDs::Action));
    filePath.set (tree.getProperty (IDs::FilePath).toString());
}

void SystemControlOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed != tree)
        return;

    if (property == IDs::Action)
        setAction (changed.getProperty (property));
    else if (property == IDs::FilePath)
        filePath.set (changed.getProperty (property).toString());
}

void SystemControlOutputDevice::setAction (const juce::var& text)
{
    const auto name = text.toString();
    action = name.isEmpty() ? juce::Identifier() : juce::Identifier (name);
    loadsFile.store (action == IDs::LoadFile);
}

void SystemControlOutputDevice::sendValueToOutput (float)
{
    if (! loadsFile.load())
        return;

    // Looking at the file and starting the opener are file and process work: not on this thread.
    filesToOpen.post (filePath.get());
}

void SystemControlOutputDevice::openFile (Engine& engine, const juce::String& path)
{
    if (path.isEmpty())
        return;

    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // Looked at and handed on by its folder's worker: a disk that does not answer holds up no window. Triggers that
    // come while an open of the file waits there are that one open, not one more each once the disk answers.
    engine.getUnsavedWork().getFileWork().runUnlessPending (
        file.getParentDirectory(), "open " + file.getFullPathName(),
        [file, path, &opener = engine.getPlatform<FileOpener>(), post = engine.getMessageThreadPoster(), &engine]
        {
            const auto outcome = opener.openDocument (file);

            if (! outcome.wasOpened())
                post ([&engine, path, outcome] { tellOfFailure (engine, path, outcome); });
        });
}

juce::String SystemControlOutputDevice::getActionName (const juce::ValueTree& node)
{
    return getActionName (node.getProperty (IDs::Action).toString());
}

juce::String SystemControlOutputDevice::getActionName (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    if (name == IDs::KeynoteNextSlide.toString())
        return "Keynote: Next Slide";

    if (name == IDs::KeynotePreviousSlide.toString())
        return "Keynote: Previous Slide";

    if (name == IDs::LoadFile.toString())
        return "Load File";

    return "System Control Name Error";
}
