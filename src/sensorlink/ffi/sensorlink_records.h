/*
    Records of the sensor connection library's C interface: plain C structures
    with natural alignment, passed and returned by value. Text fields are 256
    bytes of NUL-terminated UTF-8, at most 255 bytes of text, zero after it.
*/
#ifndef SENSORLINK_RECORDS_H
#define SENSORLINK_RECORDS_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
/* Gives these declarations C linkage in C++; the layout of the records is the same in both
   languages. */
extern "C"
{
#endif

/* Counts the terminating NUL. Changing it moves the fields of each record that holds text, so
   library and callers must be compiled with the same value. */
#define SENSORLINK_TEXT_FIELD_SIZE 256

    /* ---- Connection configurations ---- */

    /* Held in 32 bits. In C++ every 32-bit value is one of the type's values, so that a value
       outside the seven that a C caller passes is one the library may read. */
    typedef enum
#ifdef __cplusplus
        : int32_t
#endif
    {
        /* The port scanner writes its variant index straight into connection_type, so these
           numbers must stay in step with the order of the C++ configuration variant. */
        SENSORLINK_ConnectionTypeUsb = 0,
        SENSORLINK_ConnectionTypeSerial = 1,
        SENSORLINK_ConnectionTypeTcp = 2,
        SENSORLINK_ConnectionTypeUdp = 3,
        SENSORLINK_ConnectionTypeBluetooth = 4,
        SENSORLINK_ConnectionTypeFile = 5,
        SENSORLINK_ConnectionTypeMux = 6
    } SENSORLINK_ConnectionType;

    /* Has the same layout as the Bluetooth and file configurations, but is a separate type, so
       passing one for another does not compile. */
    typedef struct
    {
        char port_name[SENSORLINK_TEXT_FIELD_SIZE];
    } SENSORLINK_UsbConnectionConfig;

    typedef struct
    {
        char port_name[SENSORLINK_TEXT_FIELD_SIZE];
        uint32_t baud_rate;
        /* One byte after the 4-byte baud_rate; three bytes of padding follow, which makes the
           record 264 bytes. A binding in another language has to allow for them. */
        bool rts_cts_enabled;
    } SENSORLINK_SerialConnectionConfig;

    typedef struct
    {
        char ip_address[SENSORLINK_TEXT_FIELD_SIZE];
        uint16_t port;
    } SENSORLINK_TcpConnectionConfig;

    typedef struct
    {
        char ip_address[SENSORLINK_TEXT_FIELD_SIZE];
        /* Both ports are seen from this program: send_port is the port the module receives on, and
           receive_port is the one it sends to. */
        uint16_t send_port;
        uint16_t receive_port;
    } SENSORLINK_UdpConnectionConfig;

    typedef struct
    {
        char port_name[SENSORLINK_TEXT_FIELD_SIZE];
    } SENSORLINK_BluetoothConnectionConfig;

    typedef struct
    {
        char file_path[SENSORLINK_TEXT_FIELD_SIZE];
    } SENSORLINK_FileConnectionConfig;

    /* A multiplexed channel over another connection; owned by the caller, released
       with SENSORLINK_mux_connection_config_free. */
    typedef struct SENSORLINK_MuxConnectionConfigObject SENSORLINK_MuxConnectionConfig;

    /* ---- Result codes ---- */

    typedef enum
    {
        /* Success is 0, so a plain truth test on a result means failure. The numbers are written
           out because compiled callers hold them: a new code belongs at the end, as renumbering
           would change the meaning of the old ones. */
        SENSORLINK_ResultOk = 0,
        SENSORLINK_ResultAddrInUse = 1,
        SENSORLINK_ResultAddrNotAvailable = 2,
        SENSORLINK_ResultAlreadyExists = 3,
        SENSORLINK_ResultArgumentListTooLong = 4,
        SENSORLINK_ResultBrokenPipe = 5,
        SENSORLINK_ResultConnectionAborted = 6,
        SENSORLINK_ResultConnectionRefused = 7,
        SENSORLINK_ResultConnectionReset = 8,
        SENSORLINK_ResultDeadlock = 9,
        SENSORLINK_ResultDirectoryNotEmpty = 10,
        SENSORLINK_ResultExecutableFileBusy = 11,
        SENSORLINK_ResultFileTooLarge = 12,
        SENSORLINK_ResultHostUnreachable = 13,
        SENSORLINK_ResultInterrupted = 14,
        SENSORLINK_ResultInvalidData = 15,
        SENSORLINK_ResultInvalidInput = 16,
        SENSORLINK_ResultIsADirectory = 17,
        SENSORLINK_ResultNetworkDown = 18,
        SENSORLINK_ResultNetworkUnreachable = 19,
        SENSORLINK_ResultNotADirectory = 20,
        SENSORLINK_ResultNotConnected = 21,
        SENSORLINK_ResultNotFound = 22,
        SENSORLINK_ResultNotSeekable = 23,
        SENSORLINK_ResultOther = 24,
        SENSORLINK_ResultOutOfMemory = 25,
        SENSORLINK_ResultPermissionDenied = 26,
        SENSORLINK_ResultReadOnlyFilesystem = 27,
        SENSORLINK_ResultResourceBusy = 28,
        SENSORLINK_ResultStaleNetworkFileHandle = 29,
        SENSORLINK_ResultStorageFull = 30,
        SENSORLINK_ResultTimedOut = 31,
        SENSORLINK_ResultTooManyLinks = 32,
        SENSORLINK_ResultUnexpectedEof = 33,
        SENSORLINK_ResultUnsupported = 34,
        SENSORLINK_ResultWouldBlock = 35,
        SENSORLINK_ResultWriteZero = 36,
        SENSORLINK_ResultUnclassified = 37
    } SENSORLINK_Result;

    /* ---- Data messages: timestamps in microseconds as the device sent them ---- */

    typedef struct
    {
        /* Eight bytes wide and placed first, so the floats after it need no padding in between: 8
           + 6 * 4 gives 32 bytes. */
        uint64_t timestamp;
        float gyroscope_x, gyroscope_y, gyroscope_z;
        float accelerometer_x, accelerometer_y, accelerometer_z;
    } SENSORLINK_InertialMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* 8 + 3 * 4 is 20 bytes, which 8-byte alignment rounds up to 24. Step through arrays by
           sizeof, not by the sum of the fields. */
        float x, y, z;
    } SENSORLINK_MagnetometerMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* The scalar part comes first; code that expects x, y, z, w has to reorder. */
        float w, x, y, z;
    } SENSORLINK_QuaternionMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* Nine separate floats in the order xx, xy, xz, yx and so on, 44 bytes with the timestamp
           and 48 with the padding at the end. */
        float xx, xy, xz, yx, yy, yz, zx, zy, zz;
    } SENSORLINK_RotationMatrixMessage;

    typedef struct
    {
        uint64_t timestamp;
        float roll, pitch, yaw;
    } SENSORLINK_EulerAnglesMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* The orientation travels with the acceleration under one timestamp, so the two need no
           matching against a separate quaternion message. */
        float quaternion_w, quaternion_x, quaternion_y, quaternion_z;
        float acceleration_x, acceleration_y, acceleration_z;
    } SENSORLINK_LinearAccelerationMessage;

    typedef struct
    {
        /* Field for field the layout of SENSORLINK_LinearAccelerationMessage; only the type tells
           the two apart, so a cast between them would go unnoticed. */
        uint64_t timestamp;
        float quaternion_w, quaternion_x, quaternion_y, quaternion_z;
        float acceleration_x, acceleration_y, acceleration_z;
    } SENSORLINK_EarthAccelerationMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* The states are floats like the measured values, not bool. */
        float initialising, angular_rate_recovery, acceleration_recovery, magnetic_recovery;
    } SENSORLINK_AhrsStatusMessage;

    typedef struct
    {
        uint64_t timestamp;
        float x, y, z;
    } SENSORLINK_HighGAccelerometerMessage;

    typedef struct
    {
        uint64_t timestamp;
        float temperature;
    } SENSORLINK_TemperatureMessage;

    typedef struct
    {
        uint64_t timestamp;
        /* charging_status is a float too, so convert it before using it as an integer or in a
           switch. */
        float percentage, voltage, charging_status;
    } SENSORLINK_BatteryMessage;

    typedef struct
    {
        uint64_t timestamp;
        float percentage, power;
    } SENSORLINK_RssiMessage;

    /* The three text messages: text_length is the only reliable length, since a
       binary line may carry zero bytes in its text. */
    typedef struct
    {
        uint64_t timestamp;
        char text[SENSORLINK_TEXT_FIELD_SIZE];
        /* For the bytes 'a', 0, 'b' strlen gives 1 while text_length is 3, so copy by this length
           and not up to the first NUL. */
        uint64_t text_length;
    } SENSORLINK_SerialAccessoryMessage;

    typedef struct
    {
        uint64_t timestamp;
        char text[SENSORLINK_TEXT_FIELD_SIZE];
        uint64_t text_length;
    } SENSORLINK_NotificationMessage;

    typedef struct
    {
        uint64_t timestamp;
        char text[SENSORLINK_TEXT_FIELD_SIZE];
        uint64_t text_length;
    } SENSORLINK_ErrorMessage;

    /* ---- Commands ---- */

    /* One command response; all zero when no response came. */
    typedef struct
    {
        /* Four text fields make 1024 bytes, copied whenever the record is passed by value. When no
           response came, json[0] is 0, which is enough to test for. */
        char json[SENSORLINK_TEXT_FIELD_SIZE];
        char key[SENSORLINK_TEXT_FIELD_SIZE];
        char value[SENSORLINK_TEXT_FIELD_SIZE];
        char error[SENSORLINK_TEXT_FIELD_SIZE];
    } SENSORLINK_CommandMessage;

    typedef struct
    {
        /* Points to length records in sequence, one per command in command order, so data[i]
           answers commands[i]. */
        SENSORLINK_CommandMessage* data;
        uint32_t length;
        uint32_t capacity;
    } SENSORLINK_CommandMessages;

    /* All zero when the module gave no valid answer. */
    typedef struct
    {
        /* The three fields are 768 bytes of text held in the record itself, so there is nothing to
           free. */
        char interface[SENSORLINK_TEXT_FIELD_SIZE];
        char device_name[SENSORLINK_TEXT_FIELD_SIZE];
        char serial_number[SENSORLINK_TEXT_FIELD_SIZE];
    } SENSORLINK_PingResponse;

    /* ---- Port scanner ---- */

    typedef struct
    {
        char device_name[SENSORLINK_TEXT_FIELD_SIZE];
        char serial_number[SENSORLINK_TEXT_FIELD_SIZE];
        int32_t connection_type; /* 0 USB, 1 serial, 4 Bluetooth */
        /* The three configurations lie side by side and not in a union, so reading the wrong one
           gives zeros instead of another kind's bytes. With connection_type 1 only
           serial_connection_config is filled. */
        SENSORLINK_UsbConnectionConfig usb_connection_config;
        SENSORLINK_SerialConnectionConfig serial_connection_config;
        SENSORLINK_BluetoothConnectionConfig bluetooth_connection_config;
    } SENSORLINK_Device;

    typedef struct
    {
        SENSORLINK_Device* data;
        /* The scanner sets length and capacity to the same count; both are 0 when data is null. */
        uint32_t length;
        uint32_t capacity;
    } SENSORLINK_Devices;

    typedef struct
    {
        /* A pointer to 256-byte rows, not an array of pointers: data[i] is itself the text, and
           there are no rows to free one by one. Without the parentheses it would declare 256
           pointers. */
        char (*data)[SENSORLINK_TEXT_FIELD_SIZE];
        uint32_t length;
        uint32_t capacity;
    } SENSORLINK_CharArrays;

    /* ---- Network announcements ---- */

    typedef struct
    {
        char device_name[SENSORLINK_TEXT_FIELD_SIZE];
        char serial_number[SENSORLINK_TEXT_FIELD_SIZE];
        char ip_address[SENSORLINK_TEXT_FIELD_SIZE];
        uint16_t tcp_port;
        /* Named from the module's side, unlike the configuration's ports: udp_send becomes
           receive_port there, and udp_receive becomes send_port. */
        uint16_t udp_send;
        uint16_t udp_receive;
        /* Starts at byte 776: three texts take 768 bytes and three ports 6, then 2 bytes of
           padding align this field. */
        int32_t rssi;
        int32_t battery;
        int32_t status;
    } SENSORLINK_NetworkAnnouncementMessage;

    typedef struct
    {
        /* Owned by whoever receives the array; copy a record out to keep it after
           SENSORLINK_network_announcement_messages_free. */
        SENSORLINK_NetworkAnnouncementMessage* data;
        uint32_t length;
        uint32_t capacity;
    } SENSORLINK_NetworkAnnouncementMessages;

#ifdef __cplusplus
}
#endif

#endif
