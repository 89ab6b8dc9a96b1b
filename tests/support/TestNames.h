#pragma once

#include <cctype>
#include <string>

namespace testing_support
{
/** A parameterised test's name from the text that describes its case: its letters and digits. */
inline std::string testNameOf (const std::string& text)
{
    std::string name;

    for (auto c : text)
        if (std::isalnum ((unsigned char) c))
            name += c;

    return name;
}
} // namespace testing_support
