#include "devices/BatteryReport.h"

#include "core/Alerts.h"

#include <iostream>

namespace
{
BatteryReport::Writer& installedWriter()
{
    static BatteryReport::Writer writer;
    return writer;
}
} // namespace

void BatteryReport::setWriter (Writer writer) { installedWriter() = std::move (writer); }

void BatteryReport::save()
{
    if (samples.empty())
    {
        Alerts::get().show ({ "Battery Report",
                              "There has not been any battery information received, so no report can be produced",
                              AlertSpec::Icon::none,
                              { { "OK", 0 } } },
                            nullptr);
        return;
    }

    if (auto& writer = installedWriter())
        writer (*this);
    else
        std::cerr << "Korvel: battery reports cannot be written by this build\n";
}
