/*
 * Drives SerialPort against pseudo-terminals, so that opening, reading, writing and closing run
 * through real file descriptors without hardware. The port does its work on an I/O thread and
 * calls a recorder, which stores bytes and state reports under a lock and wakes whichever test is
 * waiting. An open reports its outcome before it returns, so those states are read directly;
 * closes, vanished devices and incoming data are waited for. The far end of each terminal is read
 * or written by the test itself to confirm what really went through.
 */
#include "platform/SerialPort.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <condition_variable>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Keeps everything the port reports. The callbacks may run on the I/O thread while the test reads,
// so the data and states are handed out as copies made under the lock.
class SerialRecorder : public SerialPort::Listener
{
public:
    struct State
    {
        std::string portName;
        // False for a failed open as well as for a close; the message tells them apart, being
        // empty after a requested close.
        bool open;
        std::string message;
    };

    void serialDataRecieved (const std::string&, const char* data, std::size_t size) override
    {
        const std::lock_guard<std::mutex> l (lock);
        // Stored as unsigned bytes, so a char of -1 becomes 255 and compares equal to what the
        // test sent.
        data_.insert (data_.end(), data, data + size);
        largestChunk = std::max (largestChunk, size);
        changed.notify_all();
    }

    void serialPortStateChanged (const SerialPortConfig& config, bool open, const std::string& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        states.push_back ({ config.portName, open, message });
        changed.notify_all();
    }

    bool waitForData (std::size_t count)
    {
        std::unique_lock<std::mutex> l (lock);
        // The condition is tested before sleeping, so bytes that came before the call count too.
        // Gives false if five seconds pass without enough of them.
        return changed.wait_for (l, std::chrono::seconds (5), [&] { return data_.size() >= count; });
    }

    bool waitForStates (std::size_t count)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::seconds (5), [&] { return states.size() >= count; });
    }

    std::vector<State> getStates()
    {
        const std::lock_guard<std::mutex> l (lock);
        return states;
    }

    Bytes getData()
    {
        const std::lock_guard<std::mutex> l (lock);
        return data_;
    }

    // Written under the lock but read without it: read it only once all the expected bytes have
    // arrived.
    std::size_t largestChunk = 0;

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<State> states;
    Bytes data_;
};

SerialPortConfig configFor (const std::string& name)
{
    SerialPortConfig config;
    config.portName = name;
    return config;
}

// The members' order matters: port comes last, so it is destroyed first, while the recorder and
// the device list it was given still exist.
struct SerialPortTest : public ::testing::Test
{
    SerialPortTest()
    {
        plainFile.getFile().create();
        port.addListener (&recorder);
    }

    PseudoTerminal device, other;
    juce::TemporaryFile plainFile;
    // Two usable terminals, one name with no device behind it and one ordinary file. All four are
    // listed, so an open of any of them gets past the check for unknown names and succeeds or
    // fails later.
    ScopedSerialDevices devices { { device.getName(), other.getName(), "/dev/korvel-listed-but-absent",
                                    plainFile.getFile().getFullPathName().toStdString() } };
    SerialRecorder recorder;
    SerialPort port { devices, 10000 }; // a busy machine may not run the I/O thread within the usual 100 ms
};
} // namespace

TEST_F (SerialPortTest, PortThatDoesNotExistIsReportedAtOnce)
{
    EXPECT_FALSE (port.open (configFor ("/dev/ttyKORVEL99")));

    // Reported before open returned, without a trip to the I/O thread.
    const auto states = recorder.getStates();
    ASSERT_EQ (states.size(), 1u);
    EXPECT_FALSE (states[0].open);
    EXPECT_EQ (states[0].message, "Serial port error: Port does not exist: /dev/ttyKORVEL99");
}

TEST_F (SerialPortTest, OpenPortCarriesBytesBothWaysInOrder)
{
    ASSERT_TRUE (port.open (configFor (device.getName())));

    auto states = recorder.getStates();
    ASSERT_EQ (states.size(), 1u);
    EXPECT_TRUE (states[0].open);
    EXPECT_EQ (states[0].message, "");

    port.write (device.getName(), "first ", 6);
    port.write (device.getName(), "second", 6);
    port.write (other.getName(), "not open", 8);
    const auto line = device.read (12);
    EXPECT_EQ (std::string (line.begin(), line.end()), "first second");

    // More than one read's worth arrives whole, in chunks of at most 4096 bytes.
    Bytes block (10000);
    // Multiplying by 7 runs through all 256 byte values before repeating, as 7 and 256 share no
    // factor: block[36] is 252 and block[37] is 259 - 256 = 3. Control characters are thus
    // included, which a terminal left in line mode would alter or swallow.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = (std::uint8_t) (i * 7);

    device.write (block);
    ASSERT_TRUE (recorder.waitForData (block.size()));
    EXPECT_EQ (recorder.getData(), block);
    EXPECT_LE (recorder.largestChunk, 4096u);
}

TEST_F (SerialPortTest, FailedOpenIsReportedOnceAsFailed)
{
    const struct
    {
        const char* why;
        std::string name;
    } cases[] = {
        { "listed but absent", "/dev/korvel-listed-but-absent" },
        { "held by another program", other.getName() },
        { "already open here", device.getName() },
        { "no terminal", plainFile.getFile().getFullPathName().toStdString() },
    };

    ASSERT_TRUE (port.open (configFor (device.getName())));

    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. The lock
    // belongs to this open of the file, so it conflicts with the port's own open although both are
    // in one process.
    const auto held = ::open (other.getName().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        const auto before = recorder.getStates().size();

        EXPECT_FALSE (port.open (configFor (c.name)));

        const auto states = recorder.getStates();
        // Exactly one report for each failure: neither silence nor a second one from the I/O
        // thread.
        ASSERT_EQ (states.size(), before + 1);
        EXPECT_FALSE (states.back().open);
        EXPECT_EQ (states.back().message, "Serial error: failed to open port: " + c.name);
    }

    ::close (held);

    // The port already open stays open.
    port.write (device.getName(), "still", 5);
    EXPECT_EQ (device.read (5).size(), 5u);
}

TEST_F (SerialPortTest, OpenThatOutlivesItsWaitIsReportedOnceAndNeverOpensLater)
{
    // Without any wait the I/O thread may or may not have opened the port by
    // the time open looks: either way one outcome is reported, and it holds.
    bool opened;

    port.setOpenTimeout (0);
    testing::internal::CaptureStdout();
    opened = port.open (configFor (device.getName()));
    testing::internal::GetCapturedStdout();
    port.setOpenTimeout (10000);

    ASSERT_TRUE (port.open (configFor (other.getName()))); // every earlier request is done by now

    const auto states = recorder.getStates();
    // One report for each of the two opens. If the first had timed out and then opened late, a
    // third would show up here.
    ASSERT_EQ (states.size(), 2u);
    EXPECT_EQ (states[0].portName, device.getName());
    EXPECT_EQ (states[0].open, opened);
    EXPECT_EQ (states[0].message, opened ? "" : "Serial port error: failed to open port: " + device.getName());

    // Opened means open: a second open of it fails. Failed means closed: a second open works.
    EXPECT_NE (port.open (configFor (device.getName())), opened);
}

TEST_F (SerialPortTest, PortThatVanishesWhileOpenIsReportedClosed)
{
    ASSERT_TRUE (port.open (configFor (device.getName())));
    ASSERT_TRUE (port.open (configFor (other.getName())));

    // Closing the master side hangs up the slave, much as unplugging an adapter would.
    device.closeMaster();
    // The two opens account for the first two states, so the third, index 2, is the loss of the
    // device.
    ASSERT_TRUE (recorder.waitForStates (3));

    const auto states = recorder.getStates();
    EXPECT_EQ (states[2].portName, device.getName());
    EXPECT_FALSE (states[2].open);

    // Writing to it is harmless, and the other port carries on.
    port.write (device.getName(), "gone", 4);
    port.write (other.getName(), "here", 4);
    EXPECT_EQ (other.read (4).size(), 4u);
    EXPECT_EQ (recorder.getStates().size(), 3u);
}

TEST_F (SerialPortTest, CloseAndDestructionCloseEveryPort)
{
    port.close(); // nothing open: nothing happens
    EXPECT_TRUE (recorder.getStates().empty());

    ASSERT_TRUE (port.open (configFor (device.getName())));
    port.close();
    ASSERT_TRUE (recorder.waitForStates (2));
    EXPECT_FALSE (recorder.getStates()[1].open);
    EXPECT_EQ (recorder.getStates()[1].message, "");
    EXPECT_TRUE (device.waitUntilSlaveClosed());

    {
        // This port has no listener, so its closing is checked on the terminal itself. The inner
        // scope ends its life before that check.
        SerialPort another { devices, 10000 };
        ASSERT_TRUE (another.open (configFor (other.getName())));
    }

    EXPECT_TRUE (other.waitUntilSlaveClosed());
}

TEST_F (SerialPortTest, WritesBeforeACloseGoOutAndAClosedPortOpensAgainAtOnce)
{
    ASSERT_TRUE (port.open (configFor (device.getName())));
    port.write (device.getName(), "before", 6);
    port.close();
    // Opening a name that is still open fails, so success here means that the close had taken
    // effect first.
    ASSERT_TRUE (port.open (configFor (device.getName()))) << "reopened right after its close";

    const auto sent = device.read (6);
    EXPECT_EQ (std::string (sent.begin(), sent.end()), "before");

    const auto states = recorder.getStates();
    ASSERT_EQ (states.size(), 3u);
    EXPECT_TRUE (states[0].open);
    EXPECT_FALSE (states[1].open);
    EXPECT_TRUE (states[2].open);

    {
        SerialPort another { devices, 10000 };
        ASSERT_TRUE (another.open (configFor (other.getName())));
        // The destructor runs straight after this write, so the bytes must go out before the port
        // closes.
        another.write (other.getName(), "last words", 10);
    }

    const auto last = other.read (10);
    EXPECT_EQ (std::string (last.begin(), last.end()), "last words") << "written before the port object went";
}

// libserialport lists the terminals the kernel has a serial driver for; a
// pseudo-terminal is never one of them, so on a machine without serial ports
// there is nothing to check, and the test says so instead of passing.
TEST (SerialDeviceList, SystemListNamesEveryDeviceByItsDeviceFile)
{
    const auto devices = SystemSerialDeviceList().getDevices();

    PseudoTerminal terminal;

    for (auto& device : devices)
        EXPECT_NE (device.name, terminal.getName()) << "a pseudo-terminal is no serial device";

    if (devices.empty())
        GTEST_SKIP() << "this machine has no serial ports";

    for (auto& device : devices)
    {
        // Zeroed so that, where stat fails, the mode below reads as 0 and that check fails too
        // instead of using an indeterminate value.
        struct stat info
        {
        };
        EXPECT_FALSE (device.name.empty());
        EXPECT_EQ (::stat (device.name.c_str(), &info), 0) << device.name;
        EXPECT_TRUE (S_ISCHR (info.st_mode)) << device.name;
    }
}
