# Our own code builds without warnings at -Wall -Wextra.
add_library(korvel_warnings INTERFACE)
target_compile_options(korvel_warnings INTERFACE -Wall -Wextra
    # GCC 12 mistakes the framework's ListenerList iterator (a stack object that
    # unlinks itself on scope exit) for a dangling pointer.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
