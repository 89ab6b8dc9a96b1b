#pragma once

#include "devices/BatteryReport.h"

/**
    Saves a glove's battery report as the windows do: the table and the page
    written to the temporary folder, then a save dialog for the archive.
*/
struct BatteryReportSaver
{
    /** Writes the report's files and asks where the archive goes; cancelling writes no archive. */
    static void save (BatteryReport& report);

    /** Makes every glove's report save this way. */
    static void install();
};
