/* Every entry point of the flat interface given NULL where a pointer belongs,
   as a careless C caller would: each answers as it does to other input it
   cannot use, and a NULL callback is refused when it is registered, so no
   library thread calls it later. Each case runs in a process of its own, so
   that one that crashes names itself and leaves the others to run. */

#include "CTestSupport.h"
#include "sensorlink/ffi/sensorlink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* How long a case waits for a flag at most. */
static const int patienceMs = 20000;

/* How long a case gives a library thread to call a callback that it should never have had. Under load the
   thread may come later, and the fault go unseen; a sound library passes whatever the wait. */
static const int callbackGraceMs = 300;

/* A UDP connection to a port on loopback that nobody answers: open, it has somewhere to write commands. */
static SENSORLINK_Connection* openedUdpConnection (void)
{
    /* UDP has no handshake, so opening succeeds with no peer. Cases use this where the NULL
       argument must be the only thing wrong with the call. The caller frees the connection. */
    SENSORLINK_UdpConnectionConfig udp;
    memset (&udp, 0, sizeof (udp));
    strcpy (udp.ip_address, "127.0.0.1");
    udp.send_port = 9;
    SENSORLINK_Connection* connection = SENSORLINK_connection_new_udp (udp);
    CHECK (SENSORLINK_connection_open (connection) == SENSORLINK_ResultOk);
    return connection;
}

/* Gives a valid connection that is not open. The path does not matter, since the one case that
   uses it never opens the connection. */
static SENSORLINK_Connection* neverOpenedConnection (void)
{
    SENSORLINK_FileConnectionConfig file;
    memset (&file, 0, sizeof (file));
    strcpy (file.file_path, "/nonexistent");
    return SENSORLINK_connection_new_file (file);
}

/* One flag serves all cases. Nobody resets it, which works because each case has a process of its
   own and so starts from 0. It is atomic because library threads set it. */
static atomic_int called;

static void onResult (SENSORLINK_Result result, void* context)
{
    /* An asynchronous open has no return value, so this is where its refusal has to show up. */
    CHECK (result == SENSORLINK_ResultInvalidInput);
    CHECK (context == &called);
    atomic_store (&called, 1);
}

/* Registered only where no response may come, so a call is itself the failure: the case finds the
   flag set. */
static void onResponse (SENSORLINK_CommandMessage response, void* context)
{
    (void) response;
    (void) context;
    atomic_store (&called, 1);
}

static void onResponses (SENSORLINK_CommandMessages responses, void* context)
{
    (void) context;
    /* The callback owns the array it is given. Freeing comes before the flag, so a set flag also
       means that the array has been dealt with. */
    SENSORLINK_command_messages_free (responses);
    atomic_store (&called, 1);
}

/* Never expected to run: it is there to be a valid function, so that the NULL connection is the
   only reason for a refusal. */
static void onInertial (SENSORLINK_InertialMessage message, void* context)
{
    (void) message;
    (void) context;
}

static void onNotification (SENSORLINK_NotificationMessage message, void* context)
{
    (void) context;

    /* Only the last line of the replay file sets the flag, so a waiting case knows that the whole
       file has been played. */
    if (strcmp (message.text, "end") == 0)
        atomic_store (&called, 1);
}

static void onAnnouncement (SENSORLINK_NetworkAnnouncementMessage message, void* context)
{
    (void) message;
    (void) context;
    atomic_store (&called, 1);
}

/* ---- Connections ---- */

static void newMux (void) { CHECK (SENSORLINK_connection_new_mux (NULL) == NULL); }
/* There is nothing to check in a case like this one: it passes by returning, and fails by crashing
   its process. */
static void freeConnection (void) { SENSORLINK_connection_free (NULL); }
static void openWithoutConnection (void) { CHECK (SENSORLINK_connection_open (NULL) == SENSORLINK_ResultInvalidInput); }

static void openAsyncWithoutConnection (void)
{
    SENSORLINK_connection_open_async (NULL, onResult, &called);
    /* A missing connection is reported through the callback, with the result that onResult checks.
       The wait ends as soon as the flag is set, so the long limit costs time only on failure. */
    CHECK (waitFor (&called, patienceMs));
}

static void openAsyncWithoutCallback (void)
{
    SENSORLINK_UdpConnectionConfig udp;
    memset (&udp, 0, sizeof (udp));
    strcpy (udp.ip_address, "127.0.0.1");
    udp.send_port = 9;
    /* Built here rather than with openedUdpConnection, because the connection must still be closed
       when the call under test is made. */
    SENSORLINK_Connection* connection = SENSORLINK_connection_new_udp (udp);
    SENSORLINK_connection_open_async (connection, NULL, NULL);

    /* An open that went ahead would call back once it is open: give it the time to. */
    for (int i = 0; i < callbackGraceMs && ! SENSORLINK_connection_is_open (connection); ++i)
        sleepMs (1);

    /* The loop above leaves early if the connection opens. This second wait then gives the
       library's thread time to call the NULL callback and crash. When the call is refused, both
       waits run in full, about 600 ms together. */
    sleepMs (callbackGraceMs);
    CHECK (! SENSORLINK_connection_is_open (connection));
    SENSORLINK_connection_free (connection);
}

static void closeWithoutConnection (void) { SENSORLINK_connection_close (NULL); }
static void isOpen (void) { CHECK (! SENSORLINK_connection_is_open (NULL)); }

static void ping (void)
{
    SENSORLINK_PingResponse response = SENSORLINK_connection_ping (NULL);
    /* The whole record is checked, not just its first text, so that leftover stack bytes in any
       field would be noticed. */
    CHECK (ALL_ZERO (response));
}

static void sendCommandWithoutConnection (void)
{
    SENSORLINK_CommandMessage response = SENSORLINK_connection_send_command (NULL, "{\"ping\":null}", 0, 0);
    CHECK (ALL_ZERO (response));
}

static void sendCommandWithoutText (void)
{
    SENSORLINK_Connection* connection = openedUdpConnection();
    /* The connection is open, so an empty answer cannot be put down to a closed one. */
    SENSORLINK_CommandMessage response = SENSORLINK_connection_send_command (connection, NULL, 0, 10);
    CHECK (ALL_ZERO (response));
    SENSORLINK_connection_free (connection);
}

static void sendCommandAsyncWithoutConnection (void)
{
    SENSORLINK_connection_send_command_async (NULL, "{\"ping\":null}", 0, 0, onResponse, NULL);
    sleepMs (callbackGraceMs);
    /* Unlike the asynchronous open, this call drops the request without calling back, so the case
       can only wait a while and see that the flag is still 0. */
    CHECK (atomic_load (&called) == 0);
}

static void sendCommandAsyncWithoutCallback (void)
{
    SENSORLINK_Connection* connection = openedUdpConnection();
    SENSORLINK_connection_send_command_async (connection, "{\"ping\":null}", 0, 0, NULL, NULL);
    /* A NULL callback that had been accepted would be called from a library thread, and that crash
       is the only sign of it. The wait must come before the free, while the request could still
       finish. */
    sleepMs (callbackGraceMs);
    SENSORLINK_connection_free (connection);
}

static void sendCommandsWithoutConnection (void)
{
    const char* commands[] = { "{\"ping\":null}" };
    SENSORLINK_CommandMessages responses = SENSORLINK_connection_send_commands (NULL, commands, 1, 0, 0);
    /* A refused batch gives no array at all, not one of blank records, and freeing that empty
       result must work too. */
    CHECK (responses.length == 0 && responses.data == NULL);
    SENSORLINK_command_messages_free (responses);
}

static void sendCommandsWithoutArray (void)
{
    SENSORLINK_Connection* connection = neverOpenedConnection();
    /* The count says 2 but there is no array, so reading even the first text would crash. The
       count alone must not be relied on. */
    SENSORLINK_CommandMessages responses = SENSORLINK_connection_send_commands (connection, NULL, 2, 0, 0);
    CHECK (responses.length == 0 && responses.data == NULL);
    SENSORLINK_command_messages_free (responses);
    SENSORLINK_connection_free (connection);
}

static void sendCommandsWithANullText (void)
{
    SENSORLINK_Connection* connection = openedUdpConnection();
    const char* commands[] = { NULL, "{\"ping\":null}" };
    SENSORLINK_CommandMessages responses = SENSORLINK_connection_send_commands (connection, commands, 2, 0, 0);
    /* A NULL text inside the array does not refuse the batch: each command keeps its place. Both
       records are blank, the first because it had no text and the second because nobody answers on
       that port. */
    CHECK (responses.length == 2);

    for (uint32_t i = 0; i < responses.length; ++i)
        CHECK (ALL_ZERO (responses.data[i]));

    SENSORLINK_command_messages_free (responses);
    SENSORLINK_connection_free (connection);
}

static void sendCommandsAsyncWithoutConnection (void)
{
    const char* commands[] = { "{\"ping\":null}" };
    SENSORLINK_connection_send_commands_async (NULL, commands, 1, 0, 0, onResponses, NULL);
    sleepMs (callbackGraceMs);
    CHECK (atomic_load (&called) == 0);
}

static void sendCommandsAsyncWithoutArray (void)
{
    SENSORLINK_Connection* connection = openedUdpConnection();
    /* The connection is open here, so the missing array is the only reason for the callback to
       stay away. */
    SENSORLINK_connection_send_commands_async (connection, NULL, 2, 0, 0, onResponses, NULL);
    sleepMs (callbackGraceMs);
    CHECK (atomic_load (&called) == 0);
    SENSORLINK_connection_free (connection);
}

static void sendCommandsAsyncWithoutCallback (void)
{
    SENSORLINK_Connection* connection = openedUdpConnection();
    const char* commands[] = { "{\"ping\":null}" };
    SENSORLINK_connection_send_commands_async (connection, commands, 1, 0, 0, NULL, NULL);
    /* As with the single command, surviving this wait is the test. */
    sleepMs (callbackGraceMs);
    SENSORLINK_connection_free (connection);
}

static void commandMessagesFree (void)
{
    SENSORLINK_CommandMessages none;
    /* Length 0 and a NULL data pointer, the same form that a refused batch returns. */
    memset (&none, 0, sizeof (none));
    SENSORLINK_command_messages_free (none);
}

static void getType (void)
{
    const SENSORLINK_ConnectionType type = SENSORLINK_connection_get_type (NULL);
    /* The value must lie outside the real types, or a caller would take a missing connection for
       one of them. The cast makes the comparison work whether the enumeration is signed or not: -1
       becomes 4294967295, which is above every type. */
    CHECK ((unsigned) type > (unsigned) SENSORLINK_ConnectionTypeMux);
    CHECK (strcmp (SENSORLINK_connection_type_to_string (type), "Unknown") == 0);
}

static void getConfigs (void)
{
    SENSORLINK_UsbConnectionConfig usb = SENSORLINK_connection_get_config_usb (NULL);
    SENSORLINK_SerialConnectionConfig serial = SENSORLINK_connection_get_config_serial (NULL);
    SENSORLINK_TcpConnectionConfig tcp = SENSORLINK_connection_get_config_tcp (NULL);
    SENSORLINK_UdpConnectionConfig udp = SENSORLINK_connection_get_config_udp (NULL);
    SENSORLINK_BluetoothConnectionConfig bluetooth = SENSORLINK_connection_get_config_bluetooth (NULL);
    SENSORLINK_FileConnectionConfig file = SENSORLINK_connection_get_config_file (NULL);
    /* Records returned by value have no NULL to signal a failure, so being all zero takes its
       place. */
    CHECK (ALL_ZERO (usb) && ALL_ZERO (serial) && ALL_ZERO (tcp) && ALL_ZERO (udp) && ALL_ZERO (bluetooth) &&
           ALL_ZERO (file));
    CHECK (SENSORLINK_connection_get_config_mux (NULL) == NULL);
}

static void addCallbacksWithoutConnection (void)
{
    CHECK (SENSORLINK_connection_add_inertial_callback (NULL, onInertial, NULL) == 0);
    /* Both the connection and the function are NULL in four of these calls, so they also cover the
       two mistakes made together. */
    CHECK (SENSORLINK_connection_add_quaternion_callback (NULL, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_battery_callback (NULL, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_error_callback (NULL, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_notification_callback (NULL, onNotification, NULL) == 0);
    CHECK (SENSORLINK_connection_add_serial_accessory_callback (NULL, NULL, NULL) == 0);
}

static void addCallbacksWithoutFunction (void)
{
    /* A replay of one message of each of the six kinds, the notification "end" last. */
    char path[] = "/tmp/sensorlink-null-callbacks-XXXXXX";
    /* mkstemp writes the chosen name over the X characters, so the path has to be a writable array
       and not a pointer to a literal. */
    const int fd = mkstemp (path);
    CHECK (fd >= 0);
    const char lines[] = "I,1,0,0,0,0,0,1\nQ,2,1,0,0,0\nB,3,50,3.7,1\nF,4,failed\nS,5,accessory\nN,6,end\n";
    /* sizeof counts the terminating zero, and the 1 taken off keeps that byte out of the file. */
    CHECK (write (fd, lines, sizeof (lines) - 1) == (ssize_t) (sizeof (lines) - 1));
    close (fd);

    SENSORLINK_FileConnectionConfig file;
    memset (&file, 0, sizeof (file));
    strcpy (file.file_path, path);
    SENSORLINK_Connection* connection = SENSORLINK_connection_new_file (file);
    /* A refusal returns 0, which is also the first id, so the return value alone proves little.
       The replay gives the real proof: a NULL that had been stored would be called when its
       message comes. */
    CHECK (SENSORLINK_connection_add_inertial_callback (connection, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_quaternion_callback (connection, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_battery_callback (connection, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_error_callback (connection, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_serial_accessory_callback (connection, NULL, NULL) == 0);
    CHECK (SENSORLINK_connection_add_notification_callback (connection, NULL, NULL) == 0);

    /* Nothing was registered: the first callback that is gets the first id. */
    CHECK (SENSORLINK_connection_add_notification_callback (connection, onNotification, NULL) == 0);

    /* Messages come in order on one thread: once "end" has come, every other kind has passed. */
    CHECK (SENSORLINK_connection_open (connection) == SENSORLINK_ResultOk);
    /* If a stored NULL were called for one of the earlier lines, the process would crash before
       "end" could set the flag. */
    CHECK (waitFor (&called, patienceMs));
    SENSORLINK_connection_free (connection);
    /* Removed only after the connection that reads it has been freed. */
    unlink (path);
}

static void deliverDataOnReceiveThread (void) { SENSORLINK_connection_deliver_data_on_receive_thread (NULL, 0); }

/* ---- Configurations ---- */

static void muxConfigToString (void)
{
    const char* text = SENSORLINK_mux_connection_config_to_string (NULL);
    /* The text is empty rather than NULL, so a caller can print it without a test of its own. */
    CHECK (text != NULL && text[0] == 0);
}

static void muxConfigFree (void) { SENSORLINK_mux_connection_config_free (NULL); }

/* ---- Port scanner ---- */

static void portScannerWithoutCallback (void)
{
    SENSORLINK_PortScanner* scanner = SENSORLINK_port_scanner_new (NULL, NULL);
    /* Without a callback no scanner is made, so there is no thread that could call one later. The
       free that follows gets this NULL, as it would from a caller who cleans up without checking. */
    CHECK (scanner == NULL);
    SENSORLINK_port_scanner_free (scanner);
}

static void portScannerFree (void) { SENSORLINK_port_scanner_free (NULL); }

static void portScannerGetDevices (void)
{
    SENSORLINK_Devices devices = SENSORLINK_port_scanner_get_devices (NULL);
    /* No scanner reads as no devices, and the empty result can be freed like a full one. */
    CHECK (devices.length == 0 && devices.data == NULL);
    SENSORLINK_devices_free (devices);
}

static void arraysFree (void)
{
    SENSORLINK_Devices devices;
    SENSORLINK_CharArrays names;
    SENSORLINK_NetworkAnnouncementMessages messages;
    /* Zeroed by hand, so the three free functions are tested without relying on the calls that
       normally fill these arrays. */
    memset (&devices, 0, sizeof (devices));
    memset (&names, 0, sizeof (names));
    memset (&messages, 0, sizeof (messages));
    SENSORLINK_devices_free (devices);
    SENSORLINK_char_arrays_free (names);
    SENSORLINK_network_announcement_messages_free (messages);
}

/* ---- Network announcements ---- */

/* A UDP socket on loopback: bound to port 0 for a port of the system's choosing. */
static int udpSocket (uint16_t port)
{
    const int fd = socket (AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in address;
    memset (&address, 0, sizeof (address));
    address.sin_family = AF_INET;
    /* This takes the port on every local address, loopback included, so a socket that already
       holds it on any of them makes the bind fail. */
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    address.sin_port = htons (port);

    /* A failing bind is an expected outcome: it is how announcementPortOfOurOwn learns that a port
       is taken and tries another. */
    if (bind (fd, (struct sockaddr*) &address, sizeof (address)) != 0)
    {
        close (fd);
        return -1;
    }

    return fd;
}

/* Makes the listeners of this process hear announcements on a port of this case's own, and returns it. */
static uint16_t announcementPortOfOurOwn (void)
{
    /* Below the range of ports the system hands out, where another test's socket bound to port 0 never lands. */
    srand ((unsigned) getpid());

    for (int tries = 0; tries < 1000; ++tries)
    {
        /* Gives 20000 to 29999: a rand() of 12345 leaves 2345 and so port 22345. */
        const uint16_t port = (uint16_t) (20000 + rand() % 10000);
        const int fd = udpSocket (port);

        if (fd >= 0)
        {
            /* The socket only tested whether the port is free. It must be closed again, or the
               listener, or the holder in announcementWithoutItsPort, could not bind the port. */
            close (fd);
            char text[16];
            snprintf (text, sizeof (text), "%u", (unsigned) port);
            /* Both callers do this before they create their listener, and that order has to stay.
               The last argument replaces a value inherited from the environment. */
            setenv ("SENSORLINK_ANNOUNCEMENT_PORT_DOUBLE", text, 1);
            return port;
        }
    }

    /* No free port in 1000 tries. The callers check for 0, which is never a port chosen above. */
    return 0;
}

/* Sends a single datagram and does not repeat it. UDP drops one that reaches a port nobody has
   bound, so the listener and its callback must be in place before this is called. */
static void announce (uint16_t port)
{
    const char text[] = "{\"name\":\"Module\",\"sn\":\"1\",\"ip\":\"127.0.0.1\"}";
    const int fd = socket (AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in to;
    memset (&to, 0, sizeof (to));
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    to.sin_port = htons (port);
    /* The terminating zero is left off, so the datagram holds just the JSON text. The socket was
       never bound, so the system picks its sending port here. */
    sendto (fd, text, sizeof (text) - 1, 0, (struct sockaddr*) &to, sizeof (to));
    close (fd);
}

static void announcementFree (void) { SENSORLINK_network_announcement_free (NULL); }

static void announcementAddWithoutListener (void)
{
    CHECK (SENSORLINK_network_announcement_add_callback (NULL, onAnnouncement, NULL) == 0);
}

static void announcementAddWithoutFunction (void)
{
    const uint16_t port = announcementPortOfOurOwn();
    CHECK (port != 0);
    SENSORLINK_NetworkAnnouncement* listener = SENSORLINK_network_announcement_new();
    CHECK (SENSORLINK_network_announcement_add_callback (listener, NULL, NULL) == 0);

    /* Nothing was registered: the first callback that is gets the first id, and is called first. */
    CHECK (SENSORLINK_network_announcement_add_callback (listener, onAnnouncement, NULL) == 0);
    announce (port);
    /* Being called at all shows that the refused NULL did not stay in the list, where it would
       have crashed the listener on this same announcement. */
    CHECK (waitFor (&called, patienceMs));
    SENSORLINK_network_announcement_free (listener);
}

static void announcementWithoutItsPort (void)
{
    const uint16_t port = announcementPortOfOurOwn();
    /* Takes the port before the listener is created, so the listener cannot have it. The socket is
       held until the listener has been freed. */
    const int holder = udpSocket (port);
    CHECK (port != 0 && holder >= 0);
    SENSORLINK_NetworkAnnouncement* listener = SENSORLINK_network_announcement_new();

    /* 0, as a C caller checks for. */
    CHECK (SENSORLINK_network_announcement_add_callback (listener, onAnnouncement, NULL) == 0);
    /* No callback was registered, so id 0 belongs to nobody. A caller who took the 0 above for an
       id would make just this call, and it must do nothing. */
    SENSORLINK_network_announcement_remove_callback (listener, 0);
    SENSORLINK_NetworkAnnouncementMessages messages = SENSORLINK_network_announcement_get_messages (listener);
    /* A listener without its port is still a valid object: it can be asked for messages and freed,
       and it has heard none. */
    CHECK (messages.length == 0);
    SENSORLINK_network_announcement_messages_free (messages);
    SENSORLINK_network_announcement_free (listener);
    close (holder);
}

static void announcementRemove (void) { SENSORLINK_network_announcement_remove_callback (NULL, 0); }

static void announcementGetMessages (void)
{
    SENSORLINK_NetworkAnnouncementMessages messages = SENSORLINK_network_announcement_get_messages (NULL);
    CHECK (messages.length == 0 && messages.data == NULL);
    SENSORLINK_network_announcement_messages_free (messages);
}

/* A case runs only if it has a row here. The text names the call under test and is what identifies
   a case that crashes, so keep it in step with the function beside it. */
static const struct Case cases[] = {
    { "SENSORLINK_connection_new_mux (NULL)", newMux },
    { "SENSORLINK_connection_free (NULL)", freeConnection },
    { "SENSORLINK_connection_open (NULL)", openWithoutConnection },
    { "SENSORLINK_connection_open_async (NULL, callback)", openAsyncWithoutConnection },
    { "SENSORLINK_connection_open_async (connection, NULL)", openAsyncWithoutCallback },
    { "SENSORLINK_connection_close (NULL)", closeWithoutConnection },
    { "SENSORLINK_connection_is_open (NULL)", isOpen },
    { "SENSORLINK_connection_ping (NULL)", ping },
    { "SENSORLINK_connection_send_command (NULL, text)", sendCommandWithoutConnection },
    { "SENSORLINK_connection_send_command (connection, NULL)", sendCommandWithoutText },
    { "SENSORLINK_connection_send_command_async (NULL, ...)", sendCommandAsyncWithoutConnection },
    { "SENSORLINK_connection_send_command_async (connection, ..., NULL)", sendCommandAsyncWithoutCallback },
    { "SENSORLINK_connection_send_commands (NULL, texts)", sendCommandsWithoutConnection },
    { "SENSORLINK_connection_send_commands (connection, NULL, 2)", sendCommandsWithoutArray },
    { "SENSORLINK_connection_send_commands (connection, {NULL, text})", sendCommandsWithANullText },
    { "SENSORLINK_connection_send_commands_async (NULL, ...)", sendCommandsAsyncWithoutConnection },
    { "SENSORLINK_connection_send_commands_async (connection, NULL, 2)", sendCommandsAsyncWithoutArray },
    { "SENSORLINK_connection_send_commands_async (connection, ..., NULL)", sendCommandsAsyncWithoutCallback },
    { "SENSORLINK_command_messages_free (empty)", commandMessagesFree },
    { "SENSORLINK_connection_get_type (NULL)", getType },
    { "SENSORLINK_connection_get_config_* (NULL)", getConfigs },
    { "SENSORLINK_connection_add_*_callback (NULL, ...)", addCallbacksWithoutConnection },
    { "SENSORLINK_connection_add_*_callback (connection, NULL)", addCallbacksWithoutFunction },
    { "SENSORLINK_connection_deliver_data_on_receive_thread (NULL)", deliverDataOnReceiveThread },
    { "SENSORLINK_mux_connection_config_to_string (NULL)", muxConfigToString },
    { "SENSORLINK_mux_connection_config_free (NULL)", muxConfigFree },
    { "SENSORLINK_port_scanner_new (NULL)", portScannerWithoutCallback },
    { "SENSORLINK_port_scanner_free (NULL)", portScannerFree },
    { "SENSORLINK_port_scanner_get_devices (NULL)", portScannerGetDevices },
    { "SENSORLINK_*_free (empty arrays)", arraysFree },
    { "SENSORLINK_network_announcement_free (NULL)", announcementFree },
    { "SENSORLINK_network_announcement_add_callback (NULL, callback)", announcementAddWithoutListener },
    { "SENSORLINK_network_announcement_add_callback (listener, NULL)", announcementAddWithoutFunction },
    { "SENSORLINK_network_announcement_add_callback (listener without its port)", announcementWithoutItsPort },
    { "SENSORLINK_network_announcement_remove_callback (NULL)", announcementRemove },
    { "SENSORLINK_network_announcement_get_messages (NULL)", announcementGetMessages },
};

/* The number of cases comes from the size of the table, so a new row needs no change here. The
   address of the failure counter is handed over because the checks in the cases add to it. */
int main (void) { return runCases (cases, sizeof (cases) / sizeof (cases[0]), &failures, 60, NULL); }
