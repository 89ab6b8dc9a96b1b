// xdrive: the test's hands and eyes, for a person at a shell: lists windows,
// clicks, drags, presses keys and photographs an X display (DISPLAY).

#include "XSession.h"

#include <cstdlib>
#include <iostream>

// Runs the arguments as a script from left to right on one connection, each branch stepping i past
// what it used. "click 10 20 wait 500 shot a.png" clicks, pauses and then takes the picture. An
// unknown word ends the run with 2, but the commands before it have already been carried out.
int main (int argc, char** argv)
{
    XSession x;

    if (! x.isOpen())
    {
        std::cerr << "xdrive: cannot open the display, or it lacks the XTest extension\n";
        return 1;
    }

    // Gives 0 for an index past the end of argv and for text that does not start with a number.
    auto number = [&] (int i) { return i < argc ? std::atoi (argv[i]) : 0; };

    for (int i = 1; i < argc; ++i)
    {
        // The i + n < argc tests below send a command that lacks arguments to the usage text, so
        // argv is not read past its end.
        const std::string command = argv[i];

        if (command == "windows")
        {
            for (auto& w : x.getWindows())
                std::cout << w.id << " " << w.bounds.toString() << " " << w.title << "\n";
        }
        else if (command == "shot" && i + 1 < argc)
        {
            const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]));
            // A FileOutputStream on an existing file starts at its end, so an old picture must go
            // first or the new one would be appended to it.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (x.takeScreenshot(), out);
        }
        else if (command == "click" && i + 2 < argc)
        {
            x.click ({ number (i + 1), number (i + 2) });
            i += 2;
        }
        else if (command == "rclick" && i + 2 < argc)
        {
            x.click ({ number (i + 1), number (i + 2) }, 3);
            i += 2;
        }
        else if (command == "dclick" && i + 2 < argc)
        {
            x.doubleClick ({ number (i + 1), number (i + 2) });
            i += 2;
        }
        else if (command == "scroll" && i + 3 < argc)
        {
            x.scroll ({ number (i + 1), number (i + 2) }, number (i + 3));
            i += 3;
        }
        else if (command == "drag" && i + 4 < argc)
        {
            x.drag ({ number (i + 1), number (i + 2) }, { number (i + 3), number (i + 4) });
            i += 4;
        }
        else if (command == "expose")
            x.exposeAll();
        else if (command == "key" && i + 1 < argc)
            x.pressKey (argv[++i]);
        else if (command == "type" && i + 1 < argc)
            x.type (argv[++i]);
        else if (command == "wait" && i + 1 < argc)
            x.settle (number (++i));
        else
        {
            std::cerr
                << "Usage: xdrive [windows] [shot FILE.png] [click X Y] [rclick X Y] [dclick X Y]\n"
                   "              [drag X1 Y1 X2 Y2] [scroll X Y NOTCHES] [key ctrl+s] [type TEXT] [wait MS] ...\n";
            return 2;
        }
    }

    return 0;
}
