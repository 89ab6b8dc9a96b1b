/*
 * Declares an empty struct and includes nothing; Records.cpp adds PlainTile.h.
 */
#pragma once

struct Records
{
};
