# cmake -DSOURCE_DIR=<folder> -P CheckServiceLookups.cmake
#
# Fails when a source under the folder uses what its owner's find<>() (an
# engine's or a user interface's), or a user interface's serviceOf<>() for an
# engine, returns without looking at it first: a member reached straight
# through it ("->" or "."), or the pointer taken as a reference ("*"). All return nothing for a service the
# owner does not keep (the core of an engine alone, an engine with no user
# interface) or one that has begun to go as its owner goes. An engine's
# service<>(), which ends the program where find<>() would return nothing, is
# for code that only runs while the engine has the service. The services are
# the classes that declare themselves with KORVEL_DECLARE_SERVICE.

file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)

set(services "")
foreach(source ${sources})
    file(STRINGS ${source} declarations REGEX "KORVEL_DECLARE_SERVICE[ \t]*\\([ \t]*[A-Za-z_][A-Za-z_0-9]*[ \t]*\\)")
    foreach(declaration ${declarations})
        string(REGEX REPLACE ".*KORVEL_DECLARE_SERVICE[ \t]*\\([ \t]*([A-Za-z_][A-Za-z_0-9]*).*" "\\1" name
                             "${declaration}")
        list(APPEND services ${name})
    endforeach()
endforeach()

list(REMOVE_DUPLICATES services)
if(NOT services)
    message(FATAL_ERROR "No service declared under ${SOURCE_DIR}: the check would pass by finding nothing.")
endif()

list(JOIN services "|" names)
set(lookup "(\\.|->)(template[ \t]+)?find<([A-Za-z_]+::)*(${names})>[ \t]*\\([ \t]*\\)")
set(space "[ \t\r\n]*")
# The engine's argument may hold one level of calls, as in serviceOf<Icons> (device.getEngine()).
set(ofEngine "[sS]erviceOf<[A-Za-z_:]+>[ \t]*\\(([^()]|\\([^()]*\\))*\\)")

set(failures "")
foreach(source ${sources})
    file(READ ${source} text)
    string(REGEX MATCHALL "${lookup}${space}(->|\\.)[A-Za-z_]*" used "${text}")
    string(REGEX MATCHALL "\\*${space}[A-Za-z_][A-Za-z_0-9]*(\\(\\))?${lookup}" taken "${text}")
    string(REGEX MATCHALL "${ofEngine}${space}(->|\\.)[A-Za-z_]*" usedOfEngine "${text}")
    string(REGEX MATCHALL "\\*${space}([A-Za-z_][A-Za-z_0-9]*::)*${ofEngine}" takenOfEngine "${text}")
    foreach(match ${used} ${taken} ${usedOfEngine} ${takenOfEngine})
        string(REGEX REPLACE "[ \t\r\n]+" " " match "${match}")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND failures "${name}: ${match}")
    endforeach()
endforeach()

if(failures)
    list(LENGTH failures count)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${count} unchecked service uses: a service is used without checking that it is still there "
                        "(it is none once the program is closing): check it, reach it with service<>() where "
                        "only an engine that has it runs the code, or hand the object a reference to it when it is "
                        "made.\n  ${report}")
endif()
