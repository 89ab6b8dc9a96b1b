#pragma once

#include "core/Alerts.h"

#include <juce_core/juce_core.h>

#include <optional>

class ApplicationSettings;

/** What a version check found: whether the running version is the latest, and whether a comparison was made at all. */
struct VersionCheckResult
{
    bool isLatestVersion = true; // also true whenever no comparison could be made
    bool comparisonDone = false;
    std::optional<AlertSpec> message; // what to tell the user, when messages were asked for
};

/**
    Asks the maker's web service for the latest version of the program and
    compares it with the running one. The request blocks its caller, so it
    runs on the shell's background worker, never on the message thread; what
    it shows the user, it shows as alerts posted to the message thread.
*/
namespace VersionCheck
{
/** The service's address: the setting VersionServiceAddress (scheme and host, the maker's by default) and the fixed
 * path. Message thread. */
juce::URL getServiceUrl (const ApplicationSettings& settings);

/**
    Fetches the latest version's text from the service and compares it with
    the current one. With showMessages the result carries the outcome as an
    alert to show; without, it carries none. Any thread.
*/
VersionCheckResult checkLatestVersion (const juce::URL& service, const juce::String& currentVersion, bool showMessages);

constexpr int connectionTimeoutMs = 3000;
constexpr int maxRedirects = 5;

/** The most of an answer that is read; a version text is a few bytes. */
constexpr int maxAnswerBytes = 4096;
} // namespace VersionCheck
