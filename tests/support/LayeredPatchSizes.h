#pragma once

#include <vector>

/**
    The numbers of layers of cross-wired pairs the tests of layered patches
    build. ThreadSanitizer follows at most 64 locks held at once, and every node
    on a value's way holds two: there, only the ten-layer patch.
*/
#if defined(__SANITIZE_THREAD__)
inline const std::vector<int> layeredPatchSizes { 10 };
#else
inline const std::vector<int> layeredPatchSizes { 10, 40 };
#endif
