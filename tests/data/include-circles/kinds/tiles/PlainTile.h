/*
 * Declares an empty struct and includes nothing; PlainTile.cpp adds Records.h.
 */
#pragma once

struct PlainTile
{
};
