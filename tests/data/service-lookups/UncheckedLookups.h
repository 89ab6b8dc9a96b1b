// What the service check must refuse (three uses), and what it lets pass; never compiled.
class Tuner
{
public:
    KORVEL_DECLARE_SERVICE (Tuner, EngineSlot::tuner)
    void tune();
    int pitch = 0;
};

inline void checked()
{
    if (auto* tuner = Tuner::getInstance())
        tuner->tune();

    if (auto* tuner = ondo::Tuner::getInstanceWithoutCreating(); tuner != nullptr)
        tuner->tune();
}

inline void unchecked()
{
    Tuner::getInstance()->tune();
    const auto pitch = ondo::Tuner::getInstanceWithoutCreating().pitch;
    auto& tuner = *ondo::Tuner::getInstance();
}
