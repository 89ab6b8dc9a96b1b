# The replay's main, which every fuzz target's replay program shares, compiled
# once. It needs no checks of its own: the decoders it hands the inputs to are
# checked, and the input it hands them lies in memory the sanitizers' runtime
# guards whatever code allocated it.
if(NOT TARGET korvel_fuzz_replay_main)
    add_library(korvel_fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/FuzzReplayMain.cpp)
endif()
