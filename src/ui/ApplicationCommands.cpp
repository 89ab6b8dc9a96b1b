/*
 * Holds, in one place for the whole program, the command invoker and key listener that the shell
 * installs, so windows can use both without depending on the shell.
 */
#include "ui/ApplicationCommands.h"

#include <iostream>

namespace
{
/** What the shell installed: how its commands are run, and its key mappings. */
struct Installed
{
    ApplicationCommands::Invoker invoker;
    juce::KeyListener* keys = nullptr;
};

Installed& installed()
{
    static Installed shell;
    return shell;
}
} // namespace

void ApplicationCommands::invokeAsync (juce::CommandID commandID)
{
    if (const auto& invoker = installed().invoker)
        invoker (commandID);
    else
        std::cerr << "Korvel: no application commands to run command 0x" << juce::String::toHexString (commandID) << "."
                  << std::endl;
}

void ApplicationCommands::install (Invoker invoker) { installed().invoker = std::move (invoker); }

void ApplicationCommands::installKeys (juce::KeyListener* keys) { installed().keys = keys; }

void ApplicationCommands::passKeysTo (juce::Component& window)
{
    if (auto* keys = installed().keys)
    {
        // Taken out first, so that repeated calls leave the listener in the window's list just
        // once.
        window.removeKeyListener (keys);
        window.addKeyListener (keys);
    }
}
