# cmake -DSOURCE_DIR=<src folder> -DCEILING=<count> [-DLAYERS=<folder,folder...>] [-DWHERE=<text>]
#       -P CheckEngineLookups.cmake
#
# Counts the process-wide look-ups in the layers (by default every one below
# the windows: platform, core, devices with its drivers, outputs, model,
# music, presets, engine, and the sensor connection library): a service's
# getInstance() or getInstanceWithoutCreating(), the current engine or an
# object's getCurrent(), an interface's X::get(), and a variable that holds
# state every engine would share (one at namespace scope, or a function's or
# a class's static, that is not const, e.g. a flag, a counter, a list or a
# fallback handed out by reference), one per source line. Code there is
# handed what it uses instead: the count may not pass the ceiling the test is
# given. The framework's own objects (juce::MessageManager, asked whether this
# is its thread) are not the engine's and are not counted; nor is a variable
# that is each thread's (thread_local), the system's own object behind an
# interface's system() (named systemOwn, which an engine reaches only through
# its seams), or one whose line says why it is the process's and not an
# engine's ("// process-wide: why").

cmake_policy(SET CMP0007 NEW)

if(LAYERS)
    string(REPLACE "," ";" LAYERS "${LAYERS}")
else()
    set(LAYERS platform core devices outputs model music presets engine sensorlink)
endif()
if(NOT WHERE)
    set(WHERE "below the windows")
endif()
set(lookup "getInstance(WithoutCreating)?\\(|Engine::getCurrent|getCurrent\\(\\)|::get\\(\\)")
# A static variable: "static", then a type and a name with no bracket before its initialiser or the
# line's end (its ";" reads as "," here); a function's declaration has its bracket first. An array's
# brackets read as "@" here.
set(sharedStatic "^[ \t]*(inline[ \t]+)?static[ \t]+[^(=;{]*[A-Za-z0-9_>*&@][ \t]*(=|\\{|,[ \t]*(//.*)?$)")
# A variable at namespace scope, where nothing is indented: a type and a name, then its initialiser or the
# line's end. Declarations of types, names and functions, and of a variable defined elsewhere, are none.
set(namespaceVariable "^(alignas[ \t]*\\([^)]*\\)[ \t]+|inline[ \t]+|volatile[ \t]+)*[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ \t*&]+[A-Za-z_][A-Za-z0-9_]*[ \t]*(@[^@]*@[ \t]*)*(=|\\{|,[ \t]*(//.*)?$)")
set(notAVariable "^((const|constexpr|thread_local|extern|using|typedef|return|namespace|template|friend|enum|static_assert|goto|case|delete|throw)[ \t]|(class|struct|union)[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*(,|final|:|\\{|$))")
# Not shared: a constant (a const pointer too), each thread's own, the system's own object, or one whose line says why
# it is the process's. A LiveTally is a count for the program's log, made only with static storage by design.
set(notShared "(static|inline)[ \t]+(inline[ \t]+|static[ \t]+)?(constexpr|const|thread_local)[ \t]|[*&][ \t]*const[ \t]|^LiveTally[ \t]|systemOwn|// process-wide:")

set(total 0)
set(scanned 0)
set(report "")
foreach(layer ${LAYERS})
    file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
    foreach(source ${sources})
        math(EXPR scanned "${scanned} + 1")
        # One list element per source line: a line's own semicolons must not split it, nor its brackets or a closing backslash join lines.
        file(READ ${source} content)
        string(REPLACE ";" "," content "${content}")
        string(REPLACE "[" "@" content "${content}")
        string(REPLACE "]" "@" content "${content}")
        string(REPLACE "\\" "/" content "${content}")
        string(REPLACE "\n" ";" lines "${content}")
        set(statics ${lines})
        set(variables ${lines})
        list(FILTER lines INCLUDE REGEX "${lookup}")
        list(FILTER lines EXCLUDE REGEX "juce::[A-Za-z]+::getInstance(WithoutCreating)?\\(")
        list(FILTER statics INCLUDE REGEX "${sharedStatic}")
        list(FILTER statics EXCLUDE REGEX "${notShared}")
        list(FILTER variables INCLUDE REGEX "${namespaceVariable}")
        list(FILTER variables EXCLUDE REGEX "${notAVariable}|^static[ \t]|${notShared}")
        list(APPEND lines ${statics} ${variables})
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
    message(FATAL_ERROR "${total} process-wide look-ups or shared statics ${WHERE}, more than the ${CEILING} allowed: hand "
                        "the object what it uses (a reference given when it is made), or keep the state in what "
                        "it belongs to, instead of looking it up or sharing it.\n  ${listed}")
endif()

message(STATUS "${total} process-wide look-ups or shared statics ${WHERE} (at most ${CEILING})")
if(total LESS CEILING)
    message(STATUS "Fewer than the ceiling: lower it to ${total} in tests/CMakeLists.txt.")
endif()
