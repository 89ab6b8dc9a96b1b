/*
 * Builds the address of the version service from the settings, fetches its answer and weighs it
 * against the running version. The check ends in one of three ways: no connection, a version that
 * can't be parsed, or a finished comparison. Only the last sets comparisonDone; the other two
 * return the result's defaults, so a caller must read that flag before relying on isLatestVersion.
 * Messages are put into the result, not shown here.
 */
#include "app/VersionCheck.h"

#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/VersionNumber.h"

namespace
{
const juce::String defaultServiceAddress = "https://korvel.app";
const juce::String servicePath = "/api/korvel_version/";

AlertSpec messageAlert (const juce::String& title, const juce::String& message)
{
    AlertSpec spec;
    spec.title = title;
    spec.message = message;
    spec.buttons = { { "OK", 0 } };
    return spec;
}

/** Whether the latest version is later than the current one, compared major first. */
bool isNewer (const VersionNumber& latest, const VersionNumber& current)
{
    // A part decides as soon as it differs: latest 1.9.9 against current 2.0.0 ends here with
    // false, and the larger minor is never looked at.
    if (current.major != latest.major)
        return current.major < latest.major;

    if (current.minor != latest.minor)
        return current.minor < latest.minor;

    return current.patch < latest.patch;
}
} // namespace

juce::URL VersionCheck::getServiceUrl (const ApplicationSettings& settings)
{
    auto address = defaultServiceAddress;

    // A setting of nothing but spaces counts as unset and leaves the default in place.
    if (const auto stored = settings.getText (IDs::VersionServiceAddress).trim(); stored.isNotEmpty())
        address = stored;

    return juce::URL (address.trimCharactersAtEnd ("/") + servicePath);
}

VersionCheckResult VersionCheck::checkLatestVersion (const juce::URL& service, const juce::String& currentVersion,
                                                     bool showMessages)
{
    constexpr auto title = "Korvel Latest Version";

    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withNumRedirectsToFollow (maxRedirects);
    auto stream = service.createInputStream (options);

    VersionCheckResult result;

    if (stream == nullptr)
    {
        if (showMessages)
            result.message = messageAlert (title, "Unable to check for the latest version of Korvel at this time.");

        return result;
    }

    juce::MemoryOutputStream answer;
    // Reading stops at the limit, so an endless answer can't fill the memory.
    answer.writeFromInputStream (*stream, maxAnswerBytes);
    const auto latestVersion = answer.toUTF8(); // as received: a line break at its end makes it invalid

    const auto current = parseVersionString (currentVersion);
    const auto latest = parseVersionString (latestVersion);

    if (! current.valid || ! latest.valid)
    {
        if (showMessages)
            result.message = messageAlert (
                title,
                "One of the version strings was invalid so could not compare the latest version to current one.");

        return result;
    }

    const bool newerExists = isNewer (latest, current);
    // A running version ahead of the service's counts as the latest too: current 1.3.0 against
    // latest 1.2.9 gives true.
    result.isLatestVersion = ! newerExists;
    result.comparisonDone = true;

    if (showMessages)
    {
        if (newerExists)
            result.message = messageAlert ("Please Update Korvel",
                                           "There is a newer version of Korvel.\n\nYour Version: " + currentVersion +
                                               "\n\nLatest Version: " + latestVersion);
        else
            result.message = messageAlert (title, "You have the latest version of Korvel available");
    }

    return result;
}
