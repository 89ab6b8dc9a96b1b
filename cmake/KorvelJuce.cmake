# The framework's modules, compiled once into two static libraries: the
# engine's (korvel_juce: core, events, data structures, audio basics, audio
# devices), which the engine, the tests and the benchmarks link, and the
# windows' (korvel_juce_gui: graphics, GUI basics, GUI extra), which only the
# user interface and the application link.
#
# Each library hands its users an include folder of its own that holds links
# to its modules only, so that a window header included by the engine fails
# to compile rather than slipping in.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

# Not the framework's OSC module: outside bytes reach only the program's own, fuzzed OSC decoder.
set(KORVEL_ENGINE_MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_devices)
set(KORVEL_GUI_MODULES juce_graphics juce_gui_basics juce_gui_extra)
# The framework's piano keyboard and the modules it is built on, for the music
# tools' note editors only; compiled in a library of their own.
set(KORVEL_AUDIO_GUI_MODULES juce_audio_formats juce_audio_processors juce_audio_utils)
# The framework's hashes, for the digest that signs a posture recognition test's log.
set(KORVEL_CRYPTO_MODULES juce_cryptography)

# korvel_framework_root(variable name modules...): a folder of the build with a
# link to each of the modules, named as the framework names them.
function(korvel_framework_root variable name)
    set(root ${CMAKE_BINARY_DIR}/framework/${name})
    file(MAKE_DIRECTORY ${root})

    foreach(module ${ARGN})
        get_target_property(base ${module} INTERFACE_JUCE_MODULE_PATH)
        if(NOT IS_SYMLINK ${root}/${module})
            file(CREATE_LINK ${base}/${module} ${root}/${module} SYMBOLIC)
        endif()
    endforeach()

    set(${variable} ${root} PARENT_SCOPE)
endfunction()

# korvel_use_patched_module(module patches...): the module is compiled from a
# copy in the build tree with the patches applied in their order. Its headers
# are left as they are, so everything else still includes the framework's own.
get_target_property(juceModulesFolder juce_core INTERFACE_JUCE_MODULE_PATH)
include(${CMAKE_CURRENT_LIST_DIR}/FrameworkPatches.cmake)

function(korvel_use_patched_module module)
    set(patchedModules ${CMAKE_BINARY_DIR}/framework/patched)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
    korvel_patch_framework_module(${module} ${juceModulesFolder} ${JUCE_VERSION} ${patchedModules} ${ARGN})

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${juceModulesFolder}/${module}/" "${patchedModules}/${module}/")
    list(FILTER sources INCLUDE REGEX "^${patchedModules}/")
    if(NOT sources)
        message(FATAL_ERROR "the ${module} module's sources are not under ${juceModulesFolder}")
    endif()
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

# The core and events modules: every file, socket and pipe they open is
# close-on-exec, a program they start gets no descriptor beyond the standard
# three, an ignored SIGINT stays ignored, and the message queue hands out a
# flood of messages in time that grows with its length, not its square.
korvel_use_patched_module(juce_core ${PROJECT_SOURCE_DIR}/cmake/patches/juce_core-close-on-exec.patch)
korvel_use_patched_module(juce_events ${PROJECT_SOURCE_DIR}/cmake/patches/juce_events-close-on-exec.patch
                                      ${PROJECT_SOURCE_DIR}/cmake/patches/juce_events-ignored-interrupt.patch
                                      ${PROJECT_SOURCE_DIR}/cmake/patches/juce_events-message-queue.patch)

#==============================================================================
add_library(korvel_juce STATIC)

foreach(module ${KORVEL_ENGINE_MODULES})
    target_link_libraries(korvel_juce PRIVATE juce::${module})
endforeach()

target_link_libraries(korvel_juce
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_lto_flags)

target_compile_definitions(korvel_juce
    PUBLIC
        JUCE_STANDALONE_APPLICATION=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_JACK=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Re-export what the modules compile with, so that code outside this library
# sees the same configuration. The include folder is a system folder so that
# our warning flags do not apply to the framework's headers.
korvel_framework_root(engineModules engine ${KORVEL_ENGINE_MODULES})
target_compile_definitions(korvel_juce INTERFACE
    $<TARGET_PROPERTY:korvel_juce,COMPILE_DEFINITIONS>)
target_include_directories(korvel_juce SYSTEM INTERFACE ${engineModules})

# Debian's framework build uses the system's compression library; the
# framework's web requests (the version check) go through libcurl on Linux.
# They must follow this library on the link line.
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
target_link_libraries(korvel_juce PUBLIC ZLIB::ZLIB CURL::libcurl)

set_target_properties(korvel_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

#==============================================================================
# The window modules alone: their sources, and the engine library for the
# modules they build on, so that none of those is compiled a second time.
add_library(korvel_juce_gui STATIC)

# The GUI basics module, with the changes to its Linux windows that the
# patches describe: an idle window's vertical-blank timer stops instead of
# waking the program 100 times a second, a window put behind another goes
# behind it, one brought to the front without the keys is raised and takes
# none, one the program places or raises leaves an open menu open, a click into
# a text field keeps the keys there, a window manager is told the place asked
# for as it maps a window, and no settings program (gsettings, dconf) is started
# and waited for.
korvel_use_patched_module(juce_gui_basics ${PROJECT_SOURCE_DIR}/cmake/patches/juce_gui_basics-idle-vblank.patch
                                          ${PROJECT_SOURCE_DIR}/cmake/patches/juce_gui_basics-window-stacking.patch
                                          ${PROJECT_SOURCE_DIR}/cmake/patches/juce_gui_basics-no-settings-processes.patch
                                          ${PROJECT_SOURCE_DIR}/cmake/patches/juce_gui_basics-window-focus.patch
                                          ${PROJECT_SOURCE_DIR}/cmake/patches/juce_gui_basics-window-placement.patch)

foreach(module ${KORVEL_GUI_MODULES})
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(korvel_juce_gui PRIVATE ${sources})
    target_compile_definitions(korvel_juce_gui PUBLIC JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# The framework's own sources find each other in its folder, ahead of the
# engine library's folder of links.
target_include_directories(korvel_juce_gui PRIVATE ${juceModulesFolder})

korvel_framework_root(guiModules gui ${KORVEL_GUI_MODULES} ${KORVEL_AUDIO_GUI_MODULES} ${KORVEL_CRYPTO_MODULES})
target_include_directories(korvel_juce_gui SYSTEM INTERFACE ${guiModules})

# Fonts come through FreeType; Debian's build reads images with the system's
# libraries, which must follow this library on the link line.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(korvel_juce_gui
    PUBLIC korvel_juce PNG::PNG JPEG::JPEG
    PRIVATE juce::pkgconfig_juce_graphics_LINUX_DEPS)

set_target_properties(korvel_juce_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)


#==============================================================================
# The keyboard's modules: their headers are found through the window modules'
# folder above, so only the sources that include them see a difference.
add_library(korvel_juce_audio_gui STATIC)

foreach(module ${KORVEL_AUDIO_GUI_MODULES})
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(korvel_juce_audio_gui PRIVATE ${sources})
endforeach()

target_include_directories(korvel_juce_audio_gui PRIVATE ${juceModulesFolder})
target_link_libraries(korvel_juce_audio_gui PUBLIC korvel_juce_gui)
set_target_properties(korvel_juce_audio_gui PROPERTIES POSITION_INDEPENDENT_CODE ON)

#==============================================================================
# The hashing module: as the keyboard's, found through the window modules'
# folder and compiled on its own, so that nothing else sees a difference.
add_library(korvel_juce_crypto STATIC)

foreach(module ${KORVEL_CRYPTO_MODULES})
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(korvel_juce_crypto PRIVATE ${sources})
endforeach()

target_include_directories(korvel_juce_crypto PRIVATE ${juceModulesFolder})
target_link_libraries(korvel_juce_crypto PUBLIC korvel_juce)
set_target_properties(korvel_juce_crypto PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The framework's own code is rarely stepped through: line tables are enough
# for a backtrace, and its largest file then compiles in two thirds of the time.
foreach(framework korvel_juce korvel_juce_gui korvel_juce_audio_gui korvel_juce_crypto)
    target_compile_options(${framework} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endforeach()
