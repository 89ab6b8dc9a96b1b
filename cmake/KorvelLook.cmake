# What the user interface layer carries besides its code: the Inter faces and
# the 2025 glove's firmware image and the pictures compiled in, and the SVG icons it finds by name in its icon folders.
# Included by src/CMakeLists.txt once the library korvel_ui exists.

include(${CMAKE_CURRENT_LIST_DIR}/MaterialSymbols.cmake)

# The Inter faces, from Debian's fonts-inter (its text optical size).
set(fontEntries "")
set(fontFiles "")
foreach(style Regular Bold Italic BoldItalic)
    find_file(KORVEL_INTER_${style}_FONT NAMES Inter-${style}.otf Inter-${style}.ttf
        PATHS /usr/share/fonts/opentype/inter /usr/share/fonts/truetype/inter
        NO_DEFAULT_PATH)
    if(NOT KORVEL_INTER_${style}_FONT)
        message(FATAL_ERROR "The font Inter-${style}.otf was not found: it comes with Debian's fonts-inter, "
            "which scripts/setup installs.")
    endif()
    list(APPEND fontFiles ${KORVEL_INTER_${style}_FONT})
    string(APPEND fontEntries "|Inter_18pt${style}_ttf|${KORVEL_INTER_${style}_FONT}")
endforeach()
string(SUBSTRING "${fontEntries}" 1 -1 fontEntries)

# korvel_embed_in_ui(source entries comment files...): compiles the files into
# korvel_ui through the generated source, as EmbedFiles.cmake writes it.
function(korvel_embed_in_ui source entries comment)
    set(output ${CMAKE_BINARY_DIR}/generated/${source})
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} "-DENTRIES=${entries}"
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedFiles.cmake
        DEPENDS ${ARGN} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedFiles.cmake
        COMMENT ${comment}
        VERBATIM)
    target_sources(korvel_ui PRIVATE ${output})
    set_source_files_properties(${output} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

korvel_embed_in_ui(EmbeddedFonts.cpp "${fontEntries}" "Embedding the Inter fonts" ${fontFiles})

# The 2025 glove's wrist firmware that the update wizard carries. The source
# tree holds a stand-in without data records; a release build points this at
# the maker's image.
set(KORVEL_GLOVE_FIRMWARE_IMAGE ${PROJECT_SOURCE_DIR}/resources/firmware/ondo-Glove-Wrist-Firmware-v1.3.2.hex
    CACHE FILEPATH "The Intel-HEX image of the 2025 glove's wrist firmware that the program carries")
korvel_embed_in_ui(GloveFirmware.cpp "ondoGloveWristFirmware|${KORVEL_GLOVE_FIRMWARE_IMAGE}"
    "Embedding the 2025 glove's firmware image" ${KORVEL_GLOVE_FIRMWARE_IMAGE})

# The end-user licence agreement that the licence window shows, kept as plain text in resources/.
set(licenceText ${PROJECT_SOURCE_DIR}/resources/EndUserLicenseAgreement.txt)
korvel_embed_in_ui(EmbeddedLicence.cpp "EndUserLicenseAgreement_txt|${licenceText}" "Embedding the licence agreement"
    ${licenceText})

# The picture above the network set-up wizard's instructions after a success.
set(rainbowImage ${PROJECT_SOURCE_DIR}/resources/images/rainbow_arc.png)
korvel_embed_in_ui(EmbeddedImages.cpp "rainbow_arc_png|${rainbowImage}" "Embedding the pictures" ${rainbowImage})

# The icons: the build fills share/korvel/Icons as an installation would, and
# the program looks there when it runs from the build tree.
set(KORVEL_ICON_FOLDER ${CMAKE_BINARY_DIR}/share/korvel/Icons)

if(DEFINED ENV{KORVEL_NPM_CACHE})
    set(npmCacheDefault $ENV{KORVEL_NPM_CACHE})
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(npmCacheDefault $ENV{XDG_CACHE_HOME}/korvel/npm)
else()
    set(npmCacheDefault $ENV{HOME}/.cache/korvel/npm)
endif()
set(KORVEL_NPM_CACHE ${npmCacheDefault} CACHE PATH "Where scripts/setup installed the npm packages of the build")

set(materialSymbols ${KORVEL_NPM_CACHE}/node_modules/@material-symbols/svg-400)
if(NOT EXISTS ${materialSymbols}/package.json)
    message(FATAL_ERROR "The Material Symbols icons are missing from ${materialSymbols}: "
        "run scripts/setup, which installs @material-symbols/svg-400@${KORVEL_MATERIAL_SYMBOLS_VERSION} there.")
endif()
file(READ ${materialSymbols}/package.json packageJson)
string(JSON installedVersion GET "${packageJson}" version)
if(NOT installedVersion STREQUAL KORVEL_MATERIAL_SYMBOLS_VERSION)
    message(FATAL_ERROR "${materialSymbols} holds version ${installedVersion} of the Material Symbols icons, "
        "the build takes ${KORVEL_MATERIAL_SYMBOLS_VERSION}: run scripts/setup.")
endif()

set(iconFiles "")
set(materialIcons ${KORVEL_MATERIAL_ICONS})
list(LENGTH materialIcons count)
set(index 0)
while(index LESS count)
    list(GET materialIcons ${index} name)
    math(EXPR index "${index} + 1")
    list(GET materialIcons ${index} source)
    math(EXPR index "${index} + 1")

    set(from ${materialSymbols}/${source}.svg)
    if(NOT EXISTS ${from})
        message(FATAL_ERROR "The icon ${name} should come from ${from}, which the package does not hold.")
    endif()
    set(to ${KORVEL_ICON_FOLDER}/material-symbols/${name}.svg)
    add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to} DEPENDS ${from} VERBATIM)
    list(APPEND iconFiles ${to})
endwhile()

file(GLOB ownIcons CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/*.svg)
foreach(from ${ownIcons})
    get_filename_component(fileName ${from} NAME)
    set(to ${KORVEL_ICON_FOLDER}/korvel-icons/${fileName})
    add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to} DEPENDS ${from} VERBATIM)
    list(APPEND iconFiles ${to})
endforeach()

add_custom_target(korvel_icons ALL DEPENDS ${iconFiles})
add_dependencies(korvel_ui korvel_icons)

install(DIRECTORY ${KORVEL_ICON_FOLDER} DESTINATION share/korvel)

# The product's web page, which the new-version button opens: a deployment setting. It reaches the
# code through a generated header, not a definition on the target, so that the layers reusing the
# user interface's precompiled header compile with the same definitions and can use it.
set(KORVEL_PRODUCT_PAGE "https://korvel.app/" CACHE STRING "The product web page that the new-version button opens")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/ui/ProductPage.h
     CONTENT "#pragma once\n#define KORVEL_PRODUCT_PAGE \"@KORVEL_PRODUCT_PAGE@\"\n" @ONLY)
target_include_directories(korvel_ui PRIVATE ${CMAKE_BINARY_DIR}/generated)
