#include "sensorlink/connections/serial_port.h"
#include "sensorlink/connections/terminal_rates.h"

#include <libserialport.h>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sensorlib
{
namespace
{
constexpr unsigned ioTimeoutMs = 1;

/**
    Ends the exclusive mode taken when the port was opened: it outlasts the
    descriptor for as long as the terminal lives (a pseudo-terminal whose other
    side stays open), and would keep out everyone but the superuser.
*/
void releaseExclusiveUse (int fd) noexcept { (void) ::ioctl (fd, TIOCNXCL); }

void closeLibSerialPort (sp_port* port)
{
    if (int fd = -1; sp_get_port_handle (port, &fd) == SP_OK && fd >= 0)
        releaseExclusiveUse (fd);

    sp_close (port);
    sp_free_port (port);
}

class LibSerialPort final : public SerialPort
{
public:
    explicit LibSerialPort (sp_port* p) : port (p) {}

    ~LibSerialPort() override { closeLibSerialPort (port); }

    int read (std::uint8_t* buffer, std::size_t size, int timeoutMs) override
    {
        const auto n = sp_blocking_read (port, buffer, size, static_cast<unsigned> (timeoutMs));
        return n < 0 ? -1 : static_cast<int> (n);
    }

    void write (const std::uint8_t* bytes, std::size_t size) override
    {
        sp_blocking_write (port, bytes, size, ioTimeoutMs);
    }

    int waitHandle() const noexcept override
    {
#if defined(__linux__)
        int fd = -1;

        if (sp_get_port_handle (port, &fd) == SP_OK)
            return fd;
#endif

        return -1;
    }

private:
    sp_port* port;
};

class TerminalPort final : public SerialPort
{
public:
    explicit TerminalPort (int f) : fd (f) {}

    ~TerminalPort() override
    {
        releaseExclusiveUse (fd);
        ::close (fd);
    }

    int read (std::uint8_t* buffer, std::size_t size, int timeoutMs) override
    {
        pollfd p { fd, POLLIN, 0 };
        const auto ready = ::poll (&p, 1, timeoutMs);

        if (ready == 0)
            return 0;

        if (ready < 0)
            return errno == EINTR ? 0 : -1;

        if ((p.revents & POLLIN) == 0)
            return -1; // hung up or failed

        const auto n = ::read (fd, buffer, size);

        if (n < 0)
            return errno == EAGAIN || errno == EINTR ? 0 : -1;

        return n == 0 ? -1 : static_cast<int> (n);
    }

    void write (const std::uint8_t* bytes, std::size_t size) override
    {
        std::size_t done = 0;

        while (done < size)
        {
            const auto n = ::write (fd, bytes + done, size - done);

            if (n > 0)
            {
                done += static_cast<std::size_t> (n);
                continue;
            }

            if (n < 0 && errno == EAGAIN)
            {
                pollfd p { fd, POLLOUT, 0 };

                if (::poll (&p, 1, static_cast<int> (ioTimeoutMs)) > 0)
                    continue;
            }

            return;
        }
    }

    int waitHandle() const noexcept override { return fd; }

private:
    int fd;
};

IoFailure openFailure (int error)
{
    // A port that is missing or that another program holds counts as not found.
    if (error == ENOENT || error == ENODEV || error == ENXIO || error == EBUSY)
        return { IoFailureKind::NotFound, error };

    return failureFromErrno (error);
}

/** Whether a process holds the terminal open by a descriptor other than this one (this process's others included). */
bool heldElsewhere (int fd)
{
    struct stat own
    {
    };

    if (::fstat (fd, &own) != 0 || ! S_ISCHR (own.st_mode))
        return false;

    DIR* processes = ::opendir ("/proc");

    if (processes == nullptr)
        return false;

    const auto self = ::getpid();
    bool held = false;

    while (! held)
    {
        const auto* process = ::readdir (processes);

        if (process == nullptr)
            break;

        char* end = nullptr;
        const auto pid = std::strtol (process->d_name, &end, 10);

        if (*end != 0 || pid <= 0)
            continue;

        const auto folder = "/proc/" + std::string (process->d_name) + "/fd/";
        DIR* descriptors = ::opendir (folder.c_str());

        // A process that has just ended, or that belongs to a user whose processes this one may not see.
        if (descriptors == nullptr)
            continue;

        while (const auto* descriptor = ::readdir (descriptors))
        {
            const auto number = std::strtol (descriptor->d_name, &end, 10);

            if (*end != 0 || descriptor->d_name[0] == 0 || (pid == self && number == fd))
                continue;

            const auto path = folder + descriptor->d_name;
            char target[2];

            // Sockets, pipes and the like have no path; only a file can be the terminal.
            if (::readlink (path.c_str(), target, sizeof (target)) <= 0 || target[0] != '/')
                continue;

            struct stat other
            {
            };

            if (::stat (path.c_str(), &other) == 0 && S_ISCHR (other.st_mode) && other.st_rdev == own.st_rdev)
            {
                held = true;
                break;
            }
        }

        ::closedir (descriptors);
    }

    ::closedir (processes);
    return held;
}

/**
    Makes an open port this program's alone, or says why it cannot be: another
    user of it in this program or another that takes the lock, or any other
    program that holds it open, makes it count as not found; then exclusive
    mode keeps out whoever opens it after this (but the superuser).
*/
std::optional<IoFailure> takeForThisProgramAlone (int fd)
{
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0 || heldElsewhere (fd))
        return openFailure (EBUSY);

    if (::ioctl (fd, TIOCEXCL) != 0)
        return openFailure (errno);

    return std::nullopt;
}

std::variant<std::unique_ptr<SerialPort>, IoFailure> openTerminal (const SerialConfig& config)
{
    const int fd = ::open (config.portName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return openFailure (errno);

    // Exclusive mode is released only once this program has taken it: another program's stays as it is.
    bool exclusive = false;

    auto fail = [fd, &exclusive] (IoFailure failure) -> std::variant<std::unique_ptr<SerialPort>, IoFailure>
    {
        if (exclusive)
            releaseExclusiveUse (fd);

        ::close (fd);
        return failure;
    };

    if (! ::isatty (fd))
        return fail ({ IoFailureKind::InvalidInput, ENOTTY });

    if (auto failure = takeForThisProgramAlone (fd))
        return fail (*failure);

    exclusive = true;

    termios settings {};

    if (::tcgetattr (fd, &settings) != 0)
        return fail ({ IoFailureKind::Other, errno });

    const auto speed = terminalSpeed (config.baudRate);

    if (speed == B0)
        return fail ({ IoFailureKind::InvalidInput, EINVAL });

    ::cfmakeraw (&settings);
    settings.c_cflag &= ~static_cast<tcflag_t> (CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;

    if (config.rtsCtsEnabled)
        settings.c_cflag |= CRTSCTS;

    settings.c_iflag &= ~static_cast<tcflag_t> (IXON | IXOFF | IXANY);
    ::cfsetispeed (&settings, speed);
    ::cfsetospeed (&settings, speed);

    if (::tcsetattr (fd, TCSANOW, &settings) != 0)
        return fail ({ IoFailureKind::Other, errno });

    // Pseudo-terminals have no modem lines; a failure here is ignored.
    int dtr = TIOCM_DTR;
    (void) ::ioctl (fd, TIOCMBIS, &dtr);
    return std::make_unique<TerminalPort> (fd);
}
} // namespace

std::variant<std::unique_ptr<SerialPort>, IoFailure> openSerialPort (const SerialConfig& config)
{
    sp_port* port = nullptr;

    if (sp_get_port_by_name (config.portName.c_str(), &port) != SP_OK)
        return openTerminal (config);

    if (sp_open (port, SP_MODE_READ_WRITE) != SP_OK)
    {
        const int error = sp_last_error_code();
        sp_free_port (port);
        return openFailure (error);
    }

    if (int fd = -1; sp_get_port_handle (port, &fd) == SP_OK)
    {
        // The serial library opens it without close-on-exec: a program started later would hold the port, and its lock.
        ::fcntl (fd, F_SETFD, ::fcntl (fd, F_GETFD) | FD_CLOEXEC);

        if (auto failure = takeForThisProgramAlone (fd))
        {
            sp_close (port);
            sp_free_port (port);
            return *failure;
        }
    }

    sp_port_config* settings = nullptr;
    auto result = SP_OK;

    if (sp_new_config (&settings) != SP_OK)
        result = SP_ERR_MEM;

    if (result == SP_OK)
        result = sp_get_config (port, settings);

    for (auto step :
         { +[] (sp_port_config*c, const SerialConfig&s)
           { return sp_set_config_baudrate (c, static_cast<int> (s.baudRate)); },
           +[] (sp_port_config*c, const SerialConfig&) { return sp_set_config_bits (c, 8); },
           +[] (sp_port_config*c, const SerialConfig&) { return sp_set_config_parity (c, SP_PARITY_NONE); },
           +[] (sp_port_config*c, const SerialConfig&) { return sp_set_config_stopbits (c, 1); },
           +[] (sp_port_config*c, const SerialConfig&s)
           { return sp_set_config_flowcontrol (c, s.rtsCtsEnabled ? SP_FLOWCONTROL_RTSCTS : SP_FLOWCONTROL_NONE); } })
        if (result == SP_OK)
            result = step (settings, config);

    if (result == SP_OK)
        result = sp_set_config (port, settings);

    if (settings != nullptr)
        sp_free_config (settings);

    if (result != SP_OK)
    {
        closeLibSerialPort (port);
        return IoFailure { result == SP_ERR_ARG ? IoFailureKind::InvalidInput : IoFailureKind::Other, std::nullopt };
    }

    (void) sp_set_dtr (port, SP_DTR_ON);
    return std::make_unique<LibSerialPort> (port);
}
} // namespace sensorlib
