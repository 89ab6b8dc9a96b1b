#pragma once

/**
    Ends the engine for good, in the one order that is safe. From the first
    step no singleton is made again. The device thread stops next, so that
    nothing runs engine code behind the deletions; then the arrangements go
    (their scenes' nodes are released at once now), the devices, the deferred
    deleter with everything retired, and the remaining services. The program
    calls it once, after it has closed its own windows and remote controls.
*/
void shutDownEngine();
