#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "platform/HostResolver.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
enum class ToySlot
{
    first,
    second,
    third,
    count
};

using Journal = std::vector<std::string>;
Journal* journal = nullptr;

class ToyOwner;

/** A service that notes when it is made, told to stop and destroyed, and what it finds of the others as it goes. */
template <ToySlot slot>
class Toy
{
public:
    KORVEL_DECLARE_SERVICE (Toy, slot)
    using OwnerType = ToyOwner;

    ~Toy();

    void ownerStopping() { journal->push_back (name() + " stopping"); }

    static std::string name() { return "toy " + std::to_string ((int) slot); }

private:
    explicit Toy (ToyOwner& ownerToUse) : owner (ownerToUse) { journal->push_back (name() + " made"); }

    ToyOwner& owner;
};

using First = Toy<ToySlot::first>;
using Second = Toy<ToySlot::second>;
using Third = Toy<ToySlot::third>;

class ToyOwner final : public ServiceOwner<ToySlot>
{
public:
    ~ToyOwner() override { tearDown(); }
};

template <ToySlot slot>
Toy<slot>::~Toy()
{
    journal->push_back (name() + " destroyed, finding itself: " + (owner.template find<Toy>() ? "yes" : "no"));
}

class ServiceOwnerTest : public ::testing::Test
{
protected:
    ServiceOwnerTest() { journal = &events; }
    ~ServiceOwnerTest() override { journal = nullptr; }

    Journal events;
};

struct RecordingAlerts final : public Alerts
{
    void show (const AlertSpec& spec, std::function<void (int)>) override { titles.push_back (spec.title); }
    std::vector<juce::String> titles;
};

void showAlert (Engine& engine, const juce::String& title)
{
    AlertSpec spec;
    spec.title = title;
    engine.getAlerts().show (spec, {});
}
} // namespace

TEST_F (ServiceOwnerTest, ServicesAreMadeOnFirstUseStoppedTogetherAndDestroyedInSlotOrderNotInOrderOfMaking)
{
    {
        ToyOwner owner;
        auto* third = owner.get<Third>();
        EXPECT_EQ (owner.get<Third>(), third) << "made once";
        owner.get<First>();
        EXPECT_EQ (owner.find<Second>(), nullptr);
        EXPECT_EQ (events, (Journal { "toy 2 made", "toy 0 made" }));
        events.clear();
    }

    EXPECT_EQ (events, (Journal { "toy 0 stopping", "toy 2 stopping", "toy 0 destroyed, finding itself: no",
                                  "toy 2 destroyed, finding itself: no" }));
}

TEST_F (ServiceOwnerTest, AClosedOwnerGivesOutWhatItHasAndMakesNothingNew)
{
    ToyOwner owner;
    auto* first = owner.get<First>();
    owner.closeToNewServices();

    EXPECT_EQ (owner.get<First>(), first);
    EXPECT_EQ (owner.get<Second>(), nullptr);
    EXPECT_EQ (events, (Journal { "toy 0 made" }));
}

TEST_F (ServiceOwnerTest, AnotherThreadFindsWhatExistsButMakesNothing)
{
    ToyOwner owner;
    auto* first = owner.get<First>();
    First* foundThere = nullptr;
    Second* madeThere = nullptr;

    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (std::thread (
                                                [&]
                                                {
                                                    foundThere = owner.get<First>();
                                                    madeThere = owner.get<Second>();
                                                })
                                                .join(),
                                            "Toy was called off the message thread.");

    EXPECT_EQ (foundThere, first);
    EXPECT_EQ (madeThere, nullptr);
    EXPECT_EQ (owner.find<Second>(), nullptr);
    EXPECT_EQ (events, (Journal { "toy 0 made" }));
}

TEST_F (ServiceOwnerTest, OwnersKeepTheirServicesApartWhicheverWasMadeLastOrGoesFirst)
{
    auto older = std::make_unique<ToyOwner>();
    ToyOwner newer;
    auto* olderFirst = older->get<First>();

    EXPECT_EQ (newer.find<First>(), nullptr) << "a service made for one owner is not the other's";
    auto* newerFirst = newer.get<First>();
    EXPECT_NE (newerFirst, olderFirst);

    older = nullptr;
    EXPECT_EQ (newer.find<First>(), newerFirst) << "the other owner's going leaves this one's services";
    EXPECT_EQ (events,
               (Journal { "toy 0 made", "toy 0 made", "toy 0 stopping", "toy 0 destroyed, finding itself: no" }));
}

//==============================================================================
TEST (Engine, ABehaviourPartServesOnlyTheEngineItWasHandedTo)
{
    RecordingAlerts outerAlerts, innerAlerts;
    Engine outer;
    outer.getBehaviour().set<Alerts> (&outerAlerts);

    {
        Engine inner;
        EXPECT_NE (&inner.getAlerts(), &outerAlerts) << "nothing from the engine it was made inside";

        inner.getBehaviour().set<Alerts> (&innerAlerts);
        showAlert (inner, "Own");
        showAlert (outer, "Outer");
        EXPECT_EQ (innerAlerts.titles, std::vector<juce::String> ({ "Own" }));
        EXPECT_EQ (outerAlerts.titles, std::vector<juce::String> ({ "Outer" }));

        // Clearing a part it does not have leaves the engine's own.
        inner.getBehaviour().clear<Alerts> (&outerAlerts);
        EXPECT_EQ (&inner.getAlerts(), &innerAlerts);

        inner.getBehaviour().clear<Alerts> (&innerAlerts);
        EXPECT_NE (&inner.getAlerts(), &innerAlerts);
        EXPECT_NE (&inner.getAlerts(), &outerAlerts);
    }

    EXPECT_EQ (&outer.getAlerts(), &outerAlerts);
}

/** A name service that answers every name with its own address, to tell the resolvers in use apart. */
class OneAddressResolver final : public HostResolver
{
public:
    explicit OneAddressResolver (std::uint32_t a) : address (a) {}
    std::optional<std::uint32_t> lookUpIPv4 (const juce::String&) override { return address; }
    const std::uint32_t address;
};

TEST (Engine, ThePlatformSeamsItIsHandedServeItAloneAndNoEngineMadeInsideMeetsThem)
{
    OneAddressResolver outerResolver (1), innerResolver (2);
    PlatformSeams seams;
    seams.set<HostResolver> (&outerResolver);

    Engine outer (Engine::Options {}, seams);
    EXPECT_EQ (outer.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u);
    EXPECT_EQ (outer.findPlatformSeam<HostResolver>(), &outerResolver);

    {
        Engine inner;
        EXPECT_EQ (&inner.getPlatform<HostResolver>(), &HostResolver::system()) << "the system's, not the outer one's";
        EXPECT_EQ (inner.findPlatformSeam<HostResolver>(), nullptr);

        inner.getPlatformSeams().set<HostResolver> (&innerResolver);
        EXPECT_EQ (inner.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 2u);
        EXPECT_EQ (outer.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u) << "the outer one keeps its own";
    }

    EXPECT_EQ (outer.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u);
}

TEST (Engine, AnEngineMadeInsideAnotherTakesNeitherItsClockNorItsOptionsNorItsSettings)
{
    TemporaryUserFolders folders;
    ManualClock clock;
    Engine outer (Engine::Options { .runsDeviceThread = false, .clock = &clock });
    ApplicationSettings settings { clock };
    outer.provide<ApplicationSettings> (&settings);

    {
        Engine inner;
        EXPECT_TRUE (inner.getOptions().runsDeviceThread);
        EXPECT_EQ (&inner.getClock(), &Clock::system()) << "the clock it was handed: none";
        EXPECT_EQ (inner.findProvided<ApplicationSettings>(), nullptr) << "only the engine they were provided to";
    }

    EXPECT_EQ (&outer.getClock(), &clock);
    outer.withdraw<ApplicationSettings> (&settings);
}
