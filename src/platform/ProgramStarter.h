#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Starts a program directly, without a shell or arguments, and does not wait
    for it: how a preset that names a synthesizer starts it. The program uses
    the system's; a test hands its engine a double.
*/
class ProgramStarter
{
public:
    virtual ~ProgramStarter() = default;

    /** Whether the program could be started. */
    virtual bool start (const juce::File& program) = 0;

    /** The system's starter, which an engine uses unless its seams were handed another. */
    static ProgramStarter& system() noexcept;
};

/** The system's starter: a child process of this one, left to run on its own. */
class ChildProgramStarter final : public ProgramStarter
{
public:
    bool start (const juce::File& program) override;

private:
    // Kept so that the started program is not waited for; the next start replaces it.
    std::unique_ptr<juce::ChildProcess> started;
};
