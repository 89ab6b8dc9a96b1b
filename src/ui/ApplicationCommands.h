#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    How windows below the application shell run one of its commands (a
    button that opens a tool window, say), and take its shortcuts: the
    application installs how commands are invoked and its key mappings; until
    it does, and in tests that install nothing, a request goes nowhere and a
    window takes no shortcut.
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

/**
    The shell's key mappings, which every window of the program is given;
    nullptr once they go. The windows given them must go before them.
*/
void installKeys (juce::KeyListener* keys);

/**
    Lets a window of the program's own take the shell's shortcuts as its main
    window does: the keys nothing in it uses reach the shell's commands.
    Once is enough; again does no harm.
*/
void passKeysTo (juce::Component& window);
} // namespace ApplicationCommands
