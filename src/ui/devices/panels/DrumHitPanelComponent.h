#pragma once

#include "core/ClockMultiTimer.h"
#include "ui/InspectorPanelComponent.h"

#include <vector>

/**
    The inspector panel "Drum Hits": a row for each sharp movement the device
    reports (a drum hit with the side of the hand, a slap with the flat hand,
    a wrist flick), whose marker lights in amber on a hit and fades out over
    about a second. The inspector calls the flash operations, or posts their
    command ids, as the device's inputs report hits.
*/
class DrumHitPanelComponent : public InspectorPanelComponent,
                              public ClockMultiTimer
{
public:
    /** The markers fade by the clock, which must outlive the panel. */
    DrumHitPanelComponent (Clock& clock, bool showDrumHit, bool showWristFlick, bool showSlap, bool fourthFlag);
    ~DrumHitPanelComponent() override;

    void flashDrumHitIndicator() { flash (drumHitTimer); }
    void flashWristFlickIndicator() { flash (wristFlickTimer); }
    void flashSlapIndicator() { flash (slapTimer); }

    /** Draws the phone app's glyphs: a phone on its edge and lying flat. */
    void usePhoneGlyphs();

    /** 0 flashes the drum hit, 1 the wrist flick, 2 the slap; 3 lights a fourth marker that is never drawn. */
    void handleCommandMessage (int commandId) override;

    /** A way to try the markers: the top third of the panel flashes the wrist flick, the middle third the drum hit. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 100; }

    /** Each tick of a fading marker dims it by this factor, until it drops below cutOff and goes out. */
    void timerCallback (int timerId) override;

    enum class Hit
    {
        drumHit,
        slap,
        wristFlick
    };

    /** A row as painted: its glyph's area and its marker's (a bar below, or a flick mark beside the glyph). */
    struct Row
    {
        Hit hit;
        juce::Rectangle<int> glyphArea, markerArea;
        bool flickMark;
    };

    /** The shown rows, top to bottom, as paintContent draws them in the content area. */
    std::vector<Row> layoutRows (juce::Rectangle<int> contentArea) const;

    float getIntensity (Hit hit) const noexcept;
    float getFourthIntensity() const noexcept { return fourthIntensity; }
    bool usesPhoneGlyphs() const noexcept { return phoneGlyphs; }

    static constexpr int fadeIntervalMs = 50;
    static constexpr float fadeFactor = 0.9f, cutOff = 0.1f;

private:
    enum TimerIds
    {
        drumHitTimer = 0,
        wristFlickTimer = 1,
        slapTimer = 2,
        fourthTimer = 3
    };

    void flash (int timerId);
    float& intensityOf (int timerId) noexcept;

    float drumHitIntensity = 0.0f, slapIntensity = 0.0f, wristFlickIntensity = 0.0f, fourthIntensity = 0.0f;
    const bool showDrumHit, showWristFlick, showSlap;
    const bool fourthFlag; // kept for the inspectors that pass it; nothing reads it
    bool phoneGlyphs = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumHitPanelComponent)
};
