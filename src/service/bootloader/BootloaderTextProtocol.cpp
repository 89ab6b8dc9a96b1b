/*
 * Sends a hex file to a boot loader as plain text lines, one answer awaited for each line sent. A
 * session opens the port and the file, optionally resets the device and synchronises the bit rate,
 * then says hello, gives the password if there is one and sends the file; the first step that
 * fails ends the run with its result code. The hello, the password and the file lines all go
 * through exchangeLine, which sends a line and has readAnswer collect the reply. The port and the
 * file are dealt with in one place after the steps, whatever their result.
 */
#include "service/bootloader/BootloaderTextProtocol.h"

#include "service/bootloader/BootloaderBinaryProtocol.h"
#include "service/bootloader/BootloaderComm.h"

#include <cstdio>
#include <string>

namespace bootloader
{
namespace
{
/** The longest piece of a file line sent as one line. */
constexpr std::size_t maxSentLine = 255;

/**
    Reads a line as a file opened as text would give it (CR LF becomes LF),
    at most maxSentLine characters; false at the end of the file.
*/
bool readTextLine (std::FILE* file, std::string& line)
{
    line.clear();
    int c = 0;

    // The length is tested before a character is taken, so none is lost at the limit. A line of
    // 300 characters and its LF comes out as a piece of 255 and then one of 46.
    while (line.size() < maxSentLine && (c = std::getc (file)) != EOF)
    {
        if (c == '\r')
        {
            // Needs one character of lookahead: after a lone CR the next character is put back and
            // the CR itself is kept.
            const auto next = std::getc (file);

            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc (next, file);
        }

        line.push_back ((char) c);

        if (c == '\n')
            return true;
    }

    // A last line without a line end still counts; only a call that read nothing reports the end.
    return ! line.empty();
}

/** Counts the lines from the file's position as they will be sent, and goes back there; false when it cannot. */
bool countLines (std::FILE* file, std::uint32_t& lines)
{
    // Fails on a stream that has no position, such as a pipe; nothing has been read by then, so
    // the file can still be sent.
    const auto position = std::ftell (file);

    if (position < 0)
        return false;

    lines = 0;
    std::string line;

    while (readTextLine (file, line))
        ++lines;

    // Counting ran into the end of the file, so that mark and any error mark are cleared before
    // going back.
    std::clearerr (file);
    return std::fseek (file, position, SEEK_SET) == 0;
}

class TextSession
{
public:
    explicit TextSession (BootloaderHostOptions& o) : run (o), options (o) {}

    int execute()
    {
        // The steps return early from many places; closing after this call covers all of those
        // ways out.
        const auto result = steps();

        closeRunPort (run);

        if (fileOpenedHere)
        {
            // Only a file this session opened is closed, and the options must not go on pointing
            // to it. A stream the caller handed over stays open.
            std::fclose (file);
            options.hexFileStream = nullptr;
        }

        return result;
    }

private:
    BootloaderRun run;
    BootloaderHostOptions& options;
    std::FILE* file = nullptr;
    bool fileOpenedHere = false;
    bool haveLineCount = false;
    std::uint32_t lineCount = 0;

    // Logs a closing text and hands the result back, so that a step can end in one statement. The
    // text goes through "%s", so a percent sign in it is not taken as a format.
    int finish (int result, const char* text)
    {
        logText (options, "%s", text);
        return result;
    }

    int steps()
    {
        if (options.commType == 0)
            return finish (TextResult::badSettings, "Please specify type of communication.\r\n");

        // Without a port name, the handle already in the options is used as it is.
        if (! options.portName.empty())
        {
            logText (options, "Opening port %s...", options.portName.c_str());
            const auto handle = comm_open (run, options.portName);

            // Nothing could be sent on a port that did not open: the run ends here, as a send failure.
            if (handle == invalidBootloaderPort)
                return finish (TextResult::sendFailed, "failed\r\n");

            options.portHandle = handle;
            run.portOpenedByName = true;
            logText (options, "ok\r\n");
        }

        if (const auto result = openFile(); result != TextResult::success)
            return result;

        if (! options.resetCommand.empty())
            if (const auto result = sendReset(); result != TextResult::success)
                return result;

        // Comes after the reset and before the hello. Any failure here is reported with the same
        // code as an unanswered password.
        if (options.autoBaud && synchroniseAutoBaud (run, options.responseTimeoutMs) != 0)
            return TextResult::syncOrPasswordFailed;

        if (const auto result = contact(); result != TextResult::success)
            return result;

        if (! options.password.empty())
            if (const auto result = sendPassword(); result != TextResult::success)
                return result;

        return sendFile();
    }

    int openFile()
    {
        if (! options.hexFilePath.empty())
        {
            logText (options, "Opening file %s...", options.hexFilePath.c_str());
            file = std::fopen (options.hexFilePath.c_str(), "rbe"); // e: close-on-exec

            if (file == nullptr)
                return finish (TextResult::fileNotOpened, "failed\r\n");

            options.hexFileStream = file;
            fileOpenedHere = true;
            // A count that fails does not end the run; sendFile then just reports no progress.
            haveLineCount = countLines (file, lineCount);

            if (options.verbose)
                logText (options, "ok, %u lines\r\n", lineCount);
            else
                logText (options, "ok\r\n");

            return TextResult::success;
        }

        file = options.hexFileStream;

        if (file == nullptr)
            return finish (TextResult::fileNotOpened, "No filename or file descriptor specified.\r\n");

        // A file handed over open is counted from where it stands, when it can be read twice.
        haveLineCount = countLines (file, lineCount);
        return TextResult::success;
    }

    int sendReset()
    {
        logText (options, "Sending reset command...");
        std::vector<std::uint8_t> bytes;

        // Parsed in full before anything is sent, so a malformed command sends nothing.
        if (! parseResetCommand (options.resetCommand, bytes))
            return finish (TextResult::badSettings, "failed to parse reset command\r\n");

        const std::string text (bytes.begin(), bytes.end());

        if (comm_send_text (run, options.portHandle, text) <= 0)
            return finish (TextResult::sendFailed, "failed\r\n");

        if (options.verbose)
            logText (options, "Delay: %u ms\r\n", options.resetDelayMs);

        // The pause comes before the clearing, so that what the device sends while it restarts is
        // not taken for the answer to "hi".
        run.clock.sleepMs (options.resetDelayMs);

        if (options.verbose)
            logText (options, "Clearing rx\r\n");

        comm_clear (run, options.portHandle);
        return TextResult::success;
    }

    /** Reads one answer line; debug lines ('#') are logged with verbose and skipped. */
    int readAnswer (std::string& answer)
    {
        // Each pass of the outer loop takes in one whole line; only a line that starts with '#'
        // leads to another pass.
        for (;;)
        {
            answer.clear();
            bool textEnded = false;

            for (;;)
            {
                std::uint8_t byte = 0;

                // The time-out is given to each one-byte read, not to the line, so a slow answer
                // or a run of debug lines can take longer in total. On a time-out the part already
                // received stays in the answer for the caller's log.
                if (comm_read (run, options.portHandle, &byte, 1, options.responseTimeoutMs) != 1)
                    return TextResult::timedOut;

                if (byte == '\n')
                    break;

                // Whatever follows a CR is dropped up to the LF, so "ok\r\n" gives "ok".
                // Characters over the length limit are dropped too, but reading goes on to the LF
                // so that the next answer starts on a fresh line.
                if (byte == '\r')
                    textEnded = true;

                if (! textEnded && answer.size() < maxAnswerLength)
                    answer.push_back ((char) byte);
            }

            // An empty line counts as an answer. The callers then turn it down, as it is neither
            // "hi" nor "ok".
            if (answer.empty() || answer[0] != '#')
                return TextResult::success;

            if (options.verbose)
                logText (options, "Debug: %s\r\n", answer.c_str());
        }
    }

    /** send_cmd_read_response: one line out, one answer in. */
    int exchangeLine (std::string line, std::string& answer)
    {
        // Cleared before sending, so that a failed send does not leave the previous answer to be
        // logged.
        answer.clear();

        // The hello, the password and pieces cut from a long file line come without a line end;
        // other file lines already have theirs and get no second one.
        if (line.empty() || line.back() != '\n')
            line.push_back ('\n');

        if (comm_send_text (run, options.portHandle, line) <= 0)
            return TextResult::sendFailed;

        return readAnswer (answer);
    }

    int contact()
    {
        logText (options, "Contacting boot loader...");
        std::string answer;

        if (const auto result = exchangeLine ("hi", answer); result != TextResult::success)
        {
            logText (options, "hi timed out, response: \"%s\"\r\n", answer.c_str());
            return result;
        }

        // Searching backwards from position 0 tests the beginning only: "hi=1.2" passes, "xhi"
        // does not.
        if (answer.rfind ("hi", 0) != 0)
        {
            logText (options, "invalid hi response: '%s'\r\n", answer.c_str());
            return TextResult::wrongHello;
        }

        std::string version = "unknown";

        // The version is what stands between the first and the second '=', or up to the end when
        // there is no second: both "hi=1.2" and "hi=1.2=x" give "1.2". Without any '=' it stays
        // "unknown".
        if (const auto first = answer.find ('='); first != std::string::npos)
        {
            const auto next = answer.find ('=', first + 1);
            version = answer.substr (first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
        }

        logText (options, "ok, version ");
        logText (options, "%s", version.c_str());
        logText (options, "\r\n");
        return TextResult::success;
    }

    int sendPassword()
    {
        std::string answer;

        // A failed send and a missing answer share one result code here; an answer other than "ok"
        // gets its own.
        if (exchangeLine (options.password, answer) != TextResult::success)
        {
            logText (options, "Password timed out, response: \"%s\"\r\n", answer.c_str());
            return TextResult::syncOrPasswordFailed;
        }

        if (answer != "ok")
        {
            logText (options, "Password failed, response: \"%s\"\r\n", answer.c_str());
            return TextResult::passwordRefused;
        }

        return TextResult::success;
    }

    int sendFile()
    {
        if (! options.verbose)
            logText (options, "Sending hex file...");

        // Progress is told in thousandths of the file, whatever its number of lines.
        emitCount (options, BootloaderEvent::progressRange, 1, 1000);

        std::string line, answer;
        std::uint32_t number = 0, acknowledged = 0, progress = 0;

        while (readTextLine (file, line))
        {
            ++number;

            if (options.verbose)
                logText (options, "Sending hex line nr %u: %s", number, line.c_str());

            // The next line goes out only after this one was answered with "ok". A run that stops
            // here has already delivered the lines before it, and nothing takes them back.
            if (const auto result = exchangeLine (line, answer); result != TextResult::success)
            {
                logText (options, "Write hex line timed out, response(%d bytes): \"%s\"\r\n", (int) answer.size(),
                         answer.c_str());
                return result;
            }

            if (answer != "ok")
            {
                logText (options, "Write hex line failed, response: \"%s\"\r\n", answer.c_str());
                return TextResult::lineRefused;
            }

            ++acknowledged;

            if (! options.verbose)
                logText (options, ".");

            if (haveLineCount && lineCount > 0)
            {
                // Multiplied in 64 bits, as 5,000,000 lines times 1000 would not fit in 32. With
                // 3000 lines the first two answers give 0 and the third gives 1, and only a higher
                // value is reported. The cap holds if more lines are sent than were counted.
                const auto value = (std::uint32_t) std::min<std::uint64_t> (1000, acknowledged * 1000ull / lineCount);

                if (value > progress)
                {
                    progress = value;
                    emitCount (options, BootloaderEvent::progress, 1, progress);
                }
            }
        }

        logText (options, "Hex file successfully sent.\r\n");
        return TextResult::success;
    }
};
} // namespace

int runTextProtocol (BootloaderHostOptions& options) { return TextSession (options).execute(); }
} // namespace bootloader
