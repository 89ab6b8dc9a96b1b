#pragma once

#include "outputs/OscMessage.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

/** A time-tagged group of OSC messages and nested bundles. */
class OscBundle final : public OscContent
{
public:
    static const std::string identifierText;

    OscBundle();

    /** Decodes the bytes; a failure leaves an invalid bundle. */
    OscBundle (const void* data, std::size_t size);

    OscBundle (OscBundle&&) = default;
    OscBundle& operator= (OscBundle&&) = default;

    void addElement (std::unique_ptr<OscContent> element) { elements.push_back (std::move (element)); }
    int getNumElements() const noexcept { return (int) elements.size(); }
    const OscContent& getElement (int index) const { return *elements[(std::size_t) index]; }

    /** Calls fn for every message, nested bundles walked in place: depth first, in wire order. */
    template <typename Fn> void forEachMessage (Fn&& fn) const
    {
        for (auto& e : elements)
        {
            if (e->getType() == '/')
                fn (static_cast<const OscMessage&> (*e));
            else
                static_cast<const OscBundle&> (*e).forEachMessage (fn);
        }
    }

    /**
        Decodes an encoded bundle one message at a time into scratch and calls
        fn (const OscMessage&) for each, nested bundles walked in place, depth
        first, each message carrying the time tag of the bundle that holds it.
        Nothing is called unless the whole bundle decodes. Once scratch has held
        messages of the same shape this allocates nothing. Returns a ResultCode.
    */
    template <typename Fn>
    static int forEachEncodedMessage (const void* data, std::size_t size, OscMessage& scratch, Fn&& fn)
    {
        return forEachEncodedMessageImpl (
            data, size, scratch,
            [] (void* context, const OscMessage& m) { (*static_cast<std::remove_reference_t<Fn>*> (context)) (m); },
            &fn);
    }

    char getType() const override { return '#'; }
    bool isEmpty() const override { return elements.empty(); }
    bool isValid() const override { return !identifier.empty() && identifier[0] == '#'; }
    void clear() override;
    std::size_t getEncodedSize() const override;
    std::size_t encode (void* buffer, std::size_t capacity) const override;
    int decode (const void* data, std::size_t size) override;

    /** The smallest decodable bundle: the identifier with its zero byte and a time tag. */
    static const std::size_t minimumSize;

private:
    int fail (int code);
    static int forEachEncodedMessageImpl (const void* data, std::size_t size, OscMessage& scratch,
                                          void (*deliver) (void*, const OscMessage&), void* context);

    std::string identifier;
    std::vector<std::unique_ptr<OscContent>> elements;
};
