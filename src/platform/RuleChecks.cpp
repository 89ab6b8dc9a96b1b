#include "platform/RuleChecks.h"

#include "platform/ConsoleOutput.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

namespace ThreadChecks
{
namespace
{
std::atomic<FailedCheckHandler> installedHandler { nullptr }; // process-wide: the program's or the test run's
thread_local int fileWorkAllowed = 0;                         // the MessageThreadFileWork alive on this thread

/**
    Ends the program where a rule was broken. The console's writer threads take
    lines without ever blocking their caller, so the rule is given a moment to
    reach the console first; the end comes either way.
*/
[[noreturn]] void endHere()
{
    ConsoleOutput::flush (500);
    jassertfalse;
    std::abort();
}

void reportFailedCheck (const std::string& said) noexcept
{
    std::cerr << "Korvel: " << said << std::endl;

    if (auto* handler = installedHandler.load())
    {
        handler (said.c_str());
        return;
    }

    // A message alone goes unseen in a run that otherwise passes (the end-to-end tests play the built program):
    // with the checks on, a broken rule ends the program where it was broken.
    endHere();
}
} // namespace

bool isMessageThread() noexcept
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}

bool mayWaitOnFiles() noexcept
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || ! messages->isThisTheMessageThread() || fileWorkAllowed > 0;
}

MessageThreadFileWork::MessageThreadFileWork() noexcept { ++fileWorkAllowed; }

MessageThreadFileWork::~MessageThreadFileWork() { --fileWorkAllowed; }

MessageThreadFileWork::Dispatching::Dispatching() noexcept : suspended (std::exchange (fileWorkAllowed, 0)) {}

MessageThreadFileWork::Dispatching::~Dispatching() { fileWorkAllowed += suspended; }

void setFailedCheckHandler (FailedCheckHandler handler) noexcept { installedHandler.store (handler); }

void reportWrongThread (const char* requiredThread, const char* function) noexcept
{
    reportFailedCheck (std::string (function) + " was called off " + requiredThread + ".");
}

void reportBrokenRule (const char* rule, const char* function) noexcept
{
    reportFailedCheck (std::string (function) + " broke a rule: " + rule);
}

void reportFileWorkOnMessageThread (const char* function) noexcept
{
    if (installedHandler.load() == nullptr && std::getenv ("KORVEL_STRICT_FILE_CHECKS") == nullptr)
    {
        std::cerr << "Korvel: " << function << " read or wrote a file on the message thread." << std::endl;
        return;
    }

    reportBrokenRule ("files are read and written off the message thread, which never waits on a disk.", function);
}

void reportBrokenLifetime (const char* rule) noexcept
{
    std::cerr << "Korvel: " << rule << std::endl;
    endHere();
}
} // namespace ThreadChecks
