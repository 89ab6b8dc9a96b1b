#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

/** One Wi-Fi network heard by the computer. */
struct WifiNetworkInfo
{
    std::string ssid;
    int signalLevel = -100; // dBm
    int channel = 0;        // 0 when the frequency is on no 2.4 or 5 GHz channel
};

/**
    Lists the Wi-Fi networks around the computer: the system's, read from
    NetworkManager, unless the engine was handed another. scan() blocks and may
    take a while; it runs on a thread of the caller's, never the message
    thread, and answers an empty list when no Wi-Fi can be read.
*/
class WifiScanner
{
public:
    virtual ~WifiScanner() = default;

    virtual std::vector<WifiNetworkInfo> scan() = 0;

    /** The system's own, read from NetworkManager, which an engine uses unless its seams were handed another. */
    static WifiScanner& system() noexcept;

    /** The channel of a frequency in MHz: 1-14 for 2.4 GHz, 32-177 for 5 GHz, else 0. */
    static int channelOfFrequency (unsigned int megahertz) noexcept;

    /**
        The signal level in dBm of a NetworkManager strength (percent), on the
        scale the analyser shows levels by (-100 to -50 dBm onto 0 to 100), so
        that a network is shown at the strength the system gives it.
    */
    static int signalLevelOfStrength (int percent) noexcept;
};

/** The access points of every Wi-Fi device that NetworkManager knows, on the system bus. */
class NetworkManagerWifiScanner final : public WifiScanner
{
public:
    NetworkManagerWifiScanner();
    ~NetworkManagerWifiScanner() override;

    std::vector<WifiNetworkInfo> scan() override;

private:
    struct Bus;

    std::mutex lock; // scanning windows may each have a thread
    std::unique_ptr<Bus> bus;
    bool toldUnavailable = false;
};
