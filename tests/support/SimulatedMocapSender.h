#pragma once

#include <juce_core/juce_core.h>

/**
    The upper-body inertial mocap on 127.0.0.1: sends one JSON text per
    datagram to the device's port (5000 in the product, a free one in tests).
    mocap-sender runs it for a person.
*/
class SimulatedMocapSender
{
public:
    explicit SimulatedMocapSender (int devicePort) : port (devicePort) { socket.bindToPort (0, "127.0.0.1"); }

    void send (const juce::String& text)
    {
        const auto utf8 = text.toRawUTF8();
        socket.write ("127.0.0.1", port, utf8, (int) std::strlen (utf8));
    }

    /** A datagram with every part of the pose, the neck turned by the angle. */
    static juce::String fullPose (double neckGamma = 0.0)
    {
        return R"({"neck": {"alpha": 0, "beta": 0, "gamma": )" + juce::String (neckGamma) +
               R"(}, "torso": {"alpha": 10, "beta": 0, "gamma": 0},
                   "left_shoulder": {"alpha": 0, "beta": 0, "gamma": 0},
                   "right_shoulder": {"alpha": 0, "beta": 0, "gamma": 0},
                   "left_elbow": {"alpha": 90, "gamma": 0}, "right_elbow": {"alpha": 90, "gamma": 0},
                   "left_hand_xyz": [0.1, 0.2, 0.8], "right_hand_xyz": [0.3, 0.2, 0.4],
                   "left_hand_distance": 0.2, "right_hand_distance": 0.7, "hands_distance": 0.5,
                   "left_glove": [1, 0, 0, 0], "right_glove": [1, 0, 0, 0]})";
    }

private:
    int port;
    juce::DatagramSocket socket;
};
