// A window that has gone idle stops its vertical-blank timer: what follows must
// still reach the screen, a repaint as well as an animation that is driven by
// the vertical blank.

#include "XSession.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
/** A window filled with one colour, which remembers when it last painted. */
struct IdleTestWindow : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (colour);
        lastPaintMs = juce::Time::getMillisecondCounter();
    }

    juce::Colour colour = juce::Colours::red;
    juce::uint32 lastPaintMs = 0;
};

class IdleWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen());
        window.setBounds (120, 140, 200, 100);
        window.addToDesktop (0);
        window.setVisible (true);
        ASSERT_TRUE (showsOnScreen (juce::Colours::red)) << "the window never showed";
    }

    void TearDown() override { window.removeFromDesktop(); }

    bool showsOnScreen (juce::Colour expected)
    {
        return testing_support::runMessageLoopUntil (
            [&] { return screen.getPixel (window.getScreenBounds().getCentre()) == expected; }, 10000);
    }

    /**
        Runs the message loop until the window's back buffer has been released,
        three seconds after its last paint, which is when its timer stops.
    */
    void letTheWindowGoIdle()
    {
        testing_support::runMessageLoopUntil (
            [&] { return juce::Time::getMillisecondCounter() > window.lastPaintMs + 4000; }, 30000);
    }

    XSession screen;
    IdleTestWindow window;
};
} // namespace

TEST_F (IdleWindow, ARepaintOfAnIdleWindowReachesTheScreen)
{
    letTheWindowGoIdle();

    window.colour = juce::Colours::lime;
    window.repaint();
    EXPECT_TRUE (showsOnScreen (juce::Colours::lime));

    // And again, once it has gone idle after that paint.
    letTheWindowGoIdle();
    window.colour = juce::Colours::blue;
    window.repaint (10, 10, 180, 80);
    EXPECT_TRUE (showsOnScreen (juce::Colours::blue));
}

TEST_F (IdleWindow, AnAnimationOnTheVerticalBlankRunsOnAnIdleWindow)
{
    letTheWindowGoIdle();

    // Steps from colour to colour on the vertical blank, as an animation does.
    const juce::Colour steps[] = { juce::Colours::yellow, juce::Colours::cyan, juce::Colours::magenta };
    int frames = 0;
    auto animation = std::make_unique<juce::VBlankAttachment> (&window,
                                                               [&]
                                                               {
                                                                   if (frames < 3)
                                                                   {
                                                                       window.colour = steps[frames];
                                                                       window.repaint();
                                                                   }

                                                                   ++frames;
                                                               });

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return frames >= 30; }, 20000))
        << "frames seen: " << frames;
    EXPECT_TRUE (showsOnScreen (juce::Colours::magenta));
    animation.reset();

    // With the animation gone, the window still paints what changes.
    letTheWindowGoIdle();
    window.colour = juce::Colours::lime;
    window.repaint();
    EXPECT_TRUE (showsOnScreen (juce::Colours::lime));
}
