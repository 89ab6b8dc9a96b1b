/*
 * Carries out application commands for the clipboard, projects, devices, arrangements, presets,
 * auto-saves, the micro:bit files and the dialogs that show text or tools. Where a command needs
 * an answer from the user, the function only sets up the question, and the work sits in a callback
 * that may run after the function has returned. Those callbacks capture the engine by reference,
 * so it has to outlive a question still open. An empty file passed to a callback stands for a
 * dismissed chooser. Failures end in one small alert helper, and both tree imports share one
 * routine that checks the file before the command's own step runs.
 */
#include "app/CommandActions.h"

#include "app/CommandIDs.h"
#include "app/KorvelApplication.h"
#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SafeFileWrite.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/AutoSaver.h"
#include "model/ProjectFiles.h"
#include "platform/FileSystemReads.h"
#include "platform/InstalledResources.h"
#include "presets/Preset.h"
#include "presets/PresetIDs.h"
#include "presets/PresetLibrary.h"
#include "ui/DialogWindowManager.h"
#include "ui/FileChoosers.h"
#include "ui/ProjectFileDialogs.h"
#include "ui/UserInterfaceServices.h"
#include "ui/WebPages.h"
#include "ui/scene/SceneEditorIDs.h"
#include "ui/scene/SceneItemSelection.h"

#ifndef KORVEL_SOURCE_REVISION
// Used only when the build does not define the macro itself; the About text then shows "unknown"
// after the build number.
#define KORVEL_SOURCE_REVISION "unknown"
#endif

namespace
{
constexpr int buildNumber = 336;

// Shows an alert with a single button and an empty callback, so callers can return straight after
// it: nothing depends on how or when it is dismissed.
void tell (Engine& engine, const juce::String& title, const juce::String& message)
{
    AlertSpec spec;
    spec.title = title;
    spec.message = message;
    spec.buttons = { { "OK", 0 } };
    engine.getAlerts().show (spec, {});
}

juce::File getDesktopFolder() { return juce::File::getSpecialLocation (juce::File::userDesktopDirectory); }

/** What an import says when its file cannot be read, or holds a tree of another kind. */
struct ImportFailures
{
    // This pair is used when no valid tree came out of the file. The reason for the failure is
    // appended to the message if a file had been chosen.
    const char* unreadTitle;
    const char* unreadMessage;
    // This pair is used when the file did hold a valid tree, but one whose type is not the type
    // asked for.
    const char* wrongTitle;
    const char* wrongMessage;

    /** Whether a dismissed dialog is told as a file that could not be read, or passes in silence. */
    bool cancelIsFailure = true;
};

/** Asks for a file, reads it and hands a tree of the type on. */
void importTreeFile (Engine& engine, const juce::String& pattern, const juce::Identifier& type, ImportFailures failures,
                     std::function<void (juce::ValueTree)> add)
{
    // The callback keeps its own copy of failures, which holds bare char pointers. The texts must
    // therefore live as long as the dialog may; the callers here pass string literals, which
    // always do.
    ProjectFileDialogs::loadValueTreeWithDialog (
        engine, pattern,
        [&engine, type, failures, add] (const juce::File& chosen, juce::ValueTree loaded, const juce::String& why)
        {
            // This has to come before the validity check, since a dismissed dialog brings no file
            // to read. With cancelIsFailure left true, the dismissal falls through to the next
            // check and is told with unreadMessage alone, without a path or a reason.
            if (chosen == juce::File() && ! failures.cancelIsFailure)
                return;

            if (! loaded.isValid())
                return tell (engine, failures.unreadTitle,
                             chosen == juce::File() ? juce::String (failures.unreadMessage)
                                                    : failures.unreadMessage + juce::String (". ") +
                                                          describeNotOpened (chosen.getFullPathName(), why));

            // The extension proves nothing about the content: a file named *.device whose root is
            // an ARRANGEMENT parses well and is stopped here, before add can put it into the
            // project.
            if (! loaded.hasType (type))
                return tell (engine, failures.wrongTitle, failures.wrongMessage);

            add (loaded);
        });
}
} // namespace

//==============================================================================
CommandActions::SceneClipboard& CommandActions::getSceneClipboard()
{
    // One set of scene operations for the whole process, built on the first call. The caller gets
    // a reference that can be written to, so replacing an entry changes what later cut, copy and
    // paste commands do outside text editors.
    static SceneClipboard clipboard { cutSelectedSceneItems,
                                      [] (KorvelEngine& engine) { copySelectedSceneItems (engine); }, pasteSceneItems };
    return clipboard;
}

// Gives null both when nothing has the keyboard focus and when the focused component is of another
// kind, because dynamic_cast passes a null pointer through. Callers take null to mean that the
// command is for the scene.
juce::TextEditor* CommandActions::getFocusedTextEditor()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
}

namespace
{
/** The focused text editor's own clipboard operation, or else the scene editor's. */
void routeClipboard (KorvelEngine& engine, void (juce::TextEditor::*editorAction)(),
                     const std::function<void (KorvelEngine&)>& sceneAction)
{
    // The editor comes first, so that Ctrl+X while a name is being typed cuts the selected text
    // and leaves the selected scene items alone. An empty scene operation is skipped, as calling
    // an empty std::function would throw.
    if (auto* editor = CommandActions::getFocusedTextEditor())
        (editor->*editorAction)();
    else if (sceneAction)
        sceneAction (engine);
}
} // namespace

void CommandActions::cut (KorvelEngine& engine)
{
    routeClipboard (engine, &juce::TextEditor::cut, getSceneClipboard().cut);
}
void CommandActions::copy (KorvelEngine& engine)
{
    routeClipboard (engine, &juce::TextEditor::copy, getSceneClipboard().copy);
}
void CommandActions::paste (KorvelEngine& engine)
{
    routeClipboard (engine, &juce::TextEditor::paste, getSceneClipboard().paste);
}

// Follows the same precedence as the clipboard commands: a focused text editor selects its own
// text, and only without one does the current scene get the request.
void CommandActions::selectAll (ArrangementManager& arrangements)
{
    if (auto* editor = getFocusedTextEditor())
    {
        editor->selectAll();
        return;
    }

    // Sends a change message for a property without storing a value, so the tree's listeners are
    // told while its data stays as it was. With no current scene the tree is invalid and nothing
    // is sent.
    if (auto scene = arrangements.getCurrentSceneTree(); scene.isValid())
        scene.sendPropertyChangeMessage (IDs::SelectAll);
}

//==============================================================================
void CommandActions::newProject (Engine& engine)
{
    // The new project is made only in the callback, once the question about the old one is
    // settled; mayGoOn being false leaves the running project untouched.
    ProjectFileDialogs::askToSave (engine, "Save Project", "Save the current Project before starting a new one?", true,
                                   [] (bool mayGoOn)
                                   {
                                       // Looked up when the answer arrives rather than captured
                                       // beforehand, since the application may be gone by then.
                                       auto* app = KorvelApplication::getApp();

                                       if (! mayGoOn || app == nullptr)
                                           return;

                                       // The order matters: the empty project is loaded first,
                                       // then cut loose from any file and marked unsaved, and the
                                       // title is built last from the name that results.
                                       app->loadProject ({});
                                       app->getProject().setFile ({});
                                       app->getProject().setSaved (false);

                                       // The window was titled while the project still named the previous file.
                                       app->setMainWindowTitle ("[" + app->getProject().getProjectName() + "] *");
                                   });
}

void CommandActions::openProject (Engine& engine)
{
    // The running project is offered for saving once the file chosen is read (openProjectFile), as it is then.
    ProjectFileDialogs::chooseFileToOpen (engine, "*.korvel",
                                          [] (const juce::File& chosen)
                                          {
                                              // A dismissed dialog is no failure to read.
                                              if (auto* app = KorvelApplication::getApp();
                                                  app != nullptr && chosen != juce::File())
                                                  app->openProjectFile (chosen);
                                          });
}

//==============================================================================
void CommandActions::saveDevice (Engine& engine, const juce::ValueTree& projectTree)
{
    // If the project has no such child this is an invalid tree with no children, so the list below
    // stays empty.
    const auto devices = projectTree.getChildWithName (IDs::DEVICEMANGER);
    AlertSpec::ComboBox list { "option", "Devices:", {} };

    // Names are added in child order, which is what lets the callback use the chosen position as a
    // child index.
    for (const auto& device : devices)
        list.items.add (device[IDs::UserDeviceName].toString());

    AlertSpec spec;
    spec.title = "Choose the device you wish to save the calibration for...";
    spec.message = "Please select the device from the list below";
    spec.comboBoxes = { list };
    spec.buttons = { { "ok", 1 }, { "cancel", 0 } };

    engine.getAlerts().showWithTextFields (
        spec,
        [&engine, devices] (int result, const juce::StringArray& answers)
        {
            if (result != 1 || answers.isEmpty())
                return;

            // The last answer is read as the position in the list: "2" picks the third device.
            // Text that is not a number reads as 0, and a position past the end gives an invalid
            // tree, which the check below turns away.
            const auto device = devices.getChild (answers[answers.size() - 1].getIntValue());

            // With no device to choose there is nothing to save.
            if (device.isValid())
                ProjectFileDialogs::saveValueTreeWithDialog (engine, device, "*.device", {});
        });
}

void CommandActions::loadDevice (KorvelEngine& engine)
{
    // The closing false is cancelIsFailure, so dismissing the chooser here shows no message.
    importTreeFile (engine, "*.device", IDs::DEVICE,
                    { "Device Load Failed", "The device could not be loaded", "Device Import Failed",
                      "The file did not contain a valid Device", false },
                    [&engine] (juce::ValueTree device)
                    {
                        auto& devices = engine.devices();
                        // Overwrites any id that came with the file before createDevice sees the
                        // tree, so that an imported copy does not share the id of the device it
                        // was saved from. The null undo manager keeps this step out of the undo
                        // history.
                        device.setProperty (IDs::DeviceUniqueId, devices.generateUniqueDeviceId(), nullptr);

                        if (devices.createDevice (device) == nullptr)
                            tell (engine, "Device Import Failed",
                                  "The file holds a kind of device that Korvel cannot create");
                    });
}

void CommandActions::exportArrangement (KorvelEngine& engine)
{
    const auto arrangement = engine.arrangements().getCurrentArrangementTree();

    if (! arrangement.isValid())
        return tell (engine, "No Arrangement Selected", "There was an error while trying to save the arrangement");

    ProjectFileDialogs::saveValueTreeWithDialog (engine, arrangement, "*.arrangement", {});
}

void CommandActions::importArrangement (KorvelEngine& engine)
{
    // cancelIsFailure is not given here and so stays true: dismissing this dialog shows "The
    // Arrangement could not be loaded", unlike loadDevice, which stays silent.
    importTreeFile (engine, "*.arrangement", IDs::ARRANGEMENT,
                    { "Arrangement Load Failed", "The Arrangement could not be loaded", "Arrangement Load Failed",
                      "The file did not contain a valid Arrangement" },
                    [&arrangements = engine.arrangements()] (juce::ValueTree arrangement)
                    { arrangements.addArrangement (arrangement); });
}

//==============================================================================
void CommandActions::loadPreset (Engine& engine)
{
    // Read as a preset file, whose load tells of bytes that are not text after its glove question.
    ProjectFileDialogs::chooseFileToOpen (
        engine, Preset::filePattern,
        [&engine] (const juce::File& chosen)
        {
            // Nothing chosen: the dialog was cancelled.
            if (chosen == juce::File())
                return;

            // The size limit goes with the read request, and the preset is built only in the
            // callback that receives the result. The file is captured by value because that
            // callback may outlive this one.
            readOutsideFile (engine, chosen, Preset::maxFileBytes,
                             [&engine, chosen] (const OutsideFileRead& read)
                             {
                                 juce::String why;
                                 auto preset = Preset::fromFileBytes (engine, chosen, read.read, &why);

                                 // A null preset is the sign of failure. The reason is optional:
                                 // if it was left empty, the general message is shown instead of
                                 // the one naming the path.
                                 if (preset == nullptr)
                                     return tell (engine, "Cannot Load Preset",
                                                  why.isNotEmpty()
                                                      ? describeNotOpened (chosen.getFullPathName(), why)
                                                      : juce::String ("The file did not contain a valid Preset"));

                                 // Ownership of the preset moves on here, so it must not be used
                                 // after this call.
                                 loadPendingPreset (std::move (preset));
                             });
        });
}

// Differs from loadPreset in that the file is handed to the preset library to install and is not
// opened; the success message sends the user to the preset browser for that.
void CommandActions::importPreset (Engine& engine)
{
    FileChooserSpec spec;
    spec.title = "Please select a file to open...";
    spec.initialLocation = getDesktopFolder();
    spec.wildcard = Preset::filePattern;

    FileChoosers::of (engine).choose (
        spec,
        [&engine] (const juce::File& chosen)
        {
            if (chosen == juce::File())
                return;

            PresetLibrary::importPresetFile (
                engine, chosen,
                [&engine] (PresetLibrary::ImportOutcome outcome, const juce::String& why)
                {
                    using Outcome = PresetLibrary::ImportOutcome;

                    // A preset that was already in the library counts as success, so importing the
                    // same file twice gives the same message. An outcome other than these two or
                    // failed passes without a message.
                    if (outcome == Outcome::installed || outcome == Outcome::alreadyThere)
                        tell (engine, "Success",
                              "Preset imported successfully. You can open it now via the preset browser");
                    else if (outcome == Outcome::failed)
                        tell (engine, "Error",
                              "Preset could not be installed" + (why.isEmpty() ? juce::String() : ". " + why));
                });
        });
}

//==============================================================================
void CommandActions::openAutoSaveFolder (const std::function<void (const juce::File&)>& revealInFileBrowser)
{
    const auto folder = AutoSaver::getAutoSaveFolder();
    // Makes sure there is a folder to reveal even if nothing has been auto-saved yet; for an
    // existing folder this changes nothing.
    folder.createDirectory();

    if (revealInFileBrowser)
        revealInFileBrowser (folder);
}

// Returns how many files were really deleted: with three projects of which one cannot be removed,
// the result is 2. A folder that does not exist, or the root of the file system, gives 0 before
// anything is searched.
int CommandActions::deleteAutoSavedProjects (const juce::File& folder)
{
    if (! folder.isDirectory() || folder.getFullPathName() == "/")
        return 0;

    int deleted = 0;

    // Only the auto-saved projects themselves, never anything else the folder may hold or link to.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.korvel"))
        if (file.getParentDirectory() == folder && file.deleteFile())
            ++deleted;

    return deleted;
}

void CommandActions::emptyAutoSaveFolder (Engine& engine, std::function<void()> onEmptied)
{
    AlertSpec spec;
    spec.title = "Empty Auto Save Folder";
    // Only the auto-saved projects go (below): the question says so, and that the rest of the folder stays.
    spec.message = "This action will delete the auto-saved projects (the .korvel files) in the auto save folder and "
                   "cannot be undone. Other files and folders in it are kept. Are you sure you want to proceed?";
    spec.buttons = { { "OK", 1 }, { "Cancel", 0 } };

    engine.getAlerts().show (spec,
                             [onEmptied] (int result)
                             {
                                 if (result != 1)
                                     return;

                                 // The folder is asked for only after the user has confirmed. The
                                 // count is not used, so onEmptied runs even when there was
                                 // nothing to delete, but not after a cancel.
                                 deleteAutoSavedProjects (AutoSaver::getAutoSaveFolder());

                                 if (onEmptied)
                                     onEmptied();
                             });
}

//==============================================================================
juce::File CommandActions::getMicrobitHexFile (juce::CommandID command)
{
    const auto folder = InstalledResources::getFolder ("microbit");

    switch (command)
    {
        case CommandIDs::hexFileUniversal: return folder.getChildFile ("universal/Microbit for Korvel (Universal).hex");
        case CommandIDs::hexFileMicrobitV1: return folder.getChildFile ("v1/Microbit for Korvel (v1).hex");
        case CommandIDs::hexFileMicrobitV2: return folder.getChildFile ("v2/Microbit for Korvel (v2).hex");
        // An unknown command gives an empty file, which does not exist on disk, so
        // saveMicrobitHexFile answers it with its "Cannot Find Hex File" alert.
        default: return {};
    }
}

void CommandActions::saveMicrobitHexFile (Engine& engine, juce::CommandID command)
{
    const auto source = getMicrobitHexFile (command);

    if (! source.existsAsFile())
        return tell (engine, "Cannot Find Hex File",
                     "The micro:bit hex file cannot be found, please try re-installing Korvel");

    FileChooserSpec spec;
    spec.title = "Choose where to save micro:bit hex file";
    // The file name is part of the initial location, so the chooser can propose the installed
    // file's own name on the desktop.
    spec.initialLocation = getDesktopFolder().getChildFile (source.getFileName());
    spec.wildcard = "*.hex";
    spec.saving = true;

    FileChoosers::of (engine).choose (
        spec,
        [&engine, source] (const juce::File& chosen)
        {
            if (chosen == juce::File())
                return;

            // Written by the chosen folder's worker, whole or not at all: a share that does not answer holds up no
            // window.
            engine.getUnsavedWork().getFileWork().run (
                chosen.getParentDirectory(),
                [&engine, source, chosen, post = engine.getMessageThreadPoster()]
                {
                    // The whole source is in memory before the destination is touched, so a failed
                    // read leaves a file already at the chosen path as it was.
                    const auto read = FileSystemReads::readWholeFile (source);
                    // A refused read is turned into a failed Result, so that read and write errors
                    // share the one report below.
                    const auto written = read.wasRead()
                                             ? writeFileSafely (read.bytes.getData(), read.bytes.getSize(), chosen)
                                             : juce::Result::fail (read.refusal);

                    // Only a failure is reported. The alert belongs to the message thread, so it
                    // is posted there from the worker, with the error text copied into the
                    // callback.
                    if (written.failed())
                        post (
                            [&engine, chosen, why = written.getErrorMessage()]
                            {
                                tell (engine, "Cannot Save Hex File",
                                      "The hex file could not be written to " + chosen.getFullPathName() +
                                          (why.isEmpty() ? juce::String() : ": " + why));
                            });
                });
        });
}

//==============================================================================
juce::String CommandActions::getAboutText()
{
    const auto year = juce::Time::getCurrentTime().getYear();

#if JUCE_DEBUG
    const juce::String variant ("Debug version");
#else
    const juce::String variant ("Release version");
#endif

    // What this build is and what its MIDI port is made with, not those of the Windows program it follows.
    return juce::StringArray { "Version " + getApplicationVersion(),
                               "Built for Linux | " + variant,
                               "Build: " + juce::String (buildNumber) + " | " + KORVEL_SOURCE_REVISION,
                               "The virtual MIDI port \"Korvel\" is a port of the ALSA sequencer, the MIDI system "
                               "of Linux.",
                               "Korvel is built with the help of other people's work: see " +
                                   WebPages::getAcknowledgements().toString (false) + " for the acknowledgements.",
                               juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2019-")) + juce::String (year) +
                                   " Ondo. All rights reserved." }
        .joinIntoString ("\n\n");
}

void CommandActions::showAbout (Engine& engine)
{
    AlertSpec spec;
    spec.title = "Korvel";
    spec.message = "About Korvel";
    spec.textBlock = getAboutText();
    spec.buttons = { { "Ok", 1 } };
    engine.getAlerts().show (spec, {});
}

//==============================================================================
void CommandActions::openToolWindow (Engine& engine, const juce::String& title, juce::Component* content)
{
    // Holds the content from the start, so that it is deleted if looking up the window manager
    // throws. The release is evaluated only after that lookup, and from then on this function no
    // longer owns the component.
    std::unique_ptr<juce::Component> owned (content);

    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (title, owned.release());
}

// Handles ownership as openToolWindow does, but asks the manager for a window that does not block
// the others.
void CommandActions::openNonModalToolWindow (Engine& engine, const juce::String& title, juce::Component* content)
{
    std::unique_ptr<juce::Component> owned (content);

    UserInterfaceServices::service<DialogWindowManager> (engine).openNonModalWindow (title, owned.release());
}
