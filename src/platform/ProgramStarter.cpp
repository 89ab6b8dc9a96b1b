/*
 * Launches programs as child processes through one shared starter, built on first use.
 */
#include "platform/ProgramStarter.h"

ProgramStarter& ProgramStarter::system() noexcept
{
    static ChildProgramStarter systemOwn;
    return systemOwn;
}

bool ChildProgramStarter::start (const juce::File& program)
{
    started = std::make_unique<juce::ChildProcess>();
    // Flags of 0 leave the child's output uncaptured.
    return started->start (juce::StringArray { program.getFullPathName() }, 0);
}
