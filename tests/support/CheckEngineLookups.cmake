# cmake -DSOURCE_DIR=<src folder> -DCEILING=<count> -P CheckEngineLookups.cmake
#
# Counts the process-wide look-ups below the windows (the layers platform,
# core, devices, outputs, model and music): a service's getInstance() or
# getInstanceWithoutCreating(), the current engine or an object's
# getCurrent(), and an interface's X::get(), one per source line. Code there
# is handed what it uses instead: the count may not pass the ceiling the test
# is given (none). The framework's
# own objects (juce::MessageManager, asked whether this is its thread) are not
# the engine's and are not counted.

cmake_policy(SET CMP0007 NEW)

set(layers platform core devices outputs model music engine)
set(lookup "getInstance(WithoutCreating)?\\(|Engine::getCurrent|getCurrent\\(\\)|::get\\(\\)")

set(total 0)
set(scanned 0)
set(report "")
foreach(layer ${layers})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source ${sources})
        math(EXPR scanned "${scanned} + 1")
        # One list element per source line: a line's own semicolons must not split it, nor its brackets or a closing backslash join lines.
        file(READ ${source} content)
        string(REPLACE ";" "," content "${content}")
        string(REPLACE "[" "(" content "${content}")
        string(REPLACE "]" ")" content "${content}")
        string(REPLACE "\\" "/" content "${content}")
        string(REPLACE "\n" ";" lines "${content}")
        list(FILTER lines INCLUDE REGEX "${lookup}")
        list(FILTER lines EXCLUDE REGEX "juce::[A-Za-z]+::getInstance(WithoutCreating)?\\(")
        list(LENGTH lines count)
        if(count GREATER 0)
            math(EXPR total "${total} + ${count}")
            file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
            list(APPEND report "${count} ${name}")
        endif()
    endforeach()
endforeach()

if(scanned EQUAL 0)
    message(FATAL_ERROR "No source found under ${SOURCE_DIR}: the check would pass by reading nothing.")
endif()

if(total EQUAL 0 AND NOT CEILING EQUAL 0)
    message(FATAL_ERROR "No look-up found under ${SOURCE_DIR}: the check would pass by finding nothing.")
endif()

if(total GREATER CEILING)
    list(JOIN report "\n  " listed)
    message(FATAL_ERROR "${total} process-wide look-ups below the windows, more than the ${CEILING} allowed: hand the "
                        "object what it uses (a reference given when it is made) instead of looking it up.\n  ${listed}")
endif()

message(STATUS "${total} process-wide look-ups below the windows (at most ${CEILING})")
if(total LESS CEILING)
    message(STATUS "Fewer than the ceiling: lower it to ${total} in tests/CMakeLists.txt.")
endif()
