#pragma once

/**
    What a device kind's plain tile (PlainDeviceComponent) shows: its connect
    button, its battery meter and its icon's share of the icon area.
*/
struct PlainTileLayout
{
    bool showConnectButton = false, showBatteryMeter = false;
    float iconScale = 0.85f;
};
