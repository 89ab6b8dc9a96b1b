# Files the program carries beside itself: the example presets and the micro:bit
# hex files. The build copies them into share/korvel as an installation would,
# and the program looks there when it runs from the build tree.
# Included by src/CMakeLists.txt once the library korvel_ui exists.

set(KORVEL_SHARE_FOLDER ${CMAKE_BINARY_DIR}/share/korvel)

# The micro:bit programs that the Help commands hand out. The source tree holds
# stand-ins without data records; a release build points this at the maker's files.
set(KORVEL_MICROBIT_HEX_FOLDER ${PROJECT_SOURCE_DIR}/resources/microbit
    CACHE PATH "The folder of the micro:bit hex files (universal/, v1/, v2/) that the program carries")

set(resourceFiles "")

# korvel_copy_resources(from to): every file below from, copied below to in the share folder.
function(korvel_copy_resources from to)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${from} ${from}/*)
    foreach(file ${files})
        set(target ${KORVEL_SHARE_FOLDER}/${to}/${file})
        add_custom_command(OUTPUT ${target} COMMAND ${CMAKE_COMMAND} -E copy ${from}/${file} ${target}
            DEPENDS ${from}/${file} VERBATIM)
        list(APPEND resourceFiles ${target})
    endforeach()
    set(resourceFiles ${resourceFiles} PARENT_SCOPE)
endfunction()

korvel_copy_resources(${PROJECT_SOURCE_DIR}/resources/presets Presets)
korvel_copy_resources(${KORVEL_MICROBIT_HEX_FOLDER} microbit)

add_custom_target(korvel_resources ALL DEPENDS ${resourceFiles})
add_dependencies(korvel_ui korvel_resources)

set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/platform/InstalledResources.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS KORVEL_BUILD_SHARE_FOLDER="${KORVEL_SHARE_FOLDER}")

install(DIRECTORY ${KORVEL_SHARE_FOLDER}/Presets ${KORVEL_SHARE_FOLDER}/microbit DESTINATION share/korvel)
