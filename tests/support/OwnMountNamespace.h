#pragma once

#include <sched.h>
#include <sys/mount.h>

namespace testing_support
{
/**
    Moves the calling thread into a mount namespace of its own, where what it
    mounts is seen by it and by the threads and processes it starts
    afterwards, and by nothing else on the machine; mounts made outside still
    reach it. Needs the right to (root, as the test runs have it); whether it
    is there.
*/
inline bool enterOwnMountNamespace()
{
    return ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0;
}
} // namespace testing_support
