#pragma once

#include "support/HandedPart.h"
#include "support/OpenRequests.h"
#include "ui/FileChoosers.h"

#include <optional>
#include <vector>

/**
    File choosers for tests: every request is recorded and answered at once with
    answerWith (an empty File stands for Cancel), or later with answer().
*/
class ScriptedFileChoosers final : public FileChoosers
{
public:
    /** Choosers to set into an engine as it is made (the engine goes first). */
    ScriptedFileChoosers() = default;

    /** The engine's choosers until these go; the engine outlives them. */
    explicit ScriptedFileChoosers (Engine& engine) : handed (engine, this) {}

    void choose (const FileChooserSpec& spec, std::function<void (const juce::File&)> onChosen) override
    {
        asked.push_back (spec);

        if (answerWith.has_value())
        {
            if (onChosen)
                onChosen (*answerWith);
        }
        else
        {
            open.add (std::move (onChosen));
        }
    }

    /** Answers the oldest open request. Returns false when none is open. */
    bool answer (const juce::File& chosen) { return open.answerOldest (chosen); }

    std::vector<FileChooserSpec> asked;
    std::optional<juce::File> answerWith;

private:
    testing_support::OpenRequests<const juce::File&> open;
    testing_support::HandedPart<FileChoosers> handed;
};
