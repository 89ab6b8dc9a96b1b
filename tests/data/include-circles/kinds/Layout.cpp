#include "Layout.h"

#include "Menu.h"
