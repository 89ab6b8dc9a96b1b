// mocap-sender: the upper-body inertial mocap on 127.0.0.1, for trying the
// device without the garment. Sends a pose turning its head to the port given
// (5000 by default) 50 times a second.

#include "support/SimulatedMocapSender.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    const auto port = argc > 1 ? std::atoi (argv[1]) : 5000;
    SimulatedMocapSender sender (port);
    std::cout << "Sending poses to 127.0.0.1:" << port << std::endl;

    for (int frame = 0;; ++frame)
    {
        sender.send (SimulatedMocapSender::fullPose (90.0 * std::sin (frame * 0.02)));
        juce::Thread::sleep (20);
    }
}
