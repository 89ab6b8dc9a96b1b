#include "model/UndoController.h"

UndoController::UndoController (Engine& engine) : ClockTimer (engine.getClock()), clock (engine.getClock())
{
    undoManager.addChangeListener (this);
}

UndoController::~UndoController()
{
    stopTimer();
    undoManager.removeChangeListener (this);
}

juce::UndoManager* UndoController::getUndoManager (Engine& engine)
{
    // After shutdown there is none: an edit made then is simply not undoable.
    auto* controller = engine.find<UndoController>();
    return controller != nullptr ? &controller->undoManager : nullptr;
}

void UndoController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A new transaction: the checks run until it is closed, and not while none is open
    // (a history just cleared has none).
    if (trackNewestTransaction() && undoManager.canUndo() && ! isTimerRunning())
        startTimer (transactionLifetimeMs + 1);
}

bool UndoController::trackNewestTransaction()
{
    const auto depth = undoManager.getUndoDescriptions().size();
    const auto stamp = undoManager.getTimeOfUndoTransaction().toMilliseconds();

    if (depth == newestDepth && stamp == newestStamp)
        return false;

    newestDepth = depth;
    newestStamp = stamp;

    // With the system clock this is the stamp itself; with a test's clock it
    // is the moment the transaction was first seen.
    newestStart = clock.currentTimeMillis() - (juce::Time::currentTimeMillis() - stamp);
    return true;
}

void UndoController::timerCallback()
{
    trackNewestTransaction();

    const auto start = undoManager.canUndo() ? newestStart : 0;

    if (clock.currentTimeMillis() - start > transactionLifetimeMs)
    {
        undoManager.beginNewTransaction();
        stopTimer();
    }
}
