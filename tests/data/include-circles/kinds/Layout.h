/*
 * Declares an empty struct without including any other header.
 */
#pragma once

struct Layout
{
};
