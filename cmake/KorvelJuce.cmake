# The framework's modules, compiled once into one static library that the
# engine, the application, the tests and the benchmarks all link.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(korvel_juce STATIC)

target_link_libraries(korvel_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_osc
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
# sees the same configuration. The include folders are system folders so that
# our warning flags do not apply to the framework's headers.
target_compile_definitions(korvel_juce INTERFACE
    $<TARGET_PROPERTY:korvel_juce,COMPILE_DEFINITIONS>)
target_include_directories(korvel_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:korvel_juce,INCLUDE_DIRECTORIES>)

# Debian's framework build uses the system's image and compression libraries;
# they must follow this library on the link line.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
# The framework's web requests (the version check) go through libcurl on Linux.
find_package(CURL REQUIRED)
target_link_libraries(korvel_juce PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB CURL::libcurl)

set_target_properties(korvel_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
