/*
 * Tests two layers: a table through which services find one another by slot, and engines that are
 * lent outside objects such as alerts, resolvers, a clock or settings. The table tests use toys
 * that write to a shared journal when made and destroyed, so the expected order reads as one list
 * of strings. The engine tests put several engines side by side and compare addresses or answers,
 * to show that what one was given does not reach another. Misuse ends the process, so those cases
 * run as death tests. Lent objects are declared ahead of the engines that use them, so that they
 * outlive them.
 */
#include "core/Alerts.h"
#include "core/ApplicationSettings.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/EngineRegistration.h"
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
using Journal = std::vector<std::string>;
// Toys write through this without a null check, so a toy may live only inside a ServiceTableTest,
// which points it at its own list.
Journal* journal = nullptr;

template <int slot>
class Toy;

using First = Toy<0>;
using Second = Toy<1>;
using Third = Toy<2>;
using ToySlots = ServiceList<First, Second, Third>;

/** A service that notes when it is made and destroyed, and what it finds of the others then. */
template <int slot>
class Toy
{
public:
    // The constructor is private and the class names no friend itself, so it is this macro that
    // lets the owning templates make a toy.
    KORVEL_DECLARE_SERVICE (Toy)

    ~Toy() { journal->push_back (name() + " destroyed, finding " + found()); }

    static std::string name() { return "toy " + std::to_string (slot); }

private:
    explicit Toy (ServiceTable<ToySlots>& tableToUse) : table (tableToUse)
    {
        journal->push_back (name() + " made, finding " + found());
    }

    // Gives one character per slot, the slot's digit when the table finds a service there and a
    // dash when not: "--2" means that only the third toy was found.
    std::string found() const
    {
        std::string result;
        result += table.template find<First>() != nullptr ? "0" : "-";
        result += table.template find<Second>() != nullptr ? "1" : "-";
        result += table.template find<Third>() != nullptr ? "2" : "-";
        return result;
    }

    ServiceTable<ToySlots>& table;
};

/** An owner that keeps the first and third toys and not the second: the first goes first, so it is made last. */
class ToyOwner
{
public:
    // Declared first, so that it is made before the toys and destroyed after them; each toy holds
    // a reference to it and still searches it in its destructor.
    ServiceTable<ToySlots> table;
    // Members are made from top to bottom and destroyed from bottom to top, so the line order here
    // is the reverse of the order in which the toys go.
    OwnedService<ToySlots, Third> third { table, table };
    OwnedService<ToySlots, First> first { table, table };
};

/** An owner that keeps its toys in the wrong order: the third goes before the first. */
class DisorderedToyOwner
{
public:
    ServiceTable<ToySlots> table;
    OwnedService<ToySlots, First> first { table, table };
    // Made last and so destroyed first, while slot 0 is still filled by the other toy.
    OwnedService<ToySlots, Third> third { table, table };
};

/** An owner that keeps every toy of the list, made from the list, each handed the owner's table. */
class WholeToyOwner
{
public:
    ServiceTable<ToySlots> table;
    ServiceMembers<ToySlots> members { table, table };
};

class ServiceTableTest : public ::testing::Test
{
protected:
    // The body runs once the members are made, so the list already exists when its address is
    // taken.
    ServiceTableTest() { journal = &events; }
    ~ServiceTableTest() override { journal = nullptr; }

    Journal events;
};

struct RecordingAlerts final : public Alerts
{
    // The callback is dropped without being called, so a test sees the titles but never an answer
    // to an alert.
    void show (const AlertSpec& spec, std::function<void (int)>) override { titles.push_back (spec.title); }
    std::vector<juce::String> titles;
};

// Asks the engine for its alerts at each call, so the recorder that receives the title is the one
// in force at that moment.
void showAlert (Engine& engine, const juce::String& title)
{
    AlertSpec spec;
    spec.title = title;
    engine.getAlerts().show (spec, {});
}
} // namespace

TEST_F (ServiceTableTest, ServicesAreFoundFromTheirMakingUntilTheyBeginToGoAndGoInTheOrderOfTheirSlots)
{
    {
        ToyOwner owner;
        EXPECT_EQ (owner.table.find<First>(), &*owner.first);
        EXPECT_EQ (owner.table.find<Third>(), &*owner.third);
        EXPECT_EQ (owner.table.find<Second>(), nullptr) << "a slot the owner does not keep";
    }

    // Read after the scope has closed, so that the destructions are in the list. Toy 2 finds "---"
    // both times: a toy is not in the table while its constructor runs, and has already left it
    // when its destructor runs. Toy 0 finds "--2" both times because toy 2 is made before it and
    // goes after it.
    EXPECT_EQ (events, (Journal { "toy 2 made, finding ---", "toy 0 made, finding --2", "toy 0 destroyed, finding --2",
                                  "toy 2 destroyed, finding ---" }));
}

TEST_F (ServiceTableTest, AnOwnerWhoseServicesGoOutOfTheOrderOfTheirSlotsEndsTheProgram)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, rather than going on from a fork of a process that may have threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH ({ DisorderedToyOwner owner; },
                  "a service went before one of an earlier slot: its owner keeps them out of order.");
}

TEST_F (ServiceTableTest, AnOwnerThatKeepsTwoServicesForOneSlotEndsTheProgram)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // A lambda holds the statements because the commas between template arguments would otherwise
    // split them into several macro arguments; braces do not protect commas, parentheses do.
    const auto keepASecondMemberForAFilledSlot = []
    {
        ServiceTable<ToySlots> table;
        OwnedService<ToySlots, Third> third { table, table };
        OwnedService<ToySlots, Third> anotherThird { table, table };
    };

    EXPECT_DEATH (keepASecondMemberForAFilledSlot(),
                  "a service was entered in a slot that another holds: its owner keeps two.");
}

TEST_F (ServiceTableTest, MembersMadeFromTheListFillEverySlotAndGoInTheOrderOfTheList)
{
    {
        WholeToyOwner owner;
        EXPECT_EQ (&owner.members.get<First>(), owner.table.find<First>());
        EXPECT_EQ (&owner.members.get<Second>(), owner.table.find<Second>());
        EXPECT_EQ (&owner.members.get<Third>(), owner.table.find<Third>());
    }

    // The list is filled from its last slot to its first and emptied from first to last. Toy 1 is
    // thus made when only slot 2 is filled, "--2", and toy 0 when slots 1 and 2 are, "-12"; each
    // finds the same again as it goes.
    EXPECT_EQ (events, (Journal { "toy 2 made, finding ---", "toy 1 made, finding --2", "toy 0 made, finding -12",
                                  "toy 0 destroyed, finding -12", "toy 1 destroyed, finding --2",
                                  "toy 2 destroyed, finding ---" }));
}

TEST (ServiceTable, AListThatNamesAServiceTwiceIsRefusedAtCompileTime)
{
    static_assert (ToySlots::listsEachOnce);
    static_assert (ToySlots::slotOf<First>() == 0 && ToySlots::slotOf<Third>() == 2);
    static_assert (! ServiceList<First, Second, Third, Second>::listsEachOnce, "a slot named twice");
    static_assert (! ServiceList<Second, Second>::listsEachOnce, "a slot named twice");
}

TEST_F (ServiceTableTest, AnotherThreadFindsTheServicesTheOwnerKeeps)
{
    ToyOwner owner;
    First* foundThere = nullptr;
    // The optional tells a search that found nothing, which stores a null pointer, from a thread
    // that never got as far as searching, which leaves it empty.
    std::optional<Second*> notKept;

    // Joined at once, so the writes to the captured locals are complete before they are read
    // below.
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

    // The owner made first also goes first, so the two lifetimes overlap without being nested.
    older = nullptr;
    EXPECT_EQ (newer.table.find<First>(), &*newer.first) << "the other owner's going leaves this one's services";
}

//==============================================================================
TEST (Engine, WhatIsProvidedServesOnlyTheEngineItWasProvidedToUntilItsRegistrationGoes)
{
    RecordingAlerts firstAlerts, secondAlerts, laterAlerts;
    Engine first;
    auto firstProvided = first.provide<Alerts> (firstAlerts);

    {
        Engine second;
        EXPECT_NE (&second.getAlerts(), &firstAlerts) << "nothing from the other engine";

        auto secondProvided = second.provide<Alerts> (secondAlerts);
        showAlert (second, "Own");
        showAlert (first, "Other");
        EXPECT_EQ (secondAlerts.titles, std::vector<juce::String> ({ "Own" }));
        EXPECT_EQ (firstAlerts.titles, std::vector<juce::String> ({ "Other" }));

        // A later object takes the place of the earlier; the earlier's going leaves the later in place.
        {
            auto laterProvided = second.provide<Alerts> (laterAlerts);
            EXPECT_EQ (&second.getAlerts(), &laterAlerts);
            // Releases the earlier registration while the later one is in force, which must not
            // disturb the later object.
            secondProvided.release();
            EXPECT_FALSE (secondProvided.isHeld());
            EXPECT_EQ (&second.getAlerts(), &laterAlerts);
        }

        // Once the later object is withdrawn the earlier does not come back, since its
        // registration was released above; the engine answers with neither recorder.
        EXPECT_NE (&second.getAlerts(), &laterAlerts) << "withdrawn with its registration";
        EXPECT_NE (&second.getAlerts(), &secondAlerts);
    }

    EXPECT_EQ (&first.getAlerts(), &firstAlerts);

    // A registration moved keeps the object provided until the one it was moved to goes.
    auto moved = std::move (firstProvided);
    EXPECT_EQ (&first.getAlerts(), &firstAlerts);
    // Assigning an empty registration drops the one held, which withdraws the object while the
    // engine is still alive to be asked.
    moved = EngineRegistration();
    EXPECT_NE (&first.getAlerts(), &firstAlerts);
}

TEST (Engine, WhatTheProgramHandsAnEngineAsItIsMadeIsThereBeforeItsServicesAndNeedsNoRegistration)
{
    RecordingAlerts alerts;
    // The callback hands over a plain pointer during construction and nothing is returned to
    // withdraw it, so the recorder has to outlive the engine.
    Engine engine (Engine::Options {}, PlatformSeams {},
                   [&] (Engine::Handed& handed) { handed.provide<Alerts> (&alerts); });
    EXPECT_EQ (&engine.getAlerts(), &alerts);
}

TEST (Engine, ARegistrationLeftWhenItsEngineGoesEndsTheProgram)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The registration is declared outside the engine's lifetime and is still held when the engine
    // is reset. The expected message is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH (
        {
            RecordingAlerts alerts;
            EngineRegistration left;
            auto engine = std::make_unique<Engine>();
            left = engine->provide<Alerts> (alerts);
            engine = nullptr;
        },
        "an object provided to an engine \\(its registration\\) outlived the engine.");
}

TEST (Engine, ReachingAServiceItDoesNotKeepEndsTheProgramWhereFindingItFindsNone)
{
    Engine core; // the solo count is a service of the whole engine's, which a core alone never keeps
    // Searching gives null for an absent service, whereas service() below ends the process; code
    // that can do without the service has to use the first.
    EXPECT_EQ (core.find<SoloManager>(), nullptr);

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (core.service<SoloManager>(), "a service was reached in an engine without it");
}

/** A name service that answers every name with its own address, to tell the resolvers in use apart. */
class OneAddressResolver final : public HostResolver
{
public:
    explicit OneAddressResolver (std::uint32_t a) : address (a) {}
    std::optional<std::uint32_t> lookUpIPv4 (const juce::String&) override { return address; }
    const std::uint32_t address;
};

TEST (Engine, ThePlatformSeamsItIsHandedServeItAloneAndNoOtherEngineMeetsThem)
{
    OneAddressResolver firstResolver (1), secondResolver (2);
    PlatformSeams seams;
    // The seams keep the address of the resolver, as the pointer comparison below shows, so the
    // resolver must live as long as the engine.
    seams.set<HostResolver> (&firstResolver);

    Engine first (Engine::Options {}, seams);
    EXPECT_EQ (first.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u);
    EXPECT_EQ (first.findPlatformSeam<HostResolver>(), &firstResolver);

    {
        Engine plain;
        EXPECT_EQ (&plain.getPlatform<HostResolver>(), &HostResolver::system()) << "the system's, not the other's";
        EXPECT_EQ (plain.findPlatformSeam<HostResolver>(), nullptr);

        Engine second (Engine::Options {}, PlatformSeams().set<HostResolver> (&secondResolver));
        EXPECT_EQ (second.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 2u);
        EXPECT_EQ (first.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u) << "the first keeps its own";
    }

    EXPECT_EQ (first.getPlatform<HostResolver>().lookUpIPv4 ("stage"), 1u);
}

TEST (Engine, AnotherEngineTakesNeitherTheClockNorTheOptionsNorTheSettingsOfTheFirst)
{
    // Stands before the settings, so the temporary folders are in place when the settings are made
    // and are removed after they have gone.
    TemporaryUserFolders folders;
    ManualClock clock;
    ApplicationSettings settings { clock };
    // Both options differ from what a plain engine has, so a leak into the other engine would show
    // in the checks below.
    Engine first (Engine::Options { .runsDeviceThread = false, .clock = &clock }, PlatformSeams {},
                  [&] (Engine::Handed& handed) { handed.provide<ApplicationSettings> (&settings); });

    {
        Engine other;
        EXPECT_TRUE (other.getOptions().runsDeviceThread);
        EXPECT_EQ (&other.getClock(), &Clock::system()) << "the clock it was handed: none";
        EXPECT_EQ (other.findProvided<ApplicationSettings>(), nullptr) << "only the engine they were provided to";
    }

    EXPECT_EQ (&first.getClock(), &clock);
    EXPECT_EQ (first.findProvided<ApplicationSettings>(), &settings);
}
