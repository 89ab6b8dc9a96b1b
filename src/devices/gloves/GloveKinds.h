#pragma once

/**
    Makes the glove drivers of this folder creatable by the device factory,
    under the type names that projects store. The application calls it once,
    before the first project is opened.
*/
void registerGloveKinds();
