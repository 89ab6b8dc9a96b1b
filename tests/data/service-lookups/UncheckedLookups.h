// What the service check must refuse (five uses), and what it lets pass; never compiled.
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

    if (auto* tuner = UserInterface::serviceOf<Tuner> (device.getEngine()))
        tuner->tune();
}

inline void unchecked()
{
    Tuner::getInstance()->tune();
    const auto pitch = ondo::Tuner::getInstanceWithoutCreating().pitch;
    auto& tuner = *ondo::Tuner::getInstance();
    UserInterface::serviceOf<Tuner> (device.getEngine())->tune();
    auto& found = *UserInterface::findServiceOf<ondo::Tuner> (engine);
}
