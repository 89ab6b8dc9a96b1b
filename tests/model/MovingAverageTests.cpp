/*
 * Checks a moving average through exact expected outputs, and how it treats window lengths below
 * one.
 */
#include "model/MovingAverage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (MovingAverage, GivesTheMeanOfTheLastInputsCountingMissingOnesAsZero)
{
    std::unique_ptr<TFilterBase> filter = std::make_unique<MovingAverage> (4);
    std::vector<double> out;

    for (double in : { 4.0, 8.0, 12.0, 16.0, 20.0, 20.0, 20.0, 20.0 })
        out.push_back (filter->filter (in));

    // The divisor is 4 from the start: 4/4 = 1, 12/4 = 3. The fifth input pushes out the 4.0,
    // giving 56/4 = 14.
    EXPECT_EQ (out, std::vector<double> ({ 1.0, 3.0, 6.0, 10.0, 14.0, 17.0, 19.0, 20.0 }));
}

TEST (MovingAverage, WindowOfOneOrLessPassesTheInput)
{
    for (int length : { 1, 0, -3 })
    {
        MovingAverage average (length);
        EXPECT_EQ (average.getLength(), 1);
        EXPECT_EQ (average.filter (5.5), 5.5);
        EXPECT_EQ (average.filter (-2.0), -2.0);
    }
}
