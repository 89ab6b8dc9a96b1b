#include "app/CrashReporter.h"

#include "core/ApplicationVersion.h"
#include "core/ModelIDs.h"
#include "core/SettingsInterface.h"
#include "platform/CrashReportingClient.h"
#include "platform/UserFolders.h"

#include <iostream>

CrashReporter::CrashReporter (CrashReportingClient& clientToConfigure, ondo::SettingsInterface& settingsToRead)
    : client (clientToConfigure),
      settings (settingsToRead)
{
    initialise();
}

CrashReporter::~CrashReporter()
{
    if (started)
        client.close();
}

void CrashReporter::initialise()
{
    if (started)
        return;

    if (settings.getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString()) != consentGiven)
        return;

    client.newOptions();
    client.setEndpoint (getEndpoint().toStdString());

    const auto handler =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("crashpad_handler");

    client.setDatabasePath (getDatabaseFolder().getFullPathName().toStdString());
    client.setHandlerPath (handler.getFullPathName().toStdString());
    client.setRelease (getReleaseText().toStdString());
    client.setDebug (false);

    // Only a client that says it runs counts as started: one that failed is neither closed nor
    // taken for running, and a later call may try again.
    const auto result = client.init();
    started = result == 0;

    if (! started)
        std::cerr << "Korvel: crash reporting could not be started (" << result << ")." << std::endl;
}

juce::String CrashReporter::getReleaseText()
{
    return "Korvel-linux@" + getApplicationVersion() + " (" + juce::String (buildNumber) + ")";
}

juce::File CrashReporter::getDatabaseFolder() { return UserFolders::getKorvelFolder().getChildFile ("Crash Logs"); }

juce::String CrashReporter::getEndpoint()
{
    // The form the service expects (key @ ingest host / project id). No account's key is built in:
    // on this platform reports stay on the machine.
    return "https://00000000000000000000000000000000@crash-reports.invalid/0";
}
