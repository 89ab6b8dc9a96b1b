# cmake -DBUILD_DIR=... -DGENERATOR=... -DMAKE_PROGRAM=... -DNM=... -DPROGRAMS=<files>
#       -DLIBRARIES=<targets> -DGUI_LIBRARY=<file name> -DGUI_MODULES=<modules> -P CheckEngineLayering.cmake
#
# Fails when an engine test program links a window module, or when a source of
# an engine library compiled a window header. Reads the link lines and the
# headers each object was built from out of the build tool's records (Ninja),
# and the programs' symbols.

set(failures "")

if(NOT GENERATOR MATCHES "Ninja")
    message(FATAL_ERROR "This check reads Ninja's records; configure the build with -G Ninja.")
endif()

set(guiPatterns "")
foreach(module ${GUI_MODULES})
    list(APPEND guiPatterns "/${module}/")
endforeach()

#==============================================================================
# The link lines: neither the window library nor a library above the engine.
foreach(program ${PROGRAMS})
    if(NOT EXISTS ${program})
        list(APPEND failures "${program} is not built: build korvel_engine_tests first.")
        continue()
    endif()

    file(RELATIVE_PATH output ${BUILD_DIR} ${program})
    get_filename_component(target ${program} NAME)
    execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t commands ${target}
        OUTPUT_VARIABLE commands RESULT_VARIABLE status)

    if(NOT status EQUAL 0)
        list(APPEND failures "Could not read the build commands of ${target}.")
        continue()
    endif()

    string(REPLACE "\n" ";" lines "${commands}")
    set(linkLine "")
    foreach(line IN LISTS lines)
        string(FIND "${line}" "-o ${output} " position)
        if(position GREATER -1)
            set(linkLine "${line}")
        endif()
    endforeach()

    if(linkLine STREQUAL "")
        list(APPEND failures "No link line found for ${target}.")
        continue()
    endif()

    foreach(forbidden ${GUI_LIBRARY} libkorvel_ui.a libkorvel_app.a juce_gui_basics juce_gui_extra juce_graphics)
        string(FIND "${linkLine}" "${forbidden}" position)
        if(position GREATER -1)
            list(APPEND failures "${target} links ${forbidden}.")
        endif()
    endforeach()

    # What the linker took in: no class of a window module may be in the program.
    if(NM)
        execute_process(COMMAND ${NM} -C --defined-only ${program} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
        foreach(windowClass "juce::Component::" "juce::Graphics::" "juce::Desktop::" "juce::TopLevelWindow::")
            string(FIND "${symbols}" "${windowClass}" position)
            if(position GREATER -1)
                list(APPEND failures "${target} holds code of ${windowClass}")
            endif()
        endforeach()
    endif()
endforeach()

#==============================================================================
# The headers each object of the engine's libraries was compiled from.
execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t deps OUTPUT_VARIABLE deps RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    list(APPEND failures "Could not read the build's header records.")
endif()

string(REPLACE "\n" ";" lines "${deps}")
set(object "")
set(objectLibrary "")
foreach(library ${LIBRARIES})
    set(objects_${library} 0)
endforeach()

foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*\\.(o|gch)): #deps")
        set(object "${CMAKE_MATCH_1}")
        set(objectLibrary "")
        foreach(library ${LIBRARIES})
            if(object MATCHES "CMakeFiles/${library}\\.dir/")
                set(objectLibrary ${library})
                math(EXPR objects_${library} "${objects_${library}} + 1")
            endif()
        endforeach()
    elseif(objectLibrary AND line MATCHES "^ +(.*)$")
        set(header "${CMAKE_MATCH_1}")
        foreach(pattern ${guiPatterns})
            string(FIND "${header}" "${pattern}" position)
            if(position GREATER -1)
                list(APPEND failures "${object} (${objectLibrary}) compiled the window header ${header}")
                break()
            endif()
        endforeach()
    endif()
endforeach()

foreach(library ${LIBRARIES})
    if(objects_${library} EQUAL 0)
        list(APPEND failures "No compiled object of ${library} is on record: build korvel_engine_tests first.")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "The engine reaches the window modules:\n  ${text}")
endif()

message(STATUS "No engine test program links a window module; no engine object compiled a window header.")
