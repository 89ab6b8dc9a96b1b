/* The flat interface used from plain C, as a program in another language
   would: record layouts, a TCP connection to the simulated module, ping,
   batched commands with retries, display texts and their per-thread buffer. */

#include "CTestSupport.h"
#include "sensorlink/ffi/sensorlink.h"

#include <signal.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Programs in other languages declare these records by hand, so any shift in a field breaks them
   without a compile error in C. The offsets follow from the sizes: the serial configuration starts
   at 772 and takes 264 bytes, so the Bluetooth one starts at 1036, and its 256 bytes end the
   record at 1292. */
_Static_assert(sizeof (SENSORLINK_Device) == 1292, "device record size");
_Static_assert(_Alignof(SENSORLINK_Device) == 4, "device record alignment");
_Static_assert(offsetof (SENSORLINK_Device, serial_number) == 256, "device serial number");
_Static_assert(offsetof (SENSORLINK_Device, connection_type) == 512, "device connection type");
_Static_assert(offsetof (SENSORLINK_Device, usb_connection_config) == 516, "device USB configuration");
_Static_assert(offsetof (SENSORLINK_Device, serial_connection_config) == 772, "device serial configuration");
_Static_assert(offsetof (SENSORLINK_Device, serial_connection_config.baud_rate) == 1028, "device baud rate");
_Static_assert(offsetof (SENSORLINK_Device, serial_connection_config.rts_cts_enabled) == 1032, "device RTS/CTS");
_Static_assert(offsetof (SENSORLINK_Device, bluetooth_connection_config) == 1036, "device Bluetooth configuration");
_Static_assert(sizeof (SENSORLINK_NetworkAnnouncementMessage) == 788, "announcement record size");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, ip_address) == 512, "announcement address");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, tcp_port) == 768, "announcement TCP port");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, udp_send) == 770, "announcement send port");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, udp_receive) == 772, "announcement receive port");
/* The three ports end at 774, and two bytes of padding bring this field to a multiple of 4. */
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, rssi) == 776, "announcement rssi");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, battery) == 780, "announcement battery");
_Static_assert(offsetof (SENSORLINK_NetworkAnnouncementMessage, status) == 784, "announcement status");
_Static_assert(sizeof (SENSORLINK_SerialConnectionConfig) == 264, "serial configuration size");
_Static_assert(sizeof (SENSORLINK_CommandMessage) == 1024, "command message size");
_Static_assert(sizeof (SENSORLINK_PingResponse) == 768, "ping response size");
_Static_assert(sizeof (SENSORLINK_InertialMessage) == 32, "inertial message size");
_Static_assert(sizeof (SENSORLINK_NotificationMessage) == 272, "notification message size");
/* C leaves the integer type of an enumeration to the compiler, while a foreign caller passes a
   fixed 32-bit one. */
_Static_assert(sizeof (SENSORLINK_Result) == 4 && sizeof (SENSORLINK_ConnectionType) == 4, "enumerations");

/* Atomic because the library's thread adds to it while main polls it. Its address also serves as
   the context pointer, which lets the callback check that the pointer comes through unchanged. */
static atomic_int inertialCount;

static void onInertial (SENSORLINK_InertialMessage message, void* context)
{
    CHECK (context == &inertialCount);
    /* 1.0f has an exact binary form, so comparing with == is sound here. Messages with another
       value are not counted, and main then waits in vain for its ten. */
    if (message.accelerometer_z == 1.0f)
        atomic_fetch_add (&inertialCount, 1);
}

/* Starts the simulated module on a free TCP port and reads which one from what it prints. */
static pid_t startModuleOnTcp (unsigned* port)
{
    char* options[] = { "--tcp", "0", "--rate", "100", NULL };
    FILE* output = NULL;
    const pid_t pid = startModule (options, &output);

    /* Its first line says where it listens: "TCP port N of 127.0.0.1: ...". */
    if (output == NULL || fscanf (output, "%*[^0-9]%u", port) != 1)
        *port = 0;

    if (output != NULL)
        fclose (output);

    return pid;
}

int main (void)
{
    /* Display texts share one buffer per thread. */
    const char* first = SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeUsb);
    CHECK (strcmp (first, "USB") == 0);
    const char* second = SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionTypeTcp);
    /* The second call has overwritten the text of the first, so the old pointer now reads "TCP". A
       caller that needs a text for longer has to copy it before asking for the next one. */
    CHECK (first == second);
    CHECK (strcmp (first, "TCP") == 0);

    SENSORLINK_SerialConnectionConfig serial;
    memset (&serial, 0, sizeof (serial));
    strcpy (serial.port_name, "COM3");
    serial.baud_rate = 115200;
    /* The flag for RTS/CTS was never set, so the memset above is what makes the text say
       "Disabled". */
    CHECK (strcmp (SENSORLINK_serial_connection_config_to_string (serial), "Serial COM3, 115200, RTS/CTS Disabled") ==
           0);

    unsigned port = 0;
    const pid_t module = startModuleOnTcp (&port);
    CHECK (module > 0 && port > 0);

    SENSORLINK_TcpConnectionConfig tcp;
    memset (&tcp, 0, sizeof (tcp));
    strcpy (tcp.ip_address, "127.0.0.1");
    tcp.port = (uint16_t) port;
    SENSORLINK_Connection* connection = SENSORLINK_connection_new_tcp (tcp);
    CHECK (SENSORLINK_connection_get_type (connection) == SENSORLINK_ConnectionTypeTcp);
    CHECK (strcmp (SENSORLINK_connection_get_config_tcp (connection).ip_address, "127.0.0.1") == 0);
    /* Asking for the configuration of another type is no error: it gives an empty record, or NULL
       for the mux, which is returned as a pointer. */
    CHECK (SENSORLINK_connection_get_config_usb (connection).port_name[0] == 0);
    CHECK (SENSORLINK_connection_get_config_mux (connection) == NULL);
    /* Registered before the connection opens, so no message can arrive ahead of the callback. The
       first id given out is 0. */
    CHECK (SENSORLINK_connection_add_inertial_callback (connection, onInertial, &inertialCount) == 0);
    CHECK (SENSORLINK_connection_open (connection) == SENSORLINK_ResultOk);
    CHECK (SENSORLINK_connection_is_open (connection));

    SENSORLINK_PingResponse ping = SENSORLINK_connection_ping (connection);
    /* The module reports this text itself; it says "USB" although the ping travels over TCP. */
    CHECK (strcmp (ping.interface, "USB") == 0);
    CHECK (strcmp (ping.device_name, "Sensor Module") == 0);
    CHECK (strcmp (ping.serial_number, "0123-4567") == 0);

    /* The middle text is no JSON and gets no answer, which shows that one failing command neither
       shortens the batch nor moves the answers after it. */
    const char* commands[] = { "{\"rate\": 50}", "no json", "{ \"name\" : \"Left hand\" }" };
    SENSORLINK_CommandMessages responses = SENSORLINK_connection_send_commands (connection, commands, 3, 2, 1000);
    CHECK (responses.length == 3 && responses.capacity == 3);
    if (responses.length == 3)
    {
        /* The command had a space after the colon and the answer has none, so compare with the
           compact form and not with the text that was sent. */
        CHECK (strcmp (responses.data[0].json, "{\"rate\":50}") == 0);
        CHECK (strcmp (responses.data[0].key, "rate") == 0);
        CHECK (responses.data[1].json[0] == 0);
        /* The value is kept as JSON text, so a string still has its quotes. */
        CHECK (strcmp (responses.data[2].value, "\"Left hand\"") == 0);
    }
    /* The caller owns the array of a batch and must hand it back, even when it is empty as below.
       A single response is returned by value and needs no freeing. */
    SENSORLINK_command_messages_free (responses);

    SENSORLINK_CommandMessages none = SENSORLINK_connection_send_commands (connection, commands, 0, 2, 1000);
    CHECK (none.length == 0);
    SENSORLINK_command_messages_free (none);

    SENSORLINK_CommandMessage one = SENSORLINK_connection_send_command (connection, "{\"led\":[0,255,0]}", 1, 1000);
    CHECK (strcmp (one.value, "[0,255,0]") == 0);

    /* Ends as soon as ten messages have come, and gives up after 5000 sleeps of 1 ms, so a silent
       module fails the check below instead of hanging the test. */
    for (int i = 0; i < 5000 && atomic_load (&inertialCount) < 10; ++i)
        sleepMs (1);

    CHECK (atomic_load (&inertialCount) >= 10);
    SENSORLINK_connection_free (connection);

    /* The guard matters: kill with -1 would signal every process this one may signal, and with 0
       its whole process group. waitpid then collects the child so that no zombie is left. */
    if (module > 0)
    {
        kill (module, SIGTERM);
        waitpid (module, NULL, 0);
    }

    SENSORLINK_CharArrays names = SENSORLINK_port_scanner_get_port_names();
    /* The ports differ from machine to machine and there may be none, so only the consistency of
       the array is checked. */
    CHECK (names.length == names.capacity);
    SENSORLINK_char_arrays_free (names);

    SENSORLINK_NetworkAnnouncementMessage announced;
    memset (&announced, 0, sizeof (announced));
    strcpy (announced.ip_address, "192.168.4.7");
    announced.udp_send = 9000;
    announced.udp_receive = 8000;
    SENSORLINK_UdpConnectionConfig udp = SENSORLINK_network_announcement_message_to_udp_connection_config (announced);
    /* The ports swap sides: the module sends from 9000, so this end receives there, and it listens
       on 8000, so this end sends there. */
    CHECK (strcmp (udp.ip_address, "192.168.4.7") == 0 && udp.send_port == 8000 && udp.receive_port == 9000);

    printf ("%d checks failed\n", failures);
    /* The count itself would not do as exit status, since only its low 8 bits survive: 256
       failures would look like success. */
    return failures == 0 ? 0 : 1;
}
