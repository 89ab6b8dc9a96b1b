/*
 * Declares an empty struct and brings in Layout.h before it.
 */
#pragma once

#include "Layout.h"

struct Menu
{
};
