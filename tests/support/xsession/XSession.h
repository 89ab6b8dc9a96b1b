#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/**
    A connection to an X server that acts as a person at its keyboard and mouse:
    it finds the windows a program shows, moves, clicks and drags the pointer and
    presses keys through the XTest extension (the server takes them for real
    input), and photographs the screen. Tests of the whole program drive it under
    Xvfb with this.
*/
class XSession
{
public:
    /** Opens the display named by DISPLAY (or the one given); isOpen() says whether that worked. */
    explicit XSession (const char* displayName = nullptr);
    ~XSession();

    bool isOpen() const noexcept { return display != nullptr; }

    struct Window
    {
        unsigned long id = 0;
        std::string title;
        juce::Rectangle<int> bounds; // on the screen
    };

    /** The mapped top-level windows on the screen, bottom to top (a title may be empty). */
    std::vector<Window> getWindows();

    /** The titles of the mapped top-level windows that have one, bottom to top, as the X server stacks them. */
    std::vector<std::string> getStackedTitles();

    /** Where the title is among stacked titles (0 at the bottom); -1 when it is not there. */
    static std::ptrdiff_t placeOf (const std::vector<std::string>& titles, const std::string& title);

    /**
        The window as it is now, or as it was given once it is no longer mapped: a busy program may map a window
        in the screen's corner for a while before it moves it to its place.
    */
    Window current (const Window& window);

    /** The first mapped window, topmost first, that is not among those listed, waiting up to the time-out for one. */
    std::optional<Window> waitForNewWindow (const std::vector<Window>& before, int timeoutMs = 10000);

    /** Waits until the window is no longer mapped; false on time-out. */
    bool waitForWindowToClose (const Window& window, int timeoutMs = 10000);

    /** Gives the window the keyboard focus, as a window manager does with a window that appears. */
    void focus (const Window& window);

    /** Asks the window to close, as a window manager does when its title bar's close button is clicked. */
    void close (const Window& window);

    void moveTo (juce::Point<int> screenPosition);
    void click (juce::Point<int> screenPosition, int button = 1);

    /** Clicks while a key is held down, as "ctrl" for a Ctrl + click. */
    void clickHolding (const std::string& key, juce::Point<int> screenPosition, int button = 1);
    void doubleClick (juce::Point<int> screenPosition);

    /** Turns the mouse wheel over a point, notches down (negative: up). */
    void scroll (juce::Point<int> screenPosition, int notches);

    /** Presses at one point, moves there in small steps, releases: a drag as a hand makes it. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 20);

    /** Presses and releases a key with its modifiers, written as "ctrl+shift+s", "Return", "alt+F4". */
    void pressKey (const std::string& combination);

    /** Types printable text, key by key. */
    void type (const std::string& text);

    /** Asks every window on the screen to draw itself afresh, as a window manager does when a window above closes. */
    void exposeAll();

    /** The whole screen as it is now. */
    juce::Image takeScreenshot();

    /** The colour of one pixel of the screen. */
    juce::Colour getPixel (juce::Point<int> screenPosition);

    /**
        Lets the server process what was sent, waits a little, then until every
        program with a window on the screen has handled it (its message thread
        asleep again), however long a busy machine makes that.
    */
    void settle (int ms = 150);

    /** Waits until every program with a window on the screen rests, up to the time-out. */
    void waitForProgramsToRest (int timeoutMs = 10000);

    /** Whether a window manager runs on the screen (it has said so on the root window, as managers do). */
    bool hasWindowManager();

    /**
        Whether a window manager frames a window mapped now: a window of the session's own, mapped on each call until
        the manager has taken it (one still starting may lose it), then gone.
    */
    bool framesNewWindows();

    /**
        Stands in for the desktop's settings manager (XSETTINGS), as a desktop's settings daemon does, with these
       integer settings ("Gdk/WindowScalingFactor", "Xft/DPI" in 1024ths of a dot per inch), for as long as the session
       is open; called again, it states them anew.
    */
    void setDesktopSettings (const std::vector<std::pair<std::string, int>>& integers);

    /** What a program asked a window manager for in a window's size hints, as a manager reads them as it maps it. */
    struct SizeHints
    {
        std::optional<juce::Point<int>> place;       // a place asked for, by the user or the program
        std::optional<juce::Point<int>> minimumSize; // the smallest size it may be given
    };

    SizeHints getSizeHints (unsigned long window);

    /** The window that has the keyboard focus, as the server sees it: the top-level window around it; 0 for none. */
    unsigned long getFocusedWindow();

private:
    struct _XDisplay* display = nullptr;
    unsigned long probe = 0;
    unsigned long settingsOwner = 0;
    int settingsSerial = 0;

    void sendKey (const std::string& keyName, bool down);

    XSession (const XSession&) = delete;
    XSession& operator= (const XSession&) = delete;
};
