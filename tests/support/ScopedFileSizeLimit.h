#pragma once

#include <csignal>
#include <sys/resource.h>

/**
    Makes writes past the given size fail for this process while it exists, as
    they would on a full disk.
*/
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t maxBytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = maxBytes;
        active = setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        if (active)
            setrlimit (RLIMIT_FSIZE, &previous);
    }

    bool isActive() const noexcept { return active; }

private:
    rlimit previous {};
    bool active = false;
};
