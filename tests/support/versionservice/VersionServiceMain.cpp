// The version service on this computer, for trying Korvel's update check by hand:
//   version-service-sim [latest version] [port]
// then set VersionServiceAddress in Korvel's settings to the address it prints.

#include "support/VersionService.h"

#include <iostream>

int main (int argc, char** argv)
{
    const juce::String latest = argc > 1 ? argv[1] : "2.0.5";
    const int port = argc > 2 ? juce::String (argv[2]).getIntValue() : 8765;

    VersionService service (latest, port);

    if (service.getAddress().isEmpty())
    {
        std::cerr << "Port " << port << " of 127.0.0.1 could not be taken." << std::endl;
        return 1;
    }

    std::cout << "Answering \"" << latest << "\" at " << service.getAddress()
              << "/api/korvel_version/ until Return is pressed." << std::endl;
    std::cin.get();
    return 0;
}
