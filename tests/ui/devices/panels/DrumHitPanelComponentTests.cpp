#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/ThemeScope.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using PanelHit = DrumHitPanelComponent::Hit;

class DrumHitPanelTest : public EngineTest
{
protected:
    /** The colour at the middle of the row's marker, as the panel paints it. */
    static juce::Colour markerColour (DrumHitPanelComponent& panel, PanelHit hit)
    {
        const auto image = testing_support::renderComponent (panel);

        for (const auto& row : panel.layoutRows (panel.getContentArea()))
            if (row.hit == hit)
            {
                const auto at = row.flickMark ? pointWellInside (IconPaths::flickGlyph, row.markerArea.reduced (1))
                                              : pointWellInside (IconPaths::hitBarGlyph, row.markerArea);
                return image.getPixelAt (at.x, at.y);
            }

        ADD_FAILURE() << "no such row";
        return {};
    }

    /** A pixel whose square lies inside the glyph as it is fitted into the box, clear of its anti-aliased edge. */
    static juce::Point<int> pointWellInside (const juce::Path& glyph, juce::Rectangle<int> box)
    {
        const auto b = box.toFloat();
        auto fitted = glyph;
        fitted.applyTransform (glyph.getTransformToScaleToFit (b, true, juce::Justification::centred));

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
                bool inside = true;

                for (auto d : { juce::Point<float> (0, 0), { -1.5f, 0 }, { 1.5f, 0 }, { 0, -1.5f }, { 0, 1.5f } })
                    inside = inside && fitted.contains (p + d);

                if (inside)
                    return { x, y };
            }

        ADD_FAILURE() << "the glyph has no inside in " << box.toString();
        return box.getCentre();
    }

    static juce::Colour base() { return getThemedColour (41, 40); }
    static juce::Colour amber() { return getColourForId (ColourIds::accent); }

    static int proportionalHeight (const juce::Path& glyph, int width)
    {
        const auto bounds = glyph.getBounds();
        return (int) (bounds.getHeight() / bounds.getWidth() * (float) width);
    }

    static std::vector<PanelHit> rowsOf (DrumHitPanelComponent& panel)
    {
        std::vector<PanelHit> hits;

        for (const auto& row : panel.layoutRows (panel.getContentArea()))
            hits.push_back (row.hit);

        return hits;
    }
};
} // namespace

TEST_F (DrumHitPanelTest, AGlovePanelPaintsItsThreeRowsTopDown)
{
    DrumHitPanelComponent panel (clock, true, true, true, false);
    panel.setSize (100, 300); // content (0, 23, 100, 277); rows inside it less 10 on every side: 80 wide

    EXPECT_EQ (panel.getPanelTitle(), "Drum Hits");
    EXPECT_EQ (panel.getPreferredWidth(), 100);
    EXPECT_TRUE (panel.getTooltip().startsWith ("Drum Hits are sharp movements. Trigger a 'drum hit' with the side"));
    EXPECT_EQ (panel.getNumChildComponents(), 0);

    const auto rows = panel.layoutRows (panel.getContentArea());
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].hit, PanelHit::drumHit);
    EXPECT_EQ (rows[1].hit, PanelHit::slap);
    EXPECT_EQ (rows[2].hit, PanelHit::wristFlick);

    // Each row: 8 pixels, the glyph's row at its proportional height, then 8 pixels and a 10-pixel bar.
    auto y = 23 + 10;
    const std::pair<const juce::Path*, PanelHit> glyphs[] = { { &IconPaths::drumHitGlyph, PanelHit::drumHit },
                                                              { &IconPaths::slapGlyph, PanelHit::slap } };

    for (size_t i = 0; i < 2; ++i)
    {
        y += 8;
        const auto height = proportionalHeight (*glyphs[i].first, 80);
        EXPECT_EQ (rows[i].glyphArea, juce::Rectangle<int> (10, y, 80, height));
        y += height + 8;
        EXPECT_EQ (rows[i].markerArea, juce::Rectangle<int> (10, y, 80, 10));
        y += 10;
    }

    // The wrist flick row has the slap's glyph and, at its right end, an arrow 20 taller and 8 higher than the row.
    y += 8;
    const auto flickRow = juce::Rectangle<int> (10, y, 80, proportionalHeight (IconPaths::slapGlyph, 80));
    EXPECT_EQ (rows[2].glyphArea, flickRow);
    EXPECT_TRUE (rows[2].flickMark);
    EXPECT_EQ (rows[2].markerArea, juce::Rectangle<int> (65, flickRow.getY() - 18, 25, flickRow.getHeight() + 20));

    for (int theme : { 0, 1 })
    {
        testing_support::ThemeScope scope (theme);
        EXPECT_EQ (markerColour (panel, PanelHit::drumHit), base()) << theme;
        EXPECT_EQ (markerColour (panel, PanelHit::wristFlick), base()) << theme;
    }
}

TEST_F (DrumHitPanelTest, AHitLightsItsMarkerWhichFadesEveryFiftyMillisecondsAndGoesOutAfterAboutASecond)
{
    DrumHitPanelComponent panel (clock, true, true, true, false);
    panel.setSize (100, 300);

    struct Case
    {
        void (DrumHitPanelComponent::*flash)();
        PanelHit hit;
    };

    for (const auto& c : { Case { &DrumHitPanelComponent::flashDrumHitIndicator, PanelHit::drumHit },
                           Case { &DrumHitPanelComponent::flashSlapIndicator, PanelHit::slap },
                           Case { &DrumHitPanelComponent::flashWristFlickIndicator, PanelHit::wristFlick } })
    {
        SCOPED_TRACE ((int) c.hit);
        (panel.*c.flash)();
        EXPECT_FLOAT_EQ (panel.getIntensity (c.hit), 1.0f);
        EXPECT_EQ (markerColour (panel, c.hit), amber());

        advance (50);
        EXPECT_NEAR (panel.getIntensity (c.hit), 0.9f, 1.0e-5f);
        EXPECT_EQ (markerColour (panel, c.hit), base().interpolatedWith (amber(), panel.getIntensity (c.hit)));

        // Twenty-one ticks leave about 0.11; the twenty-second puts it out, about 1.1 s after the hit.
        advance (20 * 50);
        EXPECT_NEAR (panel.getIntensity (c.hit), std::pow (0.9f, 21.0f), 1.0e-4f);
        advance (50);
        EXPECT_EQ (panel.getIntensity (c.hit), 0.0f);
        EXPECT_EQ (markerColour (panel, c.hit), base());

        // The other rows stayed dark.
        for (auto other : { PanelHit::drumHit, PanelHit::slap, PanelHit::wristFlick })
        {
            if (other != c.hit)
            {
                EXPECT_EQ (panel.getIntensity (other), 0.0f);
            }
        }
    }

    EXPECT_FALSE (panel.isTimerRunning (0) || panel.isTimerRunning (1) || panel.isTimerRunning (2));

    // A second hit 200 ms after the first starts again at full amber; the marker is out 1.1 s after the last.
    panel.flashDrumHitIndicator();
    advance (200);
    EXPECT_LT (panel.getIntensity (PanelHit::drumHit), 0.7f);
    panel.flashDrumHitIndicator();
    EXPECT_EQ (markerColour (panel, PanelHit::drumHit), amber());
    advance (1050);
    EXPECT_GT (panel.getIntensity (PanelHit::drumHit), 0.0f);
    advance (50);
    EXPECT_EQ (panel.getIntensity (PanelHit::drumHit), 0.0f);
}

TEST_F (DrumHitPanelTest, CommandsFlashTheRowsAndAHandTrackerPanelShowsOnlyTheSlap)
{
    DrumHitPanelComponent panel (clock, false, false, true, true);
    panel.setSize (100, 300);
    EXPECT_EQ (rowsOf (panel), std::vector<PanelHit> { PanelHit::slap });

    const auto before = testing_support::renderComponent (panel);

    // Command 3 lights the fourth marker, which is never drawn; unknown commands do nothing.
    panel.postCommandMessage (3);
    panel.postCommandMessage (7);
    testing_support::pumpMessages();
    EXPECT_FLOAT_EQ (panel.getFourthIntensity(), 1.0f);
    EXPECT_TRUE (panel.isTimerRunning (3));
    const auto after = testing_support::renderComponent (panel);
    EXPECT_EQ (testing_support::countPixels (after, after.getBounds(), amber()), 0);
    EXPECT_EQ (testing_support::countPixels (before, before.getBounds(), base()),
               testing_support::countPixels (after, after.getBounds(), base()));

    advance (1100);
    EXPECT_EQ (panel.getFourthIntensity(), 0.0f);

    // Command 2, as the hand tracker posts it for a hit downwards, lights the slap row.
    panel.postCommandMessage (2);
    testing_support::pumpMessages();
    EXPECT_EQ (markerColour (panel, PanelHit::slap), amber());

    // On a full panel commands 0 and 1 reach the drum hit and the wrist flick.
    DrumHitPanelComponent full (clock, true, true, true, false);
    full.handleCommandMessage (0);
    EXPECT_FLOAT_EQ (full.getIntensity (PanelHit::drumHit), 1.0f);
    full.handleCommandMessage (1);
    EXPECT_FLOAT_EQ (full.getIntensity (PanelHit::wristFlick), 1.0f);
    EXPECT_EQ (full.getIntensity (PanelHit::slap), 0.0f);
}

TEST_F (DrumHitPanelTest, ThePhoneGlyphsMakeTheSlapAndWristFlickRowsTwentyPixelsTaller)
{
    DrumHitPanelComponent panel (clock, true, true, true, false);
    panel.setSize (100, 400);
    panel.usePhoneGlyphs();
    EXPECT_TRUE (panel.usesPhoneGlyphs());

    const auto rows = panel.layoutRows (panel.getContentArea());
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].glyphArea.getHeight(), proportionalHeight (IconPaths::phoneDrumHitGlyph, 80));
    EXPECT_EQ (rows[1].glyphArea.getHeight(), proportionalHeight (IconPaths::phoneSlapGlyph, 80) + 20);
    EXPECT_EQ (rows[2].glyphArea.getHeight(), proportionalHeight (IconPaths::phoneSlapGlyph, 80) + 20);

    // The phone's arrow is 20 taller than its row and not moved up.
    const auto row = rows[2].glyphArea;
    EXPECT_EQ (rows[2].markerArea, juce::Rectangle<int> (65, row.getY() - 10, 25, row.getHeight() + 20));
}

TEST_F (DrumHitPanelTest, ADoubleClickFlashesTheWristFlickInTheTopThirdAndTheDrumHitInTheMiddleThird)
{
    struct Case
    {
        bool drumHit, wristFlick, slap;
        int height, y;
        std::vector<PanelHit> lit;
    };

    // The thirds do not follow the rows drawn: the drum hit row is drawn at the top, the wrist flick at the bottom.
    const Case cases[] = {
        { true, true, true, 300, 0, { PanelHit::wristFlick } },
        { true, true, true, 300, 99, { PanelHit::wristFlick } },
        { true, true, true, 300, 100, { PanelHit::drumHit } },
        { true, true, true, 300, 199, { PanelHit::drumHit } },
        { true, true, true, 300, 200, {} }, // the bottom third, where the wrist flick row is drawn
        { true, true, true, 300, 299, {} },
        { true, true, true, 299, 197, { PanelHit::drumHit } }, // a third is 99 pixels, rounded down
        { true, true, true, 299, 198, {} },
        { false, false, true, 300, 50, { PanelHit::wristFlick } }, // a hand tracker's panel: a marker it never draws
        { false, false, true, 300, 150, { PanelHit::drumHit } },
        { false, false, true, 300, 250, {} },
        { true, true, true, 2, 1, {} }, // too low to have thirds
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("height " + juce::String (c.height) + ", y " + juce::String (c.y) +
                      (c.drumHit ? "" : ", only the slap row"));
        DrumHitPanelComponent panel (clock, c.drumHit, c.wristFlick, c.slap, false);
        panel.setSize (100, c.height);
        panel.mouseDoubleClick (testing_support::mouseEventOn (panel, { 50.0f, (float) c.y }, {}, 2));

        std::vector<PanelHit> lit;

        for (auto hit : { PanelHit::drumHit, PanelHit::slap, PanelHit::wristFlick })
            if (panel.getIntensity (hit) > 0.0f)
                lit.push_back (hit);

        EXPECT_EQ (lit, c.lit);
        EXPECT_EQ (panel.getFourthIntensity(), 0.0f);
    }
}

TEST_F (DrumHitPanelTest, PanelsAreKeptAsImages)
{
    for (bool phone : { false, true })
    {
        DrumHitPanelComponent panel (clock, true, true, true, false);
        panel.setSize (100, 300);

        if (phone)
            panel.usePhoneGlyphs();

        panel.flashDrumHitIndicator();
        panel.flashWristFlickIndicator();
        advance (150);

        const auto image = testing_support::renderComponent (panel);
        testing_support::saveTestImage (image, phone ? "drum-hit-panel-phone" : "drum-hit-panel");
        EXPECT_GT (testing_support::countPixels (image, image.getBounds(), base()), 200);
    }
}
