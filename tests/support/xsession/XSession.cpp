/*
 * Finds windows, fakes input and reads pixels over one Xlib connection. Windows are looked up
 * afresh on each call by walking the server's tree from the root, so a Window held by a caller is
 * only a snapshot whose id stays useful. Input goes out through XTest and is flushed at once; the
 * public gestures built on moveTo() and sendKey() end in settle(), which holds the caller until
 * the programs on the screen have dealt with it. The probe and settingsOwner windows live on
 * between calls until they are used up or the session ends. Methods that talk to the server use
 * display unchecked, so callers ask isOpen() first.
 */
#include "XSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// Prefers _NET_WM_NAME and falls back to WM_NAME. A window with neither, or one that has just
// gone, gives an empty title, which makes collectWindows look inside it. The length of 1024 counts
// four-byte units, so up to 4096 bytes are read.
std::string readTitle (Display* display, ::Window window)
{
    const auto utf8 = XInternAtom (display, "UTF8_STRING", False);
    const auto netName = XInternAtom (display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;

    if (XGetWindowProperty (display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }

    // The framework sets only WM_NAME, in UTF-8, which XFetchName does not hand out: it is read as it is.
    if (title.empty() &&
        XGetWindowProperty (display, window, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                            &after, &data) == Success &&
        data != nullptr)
    {
        // Only in format 8 is count a number of bytes; with wider items it would not match the
        // text's length.
        if (format == 8)
            title.assign (reinterpret_cast<const char*> (data), count);

        XFree (data);
    }

    return title;
}

/** The process that made a window, as the framework names it on each; 0 when the window does not say. */
int processOf (Display* display, ::Window window)
{
    // Looked up without creating it: if no client has interned the name yet, no window can carry
    // the property.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;

    if (pidAtom != None &&
        XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                            &data) == Success &&
        data != nullptr)
    {
        // Xlib hands out items of format 32 as C longs, eight bytes each on 64-bit Linux, whatever
        // their size on the wire, hence the read through unsigned long.
        if (format == 32 && count == 1)
            pid = (int) *reinterpret_cast<const unsigned long*> (data);

        XFree (data);
    }

    return pid;
}

/**
    Whether a process's main thread (a program's message thread) sleeps, as it
    does waiting for its next event, rather than running or waiting to run;
    nothing when the process is gone.
*/
std::optional<bool> mainThreadSleeps (int pid)
{
    // The main thread's id equals the process id, so the id stands twice in the path. If the
    // process has gone, the file does not open, the text stays empty and the search below finds no
    // ')'.
    const auto id = std::to_string (pid);
    std::ifstream stat ("/proc/" + id + "/task/" + id + "/stat");
    std::string text;
    std::getline (stat, text);

    // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last ')'.
    const auto nameEnd = text.rfind (')');

    // In "42 (a (b)) S 1" the last ')' is at index 9 and the state at 11. A zombie (Z) counts as
    // gone, since it will handle no more events.
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size() || text[nameEnd + 2] == 'Z')
        return std::nullopt;

    // Only S is rest: R (running or ready to run) and D (an uninterruptible wait, as for a disk)
    // both count as busy.
    return text[nameEnd + 2] == 'S';
}

// Appends the viewable windows below this one in XQueryTree's order, bottom to top, which
// getStackedTitles and waitForNewWindow rely on. A titled window is listed without a look inside
// it; an untitled one gives way to the viewable windows within it, or is listed itself when there
// are none.
void collectWindows (Display* display, ::Window window, std::vector<XSession::Window>& windows)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (! XQueryTree (display, window, &root, &parent, &children, &count))
        return;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;

        // The attributes cannot be had for a window destroyed since the query. IsViewable also
        // requires each ancestor to be mapped, so a program's window in a hidden frame is left
        // out.
        if (! XGetWindowAttributes (display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;

        auto title = readTitle (display, children[i]);

        // A window manager's frame has no title of its own: the program's window is inside it.
        if (title.empty())
        {
            std::vector<XSession::Window> inside;
            collectWindows (display, children[i], inside);

            if (! inside.empty())
            {
                windows.insert (windows.end(), inside.begin(), inside.end());
                continue;
            }
        }

        int x = 0, y = 0;
        ::Window child = 0;
        // A window's own x and y are relative to its parent, which may be a frame: at (1, 20)
        // inside a frame at (100, 100) it is on the screen at (101, 120). Translating its origin
        // to the root gives that at any depth.
        XTranslateCoordinates (display, children[i], root, 0, 0, &x, &y, &child);
        windows.push_back ({ children[i], title, { x, y, attributes.width, attributes.height } });
    }

    if (children != nullptr)
        XFree (children);
}
} // namespace

// Leaves display null both when the connection fails and when the server lacks XTest, so isOpen()
// also means that input can be faked. The error handler holds for the whole process, not for this
// connection alone; Xlib's default one would exit on an error such as BadWindow.
XSession::XSession (const char* displayName) : display (XOpenDisplay (displayName))
{
    // A window may go between being found and being used: that is no reason to end the test program.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (display != nullptr && ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }

    // A window manager would have made these: programs started later only take close requests by atoms that exist.
    if (display != nullptr)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }
}

XSession::~XSession()
{
    if (display != nullptr)
    {
        if (probe != 0)
            XDestroyWindow (display, probe);

        // The selection taken in setDesktopSettings loses its owner with this window, so clients
        // no longer find a settings manager.
        if (settingsOwner != 0)
            XDestroyWindow (display, settingsOwner);

        XCloseDisplay (display);
    }
}

std::vector<XSession::Window> XSession::getWindows()
{
    std::vector<Window> windows;
    collectWindows (display, DefaultRootWindow (display), windows);
    return windows;
}

std::vector<std::string> XSession::getStackedTitles()
{
    std::vector<std::string> titles;

    for (const auto& window : getWindows())
        if (! window.title.empty())
            titles.push_back (window.title);

    return titles;
}

std::ptrdiff_t XSession::placeOf (const std::vector<std::string>& titles, const std::string& title)
{
    const auto found = std::find (titles.begin(), titles.end(), title);
    return found != titles.end() ? found - titles.begin() : -1;
}

XSession::Window XSession::current (const Window& window)
{
    // Matched by id, as the title and the bounds may have changed since the snapshot was taken.
    for (const auto& now : getWindows())
        if (now.id == window.id)
            return now;

    return window;
}

std::optional<XSession::Window> XSession::waitForNewWindow (const std::vector<Window>& before, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

    // Looks at least once, even with a time-out of 0, and then about every 50 ms.
    do
    {
        const auto windows = getWindows();

        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        {
            bool known = false;

            for (auto& b : before)
                known = known || b.id == it->id;

            if (! known)
            {
                // This wait comes on top of timeoutMs. The bounds are read again after it, since
                // the program may have moved or resized the window meanwhile.
                settle (300); // let it draw
                return current (*it);
            }
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    } while (Clock::now() < end);

    return std::nullopt;
}

// Goes by getWindows(), so a window that is merely hidden counts as closed just as a destroyed one
// does.
bool XSession::waitForWindowToClose (const Window& window, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

    do
    {
        bool present = false;

        for (auto& w : getWindows())
            present = present || w.id == window.id;

        if (! present)
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    } while (Clock::now() < end);

    return false;
}

void XSession::focus (const Window& window)
{
    // The server refuses the focus to a window that is not viewable; the error handler swallows
    // that error, so the window must be on the screen before this is called.
    XSetInputFocus (display, (::Window) window.id, RevertToPointerRoot, CurrentTime);
    settle();
}

// Only a request: with an empty event mask the message goes to the client that created the window,
// which may ask its user first or stay open. waitForWindowToClose tells whether it went.
void XSession::close (const Window& window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window.id;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, (::Window) window.id, False, NoEventMask, &event);
    settle();
}

void XSession::moveTo (juce::Point<int> p)
{
    // Screen -1 means the one the pointer is on. The move is sent but not waited for, so callers
    // settle before they press.
    XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
    XFlush (display);
}

void XSession::click (juce::Point<int> p, int button)
{
    moveTo (p);
    // Lets the program handle the pointer's arrival, such as a hover or an enter event, before the
    // press comes.
    settle (60);
    XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    XFlush (display);
    settle();
}

// The settle() at the end of click() runs while the key is still down, so a program that asks for
// the modifiers' state while handling the click still finds it held.
void XSession::clickHolding (const std::string& key, juce::Point<int> p, int button)
{
    sendKey (key, true);
    click (p, button);
    sendKey (key, false);
    settle();
}

void XSession::doubleClick (juce::Point<int> p)
{
    moveTo (p);
    settle (60);

    // Sleeps for fixed times instead of calling settle() between the clicks: the second press
    // follows the first by about 60 ms, while waiting for a busy program could stretch that beyond
    // its double-click time.
    for (int i = 0; i < 2; ++i)
    {
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    }

    settle();
}

void XSession::scroll (juce::Point<int> p, int notches)
{
    moveTo (p);
    settle (60);

    for (int i = 0; i < std::abs (notches); ++i)
    {
        // X has no wheel events in its core protocol: a notch is a press and release of button 4
        // (up) or 5 (down). So scroll (p, -3) clicks button 4 three times.
        const unsigned int button = notches > 0 ? 5 : 4;
        XTestFakeButtonEvent (display, button, True, CurrentTime);
        XTestFakeButtonEvent (display, button, False, CurrentTime);
        XFlush (display);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    settle();
}

void XSession::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    moveTo (from);
    settle (60);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XFlush (display);
    std::this_thread::sleep_for (std::chrono::milliseconds (60));

    for (int i = 1; i <= steps; ++i)
    {
        // Multiplied before it is divided, so integer rounding does not build up and the last step
        // lands exactly on the end point. From x 100 to 200 in 20 steps the pointer goes to 105,
        // 110 and so on to 200. steps must be at least 1 for the pointer to move at all.
        moveTo (from + (to - from) * i / steps);
        std::this_thread::sleep_for (std::chrono::milliseconds (25));
    }

    // The button is still down here, so the program handles the last move as part of the drag
    // before the release ends it.
    settle (100);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    settle();
}

// Sends half a keystroke, so each press needs its release or the key stays down on the server for
// the programs that follow. It does not wait; the callers settle.
void XSession::sendKey (const std::string& keyName, bool down)
{
    static const std::pair<const char*, const char*> aliases[] = {
        { "ctrl", "Control_L" }, { "shift", "Shift_L" }, { "alt", "Alt_L" },    { "enter", "Return" },
        { "esc", "Escape" },     { "del", "Delete" },    { " ", "space" },      { ".", "period" },
        { "-", "minus" },        { "/", "slash" },       { "_", "underscore" }, { ",", "comma" },
    };

    auto name = keyName;

    // Short names and punctuation become X keysym names; a name not in the table, such as "s" or
    // "F4", is passed on as it is.
    for (auto& [alias, real] : aliases)
        if (name == alias)
            name = real;

    const auto keysym = XStringToKeysym (name.c_str());
    // A keysym names a symbol, while XTest wants the physical key that bears it. A name that is no
    // keysym, or has no key in the server's keyboard mapping, gives 0 and sends nothing.
    const auto keycode = keysym != NoSymbol ? XKeysymToKeycode (display, keysym) : 0;

    if (keycode != 0)
        XTestFakeKeyEvent (display, keycode, down ? True : False, CurrentTime);

    XFlush (display);
}

void XSession::pressKey (const std::string& combination)
{
    std::vector<std::string> keys;

    for (size_t start = 0;;)
    {
        // Searching from start + 1 keeps each name at least one character long. "ctrl+shift+s" is
        // cut at 4 and 10 into "ctrl", "shift" and "s".
        const auto plus = combination.find ('+', start + 1);
        keys.push_back (combination.substr (start, plus == std::string::npos ? std::string::npos : plus - start));

        if (plus == std::string::npos)
            break;

        start = plus + 1;
    }

    for (auto& k : keys)
    {
        sendKey (k, true);
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }

    // Released in reverse, so the modifiers, written first, are still down when the main key comes
    // up.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
    {
        sendKey (*it, false);
        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }

    settle();
}

void XSession::type (const std::string& text)
{
    for (auto c : text)
    {
        // A keycode stands for a key and not for a character: "A" and "a" give the same one, so
        // the capital needs Shift around it, and "_" is taken to share its key with "-". "Hi" thus
        // sends Shift down, H down and up, Shift up, then i down and up.
        const bool upper = (c >= 'A' && c <= 'Z') || c == '_';

        if (upper)
            sendKey ("shift", true);

        sendKey (std::string (1, c), true);
        sendKey (std::string (1, c), false);

        if (upper)
            sendKey ("shift", false);

        std::this_thread::sleep_for (std::chrono::milliseconds (15));
    }

    settle();
}

void XSession::exposeAll()
{
    // A width and height of 0 reach to the window's right and bottom edges, and the final True
    // makes the server send Expose events for the cleared area.
    for (auto& w : getWindows())
        XClearArea (display, (::Window) w.id, 0, 0, 0, 0, True);

    settle();
}

juce::Image XSession::takeScreenshot()
{
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes;
    XGetWindowAttributes (display, root, &attributes);

    // Reading from the root window takes in the windows above it too. On failure the caller gets a
    // null image.
    auto* xImage = XGetImage (display, root, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);

    {
        // The inner scope ends the pixel access before the image is handed on.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in
                // 0 to 7, so 0x336699 gives 0x33, 0x66 and 0x99. getPixel relies on the same
                // layout.
                const auto value = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour ((juce::uint8) ((value & xImage->red_mask) >> 16),
                                                     (juce::uint8) ((value & xImage->green_mask) >> 8),
                                                     (juce::uint8) (value & xImage->blue_mask)));
            }
    }

    XDestroyImage (xImage);
    return image;
}

juce::Colour XSession::getPixel (juce::Point<int> p)
{
    // Asks for a single pixel instead of the whole screen, which keeps polling cheap. A point off
    // the screen makes the request fail, and the result is then transparent black.
    auto* xImage = XGetImage (display, DefaultRootWindow (display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    const auto value = XGetPixel (xImage, 0, 0);
    const juce::Colour colour ((juce::uint8) ((value >> 16) & 0xff), (juce::uint8) ((value >> 8) & 0xff),
                               (juce::uint8) (value & 0xff));
    XDestroyImage (xImage);
    return colour;
}

// The order matters. XSync returns once the server has processed the requests sent so far; the
// sleep gives the programs time to wake up. Without it, one that has not yet noticed its input
// would still look asleep and pass for finished.
void XSession::settle (int ms)
{
    XSync (display, False);
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    waitForProgramsToRest();
}

void XSession::waitForProgramsToRest (int timeoutMs)
{
    // Each process is listed once, however many windows it has. Windows that name no process are
    // not waited for, and the ids are looked up in this computer's /proc.
    std::vector<int> programs;

    // Windows of this very process are handled once its own thread runs its message loop again, which it cannot
    // while it waits here.
    for (const auto& window : getWindows())
        if (const auto pid = processOf (display, (::Window) window.id);
            pid > 0 && pid != (int) getpid() && std::find (programs.begin(), programs.end(), pid) == programs.end())
            programs.push_back (pid);

    // A program woken by input runs (or waits to run) until it has handled it and everything that followed from it
    // at once; seen asleep twice in a row, a moment apart, it has. A program that never rests is left to the
    // conditions the test waits on next.
    const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

    for (const auto pid : programs)
    {
        // A busy sighting starts the count again: asleep, running, asleep, asleep counts 1, 0, 1,
        // 2. The deadline is shared by all the programs, so one that never rests can use up the
        // time of those after it.
        for (int restingSeen = 0; restingSeen < 2 && Clock::now() < end;)
        {
            const auto sleeps = mainThreadSleeps (pid);

            if (! sleeps.has_value())
                break;

            restingSeen = *sleeps ? restingSeen + 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    XSync (display, False);
}

bool XSession::hasWindowManager()
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);

    // Gives None when the property is absent or malformed, and also when the window no longer
    // exists: the error handler lets that request fail quietly, which the check for a departed
    // manager depends on.
    const auto checkWindowOf = [this, check] (::Window window) -> ::Window
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        ::Window named = None;

        if (XGetWindowProperty (display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data) ==
                Success &&
            data != nullptr)
        {
            if (type == XA_WINDOW && format == 32 && count == 1)
                named = (::Window) * reinterpret_cast<const unsigned long*> (data);

            XFree (data);
        }

        return named;
    };

    // The root window keeps naming a manager's window after the manager has gone (the server outlives it); a manager
    // that runs has that window, and it names itself.
    const auto named = checkWindowOf (DefaultRootWindow (display));

    if (named == None)
        return false;

    return checkWindowOf (named) == named;
}

// Does not wait: each call maps the probe and looks once, so the caller repeats it until it
// returns true, as OwnWindowManager::start does. Until then the probe is kept for the next call,
// and while mapped it shows up in getWindows().
bool XSession::framesNewWindows()
{
    if (probe == 0)
    {
        probe = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 16, 16, 0, 0, 0);
        XStoreName (display, probe, "Window manager probe");
    }

    // Mapped again each time: a manager still starting can lose the request to map a window.
    XMapWindow (display, probe);

    // A window manager puts WM_STATE on a client window it has taken charge of, so finding it on
    // the probe shows that the manager handles new windows.
    const auto state = XInternAtom (display, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const auto managed = XGetWindowProperty (display, probe, state, 0, 2, False, state, &type, &format, &count, &left,
                                             &data) == Success &&
                         type == state && count > 0;

    if (data != nullptr)
        XFree (data);

    // Clearing the id makes a later call start with a new window, since this one already bears the
    // manager's mark.
    if (managed)
    {
        XDestroyWindow (display, probe);
        XSync (display, False);
        probe = 0;
    }

    return managed;
}

void XSession::setDesktopSettings (const std::vector<std::pair<std::string, int>>& integers)
{
    // The XSETTINGS manager's form: the settings as one property of the window that owns the screen's selection.
    const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
    const auto property = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    const auto root = DefaultRootWindow (display);
    // Only the first call creates the owner window and announces it. Later calls replace the
    // property on the same window, which clients watching that window are told of by the server.
    const bool announce = settingsOwner == 0;

    if (announce)
        settingsOwner = XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0);

    // Little-endian throughout: the first byte says so. Each setting: its type (0, an integer), its name padded to
    // four bytes, the serial of its last change, its value.
    std::vector<unsigned char> bytes;
    // Appends the lowest size bytes of the value, lowest first: card (258, 4) adds 2, 1, 0, 0.
    const auto card = [&bytes] (std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.push_back ((unsigned char) (value >> (8 * i)));
    };

    // Raised on each call and written both in the header and in each setting, so every setting
    // stated again counts as changed, even with the same value.
    ++settingsSerial;
    bytes = { LSBFirst, 0, 0, 0 };
    card ((std::uint32_t) settingsSerial, 4);
    card ((std::uint32_t) integers.size(), 4);

    for (const auto& [name, value] : integers)
    {
        bytes.insert (bytes.end(), { 0, 0 });
        card ((std::uint32_t) name.size(), 2);
        bytes.insert (bytes.end(), name.begin(), name.end());
        // Pads the whole buffer, which works because the header and each finished setting are
        // multiples of four bytes long. With "Xft/DPI" as the first setting, 12 + 2 + 2 + 7 = 23
        // bytes grow to 24, and the serial and value bring it to 32.
        bytes.resize ((bytes.size() + 3) / 4 * 4, 0);
        card ((std::uint32_t) settingsSerial, 4);
        card ((std::uint32_t) value, 4);
    }

    // Written before the selection is taken, so a client that looks up the new owner finds the
    // settings already there.
    XChangeProperty (display, settingsOwner, property, property, 8, PropModeReplace, bytes.data(), (int) bytes.size());

    if (announce)
    {
        XSetSelectionOwner (display, selection, settingsOwner, CurrentTime);

        // A new manager tells the clients that watch the root window.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = root;
        event.xclient.message_type = XInternAtom (display, "MANAGER", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = (long) selection;
        event.xclient.data.l[2] = (long) settingsOwner;
        XSendEvent (display, root, False, StructureNotifyMask, &event);
    }

    XSync (display, False);
}

// A field stays empty unless the window's hints flag it as supplied, so a place of (0, 0) that was
// asked for differs from none at all. A window without hints, or one that has gone, gives both
// empty.
XSession::SizeHints XSession::getSizeHints (unsigned long window)
{
    SizeHints found;
    XSizeHints hints {};
    long supplied = 0;

    if (XGetWMNormalHints (display, (::Window) window, &hints, &supplied) == 0)
        return found;

    if ((hints.flags & (USPosition | PPosition)) != 0)
        found.place = juce::Point<int> (hints.x, hints.y);

    if ((hints.flags & PMinSize) != 0)
        found.minimumSize = juce::Point<int> (hints.min_width, hints.min_height);

    return found;
}

unsigned long XSession::getFocusedWindow()
{
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);

    if (focused == None || focused == PointerRoot)
        return 0;

    // The program's top-level window is the one among those listed that holds the focused one.
    for (const auto& window : getWindows())
    {
        // Climbs from the focused window towards the root until it meets the listed one, since the
        // focus may be on a child deep inside it. A window that vanishes on the way ends the
        // climb.
        for (auto w = focused; w != 0;)
        {
            if (w == (::Window) window.id)
                return window.id;

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            if (! XQueryTree (display, w, &root, &parent, &children, &count))
                break;

            if (children != nullptr)
                XFree (children);

            // A child of the root is the last that can match, so the climb stops there and the
            // next listed window is tried.
            w = parent == root ? 0 : parent;
        }
    }

    return 0;
}
