#include "ui/devices/WindowDeviceUserInterface.h"

#include "ui/WindowAlerts.h"

void WindowDeviceUserInterface::showCalibrationWindow (const AlertSpec& window, std::function<void()> onClosed)
{
    WindowAlerts().show (window,
                         [onClosed = std::move (onClosed)] (int)
                         {
                             if (onClosed)
                                 onClosed();
                         });
}
