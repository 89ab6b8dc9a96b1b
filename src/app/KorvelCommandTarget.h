#pragma once

#include "app/CommandIDs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <unordered_map>

/**
    The program's one command target and the model of the main window's menu
    bar: it registers every command with its name, description and default
    key, says when a command is greyed or ticked, and builds the five menus
    with the recent-files, auto-save and display-size submenus. The main
    component derives from it. Message thread.
*/
class KorvelEngine;

class KorvelCommandTarget : public juce::ApplicationCommandTarget,
                            public juce::MenuBarModel
{
public:
    /** Watches the command manager and registers all the commands with it; the commands act on the engine. */
    KorvelCommandTarget (KorvelEngine& engineToUse, juce::ApplicationCommandManager& commandManagerToUse);
    ~KorvelCommandTarget() override;

    //==============================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    //==============================================================================
    /** The display scale of each display-size command. */
    static const std::unordered_map<juce::CommandID, float>& getDisplaySizes();

    /**
        Whether the developer section of the Devices menu is open: the setting
        DeveloperKey must equal, exactly, the access code kept in the setting
        DeveloperAccessCode. Without a code nothing unlocks it.
    */
    bool isDeveloperModeUnlocked() const;

    /**
        The recent project file that a menu item of "Open Recent" stands for,
        or none beyond the list: one gone since the menu showed it too, whose
        open then says so.
    */
    juce::File getRecentProjectForItem (int menuItemID) const;

    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    /** How the Help menu's pages are opened: the default browser; tests put a recorder here. */
    std::function<void (const juce::URL&)> openWebPage;

    /** How the auto-save folder is shown: the system's file browser; tests put a recorder here. */
    std::function<void (const juce::File&)> revealInFileBrowser;

    static constexpr int recentFilesBaseId = CommandIDs::recentFilesBase;

protected:
    /** The project root that the state rules and the actions read; the owner sets it once it is built. */
    void setProjectTree (const juce::ValueTree& root) { projectTree = root; }

    /** Gives the window that shows this target a new title. */
    virtual void setWindowTitle (const juce::String& title) = 0;

    juce::ValueTree projectTree;
    KorvelEngine& engine;

private:
    static constexpr int separator = 0;

    /** A menu of command items in order; separator marks a separating line. */
    juce::PopupMenu makeMenu (std::initializer_list<int> entries);

    juce::PopupMenu makeFileMenu();
    juce::PopupMenu makeEditMenu();
    juce::PopupMenu makeToolsMenu();
    juce::PopupMenu makeDevicesMenu();
    juce::PopupMenu makeHelpMenu();

    /** Reads a project file and opens it in a new main window, or says that it could not be read. */
    static void openProjectFile (const juce::File& file);

    /** The commands whose actions CommandActions holds. */
    bool performAction (juce::CommandID commandID);

    /** What a save answers with: after a successful save, the title without its star. */
    std::function<void (bool)> showTitleWhenSaved();

    juce::ApplicationCommandManager& commandManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KorvelCommandTarget)
    JUCE_DECLARE_NON_COPYABLE (KorvelCommandTarget)
};
