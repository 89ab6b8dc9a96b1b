# cmake -DSOURCE_DIR=<platform folder> -P CheckPlatformSeams.cmake
#
# Fails when an interface of the platform layer can be replaced or found for
# the whole process: a static install(), or a static get() or getInstalled()
# that finds the running engine's object. A test's double is handed to its
# engine's PlatformSeams instead, and goes with that engine; code reaches the
# interface through the engine it belongs to, or is handed it.

file(GLOB_RECURSE headers ${SOURCE_DIR}/*.h)

if(NOT headers)
    message(FATAL_ERROR "No header under ${SOURCE_DIR}: the check would pass by finding nothing.")
endif()

set(processWide "static[ \t]+void[ \t]+install[ \t]*\\(|static[ \t]+[A-Za-z_]+[ \t]*[&*][ \t]*(get|getInstalled)[ \t]*\\([ \t]*\\)|ofRunningEngine|setEngineChain")

set(failures "")
foreach(header ${headers})
    file(STRINGS ${header} found REGEX "${processWide}")
    if(found)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${header})
        list(APPEND failures "${name}")
    endif()
endforeach()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "Platform interfaces replaceable or found for the whole process: hand the replacement to "
                        "the engine's PlatformSeams, and reach it through the engine, instead.\n  ${report}")
endif()
