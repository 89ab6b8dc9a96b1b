// osc-board-sim: the first-generation glove's OSC I/O board in software, for
// trying the glove's driver without hardware. It answers pings, streams flex
// values, the button, the battery and the inertial board's quaternions, and
// prints what the program sends it (LED colour, vibration pulses). It only
// ever sends to 127.0.0.1.

#include "support/LoopbackOscBoard.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace
{
// Written by the signal handlers and tested once per frame by the loop in main; volatile
// sig_atomic_t is a type the language lets a handler write.
volatile std::sig_atomic_t interrupted = 0;

// Returns 2 so that main can pass it straight on as the exit code, and prints to stderr to keep
// stdout for the running log.
int usage()
{
    std::cerr << "Usage: osc-board-sim [options]\n"
                 "  --listen PORT     the port the board listens on, the glove's send port (default 9111)\n"
                 "  --host-port PORT  the program's receive port on 127.0.0.1 (default 8111)\n"
                 "  --bind ADDRESS    the local address to listen on (default 127.0.0.1; 0.0.0.0 hears broadcasts)\n"
                 "  --rate HZ         analogue and quaternion messages per second (default 50)\n"
                 "  --seconds S       stream this long, then stop (default: until interrupted)\n"
                 "  --quiet           answer no ping\n";
    return 2;
}

// Puts a space before each argument, so a message without arguments comes out as its bare address.
std::string describe (const OscMessage& m)
{
    std::string text = m.getAddress();

    for (auto& a : m.getArguments())
        text += " " + a.toString();

    return text;
}
} // namespace

int main (int argc, char** argv)
{
    LoopbackOscBoard::Options options;
    options.listenPort = 9111;
    options.hostPort = 8111;
    double rate = 50.0;
    double seconds = -1.0;

    // std::stoi and std::stod throw on text that doesn't start with a number or is out of range,
    // and the handler below turns that into the usage text.
    try
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // Advances i past the value, so that the loop doesn't read it again as an option. An
            // option that comes last without its value ends the process with code 2.
            auto value = [&]() -> std::string
            {
                if (i + 1 >= argc)
                    std::exit (usage());

                return argv[++i];
            };

            if (arg == "--listen")
                options.listenPort = std::stoi (value());
            else if (arg == "--host-port")
                options.hostPort = std::stoi (value());
            else if (arg == "--bind")
                options.bindAddress = value();
            else if (arg == "--rate")
                rate = std::stod (value());
            else if (arg == "--seconds")
                seconds = std::stod (value());
            else if (arg == "--quiet")
                options.answerPings = false;
            else
                return usage();
        }
    }
    catch (const std::exception&)
    {
        return usage();
    }

    // Keeps zero and negative rates away from the division that gives the period; the default 50
    // gives 20 ms.
    if (rate <= 0.0 || rate > 1000.0)
        return usage();

    LoopbackOscBoard board (options);

    if (! board.isListening())
    {
        std::cerr << "osc-board-sim: cannot listen on " << options.bindAddress << ":" << options.listenPort << "\n";
        return 1;
    }

    // The handler just sets the flag, so the loop finishes its current frame and main returns
    // normally, destroying the board on the way.
    std::signal (SIGINT, [] (int) { interrupted = 1; });
    std::signal (SIGTERM, [] (int) { interrupted = 1; });
    std::cout << "osc-board-sim: listening on " << options.bindAddress << ":" << board.getListenPort()
              << ", sending to 127.0.0.1:" << options.hostPort << std::endl;

    const auto period = std::chrono::duration<double> (1.0 / rate);
    // Both the hand's motion and the frame deadlines count from this point, on a clock that
    // doesn't jump when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    int lastPings = 0;

    for (long frame = 0; interrupted == 0; ++frame)
    {
        const auto t = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        // The default of -1 means no limit, while 0 stops before the first frame is sent.
        if (seconds >= 0.0 && t >= seconds)
            break;

        // The hand opens and closes every four seconds and turns slowly about the vertical.
        std::array<float, 16> analogue {};

        // Scales the sine from -1..1 to 0..1 on indices 4 to 11; the others stay 0. The factor
        // 1.57 is about π/2, hence the four-second cycle, and i * 0.2 staggers the channels: at t
        // = 0, index 4 gives 0.5 + 0.5 × sin(0.8), about 0.86.
        for (int i = 4; i < 12; ++i)
            analogue[(std::size_t) i] = (float) (0.5 + 0.5 * std::sin (t * 1.57 + i * 0.2));

        board.sendAnalogue (analogue);

        // A rotation quaternion takes the cosine and sine of half the angle, so the turn itself
        // runs at 0.5 radians a second, one revolution in about 12.6 seconds.
        const auto half = t * 0.25;
        board.sendSerial (
            LoopbackOscBoard::quaternionPacket ((float) std::cos (half), 0.0f, 0.0f, (float) std::sin (half)));

        if (frame % (long) rate == 0)
        {
            std::array<int, 16> digital {};
            digital.fill (1);
            // Whole seconds are halved and tested for evenness: t = 5.3 gives 5 / 2 = 2, even, so
            // 1 (up); t = 7 gives 3, odd, so 0 (down).
            digital[12] = ((long) t / 2) % 2 == 0 ? 1 : 0; // the button goes down every other two seconds
            board.sendDigital (digital);
            board.sendBattery (3.9f);
        }

        // Compares running totals, so several pings within one frame print a single line.
        if (const auto p = board.getNumPings(); p != lastPings)
        {
            std::cout << "ping" << (options.answerPings ? " answered" : " ignored") << std::endl;
            lastPings = p;
        }

        for (auto& m : board.takeReceived())
            std::cout << describe (m) << std::endl;

        // The deadline is computed from the start, not from now, so the time spent sending doesn't
        // add up as drift. After a late frame the call returns at once until the loop has caught
        // up.
        std::this_thread::sleep_until (start + period * (frame + 1));
    }

    return 0;
}
