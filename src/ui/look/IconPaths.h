#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

/*
    Vector pictures compiled into the program, for drawings that must exist
    without any file on disk: device pictures, glove drawings, the drum-hit
    and micro:bit panels. Each is built once during static initialisation and
    normalised to fit the unit square (0, 0, 1, 1), proportions kept and
    centred, so that users scale it into any box, for example with
    getTransformToScaleToFit.
*/
namespace IconPaths
{
extern const juce::Path plus;
extern const juce::Path gloveLeft, gloveRight;
extern const juce::Path buttonSquare;
extern const juce::Path pushButton; // a square with a round hole in the middle
extern const juce::Path soloBowTie;
extern const juce::Path pulseLine;
extern const juce::Path circledGloveLeft, circledGloveRight;
extern const juce::Path handTrackerBar, circledHandTrackerBar;
extern const juce::Path heart;
extern const juce::Path redoArc;
extern const juce::Path vibration;
extern const juce::Path openHandRight, openHandLeft;
extern const juce::Path downTriangle;
extern const juce::Path oscBadge;
extern const juce::Path circledPill;
extern const juce::Path slimBar;
extern const juce::Path phoneOutline;
extern const juce::Path midiBadge;
extern const juce::Path circledPerson;
extern const juce::Path broadcast;
extern const juce::Path partialOutline;
extern const juce::Path microbitBoard;

// The micro:bit panel's board, drawn in a 454 × 357 design space whose bounds the
// silhouette spans, and its face, which shows the LED colour: the top-left
// 95.1 % × 67.7 % of the design space, with holes where the buttons and LEDs are.
extern const juce::Path microbitSilhouette, microbitFace;
extern const juce::Path circledSquiggle;
extern const juce::Path interlockingRings;
extern const juce::Path crossInDiamond;
extern const juce::Path spectacles;

// The drum hit panel's rows: a hand striking with its side, a flat hand, the
// marker bar under each row and the wrist flick's arrow; the phone app's own
// pair shows a phone on its edge and lying flat.
extern const juce::Path drumHitGlyph, slapGlyph, hitBarGlyph, flickGlyph;
extern const juce::Path phoneDrumHitGlyph, phoneSlapGlyph;

/** Every shape with its name, in the order they are built. */
const std::vector<std::pair<const char*, const juce::Path*>>& getAll();

/** The shapes built as the other hand of another: each pair is (original, mirrored copy). */
const std::vector<std::pair<const juce::Path*, const juce::Path*>>& getMirroredPairs();
} // namespace IconPaths
