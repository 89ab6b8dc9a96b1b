#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/**
    Turns host names into IPv4 addresses through the system's name service
    (getaddrinfo). A look-up may take seconds, or the resolver's whole time-out
    for a name nobody answers for, so it never runs on the live path: callers
    run it on a thread of their own. Tests hand their engine a double.
*/
class HostResolver
{
public:
    virtual ~HostResolver() = default;

    /** The first IPv4 address of the host, in host byte order; nothing when it has none. Blocks. */
    virtual std::optional<std::uint32_t> lookUpIPv4 (const juce::String& host) = 0;

    /** A dotted IPv4 address ("192.168.1.20") read without any look-up; nothing for a name. Never blocks. */
    static std::optional<std::uint32_t> parseNumericIPv4 (const juce::String& host);

    /** The system's name service, which an engine uses unless its seams were handed another. */
    static HostResolver& system() noexcept;
};

/** The system's name service. */
class SystemHostResolver final : public HostResolver
{
public:
    std::optional<std::uint32_t> lookUpIPv4 (const juce::String& host) override;
};
