/*
 * Carries the paths named on a command line between the system's bytes and the framework's text.
 * resolveArguments and joinArguments serve the start that hands the line on: a path that is not
 * UTF-8 leaves as a percent-encoded file URI, so the joined line is text throughout. pathOf
 * reverses this where the line arrives, and asText makes such a path fit to show. The functions
 * share no state and open no file.
 */
#include "app/CommandLineProject.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace
{
constexpr const char* uriScheme = "file://";

// tolower is undefined for negative values, which a plain char above 127 can be, hence the casts.
bool sameIgnoringCase (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); }

bool endsWithIgnoringCase (const std::string& text, std::string_view end)
{
    // The size test comes first: a text shorter than the ending would put the iterator before its
    // beginning.
    return text.size() >= end.size() &&
           std::equal (end.begin(), end.end(), text.end() - (std::ptrdiff_t) end.size(), sameIgnoringCase);
}

bool startsWithIgnoringCase (const std::string& text, std::string_view start)
{
    return text.size() >= start.size() && std::equal (start.begin(), start.end(), text.begin(), sameIgnoringCase);
}

/** The bytes of a path in a URI: letters, digits, "-._~" and "/" as they are, every other byte as %XX. */
std::string percentEncoded (const std::string& bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;

    for (const auto c : bytes)
    {
        const auto byte = (unsigned char) c;

        if (std::isalnum (byte) || std::string_view ("-._~/").find (c) != std::string_view::npos)
        {
            encoded += c;
        }
        else
        {
            encoded += '%';
            // The high four bits pick the first digit and the low four the second: byte 0xE9
            // becomes "%E9".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }

    return encoded;
}

/** The bytes a URI's path stands for; nothing when a "%" is not followed by two hexadecimal digits. */
std::optional<std::string> percentDecoded (const std::string& text)
{
    std::string bytes;

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            bytes += text[i];
            continue;
        }

        // Both digits must lie inside the text, so a trailing "%4" is refused; testing them here
        // also keeps stoi from throwing.
        if (i + 2 >= text.size() || ! std::isxdigit ((unsigned char) text[i + 1]) ||
            ! std::isxdigit ((unsigned char) text[i + 2]))
            return std::nullopt;

        bytes += (char) std::stoi (text.substr (i + 1, 2), nullptr, 16);
        // Passes the two digits; the loop's own step passes the "%".
        i += 2;
    }

    return bytes;
}

/** The path of a file URI on this computer (no host, or "localhost"); nothing for any other text. */
std::optional<std::string> pathOfUri (const juce::String& uri)
{
    if (! uri.startsWithIgnoreCase (uriScheme))
        return std::nullopt;

    const auto rest = uri.substring ((int) std::string_view (uriScheme).size()).toStdString();
    const auto slash = rest.find ('/');

    if (slash == std::string::npos)
        return std::nullopt;

    if (const auto host = rest.substr (0, slash); ! host.empty() && host != "localhost")
        return std::nullopt;

    auto path = percentDecoded (rest.substr (slash));

    // A NUL would end the path early for the system: the name it reaches is not the one given.
    if (! path.has_value() || path->find ('\0') != std::string::npos)
        return std::nullopt;

    return path;
}
} // namespace

namespace CommandLineProject
{
std::vector<std::string> resolveArguments (const std::vector<std::string>& arguments, const std::string& workingFolder)
{
    std::vector<std::string> resolved;

    for (const auto& argument : arguments)
    {
        // The empty test goes first, so that path[0] below has a byte to read.
        if (argument.empty() || argument[0] == '-' || startsWithIgnoringCase (argument, "file:"))
        {
            resolved.push_back (argument);
            continue;
        }

        auto path = argument;

        if (path[0] != '/' && ! workingFolder.empty())
            path = workingFolder + (workingFolder.back() == '/' ? "" : "/") + path;

        resolved.push_back (isText (path) ? path : uriScheme + percentEncoded (path));
    }

    return resolved;
}

juce::String joinArguments (const std::vector<std::string>& arguments)
{
    juce::StringArray joined;

    for (const auto& bytes : arguments)
    {
        const auto argument = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        // An argument that already has its quotes is not quoted a second time.
        joined.add (argument.containsChar (' ') && ! argument.isQuotedString() ? argument.quoted() : argument);
    }

    return joined.joinIntoString (" ");
}

std::optional<std::string> pathOf (const juce::String& commandLine)
{
    auto path = commandLine;

    if (path.length() > 2 && path.startsWithChar ('"') && path.endsWithChar ('"'))
        path = path.substring (1, path.length() - 1);

    if (auto fromUri = pathOfUri (path))
        return fromUri;

    // Only a full path: a drive letter or a leading backslash on Windows, a leading slash here.
    const bool absolute =
        path.startsWithChar ('\\') || path.startsWithChar ('/') || (path.length() > 1 && path[1] == ':');

    // Both tests must hold: on Linux "C:\x" passes the first but fails the framework's, while
    // "~/x" fails the first.
    if (! absolute || ! juce::File::isAbsolutePath (path))
        return std::nullopt;

    return path.toStdString();
}

bool isText (const std::string& bytes)
{
    // The framework's check stops at a NUL, so bytes after one would go unexamined without the
    // separate search.
    return bytes.find ('\0') == std::string::npos &&
           juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size());
}

juce::String asText (const std::string& path)
{
    juce::String text;
    size_t start = 0;

    // Equality is let in so that the empty part after a trailing slash still takes its turn; start
    // then becomes size + 1 and ends the loop. "/a" gives the parts "" and "a".
    while (start <= path.size())
    {
        const auto end = std::min (path.find ('/', start), path.size());
        const auto part = path.substr (start, end - start);

        if (isText (part))
        {
            text += juce::String::fromUTF8 (part.data(), (int) part.size());
        }
        else
        {
            // Latin-1 codes equal the first 256 Unicode code points, so each byte is its own
            // character: 0xE9 becomes "é".
            for (const auto c : part)
                text += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        }

        if (end < path.size())
            text += "/";

        start = end + 1;
    }

    return text;
}

bool isProjectFileName (const std::string& path)
{
    return endsWithIgnoringCase (path, ".korvel") || endsWithIgnoringCase (path, ".krv");
}
} // namespace CommandLineProject
