/*
 * Checks that an alert shown through the engine is recorded by the scripted alerts and passes the
 * chosen button's number to its callback.
 */
#include "core/Engine.h"
#include "support/ScriptedAlerts.h"

#include <gtest/gtest.h>

TEST (Alerts, ScriptedAlertsRecordAndAnswerByButtonText)
{
    Engine engine;
    ScriptedAlerts alerts { engine };
    int result = -1;
    engine.getAlerts().show ({ "Title", "Text", AlertSpec::Icon::none, { { "Continue", 1 }, { "Cancel", 0 } } },
                             [&] (int r) { result = r; });

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Title");
    EXPECT_EQ (alerts.getNumOpen(), 1);
    EXPECT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (result, 0);
    // The only alert is already answered.
    EXPECT_FALSE (alerts.answer (1));
}
