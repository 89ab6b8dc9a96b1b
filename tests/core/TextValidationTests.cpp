#include "core/TextValidation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

TEST (TextValidation, XmlWithAProcessingInstructionBeforeTextInsideAnElementIsReadWithoutHanging)
{
    const char* const documents[] = {
        "<A><?v?>x</A>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PRESET Name=\"p\"><?php echo 1; ?>text<TAG "
        "tagName=\"a\"/></PRESET>",
        "<A><k a=F<?v?>x",
    };

    for (auto* document : documents)
    {
        // Read on a thread of its own, so that a reader that loops for ever fails the test instead of stopping the run.
        auto done = std::make_shared<std::promise<void>>();
        auto reading = done->get_future();
        std::thread (
            [done, document]
            {
                parseXmlBytes (document, std::strlen (document));
                done->set_value();
            })
            .detach();
        ASSERT_EQ (reading.wait_for (std::chrono::seconds (30)), std::future_status::ready) << document;
    }

    // What the instructions stood between is read as before, the declaration included.
    auto xml = parseXmlBytes (documents[1], std::strlen (documents[1]));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PRESET");
    EXPECT_EQ (xml->getChildByName ("TAG")->getStringAttribute ("tagName"), "a");
}
