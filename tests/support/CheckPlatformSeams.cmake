# cmake -DSOURCE_DIR=<platform folder> -P CheckPlatformSeams.cmake
#
# Fails when an interface of the platform layer can be replaced for the whole
# process (a static install()): a test's double is handed to its engine's
# PlatformSeams instead, and goes with that engine.

file(GLOB_RECURSE headers ${SOURCE_DIR}/*.h)

if(NOT headers)
    message(FATAL_ERROR "No header under ${SOURCE_DIR}: the check would pass by finding nothing.")
endif()

set(failures "")
foreach(header ${headers})
    file(STRINGS ${header} installs REGEX "static[ \t]+void[ \t]+install[ \t]*\\(")
    if(installs)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${header})
        list(APPEND failures "${name}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "Platform interfaces replaceable for the whole process: hand the replacement to the "
                        "engine's PlatformSeams instead.\n  ${report}")
endif()
