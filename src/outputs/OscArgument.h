#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** One typed argument of an OSC message, a plain value. */
class OscArgument
{
public:
    OscArgument() = default;

    char getTypeTag() const noexcept { return typeTag; }

    void setInt32 (std::int32_t v) noexcept;
    void setFloat32 (float v) noexcept;
    void setString (std::string text);
    void setSymbol (std::string text);
    void setBlob (const void* data, std::size_t numBytes);
    void setInt64 (std::int64_t v) noexcept;
    void setTimeTag (std::uint64_t v) noexcept;
    void setDouble (double v) noexcept;
    void setChar (char c) noexcept;
    /** Red in the top byte, then green, blue and alpha. */
    void setColour (std::uint32_t rgba) noexcept;
    /** Port ID, status, data 1, data 2. */
    void setMidiMessage (const std::uint8_t (&bytes)[4]) noexcept;
    void setBool (bool v) noexcept;
    void setNil() noexcept { typeTag = 'N'; }
    void setInfinitum() noexcept { typeTag = 'I'; }
    void setArrayBegin() noexcept { typeTag = '['; }
    void setArrayEnd() noexcept { typeTag = ']'; }

    std::int32_t getInt32() const noexcept { return (std::int32_t) (std::uint32_t) value; }
    float getFloat32() const noexcept;
    const std::string& getString() const noexcept { return stringValue; }
    const std::vector<std::uint8_t>& getBlob() const noexcept { return blobValue; }
    std::int64_t getInt64() const noexcept { return (std::int64_t) value; }
    std::uint64_t getTimeTag() const noexcept { return value; }
    double getDouble() const noexcept;
    char getChar() const noexcept { return (char) (std::uint8_t) value; }
    std::uint32_t getColour() const noexcept { return (std::uint32_t) value; }
    std::uint32_t getMidiMessage() const noexcept { return (std::uint32_t) value; }

    bool isInt32() const noexcept { return typeTag == 'i'; }
    bool isFloat32() const noexcept { return typeTag == 'f'; }
    bool isString() const noexcept { return typeTag == 's'; }
    bool isTimeTag() const noexcept { return typeTag == 't'; }
    bool isTrue() const noexcept { return typeTag == 'T'; }
    bool isBool() const noexcept { return typeTag == 'T' || typeTag == 'F'; }

    /** Bytes of this argument's data in a message. */
    std::size_t getEncodedSize() const noexcept;

    /** Writes the data into a zero-filled buffer; returns getEncodedSize(), or 0 when it does not fit. */
    std::size_t encode (std::uint8_t* dest, std::size_t capacity) const noexcept;

    /**
        Reads the data of a recognised tag from the bytes at `pos`, advancing `pos`.
        Returns false when the data runs past `size` (or a blob's count is negative).
    */
    bool decode (char tag, const std::uint8_t* data, std::size_t size, std::size_t& pos);

    static bool isKnownTypeTag (char tag) noexcept;

    std::string toString() const;

private:
    char typeTag = 0;
    std::string stringValue;
    std::vector<std::uint8_t> blobValue;
    std::uint64_t value = 0; // the 8 value bytes of the numeric tags
};
