#pragma once

#include "sensorlink/ffi/sensorlink_records.h"

#include <cstdint>
#include <optional>

namespace sensorlib
{
/** The category of a failure to open a transport. */
enum class IoFailureKind
{
    AddrInUse,
    AddrNotAvailable,
    AlreadyExists,
    ArgumentListTooLong,
    BrokenPipe,
    ConnectionAborted,
    ConnectionRefused,
    ConnectionReset,
    Deadlock,
    DirectoryNotEmpty,
    ExecutableFileBusy,
    FileTooLarge,
    HostUnreachable,
    Interrupted,
    InvalidData,
    InvalidInput,
    IsADirectory,
    NetworkDown,
    NetworkUnreachable,
    NotADirectory,
    NotConnected,
    NotFound,
    NotSeekable,
    Other,
    OutOfMemory,
    PermissionDenied,
    ReadOnlyFilesystem,
    ResourceBusy,
    StaleNetworkFileHandle,
    StorageFull,
    TimedOut,
    TooManyLinks,
    UnexpectedEof,
    Unsupported,
    WouldBlock,
    WriteZero,
    // These six have no result code of their own.
    FilesystemLoop,
    QuotaExceeded,
    CrossesDevices,
    InvalidFilename,
    InProgress,
    Uncategorized,
};

/** A failed open: its category and, where the system gave one, the system's error number. */
struct IoFailure
{
    IoFailureKind kind = IoFailureKind::Other;
    std::optional<int> systemCode;
};

/** The category of a Linux error number (errno); numbers of no category give Uncategorized. */
IoFailureKind classifyErrno (int error) noexcept;

/** A failure from an error number, carrying it. */
IoFailure failureFromErrno (int error) noexcept;

/** The result code of the interface for a category. */
SENSORLINK_Result toResult (IoFailureKind kind) noexcept;

/** The result code of an open: Ok when there was no failure. */
SENSORLINK_Result toResult (const std::optional<IoFailure>& failure) noexcept;
} // namespace sensorlib
