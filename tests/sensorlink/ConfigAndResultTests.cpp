/*
 * Pins down fixed texts and numbers: how configurations are displayed, which texts count as IPv4
 * addresses, how C records turn into C++ configurations and back, and which result code a failure
 * gets. The conversions are plain functions, checked one by one or against tables. The last test
 * goes through the flat C interface instead and follows an unusable address from the record to the
 * display text, the connection, its getter and a second connection.
 */
#include "sensorlink/connection_config.h"
#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"
#include "sensorlink/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace sensorlib;

TEST (ConnectionConfig, DisplayTexts)
{
    EXPECT_EQ (displayText (SerialConfig { "COM3", 115200, false }), "Serial COM3, 115200, RTS/CTS Disabled");
    EXPECT_EQ (displayText (SerialConfig { "/dev/ttyUSB0", 9600, true }), "Serial /dev/ttyUSB0, 9600, RTS/CTS Enabled");
    EXPECT_EQ (displayText (UsbConfig { "COM3" }), "USB COM3");
    EXPECT_EQ (displayText (BluetoothConfig { "COM7" }), "Bluetooth COM7");
    EXPECT_EQ (displayText (FileConfig { "/tmp/a b.bin" }), "File /tmp/a b.bin");
    EXPECT_EQ (displayText (TcpConfig { Ipv4Address { 192, 168, 1, 2 }, 7000 }), "TCP 192.168.1.2:7000");
    EXPECT_EQ (displayText (UdpConfig { Ipv4Address { 10, 0, 0, 1 }, 9000, 8000 }), "UDP 10.0.0.1:9000, 8000");
    EXPECT_EQ (displayText (TcpConfig { noAddress, 7000 }), "TCP 0.0.0.0:7000");
    // A null second member must not be followed; the text after the comma just stays empty.
    EXPECT_EQ (displayText (MuxConfig { 0, nullptr }), "Mux 0x00, ");

    // The position is the type number, the one getType() returns: 2 for TCP, 4 for Bluetooth.
    // Reordering the names would change what the numbers mean.
    const char* names[] = { "USB", "Serial", "TCP", "UDP", "Bluetooth", "File", "Mux" };

    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ (connectionTypeName (i), names[i]);
}

TEST (ConnectionConfig, Ipv4TextMustBeFourOctets)
{
    EXPECT_EQ (parseIpv4 ("127.0.0.1"), (Ipv4Address { 127, 0, 0, 1 }));
    EXPECT_EQ (parseIpv4 ("255.255.255.255"), (Ipv4Address { 255, 255, 255, 255 }));
    // Leading zeros are read as decimal, not octal, so 010 is 10 and not 8. An octet has at most
    // three digits, which is why 0001 is refused below.
    EXPECT_EQ (parseIpv4 ("010.0.0.1"), (Ipv4Address { 10, 0, 0, 1 }));

    // The whole text has to match: a blank, a line feed, a sign, an empty octet or a value above
    // 255 makes it no address.
    for (std::string_view bad : { "", "localhost", "1.2.3.256", "1.2.3.4 ", " 1.2.3.4", "1.2.3", "1.2.3.4.5", "1..2.3",
                                  "1.2.3.-4", "0001.2.3.4", "1.2.3.4\n", "+1.2.3.4" })
        EXPECT_FALSE (parseIpv4 (bad)) << bad;
}

TEST (ConnectionConfig, RecordsKeepTextsByTheirRules)
{
    SENSORLINK_SerialConnectionConfig serial {};
    // Five bytes: a, a lone FF, b, and the first two bytes of a three-byte character. The
    // truncated character gives one replacement character, not two. The literal is split because b
    // would otherwise be read as another digit of \xFF.
    std::memcpy (serial.port_name,
                 "a\xFF"
                 "b\xE2\x82",
                 5);
    serial.baud_rate = 7;
    serial.rts_cts_enabled = true;
    const auto config = ffi::fromRecord (serial);
    EXPECT_EQ (config.portName, "a\xEF\xBF\xBD"
                                "b\xEF\xBF\xBD");
    EXPECT_EQ (config.baudRate, 7u);
    EXPECT_TRUE (config.rtsCtsEnabled);

    // A field without NUL is read to its end; going back cuts after 255 bytes and zeroes the rest.
    SENSORLINK_FileConnectionConfig file;
    std::memset (file.file_path, 'p', sizeof (file.file_path));
    EXPECT_EQ (ffi::fromRecord (file).path.size(), 256u);
    const auto back = ffi::toRecord (FileConfig { std::string (300, 'q') });
    EXPECT_EQ (std::string (back.file_path), std::string (255, 'q'));

    SENSORLINK_TcpConnectionConfig tcp {};
    std::strcpy (tcp.ip_address, "1.2.3.4 ");
    tcp.port = 5;
    EXPECT_EQ (ffi::fromRecord (tcp).address, noAddress);
    EXPECT_STREQ (ffi::toRecord (ffi::fromRecord (tcp)).ip_address, "0.0.0.0");
    std::strcpy (tcp.ip_address, "1.2.3.4");
    EXPECT_STREQ (ffi::toRecord (ffi::fromRecord (tcp)).ip_address, "1.2.3.4");

    // The four-byte character passes unchanged. ED A0 80 would encode a surrogate and C0 AF is an
    // overlong form; no byte in them begins a valid sequence, so each gets its own replacement,
    // three and two.
    EXPECT_EQ (ffi::sanitiseUtf8 ("\xF0\x9F\x98\x80 ok \xED\xA0\x80 \xC0\xAF"),
               "\xF0\x9F\x98\x80 ok \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST (ResultCodes, EveryKindHasItsCode)
{
    // Codes are written as plain numbers, so that renumbering the enum shows here. Kinds 1 to 36
    // have a code each; the last six share 37.
    const std::pair<IoFailureKind, int> table[] = {
        { IoFailureKind::AddrInUse, 1 },
        { IoFailureKind::AddrNotAvailable, 2 },
        { IoFailureKind::AlreadyExists, 3 },
        { IoFailureKind::ArgumentListTooLong, 4 },
        { IoFailureKind::BrokenPipe, 5 },
        { IoFailureKind::ConnectionAborted, 6 },
        { IoFailureKind::ConnectionRefused, 7 },
        { IoFailureKind::ConnectionReset, 8 },
        { IoFailureKind::Deadlock, 9 },
        { IoFailureKind::DirectoryNotEmpty, 10 },
        { IoFailureKind::ExecutableFileBusy, 11 },
        { IoFailureKind::FileTooLarge, 12 },
        { IoFailureKind::HostUnreachable, 13 },
        { IoFailureKind::Interrupted, 14 },
        { IoFailureKind::InvalidData, 15 },
        { IoFailureKind::InvalidInput, 16 },
        { IoFailureKind::IsADirectory, 17 },
        { IoFailureKind::NetworkDown, 18 },
        { IoFailureKind::NetworkUnreachable, 19 },
        { IoFailureKind::NotADirectory, 20 },
        { IoFailureKind::NotConnected, 21 },
        { IoFailureKind::NotFound, 22 },
        { IoFailureKind::NotSeekable, 23 },
        { IoFailureKind::Other, 24 },
        { IoFailureKind::OutOfMemory, 25 },
        { IoFailureKind::PermissionDenied, 26 },
        { IoFailureKind::ReadOnlyFilesystem, 27 },
        { IoFailureKind::ResourceBusy, 28 },
        { IoFailureKind::StaleNetworkFileHandle, 29 },
        { IoFailureKind::StorageFull, 30 },
        { IoFailureKind::TimedOut, 31 },
        { IoFailureKind::TooManyLinks, 32 },
        { IoFailureKind::UnexpectedEof, 33 },
        { IoFailureKind::Unsupported, 34 },
        { IoFailureKind::WouldBlock, 35 },
        { IoFailureKind::WriteZero, 36 },
        { IoFailureKind::FilesystemLoop, 37 },
        { IoFailureKind::QuotaExceeded, 37 },
        { IoFailureKind::CrossesDevices, 37 },
        { IoFailureKind::InvalidFilename, 37 },
        { IoFailureKind::InProgress, 37 },
        { IoFailureKind::Uncategorized, 37 },
    };

    for (auto [kind, code] : table)
        EXPECT_EQ (toResult (kind), code) << static_cast<int> (kind);

    // An empty optional stands for success.
    EXPECT_EQ (toResult (std::optional<IoFailure> {}), SENSORLINK_ResultOk);
}

TEST (ResultCodes, LinuxErrorNumbersTakeTheSameCategories)
{
    // ELOOP and EINPROGRESS have no code of their own and 4242 is no Linux error number, so these
    // three end as unclassified.
    const std::pair<int, SENSORLINK_Result> table[] = {
        { ENOENT, SENSORLINK_ResultNotFound },
        { ECONNREFUSED, SENSORLINK_ResultConnectionRefused },
        { ETIMEDOUT, SENSORLINK_ResultTimedOut },
        { EADDRINUSE, SENSORLINK_ResultAddrInUse },
        { EACCES, SENSORLINK_ResultPermissionDenied },
        { EHOSTUNREACH, SENSORLINK_ResultHostUnreachable },
        { ENETUNREACH, SENSORLINK_ResultNetworkUnreachable },
        { EINVAL, SENSORLINK_ResultInvalidInput },
        { EAGAIN, SENSORLINK_ResultWouldBlock },
        { EBUSY, SENSORLINK_ResultResourceBusy },
        { ELOOP, SENSORLINK_ResultUnclassified },
        { EINPROGRESS, SENSORLINK_ResultUnclassified },
        { 4242, SENSORLINK_ResultUnclassified },
    };

    for (auto [error, code] : table)
        EXPECT_EQ (toResult (classifyErrno (error)), code) << error;

    // The error number itself is kept beside its category.
    EXPECT_EQ (failureFromErrno (ENOENT).systemCode, ENOENT);
}

TEST (FlatInterface, AnAddressThatIsNoIpv4TextShowsAs0000AndIsNeverOpened)
{
    for (const char* text : { "", "localhost", "1.2.3.256", "1.2.3", "1.2.3.4 ", "0.0.0.0" })
    {
        // The quotes make the empty text and the trailing blank visible in a failure message.
        SCOPED_TRACE (std::string ("\"") + text + "\"");
        SENSORLINK_TcpConnectionConfig tcp {};
        std::strcpy (tcp.ip_address, text);
        tcp.port = 80;
        EXPECT_STREQ (SENSORLINK_tcp_connection_config_to_string (tcp), "TCP 0.0.0.0:80");

        SENSORLINK_UdpConnectionConfig udp {};
        std::strcpy (udp.ip_address, text);
        udp.send_port = 9;
        EXPECT_STREQ (SENSORLINK_udp_connection_config_to_string (udp), "UDP 0.0.0.0:9, 0");

        SENSORLINK_NetworkAnnouncementMessage announced {};
        std::strcpy (announced.ip_address, text);
        // An address taken from an announcement passes through the same rule on its way into a UDP
        // record.
        EXPECT_STREQ (SENSORLINK_network_announcement_message_to_udp_connection_config (announced).ip_address,
                      "0.0.0.0");

        // Here 0.0.0.0 would reach this machine itself: neither the connection nor one made again from what
        // its getter gives is opened.
        auto* tcpConnection = SENSORLINK_connection_new_tcp (tcp);
        auto* udpConnection = SENSORLINK_connection_new_udp (udp);
        const auto tcpBack = SENSORLINK_connection_get_config_tcp (tcpConnection);
        const auto udpBack = SENSORLINK_connection_get_config_udp (udpConnection);
        EXPECT_STREQ (tcpBack.ip_address, "0.0.0.0");
        EXPECT_STREQ (udpBack.ip_address, "0.0.0.0");
        auto* tcpAgain = SENSORLINK_connection_new_tcp (tcpBack);
        auto* udpAgain = SENSORLINK_connection_new_udp (udpBack);

        for (auto* connection : { tcpConnection, udpConnection, tcpAgain, udpAgain })
        {
            // Creating a connection gives a handle even for an unusable address; the refusal comes
            // from the open.
            EXPECT_EQ (SENSORLINK_connection_open (connection), SENSORLINK_ResultInvalidInput);
            EXPECT_FALSE (SENSORLINK_connection_is_open (connection));
            SENSORLINK_connection_free (connection);
        }
    }
}
