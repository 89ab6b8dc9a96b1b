#pragma once

/**
    How the firmware update waits for the glove to restart into its boot
    loader: the system's sleep on the calling thread, unless a test installs
    its own. Installed for the whole process, as the boot-loader host's
    seams are: the update also runs in a test program without an engine.
*/
class FirmwareUpdatePause
{
public:
    virtual ~FirmwareUpdatePause() = default;

    virtual void pause (int milliseconds) = 0;

    /** The pause in use: the system's, unless a test installed its own. */
    static FirmwareUpdatePause& get() noexcept;
    static void install (FirmwareUpdatePause* pauseToUse) noexcept;
};
