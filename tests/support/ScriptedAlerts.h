#pragma once

#include "core/Alerts.h"
#include "support/HandedPart.h"
#include "support/OpenRequests.h"

#include <algorithm>
#include <optional>

/**
    Alerts for tests: every alert shown is recorded; the test answers it later
    with answer(), or all of them at once with answerWith set beforehand.
    The test hands them to the engine whose alerts they stand for.
*/
class ScriptedAlerts final : public Alerts
{
public:
    /** Alerts to set into an engine as it is made (the engine goes first). */
    ScriptedAlerts() = default;

    /** The engine's alerts until these go; the engine outlives them. */
    explicit ScriptedAlerts (Engine& engine) : handed (engine, this) {}

    void show (const AlertSpec& spec, std::function<void (int)> onResult) override
    {
        shown.push_back (spec);

        if (answerWith.has_value())
        {
            if (onResult)
                onResult (*answerWith);
        }
        else
        {
            open.add (std::move (onResult));
        }
    }

    /** Alerts with text fields answer with typedTexts, in field order. */
    void showWithTextFields (const AlertSpec& spec,
                             std::function<void (int, const juce::StringArray&)> onResult) override
    {
        show (spec,
              [this, onResult] (int result)
              {
                  if (onResult)
                      onResult (result, typedTexts);
              });
    }

    /** A notice that asks nothing: recorded with the alerts shown, counted, and never open for an answer. */
    void tell (const AlertSpec& spec) override
    {
        shown.push_back (spec);
        standing.push_back (spec);
        ++numTold;
    }

    /** A notice taken back: it no longer stands. */
    void untell (const AlertSpec& told) override
    {
        if (const auto found = findStanding (told); found != standing.end())
            standing.erase (found);
    }

    /** A notice said anew: it stands in the place of the one told, and is recorded with the alerts shown. */
    void retell (const AlertSpec& told, const AlertSpec& now) override
    {
        shown.push_back (now);

        if (const auto found = findStanding (told); found != standing.end())
            *found = now;
    }

    /** The messages of the notices of the title that stand now, oldest first. */
    juce::StringArray standingNotices (const juce::String& title) const
    {
        juce::StringArray messages;

        for (const auto& notice : standing)
            if (notice.title == title)
                messages.add (notice.message);

        return messages;
    }

    /** Answers the oldest open alert with the given button result. Returns false when none is open. */
    bool answer (int result) { return open.answerOldest (result); }

    /** Answers the oldest open alert by the text of one of its buttons. */
    bool answer (const juce::String& buttonText)
    {
        if (open.size() == 0)
            return false;

        const auto& spec = shown[shown.size() - (size_t) open.size()];

        for (auto& b : spec.buttons)
            if (b.text == buttonText)
                return answer (b.result);

        return false;
    }

    int getNumOpen() const { return open.size(); }

    std::vector<AlertSpec> shown;
    int numTold = 0;
    std::optional<int> answerWith;
    juce::StringArray typedTexts;

private:
    std::vector<AlertSpec>::iterator findStanding (const AlertSpec& told)
    {
        return std::find_if (standing.begin(), standing.end(),
                             [&told] (const AlertSpec& notice)
                             { return notice.title == told.title && notice.message == told.message; });
    }

    std::vector<AlertSpec> standing; // the notices told and not taken back
    testing_support::OpenRequests<int> open;
    testing_support::HandedPart<Alerts> handed;
};
