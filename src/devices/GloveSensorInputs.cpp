#include "devices/GloveSensorInputs.h"

#include "core/DeviceEventSignal.h"
#include "devices/Device.h"
#include "devices/PostureClassifier.h"
#include "devices/SensorCalibration.h"

#include <cmath>

GloveSensorInputs::GloveSensorInputs (Device& d, PostureClassifier& c, SensorCalibration& cal, Layout l)
    : device (d),
      classifier (c),
      calibration (cal),
      layout (l)
{
}

bool GloveSensorInputs::processFlex (juce::Array<float>& values)
{
    if (values.size() != GloveInputs::numFlexSensors)
        return false;

    // One value that is not finite would spoil a calibration for good and reach the engine: the frame goes.
    for (const auto v : values)
        if (! std::isfinite (v))
            return false;

    for (int i = 0; i < GloveInputs::numFlexSensors; ++i)
        rawFlex[(size_t) i].store (values.getUnchecked (i));

    // Postures are learnt from the raw values, so that a new calibration does not spoil a training set.
    classifier.setFeatures (values);
    calibration.update (values);

    {
        // The frame's inputs wake the device thread once, before the posture is worked out.
        const DeviceEventSignal::Batch oneWake;
        std::array<Device::InputValue, GloveInputs::numFlexSensors + 1> frame;
        float sum = 0.0f;

        for (int i = 0; i < GloveInputs::numFlexSensors; ++i)
        {
            const auto v = values.getUnchecked (i);
            frame[(size_t) i] = { layout.firstFlexInput + i, v };
            calibratedFlex[(size_t) i].store (v);
            sum += v;
        }

        frame.back() = { layout.flexAverageInput, sum * 0.125f };
        device.setInputValues (frame);
        flexAverage.store (sum * 0.125f);
    }

    const auto answer = classifier.classifyCurrentFeatures();

    if (answer != PostureClassifier::unchanged)
    {
        posture.store (answer);
        GloveInputs::setOneHot (device, layout.firstPostureInput, GloveInputs::numPostures, answer);
    }

    return true;
}

bool GloveSensorInputs::setOrientation (float newPitch, float newRoll, float newYaw) noexcept
{
    // A sample that is not a number (or infinite) has no orientation: the previous one stands.
    if (! std::isfinite (newPitch) || ! std::isfinite (newRoll) || ! std::isfinite (newYaw))
        return false;

    const DeviceEventSignal::Batch oneWake;
    const Device::InputValue orientation[] { { layout.pitchInput, newPitch },
                                             { layout.rollInput, newRoll },
                                             { layout.yawInput, newYaw } };
    device.setInputValues (orientation);
    pitch.store (newPitch);
    roll.store (newRoll);
    yaw.store (newYaw);

    const auto palm = palmDirectionForRoll (newRoll);

    if (palmDirection.exchange (palm) != palm)
        GloveInputs::setOneHot (device, layout.firstPalmInput, GloveInputs::numPalmDirections, palm);

    return true;
}

void GloveSensorInputs::forgetReportedStates() noexcept
{
    classifier.forgetLastPosture();
    palmDirection.store (-1);
}

int GloveSensorInputs::palmDirectionForRoll (float r) noexcept
{
    enum
    {
        left = 0,
        right = 1,
        down = 2,
        up = 3
    };

    const auto scaled = r * -8.0f;

    // Beyond one turn either way every roll is "up"; checking first keeps the conversion to int defined.
    if (! (std::abs (scaled) <= 16.0f))
        return up;

    switch (-(int) scaled - 1)
    {
        case 0:
        case 1: return right;
        case 2:
        case 3: return down;
        case 4:
        case 5: return left;
        default: return up;
    }
}
