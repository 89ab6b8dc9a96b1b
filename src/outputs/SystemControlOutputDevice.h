#pragma once

#include "core/Engine.h"
#include "core/MessageThreadMailbox.h"
#include "core/SpinLockedValue.h"
#include "outputs/OutputDevice.h"

/**
    The system-control output: an action on the computer itself. "LoadFile"
    opens a document with the desktop's default application; the two slide
    actions of a presentation program are kept and shown but do nothing here.
*/
class SystemControlOutputDevice final : public OutputDevice
{
public:
    /** Opens files through the engine's platform and tells of a refusal through its alerts. */
    SystemControlOutputDevice (const juce::ValueTree& node, Engine& engine);

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** For "LoadFile", hands the opening of the file to the message thread; whatever the value. Device thread. */
    void sendValueToOutput (float value) override;

    /** The display name of a node's Action; empty for an empty Action. */
    static juce::String getActionName (const juce::ValueTree& node);

    /** The display name of an action identifier's text; empty for an empty text. */
    static juce::String getActionName (const juce::String& action);

    /** Message thread. */
    const juce::Identifier& getAction() const noexcept { return action; }
    juce::String getFilePath() const { return filePath.get(); }

private:
    /**
        Has the file looked at and handed to the opener on its folder's worker
        (FileWork), once for every request made while an open of it still
        waits there; then, on the message thread, a missing file is left
        alone, a program refused and the user told why. Message thread.
    */
    static void openFile (Engine& engine, const juce::String& path);

    void setAction (const juce::var& text);

    juce::Identifier action;
    std::atomic<bool> loadsFile { false };

    // The device thread copies the path when a value arrives while the message thread may replace it.
    SpinLockedValue<juce::String> filePath;
    MessageThreadMailbox<juce::String, 16> filesToOpen;
};
