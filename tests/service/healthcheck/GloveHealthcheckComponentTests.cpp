/*
 * Checks the record the health check wizard keeps: tester name, self test verdicts, and a time
 * series and range for eight flex sensors. Tests that need a wizard get it from makeWizard(),
 * write through the same setters the pages would use, and read back through the getters. What
 * matters most is how the record handles input that is partial, repeated or out of range. The
 * sensor table is read statically, with no wizard made.
 */
#include "support/healthcheck/HealthcheckTest.h"

#include <gtest/gtest.h>

namespace
{
using Wizard = GloveHealthcheckComponent;
using HealthcheckWizardTest = HealthcheckTest;

// Gives "(absent)" for a key that is not in the map, so that a missing entry cannot be mistaken
// for "No Result", which is a text the wizard stores itself.
juce::String verdictOf (const Wizard& wizard, const char* key)
{
    const auto found = wizard.getSelfTestResults().find (juce::Identifier (key));
    return found != wizard.getSelfTestResults().end() ? found->second : "(absent)";
}
} // namespace

TEST_F (HealthcheckWizardTest, ANewWizardShowsTheBeginPageAt900By600WithAnEmptyRecord)
{
    auto& w = makeWizard();

    EXPECT_EQ (w.getWidth(), 900);
    EXPECT_EQ (w.getHeight(), 600);
    ASSERT_NE (w.getPage (0), nullptr);
    EXPECT_EQ (w.getCurrentPage(), w.getPage (0));
    EXPECT_NE (dynamic_cast<GloveAnalysisComponent*> (w.getPage (1)), nullptr);

    for (int id = 0; id <= 6; ++id)
        EXPECT_NE (w.getPage (id), nullptr) << id;

    EXPECT_EQ (w.getPage (7), nullptr);
    EXPECT_TRUE (w.getTesterName().isEmpty());
    EXPECT_TRUE (w.getSelfTestResults().empty());
    EXPECT_FALSE (w.isButtonPressDetected());
    EXPECT_FALSE (w.isVibrationMotorDetected());

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_TRUE (w.getSensorTimeSeries()[(size_t) i].empty());
        EXPECT_EQ (w.getSensorRanges()[(size_t) i], 0.0f);
    }
}

TEST_F (HealthcheckWizardTest, TheSensorTableNamesTheGlovesFlexInputsInOrder)
{
    const juce::StringArray names { "Little",
                                    "Ring (Distal)",
                                    "Ring (Proximal)",
                                    "Middle (Distal)",
                                    "Middle (Proximal)",
                                    "Index (Distal)",
                                    "Index (Proximal)",
                                    "Thumb" };
    const juce::Identifier inputs[] = { "Little",         "RingDistal",  "RingProximal",  "MiddleDistal",
                                        "MiddleProximal", "IndexDistal", "IndexProximal", "Thumb" };

    EXPECT_EQ (Wizard::flexSensorDisplayNames, names);

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (Wizard::getFlexSensorInputs()[i], inputs[i]) << i;
}

TEST_F (HealthcheckWizardTest, SelfTestVerdictsAreAlwaysStoredUnderTheFourKeysAndTheSecondCallWins)
{
    auto& w = makeWizard();

    juce::DynamicObject partial;
    partial.setProperty ("Battery", "Pass");
    // A number rather than a text: the verdict is kept as its text, "3". "Extra" is not one of the
    // four keys, and the size of 4 below shows that it was dropped.
    partial.setProperty ("Wireless", 3);
    partial.setProperty ("Extra", "ignored");
    w.storeSelfTestResults (partial);

    ASSERT_EQ (w.getSelfTestResults().size(), 4u);
    EXPECT_EQ (verdictOf (w, "Battery"), "Pass");
    EXPECT_EQ (verdictOf (w, "EEPROM"), "No Result");
    EXPECT_EQ (verdictOf (w, "Inertial"), "No Result");
    EXPECT_EQ (verdictOf (w, "Wireless"), "3");

    juce::DynamicObject second;
    second.setProperty ("EEPROM", "Fail");
    w.storeSelfTestResults (second);

    ASSERT_EQ (w.getSelfTestResults().size(), 4u);
    // "Battery" was "Pass" after the first call and is missing from the second reply, so a call
    // replaces the whole record instead of merging into it.
    EXPECT_EQ (verdictOf (w, "Battery"), "No Result");
    EXPECT_EQ (verdictOf (w, "EEPROM"), "Fail");
    EXPECT_EQ (verdictOf (w, "Inertial"), "No Result");
    EXPECT_EQ (verdictOf (w, "Wireless"), "No Result");
}

TEST_F (HealthcheckWizardTest, ASensorResultOutsideTheEightSensorsChangesNothing)
{
    auto& w = makeWizard();

    w.setSensorResult (3, { 0.1f, 0.2f }, 0.5f);

    // Valid indices run from 0 to 7, so -1 and 8 are the nearest ones outside. Sensor 3 was filled
    // first to show that existing data survives these calls too.
    for (int index : { -1, 8, 100 })
        w.setSensorResult (index, { 1.0f }, 1.0f);

    for (int i = 0; i < 8; ++i)
    {
        const auto expected = i == 3 ? std::vector<float> { 0.1f, 0.2f } : std::vector<float>();
        EXPECT_EQ (w.getSensorTimeSeries()[(size_t) i], expected);
        EXPECT_EQ (w.getSensorRanges()[(size_t) i], i == 3 ? 0.5f : 0.0f);
    }
}
