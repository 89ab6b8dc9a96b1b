#pragma once

#include "outputs/OscArgument.h"
#include "outputs/OscContent.h"

#include <cstdint>
#include <string>
#include <vector>

/** An OSC message: an address pattern and typed arguments. */
class OscMessage final : public OscContent
{
public:
    OscMessage() = default;

    /** Takes the address only when it begins with '/'. */
    explicit OscMessage (const std::string& address);

    /** Decodes the bytes; a failure leaves an invalid message. */
    OscMessage (const void* data, std::size_t size);

    OscMessage (const OscMessage&) = default;
    OscMessage& operator= (const OscMessage&) = default;

    /** Returns 0, or notAMessage (leaving the address as it was) when the text does not begin with '/'. */
    int setAddress (const std::string& newAddress);
    const std::string& getAddress() const noexcept { return address; }

    void addInt32 (std::int32_t v);
    void addFloat32 (float v);
    void addString (std::string text);
    void addBool (bool v);
    void addDouble (double v);
    void addArgument (const OscArgument& argument) { arguments.push_back (argument); }

    int getNumArguments() const noexcept { return (int) arguments.size(); }
    const OscArgument& getArgument (int index) const { return arguments[(std::size_t) index]; }
    OscArgument& getArgument (int index) { return arguments[(std::size_t) index]; }
    const std::vector<OscArgument>& getArguments() const noexcept { return arguments; }

    char getType() const override { return '/'; }
    bool isEmpty() const override { return address.empty() && arguments.empty(); }
    bool isValid() const override { return !isEmpty() && !address.empty() && address[0] == '/'; }
    void clear() override;
    std::size_t getEncodedSize() const override;
    std::size_t encode (void* buffer, std::size_t capacity) const override;
    int decode (const void* data, std::size_t size) override;

    /** How many messages decode has refused for a type tag it does not know, in the whole program. Any thread. */
    static std::uint64_t getNumRefusedForUnknownTypeTag() noexcept;

private:
    std::string address;
    std::vector<OscArgument> arguments;
};
