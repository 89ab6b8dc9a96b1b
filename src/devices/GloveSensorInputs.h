#pragma once

#include "devices/GloveInputs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class Device;
class PostureClassifier;
class SensorCalibration;

/**
    What every glove generation makes of a frame of its eight flex sensors
    and of an orientation: the flex, average, posture, orientation and palm
    tilt inputs, and the latest values for the user interface. One
    implementation, so that the gloves cannot drift apart in it. Fed from the
    glove's one receive thread; the getters may be read on any thread.
*/
class GloveSensorInputs
{
public:
    /** Where the glove's table puts the inputs this sets. */
    struct Layout
    {
        int pitchInput, rollInput, yawInput, firstPostureInput, firstFlexInput, flexAverageInput, firstPalmInput;
    };

    GloveSensorInputs (Device& device, PostureClassifier& classifier, SensorCalibration& calibration, Layout layout);

    /**
        Classifies the raw values, calibrates them in place and sets the flex,
        average and posture inputs. A frame of any other size than eight, or
        with a value that is not finite (which would spoil a calibration for
        good), is dropped: false.
    */
    bool processFlex (juce::Array<float>& values);

    /** Sets the orientation inputs (each normalised to 0..1) and the palm tilt; a value not finite drops them: false.
     */
    bool setOrientation (float pitch, float roll, float yaw) noexcept;

    float getRawFlex (int sensor) const noexcept { return rawFlex[(size_t) sensor].load(); }
    float getCalibratedFlex (int sensor) const noexcept { return calibratedFlex[(size_t) sensor].load(); }
    float getFlexAverage() const noexcept { return flexAverage.load(); }
    float getPitch() const noexcept { return pitch.load(); }
    float getRoll() const noexcept { return roll.load(); }
    float getYaw() const noexcept { return yaw.load(); }
    int getPalmDirection() const noexcept { return palmDirection.load(); }
    int getPosture() const noexcept { return posture.load(); }

    /** The next frames report the posture and the palm tilt whatever they were. Any thread. */
    void forgetReportedStates() noexcept;

    /** The palm tilt a normalised roll gives: 0 left, 1 right, 2 down, 3 up. */
    static int palmDirectionForRoll (float roll) noexcept;

private:
    Device& device;
    PostureClassifier& classifier;
    SensorCalibration& calibration;
    const Layout layout;

    std::array<std::atomic<float>, GloveInputs::numFlexSensors> rawFlex {}, calibratedFlex {};
    std::atomic<float> flexAverage { 0.0f }, pitch { 0.0f }, roll { 0.0f }, yaw { 0.0f };
    std::atomic<int> palmDirection { -1 }, posture { -1 };

    JUCE_DECLARE_NON_COPYABLE (GloveSensorInputs)
};
