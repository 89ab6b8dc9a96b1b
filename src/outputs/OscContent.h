#pragma once

#include <cstddef>
#include <cstdint>

/**
    An OSC 1.0 packet: a message or a bundle. The program carries its own
    encoder and decoder; received bytes are decoded into a packet of the
    receiver's own and handed to listeners by reference.
*/
class OscContent
{
public:
    /** Results of decode(); 0 is success. */
    enum ResultCode
    {
        decoded = 0,
        sizeNotMultipleOf4 = 2,
        noData = 5,
        notAMessage = 6,
        messageTooShort = 11,
        addressNotTerminated = 13,
        typeTagsMissing = 14,
        typeTagsNotTerminated = 16,
        dataPastEnd = 17,
        unknownTypeTag = 18,
        bundleTooShort = 22,
        notABundle = 24,
        notBundleIdentifier = 25,
        badBundleElement = 26,
        bundleElementSizeMissing = 27
    };

    OscContent() = default;
    OscContent (const OscContent&) = default;
    OscContent& operator= (const OscContent&) = default;
    virtual ~OscContent() = default;

    /** '/' for a message, '#' for a bundle. */
    virtual char getType() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool isValid() const = 0;
    virtual void clear() = 0;
    virtual std::size_t getEncodedSize() const = 0;

    /** Writes the packet into a zero-filled buffer; returns the bytes written (short when it does not fit). */
    virtual std::size_t encode (void* buffer, std::size_t capacity) const = 0;

    /**
        Decodes bytes into this packet; returns a ResultCode. A message replaces
        what it held (bytes refused before the address leave it untouched); a
        bundle must be empty.
    */
    virtual int decode (const void* data, std::size_t size) = 0;

    /** The OSC time tag; elements taken from a bundle carry the time tag of the bundle that holds them. */
    std::uint64_t timeTag = 0;
};
