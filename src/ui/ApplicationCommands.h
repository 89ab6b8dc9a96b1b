#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    How windows below the application shell run one of its commands (a
    button that opens a tool window, say): the application installs how
    commands are invoked; until it does, and in tests that install nothing,
    a request goes nowhere.
*/
namespace ApplicationCommands
{
/** The shell's commands that windows below it ask for, by the shell's own ids. */
inline constexpr juce::CommandID oscDestinations = 0x201c;

using Invoker = std::function<void (juce::CommandID)>;

/** Asks for the command to run after the current event, as a menu choice would. */
void invokeAsync (juce::CommandID commandID);

/** Replaces how commands are invoked; an empty invoker makes requests go nowhere again. */
void install (Invoker invoker);
} // namespace ApplicationCommands
