/* The flat interface used from plain C by careless callers: a connection freed
   from its own asynchronous callback, a synchronous command sent from a
   message callback of its own connection, a connection type outside the list,
   display texts cut inside a character, and a serial port opened, closed and
   opened again by a user who is not root. Each case runs in a process of its
   own under a watchdog, so that one that hangs fails within seconds and names
   itself. */

#define _GNU_SOURCE

#include "CTestSupport.h"
#include "sensorlink/ffi/sensorlink.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* What a case waits for at most; a library that hangs is caught by it, a sound one answers in milliseconds. */
static const int patienceMs = 10000;

/* ---- UDP on loopback ---- */

static int udpSocket (uint16_t port)
{
    const int fd = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in address;
    memset (&address, 0, sizeof (address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (port == 0 ? INADDR_LOOPBACK : INADDR_ANY);
    address.sin_port = htons (port);

    if (fd < 0 || bind (fd, (struct sockaddr*) &address, sizeof (address)) != 0)
    {
        if (fd >= 0)
            close (fd);

        return -1;
    }

    return fd;
}

static uint16_t portOf (int fd)
{
    struct sockaddr_in address;
    socklen_t length = sizeof (address);
    getsockname (fd, (struct sockaddr*) &address, &length);
    return ntohs (address.sin_port);
}

/* A port for the library to bind: free a moment ago, below the range of ports the system hands out, where no
   socket bound to port 0 lands meanwhile. */
static uint16_t freeUdpPort (void)
{
    srand ((unsigned) getpid() ^ (unsigned) time (NULL));

    for (int tries = 0; tries < 1000; ++tries)
    {
        const uint16_t port = (uint16_t) (20000 + rand() % 10000);
        const int fd = udpSocket (port);

        if (fd >= 0)
        {
            close (fd);
            return port;
        }
    }

    return 0;
}

static void sendTo (int from, uint16_t port, const char* text)
{
    struct sockaddr_in to;
    memset (&to, 0, sizeof (to));
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    to.sin_port = htons (port);
    sendto (from, text, strlen (text), 0, (struct sockaddr*) &to, sizeof (to));
}

/* A UDP connection that receives on its own port and writes to a port on loopback (where nobody answers). */
static SENSORLINK_Connection* udpConnection (uint16_t receivePort, uint16_t sendPort)
{
    SENSORLINK_UdpConnectionConfig udp;
    memset (&udp, 0, sizeof (udp));
    strcpy (udp.ip_address, "127.0.0.1");
    udp.send_port = sendPort;
    udp.receive_port = receivePort;
    return SENSORLINK_connection_new_udp (udp);
}

/* Whether the connection's receive port is free again within the case's patience: the connection has gone. */
static int portComesFree (uint16_t port)
{
    for (int i = 0; i < patienceMs; ++i)
    {
        const int fd = udpSocket (port);

        if (fd >= 0)
        {
            close (fd);
            return 1;
        }

        sleepMs (1);
    }

    return 0;
}

/* ---- A connection freed from its own asynchronous callback ---- */

struct SelfFreeing
{
    SENSORLINK_Connection* connection;
    atomic_int started; /* set once the case uses the handle no more, so that it may be freed */
    atomic_int calls;
    atomic_int freed; /* set once the free has returned */
};

static void freeOwnConnection (struct SelfFreeing* s)
{
    /* Only the first callback may come: none starts once the free has returned. */
    CHECK (atomic_fetch_add (&s->calls, 1) == 0);
    CHECK (waitFor (&s->started, patienceMs));
    SENSORLINK_connection_free (s->connection);
    atomic_store (&s->freed, 1);
}

static void freeOnOpened (SENSORLINK_Result result, void* context)
{
    CHECK (result == SENSORLINK_ResultOk);
    freeOwnConnection ((struct SelfFreeing*) context);
}

static void freeOnResponse (SENSORLINK_CommandMessage response, void* context)
{
    CHECK (ALL_ZERO (response));
    freeOwnConnection ((struct SelfFreeing*) context);
}

static void freeOnResponses (SENSORLINK_CommandMessages responses, void* context)
{
    CHECK (responses.length == 2);
    SENSORLINK_command_messages_free (responses);
    freeOwnConnection ((struct SelfFreeing*) context);
}

enum AsyncKind
{
    openAsync,
    commandAsync,
    commandsAsync,
};

static void freedFromOwnCallback (enum AsyncKind kind)
{
    const uint16_t port = freeUdpPort();
    CHECK (port != 0);
    struct SelfFreeing* s = calloc (1, sizeof (struct SelfFreeing));
    s->connection = udpConnection (port, 9);
    const char* commands[] = { "{\"ping\":null}", "{\"rate\":50}" };

    /* Two commands each time: whichever calls back first frees the connection, and the other is not called back. */
    switch (kind)
    {
        case openAsync: SENSORLINK_connection_open_async (s->connection, freeOnOpened, s); break;
        case commandAsync:
            CHECK (SENSORLINK_connection_open (s->connection) == SENSORLINK_ResultOk);
            SENSORLINK_connection_send_command_async (s->connection, commands[0], 0, 0, freeOnResponse, s);
            SENSORLINK_connection_send_command_async (s->connection, commands[1], 0, 50, freeOnResponse, s);
            break;
        case commandsAsync:
            CHECK (SENSORLINK_connection_open (s->connection) == SENSORLINK_ResultOk);
            SENSORLINK_connection_send_commands_async (s->connection, commands, 2, 0, 0, freeOnResponses, s);
            SENSORLINK_connection_send_commands_async (s->connection, commands, 2, 0, 50, freeOnResponses, s);
            break;
    }

    atomic_store (&s->started, 1);

    if (! waitFor (&s->freed, patienceMs))
    {
        fprintf (stderr, "the free from the connection's own callback did not return\n");
        _exit (1);
    }

    CHECK (portComesFree (port));

    /* Long enough for the other call to have ended, had it been going to call back. */
    sleepMs (300);
    CHECK (atomic_load (&s->calls) == 1);
}

static void freedFromOwnOpenCallback (void) { freedFromOwnCallback (openAsync); }
static void freedFromOwnCommandCallback (void) { freedFromOwnCallback (commandAsync); }
static void freedFromOwnCommandsCallback (void) { freedFromOwnCallback (commandsAsync); }

/* ---- Synchronous commands from a message callback of the connection itself ---- */

struct SelfCommanding
{
    SENSORLINK_Connection* connection;
    SENSORLINK_CommandMessage response;
    SENSORLINK_CommandMessages responses;
    SENSORLINK_PingResponse ping;
    atomic_int answered;
};

static void commandOnInertial (SENSORLINK_InertialMessage message, void* context)
{
    (void) message;
    struct SelfCommanding* s = (struct SelfCommanding*) context;

    if (atomic_load (&s->answered) != 0)
        return;

    /* Retries and a time-out of a minute each: waited out, the case's watchdog ends it long before. */
    const char* commands[] = { "{\"rate\":50}", "no json" };
    s->response = SENSORLINK_connection_send_command (s->connection, "{\"led\":[1,2,3]}", 2, 60000);
    s->responses = SENSORLINK_connection_send_commands (s->connection, commands, 2, 2, 60000);
    s->ping = SENSORLINK_connection_ping (s->connection);
    atomic_store (&s->answered, 1);
}

/* The line the module's socket received next, without its line feed; empty when none came in time. */
static void receiveLine (int fd, char* line, size_t size)
{
    struct pollfd p = { fd, POLLIN, 0 };
    line[0] = 0;

    if (poll (&p, 1, patienceMs) == 1)
    {
        const ssize_t n = recv (fd, line, size - 1, 0);
        line[n > 0 ? n : 0] = 0;
        line[strcspn (line, "\n")] = 0;
    }
}

static void commandsFromOwnMessageCallback (int onReceiveThread)
{
    /* The module: a socket on loopback that sends the message and hears the commands, and answers none. */
    const int module = udpSocket (0);
    const uint16_t port = freeUdpPort();
    CHECK (module >= 0 && port != 0);
    struct SelfCommanding* s = calloc (1, sizeof (struct SelfCommanding));
    s->connection = udpConnection (port, portOf (module));

    if (onReceiveThread)
        SENSORLINK_connection_deliver_data_on_receive_thread (s->connection, 0);

    SENSORLINK_connection_add_inertial_callback (s->connection, commandOnInertial, s);
    CHECK (SENSORLINK_connection_open (s->connection) == SENSORLINK_ResultOk);
    sendTo (module, port, "I,1,0,0,0,0,0,1\n");

    if (! waitFor (&s->answered, patienceMs))
    {
        fprintf (stderr, "the commands from the connection's own message callback did not return\n");
        _exit (1);
    }

    CHECK (ALL_ZERO (s->response));
    CHECK (s->responses.length == 2);

    for (uint32_t i = 0; i < s->responses.length; ++i)
        CHECK (ALL_ZERO (s->responses.data[i]));

    CHECK (ALL_ZERO (s->ping));
    SENSORLINK_command_messages_free (s->responses);

    /* What was asked still went out, once each. */
    char line[256];
    receiveLine (module, line, sizeof (line));
    CHECK (strcmp (line, "{\"led\":[1,2,3]}") == 0);
    receiveLine (module, line, sizeof (line));
    CHECK (strcmp (line, "{\"rate\":50}") == 0);
    receiveLine (module, line, sizeof (line));
    CHECK (strcmp (line, "{\"ping\":null}") == 0);

    SENSORLINK_connection_free (s->connection);
    close (module);
}

static void commandsFromOwnMessageCallbackOnDispatcherThread (void) { commandsFromOwnMessageCallback (0); }
static void commandsFromOwnMessageCallbackOnReceiveThread (void) { commandsFromOwnMessageCallback (1); }

/* ---- Display texts ---- */

static void typesOutsideTheList (void)
{
    const long long values[] = { 7, 8, 99, 255, 256, 65536, INT32_MAX, -1, INT32_MIN };

    for (size_t i = 0; i < sizeof (values) / sizeof (values[0]); ++i)
    {
        const char* text = SENSORLINK_connection_type_to_string ((SENSORLINK_ConnectionType) values[i]);

        if (strcmp (text, "Unknown") != 0)
            fprintf (stderr, "type %lld shows as \"%s\"\n", values[i], text);

        CHECK (strcmp (text, "Unknown") == 0);
    }

    CHECK (strcmp (SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeMux), "Mux") == 0);
}

static void textsCutWhereACharacterEnds (void)
{
    /* "USB " and a port name of filler, then one character placed so that byte 255 of the text falls at each of
       its bytes, or just after it; the cut keeps only whole characters. */
    static const struct
    {
        const char* character;
        size_t start; /* where the character begins in the display text */
        size_t kept;  /* the length of the display text */
    } cases[] = {
        { "\xC3\xA9", 253, 255 },         { "\xC3\xA9", 254, 254 },         { "\xE2\x82\xAC", 252, 255 },
        { "\xE2\x82\xAC", 253, 253 },     { "\xE2\x82\xAC", 254, 254 },     { "\xF0\x9F\x98\x80", 251, 255 },
        { "\xF0\x9F\x98\x80", 252, 252 }, { "\xF0\x9F\x98\x80", 253, 253 }, { "\xF0\x9F\x98\x80", 254, 254 },
    };

    for (size_t i = 0; i < sizeof (cases) / sizeof (cases[0]); ++i)
    {
        SENSORLINK_UsbConnectionConfig usb;
        memset (&usb, 0, sizeof (usb));
        const size_t filler = cases[i].start - 4;
        memset (usb.port_name, 'a', filler);
        strcpy (usb.port_name + filler, cases[i].character);
        strcat (usb.port_name, "b");

        char expected[300] = "USB ";
        strcat (expected, usb.port_name);
        expected[cases[i].kept] = 0;

        const char* text = SENSORLINK_usb_connection_config_to_string (usb);

        if (strcmp (text, expected) != 0)
            fprintf (stderr, "case %zu: %zu bytes shown, %zu expected\n", i, strlen (text), cases[i].kept);

        CHECK (strcmp (text, expected) == 0);
    }
}

/* ---- A serial port that a user who is not root opens, closes and opens again ---- */

/* What a case started that must not outlive it, should its watchdog end it. */
static volatile pid_t startedModule = -1;
static volatile pid_t startedUser = -1;

static void endCaseOnAlarm (int signal)
{
    (void) signal;
    static const char text[] = "the case did not end in time\n";

    if (startedUser > 0)
        kill (startedUser, SIGKILL);

    if (startedModule > 0)
        kill (startedModule, SIGKILL);

    (void) ! write (STDERR_FILENO, text, sizeof (text) - 1);
    _exit (3);
}

/* Starts the simulated module on a pseudo-terminal and reads the terminal's name from what it prints. */
static pid_t startModuleOnTerminal (char* portName, size_t size)
{
    char* options[] = { "--pty", "--rate", "0", NULL };
    FILE* output = NULL;
    const pid_t pid = startModule (options, &output);
    char format[32];
    snprintf (format, sizeof (format), "Pseudo-terminal %%%zu[^:]", size - 1);

    /* Its first line says where it is: "Pseudo-terminal /dev/pts/N: ...". */
    if (output == NULL || fscanf (output, format, portName) != 1)
        portName[0] = 0;

    if (output != NULL)
        fclose (output);

    startedModule = pid;
    return pid;
}

static void stopModule (pid_t module)
{
    if (module > 0)
    {
        kill (module, SIGTERM);
        waitpid (module, NULL, 0);
    }
}

static SENSORLINK_Connection* usbConnection (const char* portName)
{
    SENSORLINK_UsbConnectionConfig usb;
    memset (&usb, 0, sizeof (usb));
    strcpy (usb.port_name, portName);
    return SENSORLINK_connection_new_usb (usb);
}

/* Whether the terminal is in exclusive mode as another descriptor sees it: -1 when that cannot be told. The
   superuser may open it all the same and ask; anyone else is refused while it is. */
static int isExclusive (const char* portName)
{
    const int fd = open (portName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return errno == EBUSY ? 1 : -1;

    int exclusive = -1;

    if (ioctl (fd, TIOCGEXCL, &exclusive) != 0)
        exclusive = -1;

    close (fd);
    return exclusive == 0 || exclusive == 1 ? exclusive : -1;
}

static void exclusiveWhileOpenAndReleasedOnClose (void)
{
    char portName[256];
    const pid_t module = startModuleOnTerminal (portName, sizeof (portName));
    CHECK (module > 0 && portName[0] != 0);
    SENSORLINK_Connection* connection = usbConnection (portName);
    CHECK (SENSORLINK_connection_open (connection) == SENSORLINK_ResultOk);
    CHECK (isExclusive (portName) == 1);
    SENSORLINK_connection_close (connection);
    CHECK (isExclusive (portName) == 0);

    CHECK (SENSORLINK_connection_open (connection) == SENSORLINK_ResultOk);
    CHECK (isExclusive (portName) == 1);
    SENSORLINK_connection_free (connection);
    CHECK (isExclusive (portName) == 0);
    stopModule (module);
}

/* What a user who is not root does with the port: every open after a close, or after an open that failed once
   the port was taken, finds it. */
static void openAndPing (SENSORLINK_Connection* connection, const char* portName, const char* when)
{
    const SENSORLINK_Result result = SENSORLINK_connection_open (connection);

    if (result != SENSORLINK_ResultOk)
        fprintf (stderr, "open %s as user %d: result %d\n", when, (int) getuid(), (int) result);

    CHECK (result == SENSORLINK_ResultOk);
    CHECK (strcmp (SENSORLINK_connection_ping (connection).serial_number, "0123-4567") == 0);
    CHECK (isExclusive (portName) == 1);
}

static void openCloseAndOpenAgain (const char* portName)
{
    SENSORLINK_Connection* connection = usbConnection (portName);
    openAndPing (connection, portName, "first");
    SENSORLINK_connection_close (connection);
    openAndPing (connection, portName, "after a close");
    SENSORLINK_connection_free (connection);
    CHECK (isExclusive (portName) == 0);

    /* No terminal takes this rate: refused once the port was taken. */
    SENSORLINK_SerialConnectionConfig serial;
    memset (&serial, 0, sizeof (serial));
    strcpy (serial.port_name, portName);
    serial.baud_rate = 12345;
    SENSORLINK_Connection* refused = SENSORLINK_connection_new_serial (serial);
    CHECK (SENSORLINK_connection_open (refused) == SENSORLINK_ResultInvalidInput);
    SENSORLINK_connection_free (refused);
    CHECK (isExclusive (portName) == 0);

    connection = usbConnection (portName);
    openAndPing (connection, portName, "after a refused open");
    SENSORLINK_connection_free (connection);
}

static void reopenedByAUserWhoIsNotRoot (void)
{
    char portName[256];
    const pid_t module = startModuleOnTerminal (portName, sizeof (portName));
    CHECK (module > 0 && portName[0] != 0);

    if (geteuid() != 0)
    {
        openCloseAndOpenAgain (portName);
        stopModule (module);
        return;
    }

    /* Run as root (as the test runs are): the terminal is handed to nobody, and a process of nobody's uses it. The
       module stays root's, so that this process can end it. */
    const uid_t nobody = 65534;
    CHECK (chown (portName, nobody, nobody) == 0);
    fflush (stderr);
    const pid_t user = fork();

    if (user == 0)
    {
        if (setgroups (0, NULL) != 0 || setresgid (nobody, nobody, nobody) != 0 ||
            setresuid (nobody, nobody, nobody) != 0 || geteuid() == 0)
        {
            fprintf (stderr, "could not become a user who is not root\n");
            _exit (1);
        }

        openCloseAndOpenAgain (portName);
        fflush (stderr);
        _exit (failures == 0 ? 0 : 1);
    }

    startedUser = user;
    int status = 0;
    CHECK (user > 0 && waitpid (user, &status, 0) == user && WIFEXITED (status) && WEXITSTATUS (status) == 0);
    stopModule (module);
}

static const struct Case cases[] = {
    { "freed from its own open-async callback", freedFromOwnOpenCallback },
    { "freed from its own send-command-async callback", freedFromOwnCommandCallback },
    { "freed from its own send-commands-async callback", freedFromOwnCommandsCallback },
    { "commands from its own message callback", commandsFromOwnMessageCallbackOnDispatcherThread },
    { "commands from its own message callback on the receive thread", commandsFromOwnMessageCallbackOnReceiveThread },
    { "a connection type outside the list", typesOutsideTheList },
    { "display texts cut where a character ends", textsCutWhereACharacterEnds },
    { "a serial port exclusive while open and released on close", exclusiveWhileOpenAndReleasedOnClose },
    { "a serial port reopened by a user who is not root", reopenedByAUserWhoIsNotRoot },
};

int main (void) { return runCases (cases, sizeof (cases) / sizeof (cases[0]), &failures, 30, endCaseOnAlarm); }
