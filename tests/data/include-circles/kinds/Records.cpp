#include "kinds/Records.h"

#include "kinds/tiles/PlainTile.h"
