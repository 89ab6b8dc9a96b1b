#pragma once

// The scene editor's announcements (SelectAll, Select, Display) are names of the project tree: a change of
// them is no edit of the project, which the model must know. They live with the model's names.
#include "core/ModelIDs.h"
