/*
 * Turns JSON text into a var in one forward pass, with one position that moves through the text.
 * parseOutsideJson cuts the text at its first NUL and hands it to a Reader, whose readValue looks
 * at one character and picks the method for that kind of value; objects and arrays call readValue
 * again for what they hold. An empty optional means failure and passes straight up through the
 * callers, so one bad value refuses the whole document, and no partly read result comes out.
 * Strings are rebuilt byte by byte as checked UTF-8, while numbers try an exact integer first and
 * a double after that.
 */
#include "core/OutsideJson.h"

#include "core/TextValidation.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace
{
// Takes the vertical tab and the form feed beside the four blanks JSON allows. readNumber also
// asks this to decide what may end a number, so a change here changes which numbers are accepted.
bool isWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Expects a code point no greater than 0x10ffff and no surrogate half; readEscape sorts those out
// first. For example, 0x20ac takes the three-byte branch and gives e2 82 ac.
void appendUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** Reads one document by recursive descent; every step looks at the end of the text before it reads. */
class Reader
{
public:
    // Keeps a view and no copy, so the bytes must outlive the reader. One reader serves one
    // document, since the position is not set back to the start.
    explicit Reader (std::string_view textToRead) : text (textToRead) {}

    std::optional<juce::var> readDocument()
    {
        skipWhitespace();

        if (atEnd() || (peek() != '{' && peek() != '['))
            return std::nullopt;

        // The outermost container is met at depth 0, so the n-th one inside another is met at
        // depth n - 1, and exactly maxOutsideNestingDepth levels pass the check in readValue.
        return readValue (0);
    }

private:
    using Result = std::optional<juce::var>;

    bool atEnd() const noexcept { return pos >= text.size(); }
    // Checks nothing itself: the caller must have ruled out the end of the text.
    char peek() const noexcept { return text[pos]; }

    // Leaves the position alone when the character is another one or the text has ended, so
    // callers can try optional characters one after the other.
    bool take (char c) noexcept
    {
        if (atEnd() || peek() != c)
            return false;

        ++pos;
        return true;
    }

    void skipWhitespace() noexcept
    {
        while (! atEnd() && isWhitespace (peek()))
            ++pos;
    }

    void skipDigits() noexcept
    {
        while (! atEnd() && isDigit (peek()))
            ++pos;
    }

    /** A value inside `depth` containers. */
    Result readValue (int depth)
    {
        skipWhitespace();

        if (atEnd())
            return std::nullopt;

        switch (peek())
        {
            case '{':
            case '[':
                // Refused before descending: the depth bounds the stack this reader uses.
                if (depth >= maxOutsideNestingDepth)
                    return std::nullopt;

                return peek() == '{' ? readObject (depth + 1) : readArray (depth + 1);

            case '"':
            case '\'':
                if (auto s = readString())
                    return juce::var (*s);

                return std::nullopt;

            case 't': return readWord ("true", true);
            case 'f': return readWord ("false", false);
            // Gives a result that is present and holds a void var. That keeps a null inside a
            // container apart from std::nullopt, which would refuse the document.
            case 'n': return readWord ("null", juce::var());
            // Any other character lands here too, and fails there for want of a digit.
            default: return readNumber();
        }
    }

    Result readWord (std::string_view word, const juce::var& value)
    {
        // substr shortens itself to what is left, so a word cut off by the end of the text simply
        // compares unequal. What follows the word is left to the container, which accepts only
        // blanks, a comma or its closing bracket: "truex" fails there.
        if (text.substr (pos, word.size()) != word)
            return std::nullopt;

        pos += word.size();
        return value;
    }

    // Like the framework's reader, a comma may close an object or an array.
    Result readObject (int depth)
    {
        ++pos; // '{'
        auto* object = new juce::DynamicObject();
        // The var owns the object by reference count from here on, so each early return below
        // releases it, and the raw pointer stays good as long as result does.
        juce::var result (object);

        for (;;)
        {
            skipWhitespace();

            // Reached for an empty object and again after each comma. "{,}" is still refused,
            // because a name must come before the first comma.
            if (take ('}'))
                return result;

            // Names need double quotes, though string values may have single ones.
            if (atEnd() || peek() != '"')
                return std::nullopt;

            const auto name = readString();

            if (! name.has_value() || name->isEmpty())
                return std::nullopt;

            skipWhitespace();

            if (! take (':'))
                return std::nullopt;

            auto value = readValue (depth);

            if (! value.has_value())
                return std::nullopt;

            // A name given twice keeps its last value: {"a":1,"a":2} ends with a as 2.
            object->setProperty (juce::Identifier (*name), *value);
            skipWhitespace();

            if (take ('}'))
                return result;

            if (! take (','))
                return std::nullopt;
        }
    }

    Result readArray (int depth)
    {
        ++pos; // '['
        juce::var result (juce::Array<juce::var> {});
        auto* elements = result.getArray();

        for (;;)
        {
            skipWhitespace();

            if (take (']'))
                return result;

            auto value = readValue (depth);

            if (! value.has_value())
                return std::nullopt;

            elements->add (*value);
            skipWhitespace();

            if (take (']'))
                return result;

            if (! take (','))
                return std::nullopt;
        }
    }

    /** A string in the quotes it starts with; nothing for one not closed, not UTF-8 or holding a NUL. */
    std::optional<juce::String> readString()
    {
        // The caller has already seen a quote here. Only the same kind closes the string, so the
        // other kind may stand inside it unescaped.
        const auto quote = text[pos++];
        std::string out;

        for (;;)
        {
            if (atEnd())
                return std::nullopt;

            const auto c = text[pos++];

            if (c == quote)
                return juce::String::fromUTF8 (out.data(), (int) out.size());

            if (c == '\\')
            {
                if (! readEscape (out))
                    return std::nullopt;
            }
            else if ((unsigned char) c < 0x80)
            {
                // Control characters written raw are kept, a line feed inside the quotes included.
                out += c;
            }
            else if (! copyUtf8Sequence (out))
            {
                return std::nullopt;
            }
        }
    }

    // Starts just past the backslash. An escape not listed below refuses the document instead of
    // being copied as it stands.
    bool readEscape (std::string& out)
    {
        if (atEnd())
            return false;

        switch (const auto c = text[pos++])
        {
            case '"':
            case '\'':
            case '\\':
            case '/': out += c; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }

        auto unit = readHex4();

        if (! unit.has_value() || *unit == 0) // a NUL would end the text short
            return false;

        std::uint32_t codePoint = *unit;

        if (codePoint >= 0xd800 && codePoint <= 0xdbff)
        {
            // A pair of escapes makes one character beyond the first 65536; a half alone stands for none.
            const auto mark = pos;
            std::optional<std::uint32_t> low;

            if (take ('\\') && take ('u'))
                low = readHex4();

            if (low.has_value() && *low >= 0xdc00 && *low <= 0xdfff)
            {
                codePoint = 0x10000 + ((codePoint - 0xd800) << 10) + (*low - 0xdc00);
            }
            else
            {
                pos = mark;
                codePoint = 0xfffd;
            }
        }
        else if (codePoint >= 0xdc00 && codePoint <= 0xdfff)
        {
            codePoint = 0xfffd;
        }

        appendUtf8 (out, codePoint);
        return true;
    }

    std::optional<std::uint32_t> readHex4()
    {
        // The position never passes the end, so this subtraction cannot wrap round.
        if (text.size() - pos < 4)
            return std::nullopt;

        std::uint32_t value = 0;

        for (int i = 0; i < 4; ++i)
        {
            const auto digit =
                juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[pos++]);

            if (digit < 0)
                return std::nullopt;

            value = (value << 4) | (std::uint32_t) digit;
        }

        return value;
    }

    /** Copies one multi-byte UTF-8 character whose first byte was just read; false for one not well formed. */
    bool copyUtf8Sequence (std::string& out)
    {
        const auto first = (unsigned char) text[pos - 1];
        int continuations = 0;
        std::uint32_t codePoint = 0, smallest = 0;

        // c0 and c1 could only begin overlong forms, and 80 to bf are continuation bytes, so
        // two-byte characters start at c2.
        if (first >= 0xc2 && first <= 0xdf)
        {
            continuations = 1;
            codePoint = first & 0x1fu;
            smallest = 0x80;
        }
        else if (first >= 0xe0 && first <= 0xef)
        {
            continuations = 2;
            codePoint = first & 0x0fu;
            smallest = 0x800;
        }
        else if (first >= 0xf0 && first <= 0xf4)
        {
            continuations = 3;
            codePoint = first & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        if (text.size() - pos < (std::size_t) continuations)
            return false;

        for (int i = 0; i < continuations; ++i)
        {
            const auto next = (unsigned char) text[pos + (std::size_t) i];

            if ((next & 0xc0) != 0x80)
                return false;

            // Six bits come from each continuation byte: e2 82 ac goes from 0x2 to 0x82 to 0x20ac.
            // The overlong e0 80 af comes to 0x2f, below its smallest value of 0x800.
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Overlong forms, UTF-16 halves and what lies beyond Unicode are no UTF-8.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        out.append (text.data() + pos - 1, (std::size_t) continuations + 1);
        pos += (std::size_t) continuations;
        return true;
    }

    /** "-"? digits ("." digits?)? (("e" | "E") ("+" | "-")? digits)?, ended by a blank, a comma or a bracket. */
    Result readNumber()
    {
        const auto start = pos;
        const bool negative = take ('-');
        const auto integerStart = pos;
        skipDigits();
        const auto integerEnd = pos;

        // A digit must come before any point, so ".5" and "+1" are refused, while leading zeros
        // pass: "007" is 7.
        if (integerEnd == integerStart)
            return std::nullopt;

        auto fractionStart = pos, fractionEnd = pos;
        bool isInteger = true;

        if (take ('.'))
        {
            isInteger = false;
            fractionStart = pos;
            skipDigits();
            fractionEnd = pos;
        }

        // Held to 1000000000 in size, so that multiplying by ten and adding a digit stays well
        // inside an int64 however many digits are written.
        std::int64_t exponent = 0;

        if (! atEnd() && (peek() == 'e' || peek() == 'E'))
        {
            isInteger = false;
            ++pos;
            const bool negativeExponent = take ('-');

            if (! negativeExponent)
                take ('+');

            const auto exponentStart = pos;

            // Only its size matters here, where it decides which way a number out of range fell.
            for (; ! atEnd() && isDigit (peek()); ++pos)
                exponent = std::min<std::int64_t> (exponent * 10 + (peek() - '0'), 1000000000);

            if (pos == exponentStart)
                return std::nullopt;

            if (negativeExponent)
                exponent = -exponent;
        }

        if (! atEnd() && ! isWhitespace (peek()) && peek() != ',' && peek() != '}' && peek() != ']')
            return std::nullopt;

        // Integers too long for an int64 go on to the double below. "-0" becomes the int 0 here
        // and loses its sign, which "-0.0" keeps as a double.
        if (isInteger)
            if (auto integer = readInteger (text.substr (integerStart, integerEnd - integerStart), negative))
                return integer;

        double value = 0.0;
        // from_chars ignores the locale, so the decimal point is a point everywhere. It leaves
        // value unchanged when the number is out of range, which is why that case sets it
        // afterwards.
        const auto [end, error] = std::from_chars (text.data() + start, text.data() + pos, value);

        if (end != text.data() + pos || (error != std::errc() && error != std::errc::result_out_of_range))
            return std::nullopt;

        if (error == std::errc::result_out_of_range)
        {
            // Beyond a double's range one way or the other: the power of ten of the first digit that is not 0 says
            // which.
            std::optional<std::int64_t> power;

            for (auto i = integerStart; i < integerEnd && ! power; ++i)
                if (text[i] != '0')
                    power = (std::int64_t) (integerEnd - i) - 1;

            for (auto i = fractionStart; i < fractionEnd && ! power; ++i)
                if (text[i] != '0')
                    power = -(std::int64_t) (i - fractionStart) - 1;

            // "250e400" has its first nonzero digit at power 2, and 2 + 400 is above 0, so it
            // becomes infinite. "0.00025e-400" has power -4, and -404 makes it 0.
            const bool tooLarge = power.has_value() && *power + exponent > 0;
            value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;

            if (negative)
                value = -value;
        }

        return juce::var (value);
    }

    /** Digits as an int where one holds them, else an int64; nothing where neither does. */
    static Result readInteger (std::string_view digits, bool negative)
    {
        std::uint64_t magnitude = 0;

        for (const auto c : digits)
        {
            const auto digit = (std::uint64_t) (c - '0');

            // Tested before multiplying, so the sum never wraps: 18446744073709551615 still
            // passes, and one more is refused.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                return std::nullopt;

            magnitude = magnitude * 10 + digit;
        }

        // As the framework's reader chooses: an int for a magnitude below 2^31, whatever the sign.
        if (magnitude < ((std::uint64_t) 1 << 31))
            return juce::var ((int) (negative ? -(std::int64_t) magnitude : (std::int64_t) magnitude));

        // -2147483648 gets this far, its magnitude being 2^31 itself, and so becomes an int64.
        const auto largest = (std::uint64_t) std::numeric_limits<std::int64_t>::max();

        if (! negative && magnitude <= largest)
            return juce::var ((juce::int64) magnitude);

        // The lowest int64 has a magnitude one above the largest, which cannot be negated as an
        // int64, so it is given directly.
        if (negative && magnitude <= largest + 1)
            return juce::var (magnitude == largest + 1 ? std::numeric_limits<juce::int64>::min()
                                                       : -(juce::int64) magnitude);

        return std::nullopt;
    }

    std::string_view text;
    // Never greater than text.size(); the length checks that subtract it rely on this.
    std::size_t pos = 0;
};
} // namespace

juce::var parseOutsideJson (std::string_view text)
{
    // Whatever follows a NUL is not part of the text: the framework's strings end there too.
    if (const auto nul = text.find ('\0'); nul != std::string_view::npos)
        text = text.substr (0, nul);

    // A string is measured in ints by the framework.
    if (text.size() > (std::size_t) std::numeric_limits<int>::max())
        return {};

    // A document is always a container, so a void var from here means that the text was refused,
    // never that it said null.
    return Reader (text).readDocument().value_or (juce::var());
}
