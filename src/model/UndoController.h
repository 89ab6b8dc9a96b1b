#pragma once

#include "core/Clock.h"
#include "core/Engine.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    Owner of the application's one undo manager, through which every user
    edit passes. It closes a transaction once it is more than a second old,
    so that separate gestures become separate undo steps; edits within a
    second of a transaction's start join it. It looks at the time only while
    a transaction is open.
*/
class UndoController : private ClockTimer,
                       private juce::ChangeListener
{
public:
    static constexpr int transactionLifetimeMs = 1000;

    ~UndoController() override;

    KORVEL_DECLARE_SERVICE (UndoController)

    /** The undo manager of the engine's user edits; nullptr once the engine has shut down. */
    static juce::UndoManager* getUndoManager (Engine& engine);

    /** The transaction closer. */
    void timerCallback() override;

    /** Whether it checks the open transaction's age: only from a new transaction until it is closed. */
    bool isChecking() const noexcept { return isTimerRunning(); }

private:
    explicit UndoController (Engine& engine);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Notes when the newest transaction began, on the engine's clock; returns whether it is a new one. */
    bool trackNewestTransaction();

    Clock& clock;
    juce::UndoManager undoManager;

    // The framework stamps transactions with the system clock; the controller
    // keeps the newest one's start on the engine's clock. The newest
    // transaction is known by its depth and its stamp.
    int newestDepth = -1;
    juce::int64 newestStamp = 0;
    juce::int64 newestStart = 0;

    JUCE_DECLARE_NON_COPYABLE (UndoController)
};
