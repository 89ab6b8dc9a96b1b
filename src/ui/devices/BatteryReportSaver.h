#pragma once

#include "devices/BatteryReport.h"

/**
    Saves a glove's battery report as the windows do: the table and the page
    written to the temporary folder, then a save dialog for the archive. The
    program hands one to its engine's behaviour, so that every glove's report
    saves this way.
*/
struct BatteryReportSaver final : public BatteryReport::Writer
{
    void write (BatteryReport& report) override { save (report); }

    /** Writes the report's files and asks where the archive goes; cancelling writes no archive. */
    static void save (BatteryReport& report);
};
