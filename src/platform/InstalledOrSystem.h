#pragma once

#include <atomic>

/**
    The object behind one of the program's seams: the system's own, made at
    first use, unless a test has installed a replacement. Installing nullptr
    brings the system's back.
*/
template <typename Interface, typename SystemImplementation>
class InstalledOrSystem
{
public:
    static Interface& get() noexcept
    {
        if (auto* installed = slot().load (std::memory_order_acquire))
            return *installed;

        static SystemImplementation system;
        return system;
    }

    static void install (Interface* replacement) noexcept { slot().store (replacement, std::memory_order_release); }

private:
    static std::atomic<Interface*>& slot() noexcept
    {
        static std::atomic<Interface*> installed { nullptr };
        return installed;
    }
};
