#pragma once

class Engine;

/**
    An object's place among what an engine provides (Engine::provide), held
    by whoever registered it: the object is withdrawn when the registration
    goes or is released. The engine checks, as it goes, that every
    registration made with it has been returned (where the checks are
    compiled in: a registration left then ends the program), so that nothing
    it offers outlives it unseen. Message thread or the thread that made it;
    never locks.
*/
class EngineRegistration final
{
public:
    EngineRegistration() noexcept = default;
    EngineRegistration (EngineRegistration&& other) noexcept;
    EngineRegistration& operator= (EngineRegistration&& other) noexcept;
    ~EngineRegistration() { release(); }

    EngineRegistration (const EngineRegistration&) = delete;
    EngineRegistration& operator= (const EngineRegistration&) = delete;

    /** Withdraws the object now, while it is still the one provided; the registration is empty from then on. */
    void release() noexcept;

    /** Whether the registration still holds an object in its engine. */
    bool isHeld() const noexcept { return engine != nullptr; }

private:
    friend class Engine;
    using Withdraw = void (*) (Engine&, void*) noexcept;

    EngineRegistration (Engine& engineToUse, void* objectProvided, Withdraw withdrawFunction) noexcept;

    Engine* engine = nullptr;
    void* object = nullptr;
    Withdraw withdraw = nullptr;
};
