#include "ui/devices/BatteryReportSaver.h"

#include "core/Alerts.h"
#include "core/Engine.h"
#include "core/UnsavedWork.h"
#include "platform/RuleChecks.h"
#include "ui/FileChoosers.h"
#include "ui/look/ThemeColours.h"

#include <iostream>

void BatteryReportSaver::save (BatteryReport& report)
{
    // Still written here: a report of some kilobytes, in the program's temporary folder.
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
        [html, csv, &engine = engine] (const juce::File& chosen)
        {
            if (chosen == juce::File())
                return;

            // Written by the chosen folder's worker: a place on a disk that does not answer holds up no window. The
            // engine stays for the answer: the poster drops it once the engine has gone.
            engine.getUnsavedWork().getFileWork().run (
                chosen.getParentDirectory(),
                [html, csv, chosen, &engine, post = engine.getMessageThreadPoster()]
                {
                    post (
                        [chosen, &engine, written = BatteryReport::writeArchive (chosen, html, csv)]
                        {
                            if (written.wasOk())
                                return;

                            // Said to the user, who would otherwise look for a report that is not there.
                            std::cerr << "Korvel: the battery report could not be saved as " << chosen.getFullPathName()
                                      << ": " << written.getErrorMessage() << "\n";
                            engine.getAlerts().show (
                                { "Battery Report",
                                  "The battery report could not be saved as \"" + chosen.getFullPathName() +
                                      "\": " + written.getErrorMessage() + ". Please choose another place to save it.",
                                  AlertSpec::Icon::warning,
                                  { { "OK", 0 } } },
                                nullptr);
                        });
                });
        });
}
