#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support
{
/**
    While it lives, the calling thread lacks the power to read or write past
    a file's mode, as any user but root does: the tests run as root, for whom
    a file of mode 000 is readable. Capabilities belong to each thread, and
    only the effective ones are dropped, so that they come back at the end of
    the scope and the test's other threads keep them throughout.
*/
class WithoutFileModeOverride
{
public:
    WithoutFileModeOverride()
    {
        if (::syscall (SYS_capget, &header, before) != 0)
            return;

        __user_cap_data_struct without[2] { before[0], before[1] };

        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            without[capability / 32].effective &= ~(1u << (capability % 32));

        dropped = ::syscall (SYS_capset, &header, without) == 0;
    }

    ~WithoutFileModeOverride()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, before);
    }

    /** Whether the power was dropped (false: the test cannot show what it meant to). */
    bool isActive() const noexcept { return dropped; }

private:
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct before[2] {};
    bool dropped = false;

    WithoutFileModeOverride (const WithoutFileModeOverride&) = delete;
    WithoutFileModeOverride& operator= (const WithoutFileModeOverride&) = delete;
};
} // namespace testing_support
