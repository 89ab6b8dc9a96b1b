# The framework's patched module is made again when what it was made from
# changed, a patch, the framework's folder, its version or a file of the module
# under the same version (a new revision of Debian's package), and only then; and
# where the program "patch" is missing the configuration says so, naming the
# package. A stand-in framework of one module with one file, in a folder of
# its own.
#
#   cmake -DSOURCE_DIR=<source tree> -DWORK=<empty folder> -P FrameworkPatches.cmake
include(${SOURCE_DIR}/cmake/FrameworkPatches.cmake)

if(MISSING_PATCH)
    # Run again by the checks below, without "patch" anywhere it is looked for.
    set(ENV{PATH} "${WORK}/no-programs")
    korvel_patch_framework_module(juce_stand_in ${WORK}/framework-a 7.0.6 ${WORK}/patched ${WORK}/swap.patch)
    return()
endif()

file(REMOVE_RECURSE ${WORK})
foreach(framework framework-a framework-b)
    file(WRITE ${WORK}/${framework}/juce_stand_in/words.txt "one\n")
    file(WRITE ${WORK}/${framework}/juce_stand_in/native/notes.txt "first revision\n")
endforeach()
file(WRITE ${WORK}/swap.patch "--- a/words.txt\n+++ b/words.txt\n@@ -1 +1 @@\n-one\n+two\n")
file(WRITE ${WORK}/swap-again.patch "--- a/words.txt\n+++ b/words.txt\n@@ -1 +1 @@\n-one\n+three\n")

set(failures 0)

# apply(what framework version patch expectedWords made): applies, and checks the copy's words and whether it was made anew.
function(apply what framework version patch expectedWords made)
    set(copy ${WORK}/patched/juce_stand_in)
    if(EXISTS ${copy})
        file(WRITE ${copy}/left.txt "left by the copy before\n")
    endif()

    korvel_patch_framework_module(juce_stand_in ${WORK}/${framework} ${version} ${WORK}/patched ${WORK}/${patch})

    file(READ ${copy}/words.txt words)
    if(NOT words STREQUAL "${expectedWords}\n")
        message(SEND_ERROR "${what}: the copy reads \"${words}\", not \"${expectedWords}\"")
    endif()

    if(made AND EXISTS ${copy}/left.txt)
        message(SEND_ERROR "${what}: the copy was not made again")
    elseif(NOT made AND NOT EXISTS ${copy}/left.txt)
        message(SEND_ERROR "${what}: the copy was made again though nothing changed")
    endif()
endfunction()

apply("first configuration" framework-a 7.0.5 swap.patch two TRUE)
apply("nothing changed" framework-a 7.0.5 swap.patch two FALSE)
apply("a new version of the framework" framework-a 7.0.6 swap.patch two TRUE)
apply("the framework in another folder" framework-b 7.0.6 swap.patch two TRUE)
apply("a changed patch" framework-b 7.0.6 swap-again.patch three TRUE)
apply("nothing changed again" framework-b 7.0.6 swap-again.patch three FALSE)
file(WRITE ${WORK}/framework-b/juce_stand_in/native/notes.txt "second revision\n")
apply("a file the patches leave alone changed under the same version" framework-b 7.0.6 swap-again.patch three TRUE)
file(READ ${WORK}/patched/juce_stand_in/native/notes.txt notes)
if(NOT notes STREQUAL "second revision\n")
    message(SEND_ERROR "the copy holds \"${notes}\", not the framework's new revision")
endif()
file(WRITE ${WORK}/framework-b/juce_stand_in/native/added.txt "new\n")
apply("a file added under the same version" framework-b 7.0.6 swap-again.patch three TRUE)
apply("nothing changed after the new revision" framework-b 7.0.6 swap-again.patch three FALSE)

# Without "patch", the configuration stops and says what to install.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DWORK=${WORK} -DMISSING_PATCH=ON
                        -P ${CMAKE_CURRENT_LIST_FILE}
                RESULT_VARIABLE missingResult OUTPUT_VARIABLE missingSaid ERROR_VARIABLE missingSaid)
if(missingResult EQUAL 0)
    message(SEND_ERROR "without \"patch\" the configuration went on")
endif()
string(REPLACE "\n" " " missingSaid "${missingSaid}")
string(REGEX REPLACE " +" " " missingSaid "${missingSaid}")
foreach(words "The program \"patch\" is missing" "install Debian's package \"patch\"" "scripts/setup --build")
    string(FIND "${missingSaid}" "${words}" at)
    if(at LESS 0)
        message(SEND_ERROR "without \"patch\" the configuration does not say \"${words}\": ${missingSaid}")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
message("the framework's patched module is made again when, and only when, what it is made from changed")
