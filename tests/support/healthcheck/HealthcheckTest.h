#pragma once

#include "devices/DeviceIDs.h"
#include "service/healthcheck/GloveAnalysisComponent.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/TestGlove.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterface.h"

/** A health check of a test glove: left hand, serial G1234, on USB and uncalibrated. */
class HealthcheckTest : public EngineTest
{
protected:
    using EngineTest::EngineTest;

    void SetUp() override
    {
        EngineTest::SetUp();
        TestGlove::registerKinds (engine->devices());
        glove = std::dynamic_pointer_cast<TestGlove> (manager().addNewDevice (TestGlove::type2025.toString(), 0));
        glove->getTree().setProperty (IDs::SerialNumber, "G1234", nullptr);
        glove->getTree().setProperty (IDs::Hand, 0, nullptr);
        glove->setConnectionState (Glove::connectedUsb);
        settle();
    }

    void TearDown() override
    {
        if (auto* windows = UserInterface::serviceOf<DialogWindowManager> (*engine))
            for (auto& window : windows->getWindows())
                delete window.getComponent();

        wizard.reset();
        drainDeviceThread();
        glove.reset();
        EngineTest::TearDown();
    }

    GloveHealthcheckComponent& makeWizard()
    {
        wizard = std::make_unique<GloveHealthcheckComponent> (*glove);
        drainDeviceThread(); // the analysis page's subscriptions take effect on the device thread
        return *wizard;
    }

    GloveAnalysisComponent& analysisPage()
    {
        return *dynamic_cast<GloveAnalysisComponent*> (wizard->getPage (GloveHealthcheckComponent::analysisPage));
    }

    /** Sends the values of one flex input from the glove to the page, one drain of the receiver each. */
    void feed (const juce::Identifier& input, std::initializer_list<float> values)
    {
        for (auto value : values)
        {
            glove->setInputValueFloat (input, value);
            runDeviceThread();
            advance (DeviceInputMessageThreadReceiver::drainIntervalMs);
        }
    }

    std::shared_ptr<TestGlove> glove;
    std::unique_ptr<GloveHealthcheckComponent> wizard;
};
