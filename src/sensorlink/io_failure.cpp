/*
 * Translates a system error number into a failure category, and the category into the interface's
 * result code. failureFromErrno runs classifyErrno and keeps the raw number beside the category;
 * the toResult overloads then turn a category, or the absence of a failure, into a code. That last
 * step is arithmetic on the order of the enum rather than a table, so IoFailureKind and the result
 * codes have to stay in step.
 */
#include "sensorlink/io_failure.h"

#include <cerrno>

namespace sensorlib
{
// InvalidData, Other, UnexpectedEof and WriteZero have no error number here, so this function does
// not return them.
IoFailureKind classifyErrno (int error) noexcept
{
    switch (error)
    {
        case EADDRINUSE: return IoFailureKind::AddrInUse;
        case EADDRNOTAVAIL: return IoFailureKind::AddrNotAvailable;
        case EEXIST: return IoFailureKind::AlreadyExists;
        case E2BIG: return IoFailureKind::ArgumentListTooLong;
        case EPIPE: return IoFailureKind::BrokenPipe;
        case ECONNABORTED: return IoFailureKind::ConnectionAborted;
        case ECONNREFUSED: return IoFailureKind::ConnectionRefused;
        case ECONNRESET: return IoFailureKind::ConnectionReset;
        case EDEADLK: return IoFailureKind::Deadlock;
        case ENOTEMPTY: return IoFailureKind::DirectoryNotEmpty;
        case ETXTBSY: return IoFailureKind::ExecutableFileBusy;
        case EFBIG: return IoFailureKind::FileTooLarge;
        case EHOSTUNREACH: return IoFailureKind::HostUnreachable;
        case EINTR: return IoFailureKind::Interrupted;
        case EINVAL: return IoFailureKind::InvalidInput;
        case EISDIR: return IoFailureKind::IsADirectory;
        case ENETDOWN: return IoFailureKind::NetworkDown;
        case ENETUNREACH: return IoFailureKind::NetworkUnreachable;
        case ENOTDIR: return IoFailureKind::NotADirectory;
        case ENOTCONN: return IoFailureKind::NotConnected;
        case ENOENT:
        case ENODEV:
        case ENXIO: return IoFailureKind::NotFound;
        case ESPIPE: return IoFailureKind::NotSeekable;
        case ENOMEM: return IoFailureKind::OutOfMemory;
        case EACCES:
        case EPERM: return IoFailureKind::PermissionDenied;
        case EROFS: return IoFailureKind::ReadOnlyFilesystem;
        case EBUSY: return IoFailureKind::ResourceBusy;
        case ESTALE: return IoFailureKind::StaleNetworkFileHandle;
        case ENOSPC: return IoFailureKind::StorageFull;
        case ETIMEDOUT: return IoFailureKind::TimedOut;
        case EMLINK: return IoFailureKind::TooManyLinks;
        case ENOSYS:
        case EOPNOTSUPP: return IoFailureKind::Unsupported;
        // EWOULDBLOCK has the same value on Linux, so a second case for it would not compile.
        case EAGAIN: return IoFailureKind::WouldBlock;
        case ELOOP: return IoFailureKind::FilesystemLoop;
        case EDQUOT: return IoFailureKind::QuotaExceeded;
        case EXDEV: return IoFailureKind::CrossesDevices;
        case ENAMETOOLONG: return IoFailureKind::InvalidFilename;
        case EINPROGRESS: return IoFailureKind::InProgress;
        default: return IoFailureKind::Uncategorized;
    }
}

IoFailure failureFromErrno (int error) noexcept { return { classifyErrno (error), error }; }

SENSORLINK_Result toResult (IoFailureKind kind) noexcept
{
    const auto index = static_cast<int> (kind);

    // Categories up to WriteZero map to their position plus one: AddrInUse (0) gives 1 and
    // WriteZero (35) gives 36. A new category without a code of its own therefore belongs after
    // FilesystemLoop, never before it.
    if (kind >= IoFailureKind::FilesystemLoop)
        return SENSORLINK_ResultUnclassified;

    return static_cast<SENSORLINK_Result> (index + 1);
}

SENSORLINK_Result toResult (const std::optional<IoFailure>& failure) noexcept
{
    return failure ? toResult (failure->kind) : SENSORLINK_ResultOk;
}
} // namespace sensorlib
