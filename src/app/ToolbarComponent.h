#pragma once

#include "engine/KorvelEngine.h" // the theme button takes it as the engine whose look it turns
#include "ui/look/IconButton.h"
#include "ui/look/NewVersionButton.h"
#include "ui/look/TextBox.h"
#include "ui/look/ThemeToggleButton.h"
#include "ui/scene/ArrangementToolbarComponent.h"
#include "ui/scene/SceneNotesWindow.h"

#include <functional>
#include <memory>

/**
    The strip across the top of the main window: the arrangement toolbar with
    the presets button, the current scene's name, the buttons that add to the
    current scene or open its notes, and at the right end the new-version
    notice, the theme toggle, the feedback button and the global switches
    solo, perform mode and global mute. It follows the project tree, so every
    change of the current arrangement or scene, its name and notes, the solo
    count, the global mute and the perform mode shows at once.
    Message thread only.
*/
class ToolbarComponent : public juce::Component,
                         private juce::ValueTree::Listener,
                         private juce::Value::Listener,
                         private SceneNotesWindow::Owner
{
public:
    /** Shows the engine's project; newVersionAvailable is the application's flag, set by the version check. */
    ToolbarComponent (KorvelEngine& engine, const juce::ValueTree& projectRoot, const juce::Value& newVersionAvailable);
    ~ToolbarComponent() override;

    void resized() override;
    void paint (juce::Graphics&) override {}

    /** The maker's feedback form, which the feedback button opens. */
    static juce::URL getFeedbackPage();

    /** How a web page is opened: the default browser; tests put a recorder here. */
    std::function<void (const juce::URL&)> openWebPage;

    ArrangementToolbarComponent& getArrangementToolbar() noexcept { return arrangementToolbar; }
    TextBox& getSceneNameBox() noexcept { return sceneNameBox; }
    IconButton& getSoloIndicator() noexcept { return soloIndicator; }
    IconButton& getGlobalMuteButton() noexcept { return globalMuteButton; }
    IconButton& getPerformModeButton() noexcept { return performModeButton; }
    IconButton& getNewMappingInputButton() noexcept { return newMappingInputButton; }
    IconButton& getNewMappingOutputButton() noexcept { return newMappingOutputButton; }
    IconButton& getNewConnectedPairButton() noexcept { return newConnectedPairButton; }
    IconButton& getInstrumentMenuButton() noexcept { return instrumentMenuButton; }
    IconButton& getSceneNotesButton() noexcept { return sceneNotesButton; }
    IconButton& getFeedbackButton() noexcept { return feedbackButton; }
    IconButton& getPresetsButton() noexcept { return presetsButton; }
    NewVersionButton& getNewVersionNotice() noexcept { return newVersionNotice; }
    ThemeToggleButton& getThemeToggle() noexcept { return themeToggle; }

    /** The open notes window, or nullptr. */
    SceneNotesWindow* getSceneNotesWindow() const noexcept { return sceneNotesWindow.get(); }

    /** The call-out box of the add-instrument chooser while it is open. */
    juce::CallOutBox* getInstrumentCallOut() const noexcept { return instrumentCallOut.getComponent(); }

    /**
        Makes a scene when the current arrangement has none, then edits the
        current scene as one undo step; the toolbar's buttons and the Edit
        menu's commands add mapping nodes so.
    */
    static void addToCurrentScene (KorvelEngine& engine, const juce::String& transactionName,
                                   const std::function<void (juce::ValueTree, juce::UndoManager*)>& edit);

    static constexpr int arrangementBlockWidth = 334, presetsWidth = 70, sceneNameWidth = 300, feedbackWidth = 80,
                         newVersionWidth = 135;

private:
    void refresh();
    void updateSceneNameBox();
    /** An empty name box that cannot be edited. */
    void showNoScene();
    void updateSceneNotesButton();
    void updateSoloIndicator (int soloCount);
    void updateSceneNotesWindow();

    /** The current scene of the toolbar's arrangement, or an invalid tree. */
    juce::ValueTree getCurrentScene() const;

    void showInstrumentMenu();
    void showSceneNotes();
    void deleteSceneNotesWindow() override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override;
    void valueChanged (juce::Value& value) override;

    KorvelEngine& engine;
    juce::ValueTree root;
    juce::ValueTree arrangementTree;
    ArrangementToolbarComponent arrangementToolbar;

    IconButton soloIndicator { "solo", 0.5f, StyleNames::buttonPrimary };
    IconButton globalMuteButton { "power_rounded_24px", 0.5f, StyleNames::buttonPrimaryMute };
    IconButton performModeButton { "sports_gymnastics_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton newMappingInputButton { "input_circle_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton newMappingOutputButton { "output_circle_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton newConnectedPairButton { "compare_arrows_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton instrumentMenuButton { "piano_24px", 0.6f, StyleNames::buttonPrimary };
    IconButton sceneNotesButton { "lyrics_24px", 0.5f, StyleNames::buttonPrimary };

    TextBox sceneNameBox { StyleNames::textBoxPrimary };

    IconButton feedbackButton { "reviews_24px", 0.5f, StyleNames::buttonPrimary };
    IconButton presetsButton { "folder_special_24px", 0.5f, StyleNames::buttonPrimary };
    NewVersionButton newVersionNotice;
    ThemeToggleButton themeToggle { engine };

    juce::Value noSceneName { juce::var ("") };
    juce::Value newVersionAvailable;
    std::unique_ptr<SceneNotesWindow> sceneNotesWindow;
    juce::Component::SafePointer<juce::CallOutBox> instrumentCallOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarComponent)
};
