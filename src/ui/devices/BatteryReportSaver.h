#pragma once

#include "devices/BatteryReport.h"

class Engine;

/**
    Saves a glove's battery report as the windows do: the table and the page
    written to the temporary folder, then a save dialog for the archive. The
    program provides one to its engine, so that every glove's report
    saves this way, asking through that engine's file choosers.
*/
class BatteryReportSaver final : public BatteryReport::Writer
{
public:
    explicit BatteryReportSaver (Engine& engineToAsk) noexcept : engine (engineToAsk) {}

    void write (BatteryReport& report) override { save (report); }

    /**
        Writes the report's files and asks where the archive goes; cancelling
        writes no archive. An archive that cannot be written is told on the engine's alerts.
    */
    void save (BatteryReport& report);

private:
    Engine& engine;
};
