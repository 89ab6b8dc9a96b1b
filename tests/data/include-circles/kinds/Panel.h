/*
 * Declares an empty struct; Layout.h arrives through Menu.h as well.
 */
#pragma once

#include "kinds/Records.h"
#include "kinds/Menu.h"

struct Panel
{
};
