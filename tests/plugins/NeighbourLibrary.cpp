// A library that a processor plug-in ships beside it, in the processor folder,
// and finds there by its run path ($ORIGIN).

extern "C" __attribute__ ((visibility ("default"))) float korvelTestNeighbourGain() { return 3.0f; }
