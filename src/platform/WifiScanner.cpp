/*
 * Asks NetworkManager over the system D-Bus for its devices, keeps the Wi-Fi ones and turns each
 * of their access points into a name, a level and a channel. scan() drives this on one connection,
 * opened by the first scan and kept for later ones. Any D-Bus error but a refused scan request
 * ends the scan with an empty list and drops the connection, so that the next scan starts afresh.
 */
#include "platform/WifiScanner.h"

#include <juce_core/juce_core.h>
#include <sdbus-c++/sdbus-c++.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
// Serves both as the service's bus name and as the interface of its manager object.
constexpr auto networkManager = "org.freedesktop.NetworkManager";
constexpr auto managerPath = "/org/freedesktop/NetworkManager";
constexpr auto deviceInterface = "org.freedesktop.NetworkManager.Device";
constexpr auto wirelessInterface = "org.freedesktop.NetworkManager.Device.Wireless";
constexpr auto accessPointInterface = "org.freedesktop.NetworkManager.AccessPoint";
constexpr auto propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr unsigned int wifiDeviceType = 2;

// A bus peer that does not answer must not hold up closing the window that waits for the scan.
constexpr std::chrono::milliseconds callTimeout { 2000 };

using Properties = std::map<std::string, sdbus::Variant>;

// Fetches an interface's properties in one call. An error, or no answer within callTimeout,
// throws; scan() catches it.
Properties getAll (sdbus::IProxy& proxy, const char* interface)
{
    Properties properties;
    proxy.callMethod ("GetAll")
        .onInterface (propertiesInterface)
        .withTimeout (callTimeout)
        .withArguments (std::string (interface))
        .storeResultsTo (properties);
    return properties;
}

// T must be the property's exact D-Bus type: the strength is a byte, so asking for it as an int
// would give the fallback, just as an absent property does.
template <typename T>
T valueOf (const Properties& properties, const char* name, T fallback)
{
    const auto found = properties.find (name);

    if (found == properties.end() || ! found->second.containsValueOfType<T>())
        return fallback;

    return found->second.get<T>();
}
} // namespace

// Opening the connection throws when the bus is out of reach; the scanner's pointer then stays
// null and the next scan tries again.
struct NetworkManagerWifiScanner::Bus
{
    std::unique_ptr<sdbus::IConnection> connection = sdbus::createSystemBusConnection();
};

WifiScanner& WifiScanner::system() noexcept
{
    static NetworkManagerWifiScanner systemOwn;
    return systemOwn;
}

int WifiScanner::channelOfFrequency (unsigned int megahertz) noexcept
{
    // Channel 14 lies 12 MHz above channel 13, off the 5 MHz grid, so the formula below cannot
    // give it.
    if (megahertz == 2484)
        return 14;

    // 2412 MHz gives 1 and 2472 gives 13; 2413 is off the grid and ends at 0. The range test comes
    // first because the unsigned subtraction would wrap below 2407.
    if (megahertz >= 2412 && megahertz <= 2472 && (megahertz - 2407) % 5 == 0)
        return (int) (megahertz - 2407) / 5;

    // 5180 MHz gives 36.
    if (megahertz >= 5160 && megahertz <= 5885 && megahertz % 5 == 0)
        return (int) (megahertz - 5000) / 5;

    return 0;
}

int WifiScanner::signalLevelOfStrength (int percent) noexcept
{
    // 70 percent gives -65 dBm; 75 gives -62.5, which lround takes away from zero to -63.
    const auto clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return (int) std::lround (-100.0 + 0.5 * clamped);
}

// Defaulted here, where Bus is a complete type: the unique_ptr could not destroy it from the
// header's forward declaration.
NetworkManagerWifiScanner::NetworkManagerWifiScanner() = default;
NetworkManagerWifiScanner::~NetworkManagerWifiScanner() = default;

std::vector<WifiNetworkInfo> NetworkManagerWifiScanner::scan()
{
    // Held for the whole scan, since the connection and toldUnavailable are shared; a second
    // caller waits for the first to finish.
    const std::lock_guard<std::mutex> scoped (lock);
    std::vector<WifiNetworkInfo> networks;

    try
    {
        if (bus == nullptr)
            bus = std::make_unique<Bus>();

        auto manager = sdbus::createProxy (*bus->connection, networkManager, managerPath);
        std::vector<sdbus::ObjectPath> devices;
        manager->callMethod ("GetDevices")
            .onInterface (networkManager)
            .withTimeout (callTimeout)
            .storeResultsTo (devices);

        for (const auto& devicePath : devices)
        {
            auto device = sdbus::createProxy (*bus->connection, networkManager, devicePath);

            if (valueOf<uint32_t> (getAll (*device, deviceInterface), "DeviceType", 0) != wifiDeviceType)
                continue;

            // A scan asked for too soon is refused; the access points last heard still answer.
            try
            {
                device->callMethod ("RequestScan")
                    .onInterface (wirelessInterface)
                    .withTimeout (callTimeout)
                    .withArguments (Properties {});
            }
            catch (const sdbus::Error&)
            {
            }

            std::vector<sdbus::ObjectPath> accessPoints;
            device->callMethod ("GetAllAccessPoints")
                .onInterface (wirelessInterface)
                .withTimeout (callTimeout)
                .storeResultsTo (accessPoints);

            for (const auto& accessPointPath : accessPoints)
            {
                auto accessPoint = sdbus::createProxy (*bus->connection, networkManager, accessPointPath);
                const auto properties = getAll (*accessPoint, accessPointInterface);
                const auto ssid = valueOf<std::vector<uint8_t>> (properties, "Ssid", {});

                WifiNetworkInfo network;
                network.ssid.assign (ssid.begin(), ssid.end());

                // A name is any 32 bytes; what is not UTF-8 is shown with its other bytes replaced.
                if (! juce::CharPointer_UTF8::isValidString (network.ssid.c_str(), (int) network.ssid.size()))
                    for (auto& c : network.ssid)
                        if ((unsigned char) c >= 0x80)
                            c = '?';
                network.signalLevel = signalLevelOfStrength (valueOf<uint8_t> (properties, "Strength", 0));
                network.channel = channelOfFrequency (valueOf<uint32_t> (properties, "Frequency", 0));
                // One entry for each access point: a network with three of them is listed three
                // times.
                networks.push_back (std::move (network));
            }
        }

        toldUnavailable = false;
    }
    catch (const std::exception& e)
    {
        // Told once, not at every scan, while NetworkManager stays out of reach.
        if (! toldUnavailable)
            std::cerr << "Korvel: Wi-Fi networks cannot be read from NetworkManager: " << e.what() << "\n";

        toldUnavailable = true;
        // The proxies that use this connection were locals of the try block, so they are already
        // gone when it closes.
        bus = nullptr;
        networks.clear();
    }

    return networks;
}
