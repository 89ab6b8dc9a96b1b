#include "ui/ApplicationCommands.h"

#include <iostream>

namespace
{
ApplicationCommands::Invoker& installedInvoker()
{
    static ApplicationCommands::Invoker invoker;
    return invoker;
}

juce::KeyListener*& installedKeys()
{
    static juce::KeyListener* keys = nullptr;
    return keys;
}
} // namespace

void ApplicationCommands::invokeAsync (juce::CommandID commandID)
{
    if (const auto& invoker = installedInvoker())
        invoker (commandID);
    else
        std::cerr << "Korvel: no application commands to run command 0x" << juce::String::toHexString (commandID) << "."
                  << std::endl;
}

void ApplicationCommands::install (Invoker invoker) { installedInvoker() = std::move (invoker); }

void ApplicationCommands::installKeys (juce::KeyListener* keys) { installedKeys() = keys; }

void ApplicationCommands::passKeysTo (juce::Component& window)
{
    if (auto* keys = installedKeys())
    {
        window.removeKeyListener (keys);
        window.addKeyListener (keys);
    }
}
