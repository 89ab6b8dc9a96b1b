/*
 * Checks which services a UserInterface offers through its engine, from construction to
 * destruction. offeredNow reduces that state to a string, so one comparison covers the whole set.
 * The first test reads it on two living engines. The second puts watches on things that services
 * hold, destroys the interface, and compares the order in which the watches fired and the letters
 * still offered at those moments.
 */
#include "core/Engine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/scene/SceneItemSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
/**
    Which services the engine's user interface offers now, one letter each in
    the order of their slots (D tool windows, I inspector, S scene items,
    M chord and note clipboards, T tooltips, C icon cache); "-" when the engine offers no user interface.
*/
std::string offeredNow (const Engine& engine)
{
    // An interface whose services are no longer found gives "" instead, and the second test relies
    // on that difference.
    if (UserInterface::of (engine) == nullptr)
        return "-";

    std::string letters;
    const std::pair<bool, char> services[] = {
        { UserInterface::serviceOf<DialogWindowManager> (engine) != nullptr, 'D' },
        { UserInterface::serviceOf<InspectorContainerComponent> (engine) != nullptr, 'I' },
        { UserInterface::serviceOf<SceneItems> (engine) != nullptr, 'S' },
        { UserInterface::serviceOf<MusicClipboards> (engine) != nullptr, 'M' },
        { UserInterface::serviceOf<Tooltips> (engine) != nullptr, 'T' },
        { UserInterface::serviceOf<ondo::Icons> (engine) != nullptr, 'C' },
    };

    // Letters follow the order of the array: with the first two services gone, the rest read
    // "SMTC".
    for (const auto& [found, letter] : services)
        if (found)
            letters += letter;

    return letters;
}

/** Calls back when the component it watches is deleted. */
struct DeletionWatch final : public juce::ComponentListener
{
    explicit DeletionWatch (std::function<void()> callback) : onDeleted (std::move (callback)) {}
    // Runs inside the component's destructor, so the callback sees the engine in the middle of the
    // teardown.
    void componentBeingDeleted (juce::Component&) override { onDeleted(); }

    std::function<void()> onDeleted;
};

/** Calls back when the last reference to it goes. */
struct LastReferenceWatch final : public juce::ReferenceCountedObject
{
    explicit LastReferenceWatch (std::function<void()> callback) : onGone (std::move (callback)) {}
    ~LastReferenceWatch() override { onGone(); }

    std::function<void()> onGone;
};
} // namespace

TEST (UserInterface, HasAllItsServicesFromTheMomentItIsMadeAndShowsNoWindowForThem)
{
    Engine engine;
    // Counted first, so that the check below holds whatever else is on the desktop.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();

    UserInterface userInterface { engine };

    EXPECT_EQ (UserInterface::of (engine), &userInterface);
    EXPECT_EQ (UserInterface::getLatest(), &userInterface);
    EXPECT_EQ (offeredNow (engine), "DISMTC");
    EXPECT_EQ (UserInterface::serviceOf<DialogWindowManager> (engine), userInterface.find<DialogWindowManager>());
    EXPECT_EQ (UserInterface::serviceOf<ondo::Icons> (engine), userInterface.find<ondo::Icons>());

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore) << "nothing was shown yet";
    EXPECT_TRUE (userInterface.find<DialogWindowManager>()->getWindows().isEmpty());
    EXPECT_FALSE (userInterface.find<InspectorContainerComponent>()->isOnDesktop());

    // The first interface is still alive here, so getLatest has to move on to the newer one.
    Engine other;
    UserInterface otherInterface { other };
    EXPECT_EQ (offeredNow (other), "DISMTC");
    EXPECT_NE (otherInterface.find<SceneItems>(), userInterface.find<SceneItems>()) << "each has its own";
    EXPECT_EQ (UserInterface::getLatest(), &otherInterface);
}

TEST (UserInterface, ItsServicesGoInTheOrderOfTheirSlotsEachWhileThoseAfterItAreStillOffered)
{
    // Declared first and so destroyed last: the folder outlasts the interface that reads icons
    // from it.
    testing_support::TemporaryFolder iconFolder;
    testing_support::writeSquareIcon (iconFolder.get(), "square");

    Engine engine;
    auto* const latestBefore = UserInterface::getLatest();
    auto userInterface = std::make_unique<UserInterface> (engine);
    std::vector<std::pair<std::string, std::string>> gone; // what went, and what the engine still offered then

    // Something each service holds until it goes, which notes what is still offered at that moment.
    auto content = std::make_unique<juce::Component>();
    content->setSize (200, 100);
    auto* toolWindow = userInterface->find<DialogWindowManager>()->openNonModalWindow ("Tool", content.release());
    ASSERT_NE (toolWindow, nullptr);
    DeletionWatch toolWindowWatch { [&] { gone.emplace_back ("tool window", offeredNow (engine)); } };
    toolWindow->addComponentListener (&toolWindowWatch);

    auto& inspector = *userInterface->find<InspectorContainerComponent>();
    DeletionWatch inspectorWatch { [&] { gone.emplace_back ("inspector", offeredNow (engine)); } };
    inspector.addComponentListener (&inspectorWatch);

    juce::ValueTree copied ("PROBE");
    copied.setProperty ("watch", new LastReferenceWatch ([&] { gone.emplace_back ("clipboard", offeredNow (engine)); }),
                        nullptr);
    copyTreeToSceneItemClipboard (engine, copied);
    // Drops the test's own reference to the tree. Otherwise the watch would go only at the end of
    // the test, after the comparison, and the "clipboard" entry would be missing.
    copied = {};

    auto& icons = *userInterface->find<ondo::Icons>();
    icons.addIconFolder (iconFolder.get().getFullPathName());
    DeletionWatch iconWatch { [&] { gone.emplace_back ("icon", offeredNow (engine)); } };
    {
        // This local goes out of scope with the block. If that deleted the icon, iconWatch would
        // fill gone and the check for emptiness below would fail.
        auto icon = icons.getIcon ("square", juce::Colours::red);
        ASSERT_NE (icon, nullptr);
        icon->addComponentListener (&iconWatch);
    }

    ASSERT_TRUE (gone.empty());
    userInterface = nullptr;

    // The clipboard entry stands for the scene items: "MTC" lacks S but still has M. A service is
    // out of the offer before its contents go, so the icon sees "" and not "C". M and T have no
    // watch here.
    const std::vector<std::pair<std::string, std::string>> expected {
        { "tool window", "ISMTC" },
        { "inspector", "SMTC" },
        { "clipboard", "MTC" },
        { "icon", "" },
    };
    EXPECT_EQ (gone, expected);
    EXPECT_EQ (offeredNow (engine), "-") << "the engine offers the user interface until its last service has gone";
    EXPECT_EQ (UserInterface::getLatest(), latestBefore);
}
