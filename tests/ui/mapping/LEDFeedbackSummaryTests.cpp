#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/FeedbackValues.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/ThemeScope.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/Labels.h"
#include "ui/mapping/LEDColourFeedbackSummaryComponent.h"
#include "ui/mapping/LEDGradientFeedbackSummaryComponent.h"

using namespace testing_support;

namespace
{
/** The summaries of feedback nodes aimed at a device of a project, drawn as their owners draw them. */
class LEDFeedbackSummaryTest : public ProjectEngineTest
{
protected:
    void SetUp() override
    {
        ProjectEngineTest::SetUp();
        provideToEngine<DeviceUserInterface> (ui);
        device = addTestDevice();
        device->getTree().setProperty (IDs::UserDeviceName, "Stage Left", nullptr);
        node.setProperty (IDs::DeviceUniqueId, device->getUniqueId(), nullptr);
    }

    void TearDown() override
    {
        device = nullptr;
        ProjectEngineTest::TearDown();
    }

    static juce::Image draw (juce::Component& summary, int width, int height)
    {
        summary.setBounds (0, 0, width, height);
        return renderComponent (summary);
    }

    /** Whether any pixel of the area is close to the colour. */
    static bool areaHas (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y);
                    p.getAlpha() > 200 && std::abs (p.getRed() - colour.getRed()) < 40 &&
                    std::abs (p.getGreen() - colour.getGreen()) < 40 && std::abs (p.getBlue() - colour.getBlue()) < 40)
                    return true;

        return false;
    }

    static bool areaIsEmpty (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;

        return true;
    }

    std::unique_ptr<juce::Component> colourSummary()
    {
        return std::unique_ptr<juce::Component> (
            ui.createColourSummary (manager(), node, [] (const juce::var& v) { return decodeColour (v); }));
    }

    WindowDeviceUserInterface ui;
    std::shared_ptr<TestDevice> device;
    juce::ValueTree node { IDs::DEVICEFEEDBACKOUTPUT };
};
} // namespace

TEST_F (LEDFeedbackSummaryTest, AColourSummaryDrawsItsDotOutlinedAndTheDeviceNameInTheThemeOrInBlack)
{
    node.setProperty (IDs::OutputValue, "ffff0000", nullptr);
    auto summary = colourSummary();
    ASSERT_NE (dynamic_cast<LEDColourFeedbackSummaryComponent*> (summary.get()), nullptr);

    // 120 by 24: a dot of 20 at (2, 2), the name from x 32 between y 6 and 18.
    auto image = draw (*summary, 120, 24);
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xffff0000);
    const auto edge = image.getPixelAt (2, 12); // the black outline over the dot's red edge
    EXPECT_GT (edge.getAlpha(), 200);
    EXPECT_LT (edge.getRed(), 200);
    EXPECT_TRUE (areaIsEmpty (image, { 23, 0, 8, 24 })) << "the gap";
    EXPECT_TRUE (areaHas (image, { 32, 6, 88, 12 }, juce::Colours::white)) << "dark theme: white text";
    saveTestImage (image, "led-colour-summary");

    {
        ThemeScope light (1);
        image = draw (*summary, 120, 24);
        EXPECT_TRUE (areaHas (image, { 32, 6, 88, 12 }, juce::Colours::black));
        EXPECT_FALSE (areaHas (image, { 32, 6, 88, 12 }, juce::Colours::white));
    }

    summary->getProperties().set (LabelProperties::alwaysBlackText, true);
    image = draw (*summary, 120, 24);
    EXPECT_TRUE (areaHas (image, { 32, 6, 88, 12 }, juce::Colours::black));
    EXPECT_FALSE (areaHas (image, { 32, 6, 88, 12 }, juce::Colours::white));

    // The tree is read at each painting; a deleted device leaves the dot without a name.
    node.setProperty (IDs::OutputValue, "ff0000ff", nullptr);
    manager().getDeviceManagerTree().removeChild (device->getTree(), nullptr);
    image = draw (*summary, 120, 24);
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xff0000ff);
    EXPECT_TRUE (areaIsEmpty (image, { 30, 0, 90, 24 }));

    // Taller than wide: an upright ellipse, filled near its top where a circle would not reach.
    image = draw (*summary, 20, 60);
    EXPECT_EQ (image.getPixelAt (10, 8).getARGB(), 0xff0000ff);
    EXPECT_EQ (image.getPixelAt (10, 52).getARGB(), 0xff0000ff);
}

TEST_F (LEDFeedbackSummaryTest, AGradientSummaryDrawsTwoDotsAndShortOrForeignValuesAsBlack)
{
    node.setProperty (IDs::OutputValue,
                      encodeColourGradient (ArgbColour (0xffff0000), ArgbColour (0xff0000ff), 1.0f, 127.0f), nullptr);
    std::unique_ptr<juce::Component> summary (ui.createGradientSummary (manager(), node));
    ASSERT_NE (dynamic_cast<LEDGradientFeedbackSummaryComponent*> (summary.get()), nullptr);

    // 140 by 24: dots of 20 at x 2 and 27, the name from x 57.
    auto image = draw (*summary, 140, 24);
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xffff0000);
    EXPECT_EQ (image.getPixelAt (37, 12).getARGB(), 0xff0000ff);
    EXPECT_TRUE (areaIsEmpty (image, { 23, 0, 3, 24 }));
    EXPECT_TRUE (areaIsEmpty (image, { 48, 0, 8, 24 }));
    EXPECT_TRUE (areaHas (image, { 57, 6, 83, 12 }, juce::Colours::white));
    saveTestImage (image, "led-gradient-summary");

    // Fewer than 14 bytes: only the first colour; the second shows black.
    juce::MemoryBlock firstOnly;
    firstOnly.append ("\x00\xff\x00", 3);
    node.setProperty (IDs::OutputValue, firstOnly.toBase64Encoding(), nullptr);
    image = draw (*summary, 140, 24);
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xff00ff00);
    EXPECT_EQ (image.getPixelAt (37, 12).getARGB(), 0xff000000);

    // The default -1 is no block at all: two black dots.
    node.setProperty (IDs::OutputValue, -1, nullptr);
    image = draw (*summary, 140, 24);
    EXPECT_EQ (image.getPixelAt (12, 12).getARGB(), 0xff000000);
    EXPECT_EQ (image.getPixelAt (37, 12).getARGB(), 0xff000000);
}
