/*
 * Guards one running copy per user with a flock on a file, and passes later command lines to the
 * lock's holder over a local socket. The constructor settles which side this copy is on: the
 * holder starts a thread that accepts connections, while a copy refused the lock keeps just the
 * socket's path for handOver. The sender writes its text and closes its writing side, and the
 * holder answers with one byte once the text is delivered. Text that arrives before setReceiver is
 * queued, and receiverLock guards both the queue and the receiver.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr char accepted = 'k';
constexpr int peerTimeoutMs = 2000;

// Passes only a folder owned by the effective user with no rights for group or others: 0700 & 077
// is 0, while 0750 & 077 leaves 050 and fails. Without followLink a symbolic link fails too, since
// lstat describes the link itself.
bool isPrivateFolder (const std::string& path, bool followLink)
{
    struct stat info
    {
    };

    if ((followLink ? ::stat (path.c_str(), &info) : ::lstat (path.c_str(), &info)) != 0)
        return false;

    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool makeAddress (const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;

    // The path needs room for its terminating zero: Linux gives sun_path 108 bytes, so 107
    // characters fit and 108 are refused rather than cut to another name.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

/** Waits for the descriptor to become readable (or writable); false on time-out or failure. */
bool waitFor (int fd, short events, int timeoutMs)
{
    pollfd entry { fd, events, 0 };

    for (;;)
    {
        const auto result = ::poll (&entry, 1, timeoutMs);

        if (result > 0)
            return true;

        if (result == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

//==============================================================================
juce::File InstanceLock::getRuntimeFolder()
{
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        if (isPrivateFolder (runtime, true))
            return juce::File (juce::CharPointer_UTF8 (runtime));

    const auto* temporary = std::getenv ("TMPDIR");
    const std::string parent = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    const auto folder = parent + "/korvel-" + std::to_string (::geteuid());

    // A folder that someone else made under this name, or one that others may open, is not used.
    if (::mkdir (folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    if (! isPrivateFolder (folder, false))
    {
        std::cerr << "Korvel: " << folder << " is not a private folder of this user's, so more than one Korvel may run."
                  << std::endl;
        return {};
    }

    return juce::File (juce::CharPointer_UTF8 (folder.c_str()));
}

//==============================================================================
InstanceLock::InstanceLock (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File())
        return;

    const auto lockPath = folder.getChildFile (name + ".lock").getFullPathName().toStdString();
    socketPath = folder.getChildFile (name + ".socket").getFullPathName().toStdString();

    // A flock belongs to the open file, so a child process that inherited the descriptor could
    // keep the lock after this copy ended; O_CLOEXEC closes it in programs started from here.
    lockFd = ::open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (lockFd < 0)
    {
        std::cerr << "Korvel: the lock " << lockPath << " cannot be opened (" << std::strerror (errno)
                  << "), so more than one Korvel may run." << std::endl;
        return;
    }

    if (::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        // EWOULDBLOCK alone means another holder; on other errors this copy carries on unguarded
        // instead of handing over to nobody.
        heldElsewhere = errno == EWOULDBLOCK;

        if (! heldElsewhere)
            std::cerr << "Korvel: the lock " << lockPath << " cannot be taken (" << std::strerror (errno)
                      << "), so more than one Korvel may run." << std::endl;

        ::close (lockFd);
        lockFd = -1;
        return;
    }

    // Holding the lock, this copy owns the socket's name: a file left there by a copy that ended is stale.
    sockaddr_un address;

    if (! makeAddress (socketPath, address))
    {
        std::cerr << "Korvel: the path " << socketPath << " is too long for a socket; later starts cannot hand over."
                  << std::endl;
        return;
    }

    ::unlink (socketPath.c_str());
    listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); // accept never blocks the stop

    if (listenFd < 0 || ::bind (listenFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 ||
        ::listen (listenFd, 8) != 0 || ::pipe2 (wakeFds, O_CLOEXEC) != 0)
    {
        std::cerr << "Korvel: cannot listen on " << socketPath << " (" << std::strerror (errno)
                  << "); later starts cannot hand over." << std::endl;

        // The pipe is made last in the chain, so a failure leaves none open. With listenFd back at
        // -1 the destructor neither closes it again nor unlinks the name.
        if (listenFd >= 0)
            ::close (listenFd);

        listenFd = -1;
        return;
    }

    listener = std::thread ([this] { listen(); });
}

InstanceLock::~InstanceLock()
{
    if (listener.joinable())
    {
        // The byte's value is not read: listen ends as soon as the pipe is readable. The join
        // comes before the descriptors are closed, as the thread still uses them.
        const char stop = 0;
        (void) ! ::write (wakeFds[1], &stop, 1);
        listener.join();
    }

    // The name goes before the lock, so that it never names the socket of a copy that took the lock since.
    if (listenFd >= 0)
        ::unlink (socketPath.c_str());

    for (auto fd : { listenFd, wakeFds[0], wakeFds[1] })
        if (fd >= 0)
            ::close (fd);

    if (lockFd >= 0)
        ::close (lockFd);
}

//==============================================================================
void InstanceLock::listen()
{
    for (;;)
    {
        pollfd entries[2] = { { listenFd, POLLIN, 0 }, { wakeFds[0], POLLIN, 0 } };

        if (::poll (entries, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            return;
        }

        if (entries[1].revents != 0)
            return;

        const auto connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
        }
    }
}

// Reads one command line up to the end of the stream, delivers it and only then answers. An early
// return leaves the connection to be closed without the answer, and handOver then returns false.
void InstanceLock::serve (int connection)
{
    // The folder is the user's own; the peer's user is checked all the same.
    ucred peer {};
    socklen_t size = sizeof (peer);

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid())
        return;

    std::string text;
    char buffer[4096];

    // A peer that neither finishes nor goes away within the time is given up on: the next start is not kept waiting.
    for (;;)
    {
        if (! waitFor (connection, POLLIN, peerTimeoutMs))
            return;

        const auto got = ::read (connection, buffer, sizeof (buffer));

        if (got == 0)
            break;

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return;
        }

        text.append (buffer, (size_t) got);

        // Exactly 65536 bytes still pass; one more ends the connection undelivered. Checking after
        // each read keeps the text from growing more than one buffer past the limit.
        if (text.size() > maxCommandLineBytes)
            return;
    }

    deliver (juce::String::fromUTF8 (text.data(), (int) text.size()));
    (void) ::send (connection, &accepted, 1, MSG_NOSIGNAL);
}

void InstanceLock::deliver (const juce::String& commandLine)
{
    // The receiver runs with the lock held, so setReceiver (nullptr) returns only after a call in
    // progress has ended. A receiver must not call setReceiver itself, as the mutex is not
    // recursive.
    const std::lock_guard guard (receiverLock);

    if (receiver)
        receiver (commandLine);
    else
        waiting.push_back (commandLine);
}

void InstanceLock::setReceiver (std::function<void (const juce::String&)> newReceiver)
{
    const std::lock_guard guard (receiverLock);
    receiver = std::move (newReceiver);

    if (! receiver)
        return;

    // Still under the lock, so the queued lines go out in order of arrival before the listener
    // thread can deliver a newer one.
    for (auto& commandLine : waiting)
        receiver (commandLine);

    waiting.clear();
}

//==============================================================================
bool InstanceLock::handOver (const juce::String& commandLine, int timeoutMs) const
{
    sockaddr_un address;

    if (socketPath.empty() || ! makeAddress (socketPath, address))
    {
        std::cerr << "Korvel is already running, but cannot be reached to hand it \"" << commandLine << "\"."
                  << std::endl;
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    const auto remainingMs = [&]
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        // Held at 0 or above, because poll takes a negative time as no limit.
        return (int) std::max<std::chrono::milliseconds::rep> (0, left.count());
    };

    const auto bytes = commandLine.toStdString();
    int lastError = 0;

    // The running copy may still be starting: until it listens, it is tried again.
    while (remainingMs() > 0)
    {
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (fd < 0)
            break;

        if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            lastError = errno;
            ::close (fd);
            // Connecting fails while the running copy has not yet bound its socket; with the
            // default 5000 ms this pause allows about 100 tries.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            continue;
        }

        size_t sent = 0;

        while (sent < bytes.size() && waitFor (fd, POLLOUT, remainingMs()))
        {
            const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);

            if (n < 0 && errno != EINTR)
                break;

            sent += n > 0 ? (size_t) n : 0;
        }

        char reply = 0;
        errno = 0;
        // Shutting down the writing side is what ends serve's read loop; without it serve would
        // wait for more text while this side waits for the answer.
        const bool taken = sent == bytes.size() && ::shutdown (fd, SHUT_WR) == 0 &&
                           waitFor (fd, POLLIN, remainingMs()) && ::read (fd, &reply, 1) == 1 && reply == accepted;
        lastError = taken ? 0 : (errno != 0 ? errno : EPROTO);
        ::close (fd);

        if (taken)
            return true;

        // Once connected there is no second try: the running copy may already have the text, and
        // would then get it twice.
        break;
    }

    std::cerr << "Korvel is already running, but did not take \"" << commandLine << "\" ("
              << std::strerror (lastError != 0 ? lastError : ETIMEDOUT) << ")." << std::endl;
    return false;
}
