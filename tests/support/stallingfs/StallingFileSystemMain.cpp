// A file system that holds or fails its requests on command, as a network
// share whose server stops answering, or a disk that fails, does: it shows
// the folder it is given (every file and folder below it) at the mount point,
// and answers each request at once until told otherwise on its standard input:
//   hold        every request from now on waits, unanswered, until "answer"
//   hold reads  the next read of a file's bytes waits, unanswered, until "answer";
//               looks at files and folders are answered until it comes
//   answer      the waiting requests are answered, and those after them
//   fail ERRNO  every request that would change something fails with ERRNO
//               (5 is EIO, 28 ENOSPC); reading still works
//   fail looks ERRNO  every look at what the folder holds (its own aside)
//               fails with ERRNO, as a share that times out does
//   ok          nothing fails any more
//   slow RATE   every write takes as long as its bytes take at RATE bytes a
//               second, as a slow share does (0: at once again)
// It says "mounted" on its standard output once it answers, and "done" after
// each command; it unmounts as it ends (at the end of its standard input, or
// at SIGTERM). Only the test's mount namespace sees it.
//
//   stalling-fs BACKING_FOLDER MOUNT_POINT

#define FUSE_USE_VERSION 35

#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string backing;
// Never destroyed: the thread that takes the commands may still use them as the program ends.
std::mutex& lock = *new std::mutex;
std::condition_variable& answered = *new std::condition_variable;
bool holding = false, holdingReads = false;
int failing = 0, failingLooks = 0;
long long slowRate = 0; // bytes a second a write takes; 0 for at once

std::string real (const char* path) { return backing + path; }

/** Waits while requests (or reads) are held; the error a change is failed with (0: none). */
int gate (bool changes, bool reads = false)
{
    std::unique_lock<std::mutex> l (lock);
    answered.wait (l, [reads] { return ! holding && ! (reads && holdingReads); });
    return changes ? failing : 0;
}

int result (int returned) { return returned < 0 ? -errno : returned; }

void* initialise (fuse_conn_info*, fuse_config* config)
{
    // Nothing is kept in the kernel: every look at a file comes here, and waits here while requests are held.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    config->direct_io = 1;
    return nullptr;
}

int getAttributes (const char* path, struct stat* info, fuse_file_info*)
{
    gate (false);

    if (std::string (path) != "/")
        if (const std::lock_guard<std::mutex> l (lock); failingLooks != 0)
            return -failingLooks;

    return result (::lstat (real (path).c_str(), info));
}

int readFolder (const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    gate (false);
    auto* folder = ::opendir (real (path).c_str());

    if (folder == nullptr)
        return -errno;

    while (auto* entry = ::readdir (folder))
        fill (buffer, entry->d_name, nullptr, 0, (fuse_fill_dir_flags) 0);

    ::closedir (folder);
    return 0;
}

int openFile (const char* path, fuse_file_info* file)
{
    if (const auto error = gate ((file->flags & O_ACCMODE) != O_RDONLY); error != 0)
        return -error;

    const auto fd = ::open (real (path).c_str(), file->flags);

    if (fd < 0)
        return -errno;

    file->fh = (uint64_t) fd;
    return 0;
}

int create (const char* path, mode_t mode, fuse_file_info* file)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    const auto fd = ::open (real (path).c_str(), file->flags, mode);

    if (fd < 0)
        return -errno;

    file->fh = (uint64_t) fd;
    return 0;
}

int readFile (const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    gate (false, true);
    return result ((int) ::pread ((int) file->fh, buffer, size, offset));
}

int writeFile (const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    long long rate = 0;

    {
        const std::lock_guard<std::mutex> l (lock);
        rate = slowRate;
    }

    if (rate > 0)
        std::this_thread::sleep_for (std::chrono::microseconds ((long long) size * 1000000 / rate));

    return result ((int) ::pwrite ((int) file->fh, buffer, size, offset));
}

int flush (const char*, fuse_file_info*) { return -gate (false); }

int synchronise (const char*, int, fuse_file_info* file)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::fsync ((int) file->fh));
}

int release (const char*, fuse_file_info* file)
{
    ::close ((int) file->fh);
    return 0;
}

int makeFolder (const char* path, mode_t mode)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::mkdir (real (path).c_str(), mode));
}

int removeFile (const char* path)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::unlink (real (path).c_str()));
}

int removeFolder (const char* path)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::rmdir (real (path).c_str()));
}

int renameFile (const char* from, const char* to, unsigned int flags)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    if (flags != 0)
        return -EINVAL;

    return result (::rename (real (from).c_str(), real (to).c_str()));
}

int changeMode (const char* path, mode_t mode, fuse_file_info*)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::chmod (real (path).c_str(), mode));
}

int changeOwner (const char* path, uid_t user, gid_t group, fuse_file_info*)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::lchown (real (path).c_str(), user, group));
}

int truncateFile (const char* path, off_t size, fuse_file_info*)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::truncate (real (path).c_str(), size));
}

int mayAccess (const char* path, int mode)
{
    gate (false);
    return result (::access (real (path).c_str(), mode));
}

int setTimes (const char* path, const timespec times[2], fuse_file_info*)
{
    if (const auto error = gate (true); error != 0)
        return -error;

    return result (::utimensat (AT_FDCWD, real (path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int readLink (const char* path, char* buffer, size_t size)
{
    gate (false);
    const auto length = ::readlink (real (path).c_str(), buffer, size - 1);

    if (length < 0)
        return -errno;

    buffer[length] = 0;
    return 0;
}

int statFileSystem (const char* path, struct statvfs* info)
{
    gate (false);
    return result (::statvfs (real (path).c_str(), info));
}

/** Takes the commands on standard input, one a line; at its end, the file system is unmounted. */
void takeCommands (fuse* fileSystem)
{
    std::string line;

    while (std::getline (std::cin, line))
    {
        {
            const std::lock_guard<std::mutex> l (lock);

            if (line == "hold")
                holding = true;
            else if (line == "hold reads")
                holdingReads = true;
            else if (line == "answer")
                holding = holdingReads = false;
            else if (line.rfind ("fail looks ", 0) == 0)
                failingLooks = std::stoi (line.substr (11));
            else if (line.rfind ("fail ", 0) == 0)
                failing = std::stoi (line.substr (5));
            else if (line == "ok")
                failing = failingLooks = 0;
            else if (line.rfind ("slow ", 0) == 0)
                slowRate = std::stoll (line.substr (5));
        }

        answered.notify_all();
        std::cout << "done" << std::endl;
    }

    {
        const std::lock_guard<std::mutex> l (lock);
        holding = holdingReads = false;
    }

    answered.notify_all();
    fuse_exit (fileSystem);
    ::kill (::getpid(), SIGTERM); // wakes the loop, which waits for the next request
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: stalling-fs BACKING_FOLDER MOUNT_POINT" << std::endl;
        return 2;
    }

    backing = argv[1];
    fuse_operations operations {};
    operations.init = initialise;
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.create = create;
    operations.read = readFile;
    operations.write = writeFile;
    operations.flush = flush;
    operations.fsync = synchronise;
    operations.release = release;
    operations.mkdir = makeFolder;
    operations.unlink = removeFile;
    operations.rmdir = removeFolder;
    operations.rename = renameFile;
    operations.chmod = changeMode;
    operations.chown = changeOwner;
    operations.truncate = truncateFile;
    operations.access = mayAccess;
    operations.utimens = setTimes;
    operations.readlink = readLink;
    operations.statfs = statFileSystem;

    // Single-threaded: a request held holds every request after it, as a server that stopped answering does.
    char* arguments[] = { argv[0], const_cast<char*> ("-o"), const_cast<char*> ("fsname=stalling-fs"), nullptr };
    fuse_args parsed = FUSE_ARGS_INIT (3, arguments);
    auto* fileSystem = fuse_new (&parsed, &operations, sizeof (operations), nullptr);

    if (fileSystem == nullptr || fuse_mount (fileSystem, argv[2]) != 0)
    {
        std::cerr << "stalling-fs: cannot mount " << argv[2] << std::endl;
        return 1;
    }

    fuse_set_signal_handlers (fuse_get_session (fileSystem));
    std::cout << "mounted" << std::endl;
    std::thread (takeCommands, fileSystem).detach();
    const auto ended = fuse_loop (fileSystem);
    fuse_remove_signal_handlers (fuse_get_session (fileSystem));
    fuse_unmount (fileSystem);
    fuse_destroy (fileSystem);
    return ended < 0 ? 1 : 0;
}
