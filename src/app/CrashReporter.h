#pragma once

#include <juce_core/juce_core.h>

class CrashReportingClient;

namespace ondo
{
class SettingsInterface;
}

/**
    Starts crash reporting when, and only when, the user has agreed to it
    (ConsentToCrashReports 2), and closes it at exit. The client itself is
    the platform's (CrashReportingClient); this class only configures it.
    A member of the application object; message thread.
*/
class CrashReporter
{
public:
    static constexpr int consentNotAsked = 0, consentDeclined = 1, consentGiven = 2;
    static constexpr int buildNumber = 336;

    /**
        Starts the client at once when the stored consent allows it. The
        client (the platform's own, or a test's) outlives the reporter.
    */
    CrashReporter (CrashReportingClient& clientToConfigure, ondo::SettingsInterface& settingsToRead);

    /** Closes the client when it was started. */
    ~CrashReporter();

    /** Starts the client when consent is 2 and it is not running yet; any number of calls are safe. */
    void initialise();

    /** Whether the client reported a successful start. */
    bool isStarted() const noexcept { return started; }

    /** "Korvel-linux@2.0.5 (336)": the product, the platform, the version and the build. */
    static juce::String getReleaseText();

    /** "Crash Logs" in the program's folder of the user's application data. */
    static juce::File getDatabaseFolder();

    /** The service's project address the client is given (nothing is sent on this platform). */
    static juce::String getEndpoint();

private:
    CrashReportingClient& client;
    ondo::SettingsInterface& settings;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (CrashReporter)
};
