/*
 * Runs the inspector page against a simulated glove in both directions: bends sent by the
 * simulator must show on the flex bars, and a colour picked on the page must arrive as an LED
 * command. Nothing arrives at once, so the tests poll with waitFor() or the message loop.
 */
#include "support/ComponentImages.h"
#include "support/OndoGloveCommandTest.h"
#include "ui/devices/GloveInspectorComponent.h"
#include "ui/devices/GlovePanelComponent.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** The glove inspector over a 2025 glove connected to the simulated glove on a pseudo-terminal. */
class GloveInspectorOverSimulatedGloveTest : public OndoGloveCommandTest
{
protected:
    void TearDown() override
    {
        // Goes from the outside in: the colour box works on the page and the page on the glove, so
        // each is gone before what it uses. Dismissed boxes close through the message loop, hence
        // the wait.
        for (auto* box : findOpenCallOutBoxes())
            box->dismiss();

        runMessageLoopUntil ([] { return findOpenCallOutBoxes().isEmpty(); }, 2000);
        page.reset();

        if (glove != nullptr)
            glove->disconnect();

        waitForExchanges();
        OndoGloveCommandTest::TearDown();
    }

    /** Lets the device thread and the page's 41 ms drain run until the condition holds. */
    bool waitFor (const std::function<bool()>& condition)
    {
        return runMessageLoopUntil (
            [&]
            {
                settle();
                advance (41);
                return condition();
            },
            10000);
    }

    std::unique_ptr<GloveInspectorComponent> page;
};
} // namespace

TEST_F (GloveInspectorOverSimulatedGloveTest, TheFlexBarsFollowTheGlovesFlexLinesAndAPickedColourReachesItsLed)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    page = std::make_unique<GloveInspectorComponent> (*glove);
    juce::Component window;
    window.setBounds (0, 0, 1000, 320);
    window.addToDesktop (0);
    window.addAndMakeVisible (*page);
    page->setBounds (window.getLocalBounds());
    settle();

    auto& panel = page->getGlovePanel();
    // Eight different values, none near the 0.5 of an untouched bar, so a swapped or missed bar
    // exceeds the tolerance of 0.01.
    const std::array<float, 8> bends { 0.05f, 0.15f, 0.25f, 0.35f, 0.65f, 0.75f, 0.85f, 0.95f };
    simulator->sendFlexValuesNow (bends);

    ASSERT_TRUE (waitFor ([&] { return std::abs (panel.getFlexBar (7).getValue() - 0.95f) < 0.01f; }));

    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (panel.getFlexBar (i).getValue(), bends[(size_t) i], 0.01f) << i;

    saveTestImage (renderComponent (*page), "glove-inspector-simulated-glove");

    // A colour picked on the LED button is the glove's next LED command.
    panel.getLedButton().triggerClick();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.getColourSelector() != nullptr; }));
    panel.getColourSelector()->setCurrentColour (juce::Colour (0xff00ff00));
    EXPECT_TRUE (waitForLine (R"({"led":"#00FF00"})"));
    EXPECT_TRUE (waitForLedColour ("#00FF00")) << simulator->getLedColour();

    // The window is local, while the page lives on until TearDown().
    window.removeChildComponent (page.get());
}
