#pragma once

#include "presets/Preset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Engine;

/**
    The preset builder's "Attachments" list: files and folders dropped on it
    become the preset's attached files, in the order dropped. A dropped folder
    asks which file inside it is opened when the preset is loaded; a dropped
    Analog Lab V MIDI preferences file is turned into one MIDI configuration
    file of its own first. The files it made itself are deleted with it.
*/
class ProjectFileListComponent : public juce::ListBox,
                                 private juce::ListBoxModel,
                                 public juce::FileDragAndDropTarget
{
public:
    /** Asks through the engine's choosers and alerts. */
    explicit ProjectFileListComponent (Engine& engine);
    ~ProjectFileListComponent() override;

    /** Called after a dropped preferences file has been turned into an attachment. */
    std::function<void()> onAnalogLabConfigAdded;

    const juce::StringArray& getAttachmentPaths() const noexcept { return attachmentPaths; }

    /** The file to open in each dropped folder, relative to it, keyed by the folder's identity (its inode). */
    const Preset::FolderTargets& getLaunchTargets() const noexcept { return launchTargets; }

    const juce::StringArray& getGeneratedFiles() const noexcept { return generatedFiles; }

    /** The name Analog Lab V gives its MIDI preferences file (letter case counts). */
    static constexpr const char* analogLabPreferencesFileName = "plugin.prefmidi.xml";

    void paintOverChildren (juce::Graphics& g) override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    Engine& engine;

    /** Takes the dropped paths one after the other, each waiting for the questions it asks. */
    void addDroppedPath (juce::StringArray paths, int index);

    void contentChanged();

    juce::StringArray attachmentPaths;
    Preset::FolderTargets launchTargets;
    juce::StringArray generatedFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProjectFileListComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectFileListComponent)
};
