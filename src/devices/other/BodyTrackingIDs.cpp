/*
 * Makes the numbered identifiers of the body postures and finds them both ways, from index to
 * identifier and from identifier to number. Each family has a table built on the first call that
 * needs it and kept until the process ends, so the references handed out stay valid.
 */
#include "devices/other/BodyTrackingIDs.h"

#include <array>

namespace
{
using Table = std::array<juce::Identifier, 9>;

Table numbered (const char* stem)
{
    Table table;

    for (size_t i = 0; i < table.size(); ++i)
        table[i] = juce::String (stem) + juce::String ((int) i + 1);

    return table;
}

const Table& lowerNames()
{
    static const Table t = numbered ("LowerBodyPostureName");
    return t;
}

const Table& upperNames()
{
    static const Table t = numbered ("UpperBodyPostureName");
    return t;
}

const Table& lowerPostures()
{
    static const Table t = numbered ("LowerBodyPosture");
    return t;
}

const Table& upperPostures()
{
    static const Table t = numbered ("UpperBodyPosture");
    return t;
}

// An index outside 0 ... 8 gives the null identifier, which callers can test with isNull(). It is
// static because a reference to it leaves the function.
const juce::Identifier& entry (const Table& table, int index)
{
    static const juce::Identifier none;
    return juce::isPositiveAndBelow (index, (int) table.size()) ? table[(size_t) index] : none;
}

// Counts from 1 so that 0 can mean "not in this table": "UpperBodyPostureName3" sits at index 2
// and gives 3.
int numberIn (const Table& table, const juce::Identifier& property)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == property)
            return (int) i + 1;

    return 0;
}
} // namespace

namespace BodyTrackingIDs
{
const juce::Identifier& lowerBodyPostureName (int index) { return entry (lowerNames(), index); }
const juce::Identifier& upperBodyPostureName (int index) { return entry (upperNames(), index); }
const juce::Identifier& lowerBodyPosture (int index) { return entry (lowerPostures(), index); }
const juce::Identifier& upperBodyPosture (int index) { return entry (upperPostures(), index); }
int numberOfLowerBodyPostureName (const juce::Identifier& property) { return numberIn (lowerNames(), property); }
int numberOfUpperBodyPostureName (const juce::Identifier& property) { return numberIn (upperNames(), property); }
} // namespace BodyTrackingIDs
