// Counted: the presets are below the windows too. Never compiled.
using ProgramStarter = std::function<bool (const juce::File&)>;

ProgramStarter& installedStarter()
{
    static ProgramStarter starter;
    return starter;
}
