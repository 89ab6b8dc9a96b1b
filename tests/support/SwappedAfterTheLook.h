#pragma once

#include "platform/FileSystemReads.h"

#include <functional>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace testing_support
{
/**
    While it lives, the file at the path becomes something else once it has
    passed its look, before anything opens it (FileSystemReads::onLookedAt),
    or, asked so, once it was opened after its checks, before what opened it
    hands it on (FileSystemReads::onOpened), as another program may make it at
    that moment. One at a time.
*/
class SwappedAfterTheLook
{
public:
    using Change = std::function<void (const std::string& path)>;

    enum class Moment
    {
        afterTheLook,
        afterTheOpen
    };

    SwappedAfterTheLook (std::string pathToSwap, Change changeToMake, Moment momentToSwap = Moment::afterTheLook)
        : moment (momentToSwap)
    {
        path() = std::move (pathToSwap);
        change() = std::move (changeToMake);

        if (moment == Moment::afterTheLook)
            FileSystemReads::onLookedAt (&swap);
        else
            FileSystemReads::onOpened (&swap);
    }

    ~SwappedAfterTheLook()
    {
        if (moment == Moment::afterTheLook)
            FileSystemReads::onLookedAt (nullptr);
        else
            FileSystemReads::onOpened (nullptr);

        change() = nullptr;
    }

    /** The change into a named pipe. */
    static void intoNamedPipe (const std::string& at)
    {
        ::unlink (at.c_str());
        ::mkfifo (at.c_str(), 0600);
    }

    /** The change into a link to a device that gives what it is asked for without end. */
    static void intoDevice (const std::string& at)
    {
        ::unlink (at.c_str());
        [[maybe_unused]] const auto linked = ::symlink ("/dev/zero", at.c_str());
    }

    /** The change into a link to the device that reads as empty. */
    static void intoEmptyDevice (const std::string& at)
    {
        ::unlink (at.c_str());
        [[maybe_unused]] const auto linked = ::symlink ("/dev/null", at.c_str());
    }

private:
    const Moment moment;

    static std::string& path()
    {
        static std::string swapped;
        return swapped;
    }

    static Change& change()
    {
        static Change toMake;
        return toMake;
    }

    static void swap (const std::string& looked)
    {
        if (looked == path() && change())
            change() (looked);
    }

    SwappedAfterTheLook (const SwappedAfterTheLook&) = delete;
    SwappedAfterTheLook& operator= (const SwappedAfterTheLook&) = delete;
};
} // namespace testing_support
