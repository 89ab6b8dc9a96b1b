/*
 * Checks the vector, quaternion, rotation matrix and range quantiser types against values worked
 * out by hand or built a second way. Much of it pins down conventions that are easy to mix up:
 * where the scalar of a quaternion goes, which functions take degrees or radians, and which
 * matrices are transposed. Other cases cover zero lengths and sines or cosines that rounding
 * pushes past 1. The quantiser remembers its last segment, so its checks depend on their order.
 */
#include "devices/orientation/Quaternion.h"
#include "devices/orientation/RangeQuantiser.h"
#include "devices/orientation/RotationMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float tolerance = 1.0e-5f;

void expectMatrixNear (const RotationMatrix& actual, const RotationMatrix& expected, float tol = tolerance)
{
    // Both matrices are laid out row by row, so i / 3 is the row and i % 3 the column: i = 5 is
    // m12.
    const float a[] = { actual.m00, actual.m01, actual.m02, actual.m10, actual.m11,
                        actual.m12, actual.m20, actual.m21, actual.m22 };
    const float e[] = { expected.m00, expected.m01, expected.m02, expected.m10, expected.m11,
                        expected.m12, expected.m20, expected.m21, expected.m22 };

    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (a[i], e[i], tol) << "entry m" << i / 3 << i % 3;
}
} // namespace

TEST (Vector3, NormalisedZeroIsZeroAndParallelVectorsHaveNoAngle)
{
    EXPECT_EQ (Vector3 {}.normalised(), Vector3 {});
    EXPECT_FLOAT_EQ ((Vector3 { 3.0f, 0.0f, 4.0f }.length()), 5.0f);

    // Normalised, this vector's dot product with itself rounds to just above 1.
    const Vector3 v { 0.013f, 0.7f, 0.3f };
    // An arc cosine of a value above 1 would be NaN, so the exact 0 shows that the rounding is
    // caught. The vectors in the next two checks have lengths 5 and 2, which must not affect the
    // angle.
    EXPECT_EQ (Vector3::angleBetween (v, v), 0.0f);
    EXPECT_NEAR (Vector3::angleBetween ({ 1, 0, 0 }, { 0, 5, 0 }), 1.5707963f, tolerance);
    EXPECT_NEAR (Vector3::angleBetween ({ 1, 0, 0 }, { -2, 0, 0 }), 3.1415927f, tolerance);
}

TEST (Quaternion, StoresUnitLengthAndFallsBackToIdentityWhenZero)
{
    // The length of (2, 2, 2, 2) is 4, so each part becomes 0.5.
    const Quaternion q (2.0f, 2.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ (q.w, 0.5f);
    EXPECT_FLOAT_EQ (q.z, 0.5f);

    // A zero length cannot be scaled to 1, so the result is the identity, not a division by zero.
    const Quaternion zero (0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (zero.w, 1.0f);
    EXPECT_EQ (zero.x, 0.0f);
    EXPECT_EQ (Quaternion().w, 1.0f);
}

TEST (Quaternion, ToEulerDegreesTakesTheScalarLast)
{
    struct Case
    {
        float x, y, z, w;
        float roll, pitch, yaw;
    };

    // A turn by θ about one axis has sin θ/2 on that axis and cos θ/2 in w, so 0.3826834 and
    // 0.9238795, from 22.5°, give a yaw of 45. In the row with 0.7072 the sine of the pitch comes
    // to 2 × 0.7072² = 1.00026, which must still give 90.
    const Case cases[] = {
        { 0, 0, 0, 1, 0, 0, 0 },
        { 0.7071068f, 0, 0, 0.7071068f, 90, 0, 0 }, // about x
        { 0, 0.7071068f, 0, 0.7071068f, 0, 90, 0 }, // about y: the sine rounds past 1 and is clamped
        { 0, 0.7072f, 0, 0.7072f, 0, 90, 0 },       // not quite unit length, far past 1
        { 0, 0, 0.7071068f, 0.7071068f, 0, 0, 90 }, // about z
        { 0, 0, 0.3826834f, 0.9238795f, 0, 0, 45 },
    };

    for (const auto& c : cases)
    {
        // Here w goes last, while the Quaternion constructor takes it first. Passing these four
        // values to the constructor in the same order would turn the identity (0, 0, 0, 1) into a
        // half turn about z.
        const auto e = quaternionToEulerDegrees (c.x, c.y, c.z, c.w);
        SCOPED_TRACE (testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.w);
        EXPECT_NEAR (e.roll, c.roll, 1.0e-3f);
        EXPECT_NEAR (e.pitch, c.pitch, 1.0e-3f);
        EXPECT_NEAR (e.yaw, c.yaw, 1.0e-3f);
    }
}

TEST (RotationMatrix, FromQuaternionIsTheTransposeOfTheUsualRotation)
{
    // The usual quarter turn about z has -1 in m01 and 1 in m10; here the signs are swapped.
    // Transpose the result before combining it with matrices from fromAxisAngle.
    const auto quarterTurnAboutZ = RotationMatrix::fromQuaternion ({ 0.7071068f, 0, 0, 0.7071068f });
    EXPECT_NEAR (quarterTurnAboutZ.m01, 1.0f, tolerance);
    EXPECT_NEAR (quarterTurnAboutZ.m10, -1.0f, tolerance);
    EXPECT_NEAR (quarterTurnAboutZ.m22, 1.0f, tolerance);

    // Any rotation: angle θ about unit axis u is the quaternion (cos θ/2, u sin θ/2).
    const std::array<float, 3> axis { 0.26726124f, 0.53452248f, 0.80178373f };
    const float angle = 1.1f;
    const auto s = std::sin (angle / 2.0f);
    const Quaternion q (std::cos (angle / 2.0f), axis[0] * s, axis[1] * s, axis[2] * s);

    // fromAxisAngle takes degrees, so 1.1 radians is passed as about 63.03.
    expectMatrixNear (RotationMatrix::fromQuaternion (q),
                      RotationMatrix::fromAxisAngle (axis, angle * 57.295776f).transposed());
}

TEST (RotationMatrix, EulerAnglesComposeYawPitchRollAndRoundTrip)
{
    expectMatrixNear (RotationMatrix::fromEulerAngles (0, 0, 0), RotationMatrix());
    expectMatrixNear (RotationMatrix(), RotationMatrix (1, 0, 0, 0, 1, 0, 0, 0, 1), 0.0f);

    const float roll = 0.1f, pitch = 0.2f, yaw = 0.3f;
    // The rightmost factor acts on a vector first: roll, then pitch, then yaw. fromEulerAngles
    // takes radians, hence the conversion on this side alone.
    const auto composed = RotationMatrix::fromAxisAngle ({ 0, 0, 1 }, yaw * 57.295776f) *
                          RotationMatrix::fromAxisAngle ({ 0, 1, 0 }, pitch * 57.295776f) *
                          RotationMatrix::fromAxisAngle ({ 1, 0, 0 }, roll * 57.295776f);
    expectMatrixNear (RotationMatrix::fromEulerAngles (roll, pitch, yaw), composed);

    const auto back = RotationMatrix::fromEulerAngles (roll, pitch, yaw).toEulerAngles();
    EXPECT_NEAR (back.roll, roll, tolerance);
    EXPECT_NEAR (back.pitch, pitch, tolerance);
    EXPECT_NEAR (back.yaw, yaw, tolerance);
}

TEST (RotationMatrix, PitchStaysFiniteWhenRoundingPushesTheSinePastOne)
{
    // The sine of the pitch is the negated m20, here just above 1, so without a limit its arc sine
    // would be NaN.
    const RotationMatrix m (0, 0, 1, 0, 1, 0, -1.0000001f, 0, 0);
    const auto e = m.toEulerAngles();
    EXPECT_FALSE (std::isnan (e.pitch));
    EXPECT_NEAR (e.pitch, 1.5707963f, tolerance);
}

TEST (RotationMatrix, TransformsVectorsAndShortArrays)
{
    const auto quarterTurnAboutZ = RotationMatrix::fromAxisAngle ({ 0, 0, 1 }, 90.0f);
    const auto v = quarterTurnAboutZ.transform ({ 1, 0, 0 });
    EXPECT_NEAR (v.x, 0.0f, tolerance);
    EXPECT_NEAR (v.y, 1.0f, tolerance);

    const float twoValues[] = { 0.0f, 2.0f };
    // Two values are treated as (0, 2, 0), the missing third being zero; the quarter turn takes
    // them to (-2, 0, 0).
    const auto r = quarterTurnAboutZ.transformVector (twoValues);
    EXPECT_NEAR (r[0], -2.0f, tolerance);
    EXPECT_NEAR (r[1], 0.0f, tolerance);
    EXPECT_EQ (r[2], 0.0f);

    const RotationMatrix m (1, 2, 3, 4, 5, 6, 7, 8, 9);
    const auto t = m.transposed();
    EXPECT_EQ (t.m01, 4.0f);
    EXPECT_EQ (t.m20, 3.0f);
    EXPECT_EQ (RotationMatrix::multiply (m, RotationMatrix()).m12, 6.0f);
    // A rotation's transpose is its inverse, so the product is the identity.
    expectMatrixNear (quarterTurnAboutZ * quarterTurnAboutZ.transposed(), RotationMatrix());
}

TEST (RangeQuantiser, HoldsItsSegmentInsideTheHysteresisBand)
{
    // Four segments over 0 to 1 are 0.25 wide, and the band is a quarter of that, 0.0625, on each
    // side. Segment 0 is thus held up to 0.3125, and segment 1 down to 0.1875.
    RangeQuantiser q (0.0f, 1.0f, 4, 0.25f);
    EXPECT_EQ (q.getSegment (0.24f), 0);
    EXPECT_EQ (q.getSegment (0.3f), 0); // the band of segment 0 reaches 0.3125
    EXPECT_EQ (q.getSegment (0.32f), 1);
    EXPECT_EQ (q.getSegment (0.2f), 1); // and segment 1's band reaches down to 0.1875
    EXPECT_EQ (q.getSegment (0.18f), 0);

    RangeQuantiser fresh (0.0f, 1.0f, 4, 0.25f);
    // Values outside the range go to the end segments. The raw segment ignores the one held: 0.5
    // gives 2 although 3 was returned just before.
    EXPECT_EQ (fresh.getSegment (1.5f), 3);
    EXPECT_EQ (fresh.getRawSegment (-7.0f), 0);
    EXPECT_EQ (fresh.getRawSegment (0.5f), 2);
}
