#pragma once

#include "model/InputCombination.h"
#include "support/EngineTest.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

/**
    Records what an input combination tells its listeners as lines such as
    "event 0.5 @60", "end @310", "start @20", "move 0.25 @20" and "stop @130",
    with the manual clock's time in milliseconds since the recorder's origin.
*/
class RecordingCombinationListener : public InputCombination::Listener
{
public:
    explicit RecordingCombinationListener (Clock& clockToStampWith) : clock (clockToStampWith) {}

    void setOrigin (juce::uint32 originMs) { origin = originMs; }

    void movementInputReceived (const std::shared_ptr<InputCombination>&, float value) override { add ("move", value); }
    void movementStarted (const std::shared_ptr<InputCombination>&) override { add ("start"); }
    void movementEnded (const std::shared_ptr<InputCombination>&) override { add ("stop"); }
    void eventReceived (const std::shared_ptr<InputCombination>&, float value) override { add ("event", value); }
    void eventEnded (const std::shared_ptr<InputCombination>&) override { add ("end"); }

    std::vector<std::string> getLines() const
    {
        const std::lock_guard<std::mutex> l (lock);
        return lines;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> l (lock);
        lines.clear();
    }

private:
    void add (const char* what, std::optional<float> value = {})
    {
        auto line = juce::String (what);

        if (value.has_value())
            line << " " << juce::String (*value);

        line << " @" << (int) (clock.getMillisecondCounter() - origin);

        const std::lock_guard<std::mutex> l (lock);
        lines.push_back (line.toStdString());
    }

    Clock& clock;
    mutable std::mutex lock;
    std::vector<std::string> lines;
    juce::uint32 origin = 0;
};

/** An engine test with one test device and one input combination over its inputs. */
class CombinationTest : public EngineTest
{
public:
    struct Input
    {
        juce::Identifier input;
        DeviceInputType type;
        bool inverted = false;
        int deviceUniqueId = 0; // 0: the test device
    };

    /** A value for an input of the test device at a time since the origin. */
    struct Step
    {
        int ms;
        juce::Identifier input;
        float value;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    /** An INPUTCOMBINATION node naming the inputs (of the test device unless they say otherwise). */
    juce::ValueTree makeCombinationTree (const std::vector<Input>& inputs) const;

    /** Makes the INPUTCOMBINATION node, binds a fresh combination to it and lets registration finish. */
    void bind (const std::vector<Input>& inputs);

    /** Sets an input of the test device and lets the device thread deliver it. */
    void send (const juce::Identifier& input, float value);

    /** Moves the clock to the given time since the origin, then settles. */
    void at (int ms);

    /** Sends each step's value at its time. */
    void play (const std::vector<Step>& steps);

    int now() const { return (int) (clock.getMillisecondCounter() - origin); }

    bool isValid() const { return (bool) tree.getProperty ("Valid"); }

    std::shared_ptr<TestDevice> device;
    std::shared_ptr<InputCombination> combination;
    juce::ValueTree tree;
    RecordingCombinationListener recorder { clock };
    juce::uint32 origin = 0;
};

/** The test device's inputs under the short names the tables of cases write. */
namespace combination_names
{
using T = DeviceInputType;
using Step = CombinationTest::Step;
inline const juce::Identifier& E1 = TestDevice::event1;
inline const juce::Identifier& E2 = TestDevice::event2;
inline const juce::Identifier& Q1 = TestDevice::qualifier1;
inline const juce::Identifier& M1 = TestDevice::movement1;
inline const juce::Identifier& S1 = TestDevice::set1;
} // namespace combination_names
