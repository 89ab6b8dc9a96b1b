/*
 * Checks the layer between the protocol and the serial port. The comm_ tests run on a driver
 * double and a manual clock: the test dates the bytes that will arrive, calls a function, and
 * compares the result, the log and the clock. With echo checking on, sent bytes are remembered and
 * must come back before a reply is handed out, so there a send has to precede the read. The last
 * two tests turn to the termios driver and use a pseudo-terminal with a peer behind it, in real
 * time.
 */
#include "PseudoTerminalBootloader.h"
#include "SimulatedLine.h"

#include "service/bootloader/BootloaderComm.h"
#include "service/bootloader/TermiosSerialDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace bootloader;
using namespace bootloader_test;
using Bytes = std::vector<std::uint8_t>;

namespace
{
/** A run's port open on the driver double, with no boot loader behind it: the test plays the line. */
struct OpenLine
{
    // Runs after all members below are built, so the system is in place when the port opens.
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    OpenLine() { EXPECT_EQ (openRunPort (run, 115200), 0); }

    // The order of these members counts: the driver uses the clock, the system points to both, and
    // the recorder and the run use the options.
    ManualBootloaderClock clock;
    SimulatedSerialDriver driver { clock };
    ScopedBootloaderSystem system { &driver, &clock };
    BootloaderHostOptions options = SimulatedLine::programOptions();
    HostRecorder recorder { options };
    BootloaderRun run { options };

    // Opening the run's port stores the handle in the options, so it is read from there each time.
    int handle() const { return options.portHandle; }
};
} // namespace

TEST (BootloaderComm, AReplyInPiecesWithShortGapsIsReturnedWhole)
{
    // The last piece comes 1800 ms after the start, well beyond the time-out of 1000, but no
    // silence is longer than 900. The time-out therefore counts from the latest byte and not from
    // the call.
    OpenLine l;
    const auto start = l.clock.now;
    l.driver.deliver ({ 1, 2, 3, 4 }, start + 10);
    l.driver.deliver ({ 5, 6, 7, 8 }, start + 900);
    l.driver.deliver ({ 9, 10, 11, 12 }, start + 1800);

    std::uint8_t reply[12] = {};
    EXPECT_EQ (comm_read (l.run, l.handle(), reply, sizeof (reply), 1000), 12);
    EXPECT_EQ (Bytes (reply, reply + 12), (Bytes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    EXPECT_EQ (l.clock.now, start + 1800) << "the read ends as the last byte comes";
}

TEST (BootloaderComm, AReadEndsWhenTheLineStaysSilentLongerThanTheTimeOut)
{
    OpenLine l;
    const auto start = l.clock.now;
    std::uint8_t reply[8] = {};
    EXPECT_EQ (comm_read (l.run, l.handle(), reply, sizeof (reply), 1000), 0);
    // The 2 ms of room allow for the steps in which the wait moves the clock.
    EXPECT_GE (l.clock.now - start, 1000u);
    EXPECT_LE (l.clock.now - start, 1002u);

    // A gap longer than the time-out ends the read with what came before it.
    l.driver.deliver ({ 1, 2 }, l.clock.now + 500);
    // Both deliveries are dated from the same moment, so the silence between them is 1500 ms. The
    // read returns the 2 bytes it has and does not report an error.
    l.driver.deliver ({ 3, 4 }, l.clock.now + 2000);
    EXPECT_EQ (comm_read (l.run, l.handle(), reply, sizeof (reply), 1000), 2);
}

TEST (BootloaderComm, TheEchoOfAPacketIsCheckedBeforeTheReplyIsTaken)
{
    OpenLine l;
    l.options.echoCheck = true;
    const Bytes packet = { 0, 0, 0, 1, 1, 0xFE };
    ASSERT_EQ (comm_send (l.run, l.handle(), packet.data(), packet.size()), 6);

    // Three of the six sent bytes are back. They are not a reply, so nothing counts as available
    // yet.
    l.driver.deliver ({ 0, 0, 0 }, l.clock.now);
    EXPECT_FALSE (comm_data_is_available (l.run, l.handle())) << "echo bytes are still outstanding";

    l.driver.deliver ({ 1, 1, 0xFE, 'K' }, l.clock.now + 5);
    std::uint8_t status = 0;
    EXPECT_EQ (comm_read (l.run, l.handle(), &status, 1, 100), 1);
    EXPECT_EQ (status, 'K');

    // A byte that comes back changed fails the read.
    ASSERT_EQ (comm_send (l.run, l.handle(), packet.data(), packet.size()), 6);
    // The fourth byte was sent as 1 and returns as 4. The read gives 0 bytes, although a 'K'
    // follows the echo.
    l.driver.deliver ({ 0, 0, 0, 4, 1, 0xFE, 'K' }, l.clock.now);
    EXPECT_EQ (comm_read (l.run, l.handle(), &status, 1, 100), 0);
    EXPECT_TRUE (l.recorder.logged ("Echo verification failed, expected 0x01, got 0x04\r\n"));
}

TEST (BootloaderComm, TheEchoBufferHoldsTheLargestPacket)
{
    OpenLine l;
    l.options.echoCheck = true;
    const Bytes largest (2062, 0x5A);
    comm_send (l.run, l.handle(), largest.data(), largest.size());
    EXPECT_FALSE (l.recorder.logged ("uart echo buffer full"));

    // No echo was delivered, so the 2062 bytes before still take up their room. This fills the
    // rest and goes 3 bytes over, and each byte without room is logged by itself.
    const Bytes more (EchoBuffer::capacity - largest.size() + 3, 0x5A);
    comm_send (l.run, l.handle(), more.data(), more.size());
    EXPECT_EQ (l.recorder.countLogged ("uart echo buffer full\r\n"), 3);
}

TEST (BootloaderComm, OnlyTheUartIsATransport)
{
    for (const std::uint32_t type : { 0u, 1u, 7u, 9u })
    {
        SCOPED_TRACE (type);
        OpenLine l;
        // Changed only after the port was opened as a UART, which is type 8. The handle is
        // therefore a real one, and the single open counted at the end is that first one.
        l.options.commType = type;
        std::uint8_t byte = 0;

        EXPECT_EQ (comm_open (l.run, "ttySIM0"), invalidBootloaderPort);
        EXPECT_EQ (comm_configure (l.run, l.handle(), 115200), -1);
        comm_clear (l.run, l.handle());
        EXPECT_FALSE (comm_data_is_available (l.run, l.handle()));
        EXPECT_EQ (comm_read (l.run, l.handle(), &byte, 1, 10), -1);
        // A send reports the number of bytes that went out, so its failure is 0 where the others
        // give -1.
        EXPECT_EQ (comm_send (l.run, l.handle(), &byte, 1), 0);
        EXPECT_EQ (comm_close (l.run, l.handle()), -1);

        // Types 1 to 7 are transports not made yet: quiet failures. Others are none at all.
        const bool named = type == 0 || type > 8;
        for (const char* text : { "comm_open() not implemented\r\n", "comm_configure() not implemented\r\n",
                                  "comm_clear() not implemented\r\n", "comm_data_is_available() not implemented\r\n",
                                  "comm_read() not implemented\r\n", "comm_send() not implemented\r\n",
                                  "comm_close() not implemented\r\n" })
            EXPECT_EQ (l.recorder.logged (text), named) << text;

        EXPECT_EQ (l.driver.opens.size(), 1u) << "the driver is never reached";
    }
}

TEST (BootloaderComm, LineControlKnowsDtrAndRts)
{
    OpenLine l;
    EXPECT_EQ (comm_set_line (l.run, l.handle(), 0, true), 0);
    EXPECT_EQ (comm_set_line (l.run, l.handle(), 1, false), 0);
    // The unknown pin is turned down before the driver is asked, so only two changes are recorded.
    EXPECT_EQ (comm_set_line (l.run, l.handle(), 2, true), -1);
    EXPECT_TRUE (l.recorder.logged ("Unhandled uart pin\r\n"));
    ASSERT_EQ (l.driver.lineChanges.size(), 2u);
    EXPECT_EQ (l.driver.lineChanges[0].line, BootloaderSerialDriver::dtr);
    EXPECT_EQ (l.driver.lineChanges[1].line, BootloaderSerialDriver::rts);
}

TEST (BootloaderComm, OpeningAPortConfiguresItAndRaisesTheLinesAskedFor)
{
    // Built by hand because OpenLine opens its port while it is constructed, and the options here
    // must be set before that.
    ManualBootloaderClock clock;
    SimulatedSerialDriver driver (clock);
    ScopedBootloaderSystem system (&driver, &clock);
    auto options = SimulatedLine::programOptions();
    options.verbose = true;
    options.raiseDtr = options.raiseRts = true;
    options.portSettleDelayMs = 40;
    HostRecorder recorder (options);
    BootloaderRun run (options);
    const auto start = clock.now;

    ASSERT_EQ (openRunPort (run, 57600), 0);
    EXPECT_EQ (driver.baudRates, (std::vector<std::uint32_t> { 57600 }));
    EXPECT_EQ (options.portHandle, SimulatedSerialDriver::handle);
    ASSERT_EQ (driver.lineChanges.size(), 2u);
    EXPECT_EQ (driver.lineChanges[0].timeMs, start + 40) << "the lines rise after the port settled";
    EXPECT_EQ (recorder.log, "Opening port ttySIM0...ok\r\nConfiguring port...ok\r\nBringing dtr high...ok\r\n"
                             "Bringing rts high...ok\r\n");
    // The new bit rate is not applied either: the call succeeds at once and the driver sees no
    // second open.
    EXPECT_EQ (openRunPort (run, 9600), 0) << "an open port is used as it is";
    EXPECT_EQ (driver.opens.size(), 1u);

    closeRunPort (run);
    EXPECT_EQ (options.portHandle, invalidBootloaderPort);
    EXPECT_EQ (driver.closes, 1);

    // Failures, short and long.
    const struct
    {
        bool verbose, refuseOpen;
        const char* log;
    } failures[] = {
        { false, true, "Failed to open port ttySIM0\r\n" },
        { true, true, "Opening port ttySIM0...failed\r\n" },
        { false, false, "Failed to configure port\r\n" },
        { true, false, "Opening port ttySIM0...ok\r\nConfiguring port...failed\r\n" },
    };

    for (auto& f : failures)
    {
        recorder.log.clear();
        options.verbose = f.verbose;
        options.raiseDtr = options.raiseRts = false;
        driver.refuseOpen = f.refuseOpen;
        // Exactly one step is refused in each row, either the open or the configuration after it.
        driver.refuseConfigure = ! f.refuseOpen;
        EXPECT_EQ (openRunPort (run, 115200), -1);
        EXPECT_EQ (recorder.log, f.log);
        // Matters most when the configuration failed: a handle left behind would make the next
        // call take the port as already open and succeed.
        EXPECT_EQ (options.portHandle, invalidBootloaderPort);
    }
}

// Names are put under /dev, where subfolders such as pts are allowed, and a path that already
// starts there is kept. A name with ".." in it gives an empty path, and so does an empty name.
TEST (TermiosSerialDriver, PortNamesAreDevicePathsOrNamesUnderDev)
{
    EXPECT_EQ (TermiosSerialDriver::devicePathFor ("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ (TermiosSerialDriver::devicePathFor ("pts/3"), "/dev/pts/3");
    EXPECT_EQ (TermiosSerialDriver::devicePathFor ("/dev/ttyACM1"), "/dev/ttyACM1");
    EXPECT_EQ (TermiosSerialDriver::devicePathFor ("../etc/passwd"), "");
    EXPECT_EQ (TermiosSerialDriver::devicePathFor ("pts/../../etc/passwd"), "");
    EXPECT_EQ (TermiosSerialDriver::devicePathFor (""), "");
}

TEST (TermiosSerialDriver, OpensTerminalsOnlyOneProgramAtATime)
{
    SimulatedBootloaderSettings settings;
    settings.protocol = SimulatedBootloaderSettings::Protocol::text;
    PseudoTerminalBootloader peer (settings);
    ASSERT_FALSE (peer.getPortName().empty());
    TermiosSerialDriver driver;

    // Cuts off the five characters of "/dev/", so the driver has to complete the name itself.
    const auto handle = driver.open (peer.getPortName().substr (5)); // by its name under /dev
    ASSERT_GE (handle, 0);
    EXPECT_EQ (driver.open (peer.getPortName()), -1) << "the port is not shared";
    EXPECT_TRUE (driver.configure (handle, 115200));
    EXPECT_FALSE (driver.configure (handle, 12345)) << "no such bit rate";
    EXPECT_FALSE (driver.setLine (handle, BootloaderSerialDriver::dtr, true)) << "a pseudo-terminal has no DTR";

    // Bytes pass unchanged both ways: the carriage return of the answer survives.
    const Bytes hi = { 'h', 'i', '\n' };
    EXPECT_EQ (driver.write (handle, hi.data(), hi.size()), 3);
    // comm_read takes its transport from the options, so a run of its own is needed even though
    // the driver was opened directly. The time-out of 5000 is real time here.
    auto options = defaultOptions();
    options.commType = 8;
    BootloaderRun run (options);
    std::uint8_t answer[10] = {};
    // "hi v=2.1" is 8 characters, and carriage return and line feed make 10. A terminal left in
    // its usual input mode would turn the carriage return into a line feed.
    EXPECT_EQ (comm_read (run, handle, answer, sizeof (answer), 5000), 10);
    EXPECT_EQ (std::string (answer, answer + 10), "hi v=2.1\r\n");
    driver.close (handle);

    TemporaryDirectory folder;
    EXPECT_EQ (driver.open (folder.write ("not-a-port", "x").string()), -1) << "a plain file is no serial port";
    EXPECT_EQ (driver.open ("/dev/nonexistent-port"), -1);
}
