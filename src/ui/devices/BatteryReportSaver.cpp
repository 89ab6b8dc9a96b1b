#include "ui/devices/BatteryReportSaver.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "platform/RuleChecks.h"
#include "ui/FileChoosers.h"
#include "ui/look/ThemeColours.h"

#include <iostream>

void BatteryReportSaver::save (BatteryReport& report)
{
    // Still written here, as below: a report of some kilobytes, in the program's temporary folder.
    const ThreadChecks::MessageThreadFileWork writtenHere;
    const auto baseName = BatteryReport::createFileName();
    const auto temporary = BatteryReport::makeTemporaryFolder();
    const auto html = report.createHtml (baseName, ArgbColour (getColourForId (42).getARGB()), temporary);
    const auto csv = report.writeCsv (baseName, temporary);

    FileChooserSpec spec;
    spec.title = "Where would you like to save the file?";
    // A fresh home has no Desktop: the chooser then offers the name in the home folder.
    spec.initialLocation =
        juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (baseName + ".zip");
    spec.wildcard = "*.zip";
    spec.saving = true;
    spec.warnAboutOverwriting = true;

    // The files are written already: the archive needs only their names, not the report.
    FileChoosers::of (engine).choose (
        spec,
        [html, csv, &alerts = engine.getAlerts()] (const juce::File& chosen)
        {
            if (chosen == juce::File())
                return;

            // Still written here: the report's archive, where the user has just chosen.
            const ThreadChecks::MessageThreadFileWork archivedHere;
            const auto written = BatteryReport::writeArchive (chosen, html, csv);

            if (written.wasOk())
                return;

            // Said to the user, who would otherwise look for a report that is not there.
            std::cerr << "Korvel: the battery report could not be saved as " << chosen.getFullPathName() << ": "
                      << written.getErrorMessage() << "\n";
            alerts.show ({ "Battery Report",
                           "The battery report could not be saved as \"" + chosen.getFullPathName() +
                               "\": " + written.getErrorMessage() + ". Please choose another place to save it.",
                           AlertSpec::Icon::warning,
                           { { "OK", 0 } } },
                         nullptr);
        });
}
