#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/ServiceTable.h"
#include "platform/HostResolver.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <optional>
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

/** A service that notes when it is made and destroyed, and what it finds of the others then. */
template <ToySlot slot>
class Toy
{
public:
    KORVEL_DECLARE_SERVICE (Toy, slot)

    ~Toy() { journal->push_back (name() + " destroyed, finding " + found()); }

    static std::string name() { return "toy " + std::to_string ((int) slot); }

private:
    explicit Toy (ServiceTable<ToySlot>& tableToUse) : table (tableToUse)
    {
        journal->push_back (name() + " made, finding " + found());
    }

    std::string found() const;

    ServiceTable<ToySlot>& table;
};

using First = Toy<ToySlot::first>;
using Second = Toy<ToySlot::second>;
using Third = Toy<ToySlot::third>;

template <ToySlot slot>
std::string Toy<slot>::found() const
{
    std::string result;
    result += table.template find<First>() != nullptr ? "0" : "-";
    result += table.template find<Second>() != nullptr ? "1" : "-";
    result += table.template find<Third>() != nullptr ? "2" : "-";
    return result;
}

/** An owner that keeps the first and third toys, in that order of making, and not the second. */
class ToyOwner
{
public:
    ServiceTable<ToySlot> table;
    OwnedService<First> first { table, table };
    OwnedService<Third> third { table, table };
};

class ServiceTableTest : public ::testing::Test
{
protected:
    ServiceTableTest() { journal = &events; }
    ~ServiceTableTest() override { journal = nullptr; }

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

TEST_F (ServiceTableTest, ServicesAreFoundFromTheirMakingUntilTheyBeginToGoAndGoInReverseOrder)
{
    {
        ToyOwner owner;
        EXPECT_EQ (owner.table.find<First>(), &*owner.first);
        EXPECT_EQ (owner.table.find<Third>(), &*owner.third);
        EXPECT_EQ (owner.table.find<Second>(), nullptr) << "a slot the owner does not keep";
    }

    EXPECT_EQ (events, (Journal { "toy 0 made, finding ---", "toy 2 made, finding 0--", "toy 2 destroyed, finding 0--",
                                  "toy 0 destroyed, finding ---" }));
}

TEST_F (ServiceTableTest, AnotherThreadFindsTheServicesTheOwnerKeeps)
{
    ToyOwner owner;
    First* foundThere = nullptr;
    std::optional<Second*> notKept;

    std::thread (
        [&]
        {
            foundThere = owner.table.find<First>();
            notKept = owner.table.find<Second>();
        })
        .join();

    EXPECT_EQ (foundThere, &*owner.first);
    ASSERT_TRUE (notKept.has_value());
    EXPECT_EQ (*notKept, nullptr);
}

TEST_F (ServiceTableTest, OwnersKeepTheirServicesApartWhicheverGoesFirst)
{
    auto older = std::make_unique<ToyOwner>();
    ToyOwner newer;
    EXPECT_NE (newer.table.find<First>(), older->table.find<First>());

    older = nullptr;
    EXPECT_EQ (newer.table.find<First>(), &*newer.first) << "the other owner's going leaves this one's services";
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
