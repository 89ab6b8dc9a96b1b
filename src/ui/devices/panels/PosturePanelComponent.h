#pragma once

#include "core/Clock.h"
#include "platform/FileSystemReads.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/devices/panels/PostureButtonComponent.h"
#include "ui/devices/panels/PostureRecognitionTestComponent.h"
#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"

class Engine;
class PostureClassifier;

/**
    The inspector panel through which a performer trains a device's posture
    classifier: a button per posture records examples, and save, delete and
    undo buttons train, forget and take back. The button of the recognised
    posture lights up. Its right-click menu starts the recognition test, which
    takes the panel's place, and saves or loads the training set as a
    ".postures" file.
*/
class PosturePanelComponent : public InspectorPanelComponent,
                              public juce::Button::Listener,
                              private ClockTimer
{
public:
    /** Asks for its files through the engine, and says on its alerts what went wrong with a file or a test. */
    PosturePanelComponent (Engine& engine, PostureClassifier& classifier, int numPostures, const juce::String& title);
    ~PosturePanelComponent() override;

    /** 0 shows the training controls, 1 the recognition test. */
    void setTestMode (int mode);
    int getTestMode() const noexcept { return testMode; }

    void updateSaveButton();
    void updateNewExamplesLabel();
    void showRecognisedPosture (int posture);

    /** Asks for a file and writes the training set with the posture names into it. */
    void saveToFile();

    /** Asks for a ".postures" file and loads it, when it was made for this kind of device. */
    void loadFromFile();

    /** The ".postures" tree of the classifier's training set and names, or an invalid tree when the device has no type.
     */
    juce::ValueTree createPostureFileTree() const;

    /** Takes a ".postures" file's training set and names, as read; a file that cannot be used changes nothing. */
    juce::Result loadPostureFile (const juce::File& file, const FileSystemReads::WholeFile& read);

    IconButton& getSaveButton() noexcept { return saveButton; }
    IconButton& getDeleteButton() noexcept { return deleteButton; }
    IconButton& getUndoButton() noexcept { return undoButton; }
    juce::Label& getNewExamplesLabel() noexcept { return newExamplesLabel; }
    PostureButtonComponent& getPostureButton (int index) { return *postureButtons[index]; }
    PostureRecognitionTestComponent& getTestPage() noexcept { return testPage; }

    void mouseDown (const juce::MouseEvent&) override;
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override;
    void buttonClicked (juce::Button*) override;

private:
    void timerCallback() override;
    void updateAllExampleCounts();
    juce::String getDeviceType() const;

    Engine& engine;
    PostureClassifier& classifier;
    const int numPostures;
    int testMode = 0;

    IconButton saveButton { "save_24px", 0.5f, "ButtonStylePrimary" };
    IconButton deleteButton { "delete_24px", 0.5f, "ButtonStylePrimary" };
    IconButton undoButton { "undo_24px", 0.5f, "ButtonStylePrimary" };
    PanelLabel newExamplesLabel;
    juce::OwnedArray<PostureButtonComponent> postureButtons;
    PostureRecognitionTestComponent testPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PosturePanelComponent)
};
