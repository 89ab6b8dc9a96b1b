# cmake -DSOURCE_DIR=<folder> -DFOLDERS=<folder;folder...> -P CheckIncludeCircles.cmake
#
# Fails when files of the folders (under SOURCE_DIR, with what lies below
# them) include one another in a circle. A class is its header and its source
# together: A.cpp including B.h while B.cpp includes A.h is a circle, as the
# device kinds' records and the plain tile once were. Includes name a file
# from SOURCE_DIR ("ui/devices/X.h") or from the including file's folder.

cmake_minimum_required(VERSION 3.20)

foreach(folder ${FOLDERS})
    file(GLOB_RECURSE found ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
endforeach()

if(NOT sources)
    message(FATAL_ERROR "No source under ${SOURCE_DIR} in ${FOLDERS}: the check would pass by finding nothing.")
endif()

# Each class once, by its path without the extension.
set(classes "")
foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(REGEX REPLACE "\\.(h|cpp)$" "" name "${name}")
    list(APPEND classes ${name})
endforeach()
list(REMOVE_DUPLICATES classes)

# The classes each class includes, by their index: includes_<index>.
foreach(source ${sources})
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(REGEX REPLACE "\\.(h|cpp)$" "" name "${name}")
    list(FIND classes ${name} from)
    get_filename_component(here ${name} DIRECTORY)
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")

    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
        string(REGEX REPLACE "\\.(h|cpp)$" "" included "${included}")
        set(to -1)

        foreach(candidate ${included} ${here}/${included})
            list(FIND classes ${candidate} to)
            if(NOT to EQUAL -1)
                break()
            endif()
        endforeach()

        if(NOT to EQUAL -1 AND NOT to EQUAL from)
            list(APPEND includes_${from} ${to})
        endif()
    endforeach()
endforeach()

# The classes the class at index <from> reaches through its includes, into <out>.
function(reached_from from out)
    set(reached "")
    set(frontier ${includes_${from}})

    while(NOT "${frontier}" STREQUAL "")
        list(POP_FRONT frontier next)
        if(NOT next IN_LIST reached)
            list(APPEND reached ${next})
            list(APPEND frontier ${includes_${next}})
        endif()
    endwhile()

    set(${out} ${reached} PARENT_SCOPE)
endfunction()

# A class in a circle reaches itself. Those that reach it and that it reaches make its circle, reported once.
list(LENGTH classes count)
math(EXPR last "${count} - 1")
set(circles "")
set(reported "")

foreach(start RANGE ${last})
    if(start IN_LIST reported)
        continue()
    endif()

    reached_from(${start} reached)

    if(NOT start IN_LIST reached)
        continue()
    endif()

    set(members "")
    foreach(other ${reached})
        # Whether the other class reaches back to the start.
        reached_from(${other} back)

        if(start IN_LIST back)
            list(APPEND reported ${other})
            list(GET classes ${other} member)
            list(APPEND members ${member})
        endif()
    endforeach()

    list(SORT members)
    list(JOIN members " <-> " circle)
    list(APPEND circles "${circle}")
endforeach()

if(circles)
    list(LENGTH circles found)
    list(JOIN circles "\n  " report)
    message(FATAL_ERROR "${found} include circles in ${FOLDERS}: each of these classes includes, through the others, "
                        "itself. Hand the lower one what it needs (a value, a function) instead of letting it "
                        "include the higher one.\n  ${report}")
endif()
