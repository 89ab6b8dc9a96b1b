#pragma once

#include "model/Processor.h"

/**
    The built-in processor "invert": turns a signal in the MIDI value range
    upside down, 127 - value (the range mapping inputs send by default), never
    below its "Min Value". With "Active" off the signal passes unchanged, so a
    performer can bypass it without re-patching.
*/
class InvertProcessor final : public Processor
{
public:
    static constexpr float rangeTop = 127.0f;

    std::string getName() const override { return "invert"; }
    std::string getDescription() const override { return "inverts a signal"; }
    int getNumInputs() const override { return 1; }
    int getNumOutputs() const override { return 1; }

    void createParameters() override;
    void process (int inputIndex, float value) override;

private:
    // Kept apart from the map so that process() needs no lookup on the device thread.
    std::shared_ptr<FloatProcessorParameter> minValue;
    std::shared_ptr<BoolProcessorParameter> active;
};
