#pragma once

#include "SceneCanvasTest.h"

#include "support/MessageLoop.h"
#include "ui/scene/ArrangementComponent.h"

/** The area that shows an arrangement's current scene, 700 by 400 in the test's window, bound to nothing yet. */
class ArrangementAreaFixture : public SceneCanvasTest
{
protected:
    void SetUp() override
    {
        SceneCanvasTest::SetUp();
        area = std::make_unique<ArrangementComponent> (*engine);
        window.addAndMakeVisible (*area);
        area->setBounds (0, 0, 700, 400);
    }

    void TearDown() override
    {
        area->setArrangementTree ({});
        testing_support::pumpMessages();
        area = nullptr;
        SceneCanvasTest::TearDown();
    }

    std::unique_ptr<ArrangementComponent> area;
};
