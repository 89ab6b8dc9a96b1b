#include "app/KorvelApplication.h"
#include "platform/ConsoleOutput.h"
#include "platform/InstanceLock.h"
#include "platform/LoopbackTarget.h"

#include <iostream>

namespace
{
juce::JUCEApplicationBase* createKorvelApplication()
{
    // A test of the whole program gives the remote control a port of its own, so that runs side by side keep apart.
    if (const auto control = LoopbackTarget::fromEnvironment ("KORVEL_OSC_CONTROL_DOUBLE", 1))
        return new KorvelApplication (control->ports[0]);

    return new KorvelApplication();
}

/** The arguments as the framework joins them for the running copy: separated by blanks, those with a blank quoted. */
juce::String commandLineOf (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8 (argv[i]);
        arguments.add (argument.containsChar (' ') && ! argument.isQuotedString() ? argument.quoted() : argument);
    }

    return arguments.joinIntoString (" ");
}
} // namespace

// The framework's own guard against a second copy is a lock in a temporary
// folder that every user of the computer shares, and on Linux it hands
// nothing over: the program keeps one copy per user itself, before the
// framework starts.
int main (int argc, char* argv[])
{
    // No thread of the program waits on its standard output or error, however full they are.
    ConsoleOutput::install();

    // What is still unwritten at the end waits a short while for a stream that is held up, not for ever.
    constexpr int lastWriteMs = 500;

    InstanceLock instance (InstanceLock::getRuntimeFolder(), "Korvel");

    if (instance.isHeldElsewhere())
    {
        if (! instance.handOver (commandLineOf (argc, argv)))
            return 1;

        std::cerr << "Korvel is already running for this user; it was handed this start's command line." << std::endl;
        ConsoleOutput::flush (lastWriteMs);
        return 0;
    }

    KorvelApplication::useInstanceLock (&instance);
    juce::JUCEApplicationBase::createInstance = &createKorvelApplication;
    const auto result = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    KorvelApplication::useInstanceLock (nullptr);
    ConsoleOutput::flush (lastWriteMs);
    return result;
}
