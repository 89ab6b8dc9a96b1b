#pragma once

#include "devices/BatteryReport.h"

class Alerts;
class Engine;

/**
    Saves a glove's battery report as the windows do: the table and the page
    written to the temporary folder, then a save dialog for the archive. The
    program hands one to its engine's behaviour, so that every glove's report
    saves this way.
*/
struct BatteryReportSaver final : public BatteryReport::Writer
{
    /** A saver that tells a failed save on the alerts of the engine. */
    explicit BatteryReportSaver (Engine& engineToUse) noexcept : engine (engineToUse) {}

    void write (BatteryReport& report) override;

    /**
        Writes the report's files and asks where the archive goes; cancelling
        writes no archive. An archive that cannot be written is told on the alerts.
    */
    static void save (BatteryReport& report, Alerts& alerts);

private:
    Engine& engine;
};
