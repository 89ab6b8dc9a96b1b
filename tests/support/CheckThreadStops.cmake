# cmake "-DSOURCE_DIRS=<folder>;<folder>..." -P CheckThreadStops.cmake
#
# Fails when a source can stop a thread with a time limit. The framework's
# Thread kills a thread still running when the limit runs out, which leaves
# its locks held and ends the program ("FATAL: exception not rethrown") on a
# machine busy enough to keep the thread waiting. So every stop waits without
# a limit (-1) for a thread it has made sure will end, and the framework's
# classes that stop their threads with limits of their own are not used:
# JobThread runs background jobs.

set(sources "")
foreach(folder ${SOURCE_DIRS})
    file(GLOB_RECURSE found ${folder}/*.h ${folder}/*.cpp)
    if(NOT found)
        message(FATAL_ERROR "No source under ${folder}: the check would pass by finding nothing.")
    endif()
    list(APPEND sources ${found})
endforeach()

# A limit is anything but a negative number; the framework's classes, by name.
set(limited "stopThread[ \t]*\\([ \t]*[^- \t)]")
set(killing "juce::(ThreadPool|TimeSliceThread|ThreadWithProgressWindow|InterprocessConnection|NetworkServiceDiscovery|ChildProcessCoordinator|ChildProcessWorker)[^A-Za-z]")

set(failures "")
set(count 0)
foreach(source ${sources})
    # Read whole and split by hand: a line's semicolons would split it as a CMake list.
    file(READ ${source} text)
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    get_filename_component(name ${source} NAME)
    foreach(line IN LISTS lines)
        if(line MATCHES "${limited}|${killing}")
            string(STRIP "${line}" line)
            list(APPEND failures "${name}: ${line}")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${count} thread stops with a time limit: wait without one (-1) for a thread made sure "
                        "to end, or run the work on a JobThread.\n  ${report}")
endif()
