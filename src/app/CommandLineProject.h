#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/**
    The project file a start of the program names on its command line.

    The system names files with bytes, which need not be UTF-8 text (a
    Latin-1 "café.korvel" from an older system, as a file manager hands it
    on), while the framework's text and file names are UTF-8. So the start
    itself, which has the bytes, writes such a path as a file URI with its
    bytes percent-encoded, and the copy that opens it reads the file through
    those bytes. A relative path is made whole by the start too, against the
    folder it was typed in, since the copy that opens it may run elsewhere.
*/
namespace CommandLineProject
{
/**
    The arguments as this start hands them on (to the framework, or to the
    copy that runs already): a path not beginning with "/" taken as relative
    to workingFolder (the system's bytes), and a path that is not UTF-8
    written as a file URI. Options ("-...") and URIs ("file:...") stay as
    they are.
*/
std::vector<std::string> resolveArguments (const std::vector<std::string>& arguments, const std::string& workingFolder);

/** The arguments joined as the framework joins them: separated by blanks, those with a blank quoted. */
juce::String joinArguments (const std::vector<std::string>& arguments);

/**
    The path a command line names, as the system's bytes: a full path (quoted
    or not; on Windows also one with a drive letter or a leading backslash),
    or a file URI on this computer. Nothing for any other command line.
*/
std::optional<std::string> pathOf (const juce::String& commandLine);

/** Whether the bytes are UTF-8 text. */
bool isText (const std::string& bytes);

/**
    The path as text: as it is where it is UTF-8; otherwise each part of it
    (between slashes) that is not UTF-8 read as Latin-1, as a person would
    most likely have meant it.
*/
juce::String asText (const std::string& path);

/** Whether the path names a project file: it ends in ".korvel" or ".krv", in any case. */
bool isProjectFileName (const std::string& path);
} // namespace CommandLineProject
