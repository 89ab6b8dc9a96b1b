#pragma once

/**
    Marks a node whose signal the editors' signal displays can show; the
    address of this base identifies the node in the SignalMonitor.
*/
class SignalSource
{
};
