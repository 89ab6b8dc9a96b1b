# Our own code builds without warnings at -Wall -Wextra, and a new warning
# stops the build, so that none creeps into a build log unseen.
option(KORVEL_WARNINGS_AS_ERRORS "Stop the build at a warning in Korvel's own code" ON)

add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE -Wall -Wextra
    # GCC 12 mistakes the framework's ListenerList iterator (a stack object that
    # unlinks itself on scope exit) for a dangling pointer.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
    # ThreadSanitizer does not model fences; the sequence locks that use them
    # read and write only atomics, so it has nothing to report there either way.
    $<$<AND:$<BOOL:${KORVEL_TSAN}>,$<CXX_COMPILER_ID:GNU>>:-Wno-tsan>
    $<$<BOOL:${KORVEL_WARNINGS_AS_ERRORS}>:-Werror>)

# The framework's own sources are not ours to change: the libcurl calls they
# make are deprecated in Debian's libcurl, which is no fault of this program.
target_compile_options(korvel_juce PRIVATE -Wno-deprecated-declarations)
