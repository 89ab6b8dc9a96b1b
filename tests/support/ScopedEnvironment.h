#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support
{
/** Sets an environment variable for the scope (unsets it for no value), and puts back what was there. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* n, std::optional<std::string> value) : name (n)
    {
        if (const auto* before = std::getenv (name))
            previous = before;

        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace testing_support
