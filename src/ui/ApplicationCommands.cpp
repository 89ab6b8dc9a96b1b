#include "ui/ApplicationCommands.h"

#include <iostream>

namespace
{
ApplicationCommands::Invoker& installedInvoker()
{
    static ApplicationCommands::Invoker invoker;
    return invoker;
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
