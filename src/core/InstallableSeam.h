#pragma once

#include <atomic>

/**
    Base of an interface that the program or a test installs one implementation
    of at a time, for the engine to reach: Interface::get() gives the installed
    one, or nullptr.
*/
template <typename Interface>
class InstallableSeam
{
public:
    virtual ~InstallableSeam() = default;

    static Interface* get() noexcept { return installed().load(); }
    static void install (Interface* implementation) noexcept { installed().store (implementation); }

private:
    static std::atomic<Interface*>& installed() noexcept
    {
        static std::atomic<Interface*> current { nullptr };
        return current;
    }
};
