/*
 * Builds glyphs from SVG path text, once, while the program's static objects are initialised.
 * makeShape turns a list of pieces into one fillable path fitted to the unit square, so whoever
 * draws it chooses size and colour. The shared strings and piece lists stand above the shapes
 * because objects in one source file are initialised in the order they are defined. getAll and
 * getMirroredPairs hand out pointers to the finished paths.
 */
#include "ui/look/IconPaths.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace
{
/** One piece of a shape: SVG path data on a 24 × 24 grid, filled, or stroked when it has a width. */
struct Piece
{
    const char* svg;
    // In the units of the path data and applied before the fit, so a stroke scales with its shape.
    // Zero means filled.
    float strokeWidth = 0.0f;
};

// Strokes become outlines here, so a finished shape needs one fill and no stroke width of its own.
juce::Path makeShape (std::initializer_list<Piece> pieces, bool mirrored = false)
{
    juce::Path shape;

    for (auto& piece : pieces)
    {
        auto path = juce::Drawable::parseSVGPath (piece.svg);

        // Flattened finely enough for the shape to stay smooth when drawn a hundred times its grid.
        if (piece.strokeWidth > 0.0f)
            juce::PathStrokeType (piece.strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (path, path, {}, 16.0f);

        shape.addPath (path);
    }

    // Flipping about x = 0 moves the shape to negative x, 6 becoming -6. The fit below brings it
    // back, so it has to come second.
    if (mirrored)
        shape.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));

    // Keeps proportions and centres the shorter side. Empty margin on the grid is lost, and a path
    // drawn 454 wide ends as wide as one drawn 20 wide: only proportions within one shape matter.
    shape.applyTransform (shape.getTransformToScaleToFit (0.0f, 0.0f, 1.0f, 1.0f, true, juce::Justification::centred));
    // With this rule, outlines running the same way merge where they overlap, and one running the
    // other way inside another cuts a hole. The direction in which path data is written therefore
    // matters.
    shape.setUsingNonZeroWinding (true);
    return shape;
}

// The back of a left hand, thumb to the right.
constexpr const char* hand = "M7 22L6 13L6 8.2A1.2 1.2 0 0 1 8.4 8.2L8.4 10.5L8.8 10.5L8.8 5.2A1.2 1.2 0 0 1 11.2 5.2"
                             "L11.2 10.5L11.6 10.5L11.6 4.2A1.2 1.2 0 0 1 14 4.2L14 10.5L14.4 10.5L14.4 5.2"
                             "A1.2 1.2 0 0 1 16.8 5.2L16.8 12.5L19.6 9.8A1.2 1.2 0 0 1 21.3 11.5L17.3 16.5L16.5 22Z";

// The same hand, smaller, to sit inside the circle.
constexpr const char* smallHand =
    "M8.342 17.17L7.792 12.22L7.792 9.58A0.66 0.66 0 0 1 9.113 9.58L9.113 10.845L9.332 10.845L9.332 7.93"
    "A0.66 0.66 0 0 1 10.652 7.93L10.652 10.845L10.872 10.845L10.872 7.38A0.66 0.66 0 0 1 12.192 7.38"
    "L12.192 10.845L12.412 10.845L12.412 7.93A0.66 0.66 0 0 1 13.733 7.93L13.733 11.945L15.273 10.46"
    "A0.66 0.66 0 0 1 16.207 11.395L14.008 14.145L13.567 17.17Z";

// Two half arcs, because a single SVG arc that ends where it starts draws nothing. With its stroke
// the ring spans 0.7 to 23.3, or 22.6 units. It is the outermost piece wherever it is used, so
// those shapes all get the same scale, 1 / 22.6.
constexpr const char* circle = "M1.5 12A10.5 10.5 0 1 1 22.5 12A10.5 10.5 0 1 1 1.5 12Z";
constexpr float circleWidth = 1.6f;

// Named lists keep their pieces alive as long as themselves, so a shape and its mirror image can
// be built from the same data.
const std::initializer_list<Piece> handPieces { { hand } };
// smallHand is hand at 0.55 of its size: radius 1.2 becomes 0.66, and the 9 units from y = 13 to
// 22 become 4.95. A change to one needs the same change in the other for them to match.
const std::initializer_list<Piece> circledHandPieces { { circle, circleWidth }, { smallHand } };
const std::initializer_list<Piece> openHandPieces {
    { "M5 8.4H10V18.1H5A2 2 0 0 1 3 16.1V10.4A2 2 0 0 1 5 8.4Z" },
    { "M9 9.5H19.5M9 12H21M9 14.5H20.5M9 17H18.5", 2.2f },
    { "M8 10L12 5", 2.2f },
};
} // namespace

namespace IconPaths
{
// Spans 3 to 21 both ways, so the fit divides by 18 and the arms, 4 thick, become about 0.22 of
// the edge.
const juce::Path plus = makeShape ({ { "M10 3H14V10H21V14H14V21H10V14H3V10H10Z" } });

const juce::Path gloveLeft = makeShape (handPieces);
// Made from the same pieces as the left one, so an edit to hand changes both.
const juce::Path gloveRight = makeShape (handPieces, true);

const juce::Path buttonSquare =
    makeShape ({ { "M6 4H18A2 2 0 0 1 20 6V18A2 2 0 0 1 18 20H6A2 2 0 0 1 4 18V6A2 2 0 0 1 6 4Z" } });

// The square drawn the other way round inside it leaves a round hole.
const juce::Path pushButton = makeShape ({ { "M4 4H20V20H4Z M12 8A4 4 0 1 0 12 16A4 4 0 1 0 12 8Z" } });

// The triangles stop at x = 10.5 and 13.5, and the dot, from 10.2 to 13.8, bridges the gap. All
// three run clockwise, so the overlaps stay filled.
const juce::Path soloBowTie = makeShape ({
    { "M2 6L10.5 12L2 18Z M22 6L22 18L13.5 12Z" },
    { "M10.2 12A1.8 1.8 0 1 1 13.8 12A1.8 1.8 0 1 1 10.2 12Z" },
});

// An open line needs its width: without one, the area between the line and its closing edge would
// be filled. The fit counts the stroke as well, so 20 units of line measure 21.8.
const juce::Path pulseLine = makeShape ({ { "M2 12H7L9 7L12 17L15 9L17 12H22", 1.8f } });

// The ring is symmetrical about x = 12, so mirroring changes only the hand inside it.
const juce::Path circledGloveLeft = makeShape (circledHandPieces);
const juce::Path circledGloveRight = makeShape (circledHandPieces, true);

// The rounded ends reach from 2 to 22, so 20 by 4 becomes 1 by 0.2. In the circled form the ring
// sets the scale, and a bar 11.4 long comes out at about 0.5.
const juce::Path handTrackerBar = makeShape ({ { "M4 10H20A2 2 0 0 1 20 14H4A2 2 0 0 1 4 10Z" } });
const juce::Path circledHandTrackerBar = makeShape ({
    { circle, circleWidth },
    { "M7.5 10.8H16.5A1.2 1.2 0 0 1 16.5 13.2H7.5A1.2 1.2 0 0 1 7.5 10.8Z" },
});

// Adjacent literals join with nothing between them. That works here because the second starts with
// a command letter.
const juce::Path heart = makeShape ({ { "M12 21C5 15.5 2 12.5 2 8.5C2 5.5 4.3 3.5 7 3.5C9 3.5 10.9 4.7 12 6.5"
                                        "C13.1 4.7 15 3.5 17 3.5C19.7 3.5 22 5.5 22 8.5C22 12.5 19 15.5 12 21Z" } });

// The arc ends at (15.5, 8.5), inside the arrowhead, so the two pieces overlap instead of just
// touching.
const juce::Path redoArc = makeShape ({
    { "M4 17C4 10 10 6.5 15.5 8.5", 2.0f },
    { "M13.5 4.5L20.5 9.5L13 13Z" },
});

// Two M commands in one piece give two separate lines of the same width, mirror images about x =
// 12.
const juce::Path vibration = makeShape ({
    { "M10 4H14A1.5 1.5 0 0 1 15.5 5.5V18.5A1.5 1.5 0 0 1 14 20H10A1.5 1.5 0 0 1 8.5 18.5V5.5A1.5 1.5 0 0 1 10 4Z" },
    { "M2.5 6L5.5 9L2.5 12L5.5 15L2.5 18M21.5 6L18.5 9L21.5 12L18.5 15L21.5 18", 1.6f },
});

// Here the right hand is the one drawn and the left is its mirror image, the reverse of the
// gloves.
const juce::Path openHandRight = makeShape (openHandPieces);
const juce::Path openHandLeft = makeShape (openHandPieces, true);

// 16 wide and 11 high, so it fills the width and takes 0.6875 of the height, from about 0.16 to
// 0.84.
const juce::Path downTriangle = makeShape ({ { "M4 7H20L12 18Z" } });

// A frame around the letters O, S and C. The frame has to be stroked: filled, it would cover the
// letters.
const juce::Path oscBadge = makeShape ({
    { "M3 5H21A2 2 0 0 1 23 7V17A2 2 0 0 1 21 19H3A2 2 0 0 1 1 17V7A2 2 0 0 1 3 5Z", 1.4f },
    { "M3.6 12A2.4 2.4 0 1 1 8.4 12A2.4 2.4 0 1 1 3.6 12Z", 1.4f },
    { "M13.9 9.9C13.3 9.3 12.3 9.3 11.6 9.7C10.8 10.3 11.1 11.4 12.1 11.8L12.9 12.1C13.9 12.5 14.1 13.7 13.2 14.3"
      "C12.4 14.8 11.3 14.6 10.8 14",
      1.4f },
    { "M20 10.2A2.4 2.4 0 1 0 20 13.8", 1.4f },
});

// Half circles of radius 3 extend the straight sides, so the pill runs from y = 6 to 18, centred
// like the ring.
const juce::Path circledPill = makeShape ({
    { circle, circleWidth },
    { "M9 9A3 3 0 0 1 15 9V15A3 3 0 0 1 9 15Z" },
});

const juce::Path slimBar = makeShape ({ { "M3 11H21A1 1 0 0 1 21 13H3A1 1 0 0 1 3 11Z" } });

// With its stroke the body is 11.6 by 19.6, so height sets the scale and the width becomes about
// 0.59. The stroke leaves the body hollow, and the filled dot shows inside it.
const juce::Path phoneOutline = makeShape ({
    { "M9 3H15A2 2 0 0 1 17 5V19A2 2 0 0 1 15 21H9A2 2 0 0 1 7 19V5A2 2 0 0 1 9 3Z", 1.6f },
    { "M11.1 18.2A0.9 0.9 0 1 1 12.9 18.2A0.9 0.9 0 1 1 11.1 18.2Z" },
});

// The five dots sit 45 degrees apart on a radius of 5 about (12, 12): the second is 3.54 left and
// 3.54 up from there.
const juce::Path midiBadge = makeShape ({
    { "M2.5 12A9.5 9.5 0 1 1 21.5 12A9.5 9.5 0 1 1 2.5 12Z", 1.6f },
    { "M5.7 12A1.3 1.3 0 1 1 8.3 12A1.3 1.3 0 1 1 5.7 12Z"
      "M7.16 8.46A1.3 1.3 0 1 1 9.76 8.46A1.3 1.3 0 1 1 7.16 8.46Z"
      "M10.7 7A1.3 1.3 0 1 1 13.3 7A1.3 1.3 0 1 1 10.7 7Z"
      "M14.24 8.46A1.3 1.3 0 1 1 16.84 8.46A1.3 1.3 0 1 1 14.24 8.46Z"
      "M15.7 12A1.3 1.3 0 1 1 18.3 12A1.3 1.3 0 1 1 15.7 12Z"
      "M11 16.5H13V19H11Z" },
});

const juce::Path circledPerson = makeShape ({
    { circle, circleWidth },
    { "M10.2 7.2A1.8 1.8 0 1 1 13.8 7.2A1.8 1.8 0 1 1 10.2 7.2Z" },
    { "M12 10.2V14.5M8.5 11.5H15.5M12 14.5L9.5 18M12 14.5L14.5 18", 1.6f },
});

// The sweep flag is 0 for the left arcs and 1 for the right ones, so both sides bulge away from
// the dot. Swapped, they would bend towards it.
const juce::Path broadcast = makeShape ({
    { "M10.2 12A1.8 1.8 0 1 1 13.8 12A1.8 1.8 0 1 1 10.2 12Z" },
    { "M8.5 8.5A5 5 0 0 0 8.5 15.5M15.5 8.5A5 5 0 0 1 15.5 15.5"
      "M5.6 5.6A9 9 0 0 0 5.6 18.4M18.4 5.6A9 9 0 0 1 18.4 18.4",
      1.6f },
});

// Left open on purpose of shape: a closing Z would draw the missing top edge.
const juce::Path partialOutline = makeShape ({ { "M4 8V18A2 2 0 0 0 6 20H18A2 2 0 0 0 20 18V8", 1.6f } });

// The last literal break falls between two numbers, so the space before it must stay: 17.5 and
// 15.5 would otherwise run together.
const juce::Path microbitBoard = makeShape ({
    { "M4.5 5H19.5A2.5 2.5 0 0 1 22 7.5V16.5A2.5 2.5 0 0 1 19.5 19H4.5A2.5 2.5 0 0 1 2 16.5V7.5A2.5 2.5 0 0 1 4.5 5Z",
      1.6f },
    { "M6.5 9H9.5V12H6.5Z M14.5 9H17.5V12H14.5Z" },
    { "M5 15.5H6.5V17H5Z M8.5 15.5H10V17H8.5Z M11.25 15.5H12.75V17H11.25Z M14 15.5H15.5V17H14Z M17.5 "
      "15.5H19V17H17.5Z" },
});

// The board with its edge connector along the bottom, in its 454 × 357 design space.
const juce::Path microbitSilhouette = makeShape ({ { "M22 0H432A22 22 0 0 1 454 22V357H0V22A22 22 0 0 1 22 0Z" } });

// The face: the outline runs clockwise, the holes for the buttons and the 5 × 5 LEDs the other way round.
const juce::Path microbitFace = makeShape ({
    { "M16 0H415.75A16 16 0 0 1 431.75 16V225.69A16 16 0 0 1 415.75 241.69H16A16 16 0 0 1 0 225.69V16A16 16 0 0 1 16 0Z"
      "M31.5 178.5A20 20 0 1 0 71.5 178.5A20 20 0 1 0 31.5 178.5Z"
      "M382.5 178.5A20 20 0 1 0 422.5 178.5A20 20 0 1 0 382.5 178.5Z"
      "M158 36V50H168V36ZM190 36V50H200V36ZM222 36V50H232V36ZM254 36V50H264V36ZM286 36V50H296V36Z"
      "M158 68V82H168V68ZM190 68V82H200V68ZM222 68V82H232V68ZM254 68V82H264V68ZM286 68V82H296V68Z"
      "M158 100V114H168V100ZM190 100V114H200V100ZM222 100V114H232V100ZM254 100V114H264V100ZM286 100V114H296V100Z"
      "M158 132V146H168V132ZM190 132V146H200V132ZM222 132V146H232V132ZM254 132V146H264V132ZM286 132V146H296V132Z"
      "M158 164V178H168V164ZM190 164V178H200V164ZM222 164V178H232V164ZM254 164V178H264V164ZM286 164V178H296V164Z" },
});

const juce::Path circledSquiggle = makeShape ({
    { circle, circleWidth },
    { "M6 12C7.5 8.5 10 8.5 12 12C14 15.5 16.5 15.5 18 12", 1.8f },
});

// Two rings, written as the curves themselves, absolute and relative.
const juce::Path interlockingRings =
    makeShape ({ { "M14.5 12c0 3.038 -2.462 5.5 -5.5 5.5C5.962 17.5 3.5 15.038 3.5 12c0 -3.038 2.462 -5.5 5.5 -5.5"
                   "C12.038 6.5 14.5 8.962 14.5 12z"
                   "m6 0c0 3.038 -2.462 5.5 -5.5 5.5C11.962 17.5 9.5 15.038 9.5 12c0 -3.038 2.462 -5.5 5.5 -5.5"
                   "C18.038 6.5 20.5 8.962 20.5 12z",
                   1.8f } });

const juce::Path crossInDiamond = makeShape ({
    { "M12 2L22 12L12 22L2 12Z", 1.6f },
    { "M9.2 9.2L14.8 14.8M14.8 9.2L9.2 14.8", 1.8f },
});

// The bridge and the side pieces start on the rings' own edges, at x = 10.5, 13.5, 3.5 and 20.5;
// moving a ring means moving them too.
const juce::Path spectacles = makeShape ({
    { "M3.5 13A3.5 3.5 0 1 1 10.5 13A3.5 3.5 0 1 1 3.5 13Z M13.5 13A3.5 3.5 0 1 1 20.5 13A3.5 3.5 0 1 1 13.5 13Z",
      1.6f },
    { "M10.5 12.5C11.5 11.5 12.5 11.5 13.5 12.5M3.5 13L2 9M20.5 13L22 9", 1.6f },
});

const juce::Path drumHitGlyph = makeShape ({
    { "M1 10H19A3 3 0 0 1 22 13A3 3 0 0 1 19 16H1Z" },
    { "M8 10L10.5 6.5A1.4 1.4 0 0 1 12.9 7.9L12 10Z" },
});

// Strokes 2.5 apart and 2 wide leave gaps of 0.5, wider than those of openHandPieces.
const juce::Path slapGlyph = makeShape ({
    { "M3 8H11V17H3A2 2 0 0 1 1 15V10A2 2 0 0 1 3 8Z" },
    { "M10 9.2H20.5M10 11.7H22M10 14.2H21.5M10 16.7H19", 2.0f },
    { "M6 8L9 4.5", 2.0f },
});

// 22 by 4 with its rounded ends, so about 0.18 high after the fit, against 0.2 for handTrackerBar
// and 0.1 for slimBar.
const juce::Path hitBarGlyph = makeShape ({ { "M3 10H21A2 2 0 0 1 21 14H3A2 2 0 0 1 3 10Z" } });

const juce::Path flickGlyph = makeShape ({
    { "M4 18C6 10 12 6 18 6", 2.0f },
    { "M16 2.5L22 6L16 9.5Z" },
});

const juce::Path phoneDrumHitGlyph = makeShape ({
    { "M2 11H22A1 1 0 0 1 23 12V14A1 1 0 0 1 22 15H2A1 1 0 0 1 1 14V12A1 1 0 0 1 2 11Z" },
    { "M6 9.5H10V11H6Z M13 9.5H15V11H13Z" },
});

// The dot lies inside the screen's hole and runs clockwise like the body, so it is filled again
// there.
const juce::Path phoneSlapGlyph = makeShape ({
    // The screen is a hole: its outline runs the other way round.
    { "M3 7H21A2 2 0 0 1 23 9V15A2 2 0 0 1 21 17H3A2 2 0 0 1 1 15V9A2 2 0 0 1 3 7Z M2.6 8.6V15.4H21.4V8.6Z" },
    { "M19.1 12A0.9 0.9 0 1 1 20.9 12A0.9 0.9 0 1 1 19.1 12Z" },
});

// This list is kept by hand: a new path is found here only once it has its own entry. The pointers
// stay valid for the program's life, but static objects in other source files must not read the
// paths while they are being initialised, as these may not be built yet.
const std::vector<std::pair<const char*, const juce::Path*>>& getAll()
{
    static const std::vector<std::pair<const char*, const juce::Path*>> all {
        { "plus", &plus },
        { "gloveLeft", &gloveLeft },
        { "gloveRight", &gloveRight },
        { "buttonSquare", &buttonSquare },
        { "pushButton", &pushButton },
        { "soloBowTie", &soloBowTie },
        { "pulseLine", &pulseLine },
        { "circledGloveLeft", &circledGloveLeft },
        { "circledGloveRight", &circledGloveRight },
        { "handTrackerBar", &handTrackerBar },
        { "circledHandTrackerBar", &circledHandTrackerBar },
        { "heart", &heart },
        { "redoArc", &redoArc },
        { "vibration", &vibration },
        { "openHandRight", &openHandRight },
        { "openHandLeft", &openHandLeft },
        { "downTriangle", &downTriangle },
        { "oscBadge", &oscBadge },
        { "circledPill", &circledPill },
        { "slimBar", &slimBar },
        { "phoneOutline", &phoneOutline },
        { "midiBadge", &midiBadge },
        { "circledPerson", &circledPerson },
        { "broadcast", &broadcast },
        { "partialOutline", &partialOutline },
        { "microbitBoard", &microbitBoard },
        { "microbitSilhouette", &microbitSilhouette },
        { "microbitFace", &microbitFace },
        { "circledSquiggle", &circledSquiggle },
        { "interlockingRings", &interlockingRings },
        { "crossInDiamond", &crossInDiamond },
        { "spectacles", &spectacles },
        { "drumHitGlyph", &drumHitGlyph },
        { "slapGlyph", &slapGlyph },
        { "hitBarGlyph", &hitBarGlyph },
        { "flickGlyph", &flickGlyph },
        { "phoneDrumHitGlyph", &phoneDrumHitGlyph },
        { "phoneSlapGlyph", &phoneSlapGlyph },
    };

    return all;
}

// Each pair has the drawn shape first and its mirror image second, matching the calls that pass
// true to makeShape.
const std::vector<std::pair<const juce::Path*, const juce::Path*>>& getMirroredPairs()
{
    static const std::vector<std::pair<const juce::Path*, const juce::Path*>> pairs {
        { &gloveLeft, &gloveRight },
        { &circledGloveLeft, &circledGloveRight },
        { &openHandRight, &openHandLeft },
    };

    return pairs;
}
} // namespace IconPaths
