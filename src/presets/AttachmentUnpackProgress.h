#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

/**
    Where a long unpack of a preset's files shows how far it has come and can
    be stopped: a window with a bar and a Cancel button in the program, a
    record of what was shown in tests. Message thread.
*/
class AttachmentUnpackProgress
{
public:
    virtual ~AttachmentUnpackProgress() = default;

    /** One unpack on show; it goes from view when this is destroyed. */
    class Shown
    {
    public:
        virtual ~Shown() = default;

        /** How much is written, from 0 to 1. */
        virtual void setProgress (double fraction) = 0;
    };

    /** Shows an unpack of the named preset's files; onCancel is called when the user stops it. */
    virtual std::unique_ptr<Shown> show (const juce::String& presetName, std::function<void()> onCancel) = 0;
};
