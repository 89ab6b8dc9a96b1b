#pragma once

/** A filter of a stream of doubles: one value in, one value out. */
class TFilterBase
{
public:
    virtual ~TFilterBase() = default;
    virtual double filter (double input) = 0;
};
