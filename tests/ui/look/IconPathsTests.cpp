/*
 * Checks the geometry of the icon shapes directly, without painting them. The first test walks the
 * full list and requires each path to be scaled and centred in the unit square; the second takes
 * the pairs of mirrored shapes and compares each with a reflection computed here, element by
 * element.
 */
#include "ui/look/IconPaths.h"

#include <gtest/gtest.h>

namespace
{
constexpr float tolerance = 1.0e-4f;

// Flattens a path to seven numbers per element, its type and then six coordinates, so that a
// comparison covers the kind and order of elements as well as their points. Index 15 in a failure
// message is therefore element 15 / 7 = 2, value 15 % 7 = 1, which is x1.
std::vector<float> coordinatesOf (const juce::Path& path)
{
    std::vector<float> coordinates;

    for (juce::Path::Iterator i (path); i.next();)
    {
        coordinates.push_back ((float) i.elementType);

        for (auto value : { i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 })
            coordinates.push_back (value);
    }

    return coordinates;
}
} // namespace

TEST (IconPaths, EveryShapeFitsTheUnitSquareTouchingTwoOppositeSides)
{
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE (IconPaths::getAll().empty());

    for (auto& [name, path] : IconPaths::getAll())
    {
        const auto bounds = path->getBounds();
        ASSERT_FALSE (path->isEmpty()) << name;
        EXPECT_TRUE (path->isUsingNonZeroWinding()) << name;

        EXPECT_GE (bounds.getX(), -tolerance) << name;
        EXPECT_GE (bounds.getY(), -tolerance) << name;
        EXPECT_LE (bounds.getRight(), 1.0f + tolerance) << name;
        EXPECT_LE (bounds.getBottom(), 1.0f + tolerance) << name;

        // One spanned axis is enough: a shape twice as wide as high fills x from 0 to 1 and y from
        // 0.25 to 0.75.
        const auto spansWidth = std::abs (bounds.getX()) < tolerance && std::abs (bounds.getRight() - 1.0f) < tolerance;
        const auto spansHeight =
            std::abs (bounds.getY()) < tolerance && std::abs (bounds.getBottom() - 1.0f) < tolerance;
        EXPECT_TRUE (spansWidth || spansHeight) << name << " " << bounds.toString();

        // Centred along the other axis.
        EXPECT_NEAR (bounds.getCentreX(), 0.5f, tolerance) << name;
        EXPECT_NEAR (bounds.getCentreY(), 0.5f, tolerance) << name;
    }
}

TEST (IconPaths, MirroredShapesAreReflectionsAboutTheVerticalCentreLine)
{
    ASSERT_EQ (IconPaths::getMirroredPairs().size(), 3u);

    for (auto& [original, mirrored] : IconPaths::getMirroredPairs())
    {
        // Reflection about x = 0.5 does not move the bounds of a shape centred there, so both have
        // to match.
        const auto a = original->getBounds(), b = mirrored->getBounds();
        EXPECT_NEAR (b.getX(), a.getX(), tolerance);
        EXPECT_NEAR (b.getY(), a.getY(), tolerance);
        EXPECT_NEAR (b.getWidth(), a.getWidth(), tolerance);
        EXPECT_NEAR (b.getHeight(), a.getHeight(), tolerance);

        auto reflected = *original;
        // Maps x to 1 - x and leaves y alone: 0.2 becomes -0.2 and then 0.8.
        reflected.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (1.0f, 0.0f));

        const auto expected = coordinatesOf (reflected), actual = coordinatesOf (*mirrored);
        // The loop indexes both lists by the size of one, so it must not run on different lengths.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR (actual[i], expected[i], tolerance) << "element value " << i;
    }
}
