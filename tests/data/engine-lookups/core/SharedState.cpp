// What the process-wide check must count (nine lines here, one in each of the other layers), and what it lets pass;
// never compiled.
#include "core/Engine.h"

namespace
{
bool refusalShown = false;
std::atomic<int> numRunningThreads { 0 };
char lastMessage[256];
alignas (16) char alternateStack[1 << 16];
struct sigaction previousActions[4];
} // namespace

inline std::atomic<int> sharedCount { 0 };

class Counter
{
    static int made;
};

std::vector<int>& everyone()
{
    static std::vector<int> list;
    return list;
}

Engine& current() { return *Engine::getCurrent(); }

// Not shared: constants, each thread's own, declarations, the system's own object, and one that says why.
const int limit = 3;
constexpr int lines = 2;
static const int columns = 4;
const char* const names[] = { "a", "b" };
static juce::String Counter::*const fields[] = { nullptr };
thread_local int depth = 0;
static thread_local int turn = 0;
extern int definedElsewhere;
struct Forward;
class Defined final
{
};
using Alias = int;
void declared (int value);
int answer();
LiveTally refused { "requests were refused" };
int signalsTaken = 0; // process-wide: a signal is the process's

HostResolver& HostResolver::system() noexcept
{
    static SystemHostResolver systemOwn;
    return systemOwn;
}
