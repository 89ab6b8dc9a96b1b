# korvel_patch_framework_module(module frameworkFolder version destination patches...):
# a copy of the framework's module folder <frameworkFolder>/<module> in
# <destination>/<module>, with the patches applied in their order. The copy is
# made again only when what it was made from changed: a patch, the framework's
# folder, its version, or any of the module's files (a new revision of Debian's
# package keeps the version), as the stamp <destination>/<module>.applied
# records them. Fails, naming the package to install, where the program
# "patch" is missing.
function(korvel_patch_framework_module module frameworkFolder version destination)
    set(patches ${ARGN})
    set(stamp "framework ${frameworkFolder}/${module} ${version}\n")

    # What the patches are applied to: each file by its place in the module and its contents.
    file(GLOB_RECURSE moduleFiles LIST_DIRECTORIES false RELATIVE ${frameworkFolder}/${module}
         ${frameworkFolder}/${module}/*)
    list(SORT moduleFiles)
    set(contents "")
    foreach(moduleFile ${moduleFiles})
        file(SHA256 ${frameworkFolder}/${module}/${moduleFile} hash)
        string(APPEND contents "${hash} ${moduleFile}\n")
    endforeach()
    string(SHA256 contentsHash "${contents}")
    string(APPEND stamp "files ${contentsHash}\n")

    # A changed file configures the build again, which looks at the stamp.
    list(TRANSFORM moduleFiles PREPEND ${frameworkFolder}/${module}/)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${moduleFiles})

    foreach(patchFile ${patches})
        file(SHA256 ${patchFile} hash)
        string(APPEND stamp "${hash}\n")
    endforeach()

    set(applied "")
    if(EXISTS ${destination}/${module}.applied AND IS_DIRECTORY ${destination}/${module})
        file(READ ${destination}/${module}.applied applied)
    endif()
    if(applied STREQUAL stamp)
        return()
    endif()

    find_program(KORVEL_PATCH_PROGRAM patch)
    if(NOT KORVEL_PATCH_PROGRAM)
        message(FATAL_ERROR "The program \"patch\" is missing. The build applies the patches in "
                            "cmake/patches/ to its copy of the framework's ${module} module: install Debian's "
                            "package \"patch\" (scripts/setup --build does) and configure again.")
    endif()

    # A copy left half made is made again by the next configuration.
    file(REMOVE ${destination}/${module}.applied)
    file(REMOVE_RECURSE ${destination}/${module})
    file(COPY ${frameworkFolder}/${module} DESTINATION ${destination})

    foreach(patchFile ${patches})
        execute_process(COMMAND ${KORVEL_PATCH_PROGRAM} -p1 --quiet --forward -i ${patchFile}
                        WORKING_DIRECTORY ${destination}/${module}
                        RESULT_VARIABLE patchFailed OUTPUT_VARIABLE patchSaid ERROR_VARIABLE patchSaid)
        if(patchFailed)
            message(FATAL_ERROR "${patchFile} does not apply to ${frameworkFolder}/${module} (version ${version}):\n"
                                "${patchSaid}")
        endif()
    endforeach()

    file(WRITE ${destination}/${module}.applied ${stamp})
endfunction()
