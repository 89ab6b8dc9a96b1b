#pragma once

class KorvelEngine;

/**
    The network set-up command: asks for the glove type, then opens the 2019
    glove's wizard for that type and the 2025 glove's for any other, in a tool
    window. Message thread.
*/
void openGloveNetworkSetup (KorvelEngine& engine);
