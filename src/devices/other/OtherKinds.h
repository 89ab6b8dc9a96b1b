#pragma once

/**
    Makes the other input devices creatable by the device factory, under the
    type names that projects store. The application calls it once, before the
    first project is opened.
*/
void registerOtherKinds();
