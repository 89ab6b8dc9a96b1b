/*
 * Carries out the program's menu and keyboard commands and builds the five menus of the menu bar.
 * The constructor registers the commands with the command manager, which then asks getCommandInfo
 * for names, keys, ticks and enabled state and calls perform to run one. perform handles display
 * sizes, undo, saving, project switches and some windows itself and passes the rest to
 * performAction. The menus hold mostly command ids, so one table of texts and keys serves both
 * menu and keyboard; recent files are the exception, with ids of their own resolved in
 * menuItemSelected. State lives elsewhere: in the project tree, the settings and the services
 * found through the engine.
 */
#include "app/KorvelCommandTarget.h"

#include "app/CommandActions.h"
#include "app/KorvelApplication.h"
#include "app/ToolbarComponent.h"
#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "engine/KorvelEngine.h"
#include "model/ArrangementManager.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "model/Scene.h"
#include "model/UndoController.h"
#include "service/network/GloveNetworkSetupCommand.h"
#include "service/wifi/WifiAnalyserComponent.h"
#include "ui/ApplicationCommands.h"
#include "ui/DialogWindowManager.h"
#include "ui/EndUserLicenseAgreementComponent.h"
#include "ui/KorvelPreferencesPanel.h"
#include "ui/ProjectFileDialogs.h"
#include "ui/StyleGuideComponent.h"
#include "ui/WebPages.h"
#include "ui/WelcomeComponent.h"
#include "ui/devices/DeviceLogComponent.h"
#include "ui/mapping/OscDestinationListComponent.h"
#include "ui/scene/ArrangementManagerComponent.h"
#include "ui/scene/MappingOverviewComponent.h"

#include <cmath>

// The id is defined in two headers, as code below the shell cannot include this one's. If either
// number changes alone, the build stops here instead of a window asking for the wrong command.
static_assert (CommandIDs::oscDestinations == ApplicationCommands::oscDestinations,
               "the windows below the shell ask for the OSC destinations by this id");

namespace
{
const juce::String category ("Category 1");

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so one table of keys serves each
// platform. The text character is 0 in these four helpers: the key is matched by its code and
// modifiers, not by the character it types.
juce::KeyPress ctrl (int key) { return juce::KeyPress (key, juce::ModifierKeys::commandModifier, 0); }
juce::KeyPress ctrlShift (int key)
{
    return juce::KeyPress (key, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
}
juce::KeyPress alt (int key) { return juce::KeyPress (key, juce::ModifierKeys::altModifier, 0); }
juce::KeyPress shift (int key) { return juce::KeyPress (key, juce::ModifierKeys::shiftModifier, 0); }

// Holds bare pointers, which is enough because the table below fills them with string literals,
// and those last as long as the program. A text built at run time must not be stored here.
struct CommandText
{
    const char* shortName;
    const char* description;
};

/** Names and descriptions as the program has always shown them, the blank after "server" and "peform" included. */
const std::unordered_map<juce::CommandID, CommandText>& getCommandTexts()
{
    using namespace CommandIDs;

    // Built at the first call and kept for the rest of the run, so the reference returned stays
    // valid. The display sizes are missing on purpose: getCommandInfo makes their texts from the
    // factor.
    static const std::unordered_map<juce::CommandID, CommandText> texts {
        { cut, { "Cut", "Cut" } },
        { copy, { "Copy", "Copy" } },
        { paste, { "Paste", "Paste" } },
        { selectAll, { "Select All", "Select All" } },
        { undo, { "Undo", "Undo last action" } },
        { redo, { "Redo", "Redo last action" } },
        { newProject, { "New Project", "Start a new project" } },
        { save, { "Save", "Save the current project" } },
        { saveAs, { "Save As...", "Save the current project" } },
        { open, { "Open", "Open a new project" } },
        { saveDevice, { "Save Device", "Save the current device to a file" } },
        { loadDevice, { "Load Device", "Load a stored device" } },
        { gloveConfig, { "Ondo Glove Config", "Tool to configure Ondo Gloves" } },
        { gloveNetworkSetup, { "Ondo Glove Network Setup", "Tool to configure Ondo Gloves" } },
        { gloveFirmwareUpdate, { "Ondo Glove Firmware Update", "Update Ondo Gloves Firmware" } },
        { midiMappingOverview, { "MIDI Mapping Overview", "An Overview of All Mapping Outputs" } },
        { importArrangement, { "Import Arrangement", "Import an Arrangement from a file" } },
        { exportArrangement, { "Export Arrangement", "Save the current Arrangement as a file" } },
        { globalMute, { "Global Mute", "Toggle global mute" } },
        { about, { "About", "About" } },
        { loadPreset, { "Load Preset", "Load Preset" } },
        { createPreset, { "Create Preset", "Create Preset" } },
        { importPreset, { "Import Preset", "Import Preset..." } },
        { checkForUpdates, { "Check For Updates", "Check For Updates" } },
        { performMode, { "Perform Mode", "Toggle peform mode" } },
        { newScene, { "New Scene", "New Scene" } },
        { newMappingInput, { "New Mapping Input", "New Mapping Input" } },
        { newMappingOutput, { "New Mapping Output", "New Mapping Output" } },
        { wifiAnalyser, { "Wi-Fi Network Analyser", "A tool to help optimise Wi-Fi network setup" } },
        { preferences, { "Preferences", "Load the preferences panel" } },
        { openAutoSaveFolder, { "Open Auto Save Folder...", "Open Auto Save Folder..." } },
        { emptyAutoSaveFolder, { "Empty Auto Save Folder...", "Empty Auto Save Folder..." } },
        { connectionHelper, { "Connection Helper", "Connection Helper" } },
        { arrangementManager, { "Arrangement Manager", "Manage arrangement level settings" } },
        { oscDestinations, { "OSC Destinations", "Manage OSC destinations" } },
        { documentation, { "Documentation", "Access the full Korvel documentation on the Ondo website" } },
        { giveFeedback,
          { "Give Feedback", "Give any feedback about Korvel, Ondo Gloves or Sondi and send it to the Ondo team" } },
        { joinDiscord, { "Join the Ondo Discord server ", "Join the Ondo Discord conversation" } },
        { hexFileUniversal, { "Hex file (universal)", "Get a hex file to setup a micro:bit for use with Korvel" } },
        { hexFileMicrobitV1,
          { "Hex file (micro:bit v1)", "Get a hex file to setup a micro:bit v1 for use with Korvel" } },
        { hexFileMicrobitV2,
          { "Hex file (micro:bit v2)", "Get a hex file to setup a micro:bit v2 for use with Korvel" } },
        { showDeviceLog, { "Show Device Log", "Show Device Log" } },
        { showStyleGuide, { "Show Style Guide", "Show Style Guide" } },
        { showWelcomeWindow, { "Show Welcome Window", "Show Welcome Window" } },
        { showEula, { "Show EULA", "Show EULA" } },
    };

    return texts;
}

// The keys a command starts with; one without an entry simply has none. getCommandInfo hands them
// to the command manager as defaults. Several use Shift or Alt with a letter, so a new entry has
// to be checked against the whole table for the same combination.
const std::unordered_map<juce::CommandID, juce::KeyPress>& getDefaultKeys()
{
    using namespace CommandIDs;

    static const std::unordered_map<juce::CommandID, juce::KeyPress> keys {
        { cut, ctrl ('x') },
        { copy, ctrl ('c') },
        { paste, ctrl ('v') },
        { selectAll, ctrl ('a') },
        { undo, ctrl ('z') },
        { redo, ctrlShift ('z') },
        { newProject, ctrl ('n') },
        { save, ctrl ('s') },
        { saveAs, ctrlShift ('s') },
        { open, ctrl ('o') },
        { midiMappingOverview, ctrlShift ('m') },
        { globalMute, alt ('m') },
        { performMode, alt ('p') },
        { newScene, shift ('s') },
        { newMappingInput, shift ('i') },
        { newMappingOutput, shift ('o') },
        { preferences, ctrl (',') },
        { arrangementManager, alt ('a') },
    };

    return keys;
}

// True also when the engine has no project: with nothing to save, the Save command is inactive and
// the title gets no mark for unsaved edits.
bool isProjectSaved (const Engine& engine)
{
    auto* project = Project::findIn (engine);
    return project == nullptr || project->isSaved();
}
} // namespace

//==============================================================================
KorvelCommandTarget::KorvelCommandTarget (KorvelEngine& engineToUse,
                                          juce::ApplicationCommandManager& commandManagerToUse)
    : openWebPage ([] (const juce::URL& page) { page.launchInDefaultBrowser(); }),
      revealInFileBrowser ([] (const juce::File& folder) { folder.revealToUser(); }),
      engine (engineToUse),
      commandManager (commandManagerToUse)
{
    // Makes the menu bar follow the command manager: when the commands' state changes, the menus
    // are told to refresh.
    setApplicationCommandManagerToWatch (&commandManager);
    // Calls getAllCommands, then getCommandInfo for each id, while this constructor is still
    // running. Whatever those two read must therefore be set in the initialiser list or by a
    // default, not further down in this body.
    commandManager.registerAllCommandsForTarget (this);
}

// The menu model takes itself off the manager's listeners here, so the command manager has to
// outlive this target.
KorvelCommandTarget::~KorvelCommandTarget() { setApplicationCommandManagerToWatch (nullptr); }

// Maps each display size command to the scale factor it sets. getCommandInfo derives the name and
// the tick from it and perform applies it, so a new size needs an entry here, its id in
// getAllCommands and a place in the Help menu, but no text.
const std::unordered_map<juce::CommandID, float>& KorvelCommandTarget::getDisplaySizes()
{
    using namespace CommandIDs;

    static const std::unordered_map<juce::CommandID, float> sizes {
        { displaySize70, 0.7f },  { displaySize80, 0.8f },  { displaySize90, 0.9f },  { displaySize100, 1.0f },
        { displaySize110, 1.1f }, { displaySize120, 1.2f }, { displaySize130, 1.3f },
    };

    return sizes;
}

// Decides whether the Devices menu shows its developer section. It is read from the settings each
// time that menu is built, so a change shows at the menu's next opening. Without settings the
// answer is no.
bool KorvelCommandTarget::isDeveloperModeUnlocked() const
{
    auto* settings = engine.findProvided<ApplicationSettings>();

    if (settings == nullptr)
        return false;

    // An empty code must not unlock anything: with both texts empty, the comparison alone would be
    // true.
    const auto code = settings->getText (IDs::DeveloperAccessCode);
    return code.isNotEmpty() && settings->getText (IDs::DeveloperKey) == code;
}

// Turns a menu id back into the recent file it stands for, the reverse of the numbering in
// makeFileMenu. An empty File means the id is no recent entry, or that there are no settings.
juce::File KorvelCommandTarget::getRecentProjectForItem (int menuItemID) const
{
    auto* settings = engine.findProvided<ApplicationSettings>();

    if (settings == nullptr)
        return {};

    const auto& recent = settings->getRecentFiles();
    // With three recent files, recentFilesBaseId + 2 gives index 2, the last entry.
    // recentFilesBaseId + 3 gives 3, which the check below turns away, as it does the negative
    // index of an id under the base.
    const auto index = menuItemID - recentFilesBaseId;

    if (! juce::isPositiveAndBelow (index, recent.getNumFiles()))
        return {};

    // The menu showed it as the latest look found it; a look since may have found it gone, which its open tells.
    return recent.getFile (index);
}

//==============================================================================
juce::ApplicationCommandTarget* KorvelCommandTarget::getNextCommandTarget() { return findFirstTargetParentComponent(); }

// The commands this target answers for. An id left out is not registered by it, and addCommandItem
// adds nothing to a menu for an id the manager does not know. A new command thus needs an entry
// here, a text in getCommandTexts and a case in perform or performAction.
void KorvelCommandTarget::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    using namespace CommandIDs;

    commands.addArray ({ newProject,
                         save,
                         saveAs,
                         open,
                         saveDevice,
                         loadDevice,
                         gloveConfig,
                         gloveNetworkSetup,
                         gloveFirmwareUpdate,
                         hexFileUniversal,
                         hexFileMicrobitV1,
                         hexFileMicrobitV2,
                         cut,
                         copy,
                         paste,
                         undo,
                         redo,
                         selectAll,
                         midiMappingOverview,
                         importArrangement,
                         exportArrangement,
                         globalMute,
                         performMode,
                         about,
                         arrangementManager,
                         oscDestinations,
                         loadPreset,
                         createPreset,
                         importPreset,
                         checkForUpdates,
                         newScene,
                         newMappingInput,
                         newMappingOutput,
                         wifiAnalyser,
                         documentation,
                         giveFeedback,
                         joinDiscord,
                         preferences,
                         openAutoSaveFolder,
                         emptyAutoSaveFolder,
                         connectionHelper,
                         displaySize70,
                         displaySize80,
                         displaySize90,
                         displaySize100,
                         displaySize110,
                         displaySize120,
                         displaySize130,
                         showDeviceLog,
                         showStyleGuide,
                         showWelcomeWindow,
                         showEula });
}

// Describes a command as it stands at this moment. The manager asks at registration and again when
// it needs the current state, so ticks and enabled flags are worked out anew from the project and
// the desktop and nothing is cached here.
void KorvelCommandTarget::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    using namespace CommandIDs;

    const auto& sizes = getDisplaySizes();

    // Display sizes are dealt with first and return early, since they have no entry in the table
    // of texts and would otherwise be left without a name.
    if (auto size = sizes.find (commandID); size != sizes.end())
    {
        const auto factor = size->second;
        // Rounding matters because the factors are not exact in binary: 0.8f gives slightly less
        // than 20 below zero, which cutting off would turn into 19. Rounded it is -20, shown as
        // "20% Smaller"; 1.1f gives 10, "10% Bigger", and 1.0f gives 0, "Normal Size".
        const auto percent = juce::roundToInt ((factor - 1.0f) * 100.0f);

        if (percent == 0)
            result.setInfo ("Normal Size", "Normal Size Display", category, 0);
        else if (percent < 0)
            result.setInfo (juce::String (-percent) + "% Smaller",
                            "Display Smaller by " + juce::String (-percent) + "%", category, 0);
        else
            result.setInfo (juce::String (percent) + "% Bigger", "Display Bigger by " + juce::String (percent) + "%",
                            category, 0);

        // Ticks the size in use, compared with a tolerance because both sides are floats. A scale
        // that matches none of the listed factors leaves all the sizes without a tick.
        result.setTicked (juce::approximatelyEqual (juce::Desktop::getInstance().getGlobalScaleFactor(), factor));
        return;
    }

    const auto& texts = getCommandTexts();
    const auto text = texts.find (commandID);

    // An id without a text leaves the result as it came: no name, no key.
    if (text == texts.end())
        return;

    result.setInfo (text->second.shortName, text->second.description, category, 0);

    if (auto key = getDefaultKeys().find (commandID); key != getDefaultKeys().end())
        result.addDefaultKeypress (key->second.getKeyCode(), key->second.getModifiers());

    // May be nullptr, which the cases below take as nothing to undo or redo.
    auto* undoManager = UndoController::getUndoManager (engine);

    // Commands without a case here stay active and unticked, the state a fresh command info starts
    // with.
    switch (commandID)
    {
        case undo: result.setActive (undoManager != nullptr && undoManager->canUndo()); break;
        case redo: result.setActive (undoManager != nullptr && undoManager->canRedo()); break;
        case save: result.setActive (! isProjectSaved (engine)); break;
        // A tree without the property yields an empty value, which converts to false, so the item
        // is then unticked. The same holds for Perform Mode.
        case globalMute: result.setTicked ((bool) projectTree.getProperty (IDs::GlobalMute)); break;
        case performMode: result.setTicked ((bool) projectTree.getProperty (IDs::PerformMode)); break;
        default: break;
    }
}

// Runs one command. True tells the command manager that it was dealt with, even where a case found
// no service and did nothing; undo and redo return instead whether something was really undone or
// redone.
bool KorvelCommandTarget::perform (const InvocationInfo& info)
{
    using namespace CommandIDs;

    if (auto size = getDisplaySizes().find (info.commandID); size != getDisplaySizes().end())
    {
        // The application also stores the scale and fits the window's minimum size to it. Without
        // a running application only the framework's scale changes, and the choice is not kept.
        if (auto* app = KorvelApplication::getApp())
            app->setDisplayScale (size->second);
        else
            juce::Desktop::getInstance().setGlobalScaleFactor (size->second);

        return true;
    }

    auto* undoManager = UndoController::getUndoManager (engine);

    switch (info.commandID)
    {
        case undo: return undoManager != nullptr && undoManager->undo();
        case redo: return undoManager != nullptr && undoManager->redo();
        // Saving may finish later, so the title is not changed here but by the callback handed
        // over, once the outcome is known.
        case save: ProjectFileDialogs::saveProject (engine, showTitleWhenSaved()); return true;
        case saveAs: ProjectFileDialogs::saveProjectAs (engine, showTitleWhenSaved()); return true;
        case globalMute:
            // Writes the opposite of the current value: a missing or false property becomes true,
            // and true becomes false. The nullptr in place of an undo manager keeps the switch out
            // of the undo history, so Undo does not unmute by surprise.
            projectTree.setProperty (IDs::GlobalMute, ! (bool) projectTree.getProperty (IDs::GlobalMute), nullptr);
            return true;
        case performMode:
            projectTree.setProperty (IDs::PerformMode, ! (bool) projectTree.getProperty (IDs::PerformMode), nullptr);
            return true;
        case gloveNetworkSetup: openGloveNetworkSetup (engine); return true;
        case gloveFirmwareUpdate:
            // The command concerns no particular glove, so both arguments are left empty. Where
            // the engine has no device user interface, nothing opens.
            if (auto* ui = engine.findProvided<DeviceUserInterface>())
                ui->openFirmwareUpdater ({}, {});
            return true;
        case checkForUpdates:
            if (auto* app = KorvelApplication::getApp())
                app->checkForUpdatesWithMessages();
            return true;
        case arrangementManager:
            CommandActions::openToolWindow (engine, "Arrangement Manager", new ArrangementManagerComponent (engine));
            return true;
        case midiMappingOverview:
            CommandActions::openToolWindow (engine, "MIDI Mapping Overview",
                                            new MappingOverviewComponent (engine, projectTree));
            return true;
        case showEula:
            CommandActions::openToolWindow (engine, "Korvel - End User License Agreement",
                                            new EndUserLicenseAgreementComponent (engine));
            return true;
        default: return performAction (info.commandID);
    }
}

// The second half of perform, reached through its default case. An id with no case in either
// switch ends here with false.
bool KorvelCommandTarget::performAction (juce::CommandID commandID)
{
    using namespace CommandIDs;

    // Lets the two mapping commands share one path: they differ in the name of the undo
    // transaction and in the Scene function that creates the tree. That function is a plain
    // pointer, captured by value, so the inner lambda does not depend on this call's parameters.
    const auto addToScene =
        [this] (const char* transaction, juce::ValueTree (*create) (juce::ValueTree, juce::UndoManager*))
    {
        ToolbarComponent::addToCurrentScene (
            engine, transaction, [create] (juce::ValueTree scene, juce::UndoManager* um) { create (scene, um); });
    };

    switch (commandID)
    {
        case cut: CommandActions::cut (engine); return true;
        case copy: CommandActions::copy (engine); return true;
        case paste: CommandActions::paste (engine); return true;
        case selectAll: CommandActions::selectAll (engine.arrangements()); return true;
        case newProject: CommandActions::newProject (engine); return true;
        case open: CommandActions::openProject (engine); return true;
        case saveDevice: CommandActions::saveDevice (engine, projectTree); return true;
        case loadDevice: CommandActions::loadDevice (engine); return true;
        case importArrangement: CommandActions::importArrangement (engine); return true;
        case exportArrangement: CommandActions::exportArrangement (engine); return true;
        case about: CommandActions::showAbout (engine); return true;
        case loadPreset: CommandActions::loadPreset (engine); return true;
        case createPreset: return true; // presets are made in the preset browser
        case importPreset: CommandActions::importPreset (engine); return true;
        case newScene: engine.arrangements().getArrangement().addScene(); return true;
        case newMappingInput: addToScene ("Add Mapping Input", &Scene::createMappingInput); return true;
        case newMappingOutput: addToScene ("Add Mapping Output", &Scene::createMappingOutput); return true;
        case wifiAnalyser:
            CommandActions::openToolWindow (engine, "Wi-Fi Network Analyser", new WifiAnalyserComponent (engine));
            return true;
        case preferences:
            if (auto* settings = engine.findProvided<ApplicationSettings>())
                CommandActions::openToolWindow (engine, "Preferences", new KorvelPreferencesPanel (*settings));
            return true;
        // Folders and web pages are opened through the function members revealInFileBrowser and
        // openWebPage, which the constructor sets to the system's file browser and default
        // browser. Calling the system directly here would bypass a replacement set in them.
        case openAutoSaveFolder: CommandActions::openAutoSaveFolder (revealInFileBrowser); return true;
        case emptyAutoSaveFolder:
            // The callback holds this target weakly because it may have been replaced by the time
            // the folder is emptied. The menus are refreshed since the File menu shows the
            // folder's size.
            CommandActions::emptyAutoSaveFolder (engine,
                                                 [weak = juce::WeakReference<KorvelCommandTarget> (this)]
                                                 {
                                                     if (weak != nullptr)
                                                         weak->menuItemsChanged();
                                                 });
            return true;
        case oscDestinations:
            CommandActions::openToolWindow (engine, "OSC Destinations", new OscDestinationListComponent (engine));
            return true;
        case documentation: openWebPage (WebPages::getDocumentation()); return true;
        case giveFeedback: openWebPage (ToolbarComponent::getFeedbackPage()); return true;
        case joinDiscord: openWebPage (WebPages::getChatServerInvitation()); return true;
        // One function serves all three; the command id passed along tells it which hex file was
        // asked for.
        case hexFileUniversal:
        case hexFileMicrobitV1:
        case hexFileMicrobitV2: CommandActions::saveMicrobitHexFile (engine, commandID); return true;
        case showStyleGuide:
        {
            auto* guide = new StyleGuideComponent();
            // The guide is given its size here, before the window is opened around it.
            guide->setSize (600, 800);
            CommandActions::openToolWindow (engine, "Style Guide", guide);
            return true;
        }
        case showWelcomeWindow:
            CommandActions::openToolWindow (engine, "Welcome Window", new WelcomeComponent (engine));
            return true;
        case showDeviceLog:
            // The log is watched while working: it must not keep clicks from the main window.
            CommandActions::openNonModalToolWindow (engine, "Device Log Window",
                                                    new DeviceLogComponent (engine, projectTree));
            return true;
        default: return false; // Ondo Glove Config and Connection Helper do nothing
    }
}

// Makes the callback that the save commands pass on. It changes the title only when a file was
// written, so a save that did not write leaves the old one. For a project named Live the title
// becomes "[Live]", or "[Live] *" if it was edited during the save.
std::function<void (bool)> KorvelCommandTarget::showTitleWhenSaved()
{
    // A save dialog may answer after a project load has replaced this target.
    return [weak = juce::WeakReference<KorvelCommandTarget> (this)] (bool written)
    {
        // An edit made while the file was written still waits to be saved: the title keeps its mark.
        if (written && weak != nullptr)
            weak->setWindowTitle ("[" + getProjectName (weak->engine) + "]" +
                                  (isProjectSaved (weak->engine) ? "" : " *"));
    };
}

//==============================================================================
juce::StringArray KorvelCommandTarget::getMenuBarNames() { return { "File", "Edit", "Tools", "Devices", "Help" }; }

// The index is the position in getMenuBarNames, so the two must keep the same order;
// menuItemSelected relies on File being 0 as well. Each menu is built afresh on request and so
// shows the state of that moment.
juce::PopupMenu KorvelCommandTarget::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    switch (topLevelMenuIndex)
    {
        case 0: return makeFileMenu();
        case 1: return makeEditMenu();
        case 2: return makeToolsMenu();
        case 3: return makeDevicesMenu();
        case 4: return makeHelpMenu();
        default: return {};
    }
}

// Builds a menu from command ids, with the separator value standing for a dividing line. Each
// item's name, shortcut, tick and enabled state come from the command manager, so the lists need
// ids only.
juce::PopupMenu KorvelCommandTarget::makeMenu (std::initializer_list<int> entries)
{
    juce::PopupMenu menu;

    for (auto id : entries)
    {
        if (id == separator)
            menu.addSeparator();
        else
            menu.addCommandItem (&commandManager, id);
    }

    return menu;
}

juce::PopupMenu KorvelCommandTarget::makeFileMenu()
{
    using namespace CommandIDs;

    // Stays empty without settings or when no file has been found yet; the framework then shows
    // "Open Recent" greyed out.
    juce::PopupMenu recent;

    if (auto* settings = engine.findProvided<ApplicationSettings>())
    {
        auto& files = settings->getRecentFiles();

        // Ids count every entry, shown or not, so that an id always names the same entry of the list. An entry shows
        // once a look off the message thread found it there: a disk that does not answer holds up no menu.
        for (int i = 0; i < files.getNumFiles(); ++i)
            if (files.wasFoundThere (i))
                recent.addItem (recentFilesBaseId + i, files.getFile (i).getFullPathName());

        // Starts the next look only after the entries were added: this menu shows the results of
        // earlier looks, and what this one finds appears when the menu is next opened.
        files.lookAtFiles (engine.getUnsavedWork().getFileWork());
    }

    juce::PopupMenu autoSave;
    // Counted off the message thread: the menu shows the count of its last opening.
    juce::String size;

    if (auto* autoSaver = engine.findProvided<AutoSaver>())
        size = autoSaver->getAutoSaveFolderSizeTextCounted();

    // The size is empty until a first count is in, and also when there is no auto-saver; the
    // header then reads "Size: being counted".
    autoSave.addSectionHeader ("Size: " + (size.isNotEmpty() ? size : juce::String ("being counted")));
    autoSave.addCommandItem (&commandManager, openAutoSaveFolder);
    autoSave.addCommandItem (&commandManager, emptyAutoSaveFolder);

    auto menu = makeMenu ({ newProject, save, saveAs, open });
    menu.addSubMenu ("Open Recent", recent);
    menu.addSeparator();
    menu.addSubMenu ("Auto Save", autoSave);
    menu.addSeparator();
    menu.addCommandItem (&commandManager, loadPreset);
    menu.addCommandItem (&commandManager, importPreset);
    menu.addSeparator();
    // quit is not among the commands this target registers or performs. The item relies on another
    // target of the same command manager having registered it.
    menu.addCommandItem (&commandManager, quit);
    return menu;
}

juce::PopupMenu KorvelCommandTarget::makeEditMenu()
{
    using namespace CommandIDs;

    return makeMenu ({ undo, redo, separator, cut, copy, paste, separator, newScene, newMappingInput, newMappingOutput,
                       separator, arrangementManager, separator, oscDestinations, separator, globalMute, performMode });
}

juce::PopupMenu KorvelCommandTarget::makeToolsMenu()
{
    using namespace CommandIDs;

    // The analyser and the device log open from here, where the program's own texts send the user.
    return makeMenu ({ midiMappingOverview, separator, wifiAnalyser, showDeviceLog, separator, preferences });
}

juce::PopupMenu KorvelCommandTarget::makeDevicesMenu()
{
    using namespace CommandIDs;

    auto menu = makeMenu ({ saveDevice, loadDevice, separator });
    menu.addSectionHeader ("Ondo Gloves");
    menu.addCommandItem (&commandManager, gloveNetworkSetup);

    // The section header and its one command are added together, so that a locked menu shows no
    // empty developer section.
    if (isDeveloperModeUnlocked())
    {
        menu.addSectionHeader ("Ondo Gloves (Developer)");
        menu.addCommandItem (&commandManager, gloveFirmwareUpdate);
    }

    return menu;
}

juce::PopupMenu KorvelCommandTarget::makeHelpMenu()
{
    using namespace CommandIDs;

    // Listed from smallest to biggest, although the ids are not in that order.
    const auto sizes = makeMenu ({ displaySize70, displaySize80, displaySize90, displaySize100, displaySize110,
                                   displaySize120, displaySize130 });

    // The welcome and licence windows open from here; the rest of the program has no other way to them.
    auto menu = makeMenu ({ about, showWelcomeWindow, showEula, separator, giveFeedback, separator, documentation,
                            separator, joinDiscord, separator });
    menu.addSubMenu ("Display Size", sizes);
    menu.addSeparator();
    menu.addCommandItem (&commandManager, checkForUpdates);
    return menu;
}

// Opens the recent project picked in the File menu. The framework also calls this for command
// items, which the command manager has already been told to run, so ids that are no recent file
// have to pass without effect. For the same reason the range from recentFilesBaseId on must not
// overlap the command ids.
void KorvelCommandTarget::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    if (topLevelMenuIndex != 0)
        return;

    const auto file = getRecentProjectForItem (menuItemID);

    if (file == juce::File())
        return;

    // Read first, on its worker; the answers hold nothing of this target, which the load replaces with its window.
    openProjectFile (file);
}

// Passes the file to the running application, which does the reading, asking and replacing. When
// there is none, or its shutdown has begun, nothing is opened.
void KorvelCommandTarget::openProjectFile (const juce::File& file)
{
    if (auto* app = KorvelApplication::getApp())
        app->openProjectFile (file);
}
