#pragma once

#include <cstdint>

/** What a test hands the simulated runtime: the hand as it is, which the runtime lays out in its own records. */
namespace leapsim
{
struct Point
{
    float x = 0, y = 0, z = 0;
};

/** A rotation as a quaternion, w last. */
struct Turn
{
    float x = 0, y = 0, z = 0, w = 1;
};

struct HandPose
{
    std::uint32_t kind = 0; // 0 left, 1 right
    float pinch = 0, grab = 0;
    Point palm, velocity; // millimetres and millimetres a second
    Turn orientation;
    Point joints[5][5]; // thumb to little finger: the wrist end of each finger's first bone, then each bone's far end
};
} // namespace leapsim

/**
    What the simulated hand-tracking runtime (libLeapC.so of the tests)
    offers besides the runtime's own calls: tests script the events its
    connection delivers and read back the calls it received. Without a
    script, as when a person runs the program on it, it connects, reports a
    device and streams a synthetic hand with camera images by itself.
*/
extern "C"
{
    /** Empties the queue and the call log; scripted 1: only pushed events, 0: the synthetic stream. */
    void KorvelLeapSim_reset (int scripted);

    void KorvelLeapSim_pushConnection (int connected);
    void KorvelLeapSim_pushDevice (std::uint32_t deviceId);
    void KorvelLeapSim_pushDeviceLost();
    void KorvelLeapSim_pushDeviceFailure (std::uint32_t status);
    void KorvelLeapSim_pushTracking (const leapsim::HandPose* hands, std::uint32_t numHands);
    /** Each camera's bytes are bytesPerPixel × width × height long; they are delivered behind an offset. */
    void KorvelLeapSim_pushImage (std::uint32_t bytesPerPixel, std::uint32_t width, std::uint32_t height,
                                  const std::uint8_t* camera0, const std::uint8_t* camera1);
    void KorvelLeapSim_pushLog (std::uint32_t severity, std::int64_t timestamp, const char* text);
    void KorvelLeapSim_pushLogEvents (std::uint32_t count, const std::uint32_t* severities,
                                      const std::int64_t* timestamps, const char* const* texts);
    void KorvelLeapSim_pushPolicy (std::uint32_t policy);
    void KorvelLeapSim_pushConfigChange (std::uint32_t requestId, int status);
    void KorvelLeapSim_pushConfigResponse (std::uint32_t requestId, std::int32_t value);
    /** An event of any type with a record of zeros (head pose, point mapping, image complete ...). */
    void KorvelLeapSim_pushBare (std::uint32_t type);

    /** Device opening fails; the second information read fails. */
    void KorvelLeapSim_setDeviceFailures (int openFails, int secondReadFails);

    /** 1 once every pushed event was taken and the poller is back waiting for the next, 0 on time-out. */
    int KorvelLeapSim_waitIdle (int timeoutMs);

    /**
        The calls received so far (polls left out), one a line: a name, and its
        arguments in brackets. A device opened with a handle other than the
        one its event carried shows as "LeapOpenDevice(wrong handle)".
    */
    const char* KorvelLeapSim_callLog();

    /** The serial number the simulated device reports. */
    const char* KorvelLeapSim_serial();
}
