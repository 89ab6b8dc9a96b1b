/*
 * Lights a marker when a hit is reported and lets it fade. A hit arrives as a direct flash call, a
 * posted command id or a double click, and each ends in flash, which sets that marker's intensity
 * to 1 and starts its timer. timerCallback then dims it step by step and stops the timer once it
 * is dark. Painting reads the intensities and takes its geometry from layoutRows. Timer ids double
 * as command ids, so renumbering them changes what callers light.
 */
#include "ui/devices/panels/DrumHitPanelComponent.h"

#include "ui/look/IconPaths.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

namespace
{
void fillGlyph (juce::Graphics& g, const juce::Path& glyph, juce::Rectangle<int> box, juce::Colour colour)
{
    // An empty box would scale the glyph to nothing, so there is no transform worth making.
    if (box.isEmpty())
        return;

    const auto b = box.toFloat();
    g.setColour (colour);
    g.fillPath (glyph, glyph.getTransformToScaleToFit (b.getX(), b.getY(), b.getWidth(), b.getHeight(), true,
                                                       juce::Justification::centred));
}
} // namespace

DrumHitPanelComponent::DrumHitPanelComponent (Clock& clock, bool drumHitShown, bool wristFlickShown, bool slapShown,
                                              bool fourth)
    : InspectorPanelComponent ("Drum Hits"),
      ClockMultiTimer (clock),
      showDrumHit (drumHitShown),
      showWristFlick (wristFlickShown),
      showSlap (slapShown),
      fourthFlag (fourth)
{
    setTooltip (Tooltips::getTooltip (20));

    // These are the four ids that flash can start; the id of a new marker belongs in this list
    // too.
    for (int id : { drumHitTimer, wristFlickTimer, slapTimer, fourthTimer })
        prepareTimer (id);
}

DrumHitPanelComponent::~DrumHitPanelComponent() { stopAllTimers(); }

void DrumHitPanelComponent::usePhoneGlyphs()
{
    phoneGlyphs = true;
    repaint();
}

float& DrumHitPanelComponent::intensityOf (int timerId) noexcept
{
    switch (timerId)
    {
        case drumHitTimer: return drumHitIntensity;
        case wristFlickTimer: return wristFlickIntensity;
        case slapTimer: return slapIntensity;
        // Any other id lands on the fourth marker, which is why handleCommandMessage and
        // timerCallback check the range first.
        default: return fourthIntensity;
    }
}

float DrumHitPanelComponent::getIntensity (Hit hit) const noexcept
{
    switch (hit)
    {
        case Hit::drumHit: return drumHitIntensity;
        case Hit::slap: return slapIntensity;
        case Hit::wristFlick: return wristFlickIntensity;
    }

    return 0.0f;
}

void DrumHitPanelComponent::flash (int timerId)
{
    // A hit during a fade starts again from full. With a timer for each marker, one fade doesn't
    // disturb another.
    intensityOf (timerId) = 1.0f;
    startTimer (timerId, fadeIntervalMs);
    repaint();
}

void DrumHitPanelComponent::handleCommandMessage (int commandId)
{
    if (commandId >= drumHitTimer && commandId <= fourthTimer)
        flash (commandId);
}

void DrumHitPanelComponent::timerCallback (int timerId)
{
    if (timerId < drumHitTimer || timerId > fourthTimer)
        return;

    auto& intensity = intensityOf (timerId);
    intensity *= fadeFactor;

    // Multiplying alone would not reach 0 for a long time, so the cut-off ends the fade: from 1,
    // 21 ticks leave about 0.109 and the 22nd about 0.098, which goes out after 22 x 50 ms = 1.1
    // s.
    if (intensity < cutOff)
    {
        intensity = 0.0f;
        stopTimer (timerId);
    }

    repaint();
}

void DrumHitPanelComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto third = getHeight() / 3;

    // A panel less than 3 pixels high would otherwise divide by zero below.
    if (third == 0)
        return;

    // The thirds are fixed, whatever rows are drawn: a quick way to try the two markers the gloves light most.
    switch (event.y / third)
    {
        case 0: flashWristFlickIndicator(); break;
        case 1: flashDrumHitIndicator(); break;
        default: break;
    }
}

std::vector<DrumHitPanelComponent::Row> DrumHitPanelComponent::layoutRows (juce::Rectangle<int> contentArea) const
{
    std::vector<Row> rows;
    auto area = contentArea.reduced (10);

    const auto& drumGlyph = phoneGlyphs ? IconPaths::phoneDrumHitGlyph : IconPaths::drumHitGlyph;
    const auto& slapGlyph = phoneGlyphs ? IconPaths::phoneSlapGlyph : IconPaths::slapGlyph;
    const auto slapExtra = phoneGlyphs ? 10 : 0;

    // Rows are cut from the top of the shared area, so the order of calls is the order on screen.
    // The height follows the glyph's proportions: one twice as wide as high gets 40 pixels at a
    // width of 80. The extra is added twice, as room above and below the centred glyph.
    auto takeRow = [&area] (const juce::Path& glyph, int extra)
    {
        area.removeFromTop (8);
        const auto bounds = glyph.getBounds();
        const auto proportional = (int) (bounds.getHeight() / bounds.getWidth() * (float) area.getWidth());
        return area.removeFromTop (juce::jmin (proportional + 2 * extra, area.getHeight()));
    };

    auto takeBar = [&area]
    {
        area.removeFromTop (8);
        return area.removeFromTop (10);
    };

    if (showDrumHit)
    {
        // The row has to be taken before its bar, since both calls shorten the same area.
        const auto row = takeRow (drumGlyph, 0);
        rows.push_back ({ Hit::drumHit, row, takeBar(), false });
    }

    if (showSlap)
    {
        const auto row = takeRow (slapGlyph, slapExtra);
        rows.push_back ({ Hit::slap, row, takeBar(), false });
    }

    if (showWristFlick)
    {
        const auto row = takeRow (slapGlyph, slapExtra);
        const auto s = juce::jmin (area.getWidth(), 25);

        // The arrow reaches above and below its row; on the phone's taller rows it stays centred.
        const auto mark = juce::Rectangle<int> (row.getRight() - s, row.getY(), s, row.getHeight())
                              .expanded (0, 10)
                              .translated (0, phoneGlyphs ? 0 : -8);
        rows.push_back ({ Hit::wristFlick, row, mark, true });
    }

    return rows;
}

void DrumHitPanelComponent::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto base = getThemedColour (41, 40);
    const auto amber = getColourForId (ColourIds::accent);

    for (const auto& row : layoutRows (contentArea))
    {
        // This choice has to match the one in layoutRows, which sized the row for the same glyph.
        const auto& glyph = row.hit == Hit::drumHit
                                ? (phoneGlyphs ? IconPaths::phoneDrumHitGlyph : IconPaths::drumHitGlyph)
                                : (phoneGlyphs ? IconPaths::phoneSlapGlyph : IconPaths::slapGlyph);
        // At intensity 0 the marker has the glyph's own colour, at 1 it is fully amber.
        const auto lit = base.interpolatedWith (amber, getIntensity (row.hit));

        fillGlyph (g, glyph, row.glyphArea, base);

        if (row.flickMark)
        {
            // The full-size mark stays visible as a thin rim around the smaller one painted over
            // it.
            fillGlyph (g, IconPaths::flickGlyph, row.markerArea, getColourForId (35));
            fillGlyph (g, IconPaths::flickGlyph, row.markerArea.reduced (1), lit);
        }
        else
        {
            fillGlyph (g, IconPaths::hitBarGlyph, row.markerArea, lit);
        }
    }
}
