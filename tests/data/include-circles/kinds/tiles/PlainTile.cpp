#include "kinds/tiles/PlainTile.h"

#include "kinds/Records.h"
