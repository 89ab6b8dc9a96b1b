// What the service check must refuse (five uses), and what it lets pass; never compiled.
class Tuner
{
public:
    KORVEL_DECLARE_SERVICE (Tuner)
    void tune();
    int pitch = 0;
};

inline void checked()
{
    if (auto* tuner = engine.find<Tuner>())
        tuner->tune();

    if (auto* tuner = owner->find<ondo::Tuner>(); tuner != nullptr)
        tuner->tune();

    if (auto* tuner = UserInterface::serviceOf<Tuner> (device.getEngine()))
        tuner->tune();

    engine.service<Tuner>().tune(); // the engine ends the program where it has none
}

inline void unchecked()
{
    engine.find<Tuner>()->tune();
    const auto pitch = getEngine().find<ondo::Tuner>().pitch;
    auto& tuner = *engine->find<Tuner>();
    UserInterface::serviceOf<Tuner> (device.getEngine())->tune();
    auto& found = *UserInterface::serviceOf<ondo::Tuner> (engine);
}
