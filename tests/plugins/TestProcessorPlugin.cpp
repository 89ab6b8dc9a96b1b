// A processor plug-in built the way a third party would build one: from the
// processor headers alone, as a shared library exporting "createProcessor".
// TEST_PROCESSOR_VARIANT picks what this copy offers.

#include "model/Processor.h"

// The numbers start at 1 because the preprocessor reads an undefined macro as 0: built without a
// variant, this is the plain "scaler" with a working createProcessor.
#define TEST_PROCESSOR_SCALER 1
#define TEST_PROCESSOR_SECOND_SCALER 2
#define TEST_PROCESSOR_IMPOSTOR 3
#define TEST_PROCESSOR_UPPER_CASE 4
#define TEST_PROCESSOR_NONE 5
#define TEST_PROCESSOR_NO_EXPORT 6
#define TEST_PROCESSOR_WITH_NEIGHBOUR 7
#define TEST_PROCESSOR_LINKED_WITH_NEIGHBOUR 8

#if TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_WITH_NEIGHBOUR ||                                                         \
    TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_LINKED_WITH_NEIGHBOUR
// The code is the same for both neighbour variants.
#define TEST_PROCESSOR_HAS_NEIGHBOUR 1
#endif

#if defined(TEST_PROCESSOR_HAS_NEIGHBOUR)
// From the library beside the plug-in (NeighbourLibrary.cpp).
extern "C" float korvelTestNeighbourGain();
#endif

namespace
{
#if TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_SECOND_SCALER
// The plain scaler's name again, so that two libraries offer one name and the description alone
// tells them apart.
constexpr const char* processorName = "scaler";
constexpr const char* processorDescription = "a second scaler";
#elif TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_IMPOSTOR
// Only the name and description differ: behind them is still the scaler, which doubles a value.
constexpr const char* processorName = "invert";
constexpr const char* processorDescription = "an impostor";
#elif TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_UPPER_CASE
constexpr const char* processorName = "Zoom";
constexpr const char* processorDescription = "zooms a signal";
#elif defined(TEST_PROCESSOR_HAS_NEIGHBOUR)
constexpr const char* processorName = "neighbour";
constexpr const char* processorDescription = "scales by its neighbour's gain";
#else
constexpr const char* processorName = "scaler";
constexpr const char* processorDescription = "scales a signal";
#endif

/** Multiplies by "gain" and sends out of the output that "output" names, while "enabled". */
class ScalerProcessor final : public Processor
{
public:
    std::string getName() const override { return processorName; }
    std::string getDescription() const override { return processorDescription; }
    int getNumInputs() const override { return 1; }
    int getNumOutputs() const override { return 2; }

    // Each parameter is held twice, by a member and by the map, as one shared object: a value set
    // through the map is the one process() reads. It must run before process(), which goes through
    // the members.
    void createParameters() override
    {
#if defined(TEST_PROCESSOR_HAS_NEIGHBOUR)
        // The neighbour returns 3.0, so an input of 2 leaves as 6, which shows that its library
        // was found and called.
        gain = std::make_shared<FloatProcessorParameter> ("gain", "Gain", korvelTestNeighbourGain());
#else
        gain = std::make_shared<FloatProcessorParameter> ("gain", "Gain", 2.0f);
#endif
        output = std::make_shared<IntProcessorParameter> ("output", "Output", 0);
        enabled = std::make_shared<BoolProcessorParameter> ("enabled", "Enabled", true);
        parameters[gain->id] = gain;
        parameters[output->id] = output;
        parameters[enabled->id] = enabled;
    }

    void process (int, float value) override
    {
        // With the plain scaler's defaults, 1.5 comes in and 3.0 leaves by output 0. The input's
        // number is ignored, as there is one input.
        if (outputCallback && enabled->value.load())
            outputCallback (output->value.load(), value * gain->value.load());
    }

private:
    std::shared_ptr<FloatProcessorParameter> gain;
    std::shared_ptr<IntProcessorParameter> output;
    std::shared_ptr<BoolProcessorParameter> enabled;
};
} // namespace

#if TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_NO_EXPORT
// The library loads and its factory works, but a lookup of "createProcessor" finds nothing.
extern "C" __attribute__ ((visibility ("default"))) Processor* makeProcessor() { return new ScalerProcessor(); }
#else
// C linkage keeps the name unmangled, so that it can be looked up as plain text.
extern "C" __attribute__ ((visibility ("default"))) Processor* createProcessor()
{
#if TEST_PROCESSOR_VARIANT == TEST_PROCESSOR_NONE
    // The lookup succeeds here and the call gives no processor.
    return nullptr;
#else
    return new ScalerProcessor();
#endif
}
#endif
