#pragma once

#include <string>

namespace testing_support
{
/**
    An XML document whose root element (with the given attributes) holds
    elements nested inside each other until the document is the given number
    of levels deep, the root counted; closed, or left open as a cut file is.
*/
inline std::string nestedXml (const std::string& root, const std::string& attributes, int levels, bool closed = true)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + " " + attributes + ">";
    text.reserve (text.size() + (size_t) levels * 7 + root.size() + 3);

    for (int i = 1; i < levels; ++i)
        text += "<A>";

    if (closed)
    {
        for (int i = 1; i < levels; ++i)
            text += "</A>";

        text += "</" + root + ">";
    }

    return text;
}
} // namespace testing_support
