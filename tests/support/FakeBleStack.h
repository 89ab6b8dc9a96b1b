#pragma once

#include "platform/BleStack.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

/**
    A Bluetooth LE stack in memory: one adapter with a radio, and the
    peripherals a test describes. Like the system's, it answers on threads of
    its own: events and completions of one peripheral come in order on one
    thread, those of the radio, the scanners and the paired-device watchers on
    another, so that the two may run at once.
*/
class FakeBleStack final : public BleStack
{
public:
    struct CharacteristicSetup
    {
        juce::Uuid uuid;
        std::uint32_t properties = CharacteristicProperty::write | CharacteristicProperty::notify;
    };

    struct ServiceSetup
    {
        juce::Uuid uuid;
        std::vector<CharacteristicSetup> characteristics;
    };

    struct PeripheralSetup
    {
        std::uint64_t address = 0;
        juce::String name;
        std::vector<ServiceSetup> services;
        bool paired = false;
        bool connected = false;
        int maxPduSize = 23;
        /** Whether asking to keep a connection brings the link up. */
        bool connectable = true;
    };

    /** What a characteristic was sent. */
    struct Write
    {
        std::uint64_t address;
        juce::Uuid characteristic;
        std::vector<std::uint8_t> bytes;
    };

    enum class WriteAnswer
    {
        succeed,
        fail,
        /** Kept until releaseHeldWrites. */
        hold
    };

    FakeBleStack();
    ~FakeBleStack() override;

    //==============================================================================
    // The system, as the test sets it up before the adapter is made

    std::atomic<int> adapterCount { 1 };
    std::atomic<bool> lowEnergySupported { true };
    std::atomic<bool> radioAvailable { true };
    std::atomic<int> scannerStartRefusals { 0 };
    std::atomic<bool> failServiceListing { false };
    std::atomic<bool> failCharacteristicListing { false };
    std::atomic<bool> failConfigurationWrites { false };
    std::atomic<WriteAnswer> writeAnswer { WriteAnswer::succeed };
    /** Device objects asked for by address are opened only at releaseDeviceOpens. */
    std::atomic<bool> holdDeviceOpens { false };

    void setRadioState (RadioState newState);
    RadioState getRadioState() const { return radioState.load(); }

    void addPeripheral (PeripheralSetup setup);

    //==============================================================================
    // What the peripherals do

    /** Heard by every started scanner. */
    void advertise (const Advertisement& advertisement);

    /** The link comes up or goes down: open devices hear it. */
    void setConnected (std::uint64_t address, bool connected);
    void setMaxPduSize (std::uint64_t address, int size);

    /** The peripheral notifies a value: every handler of the characteristic hears it. */
    void notify (std::uint64_t address, const juce::Uuid& characteristic, std::vector<std::uint8_t> bytes);

    /** The system forgets a paired peripheral: started watchers hear it. */
    void unpair (std::uint64_t address);

    /** Completes the held writes in the order they were sent; returns how many. */
    int releaseHeldWrites (bool success);

    /** Opens the device objects held back by holdDeviceOpens, in the order asked; returns how many. */
    int releaseDeviceOpens();

    /**
        Hands every write to the peripheral of the address to the function, on
        the peripheral's thread, before the write is answered: a simulated
        peripheral answers with notifications there. An empty function stops it.
    */
    void setWriteObserver (std::uint64_t address, std::function<void (const Write&)> observer);

    //==============================================================================
    // What was asked

    std::vector<Write> getWrites() const;
    std::vector<ClientConfiguration> getConfigurationWrites() const;
    int getScannerStarts() const { return scannerStarts.load(); }
    int getScannerStops() const { return scannerStops.load(); }
    int getWatcherStarts() const { return watcherStarts.load(); }
    int getCloses() const { return closes.load(); }
    int getDeviceOpens() const { return deviceOpens.load(); }

    /** The value handlers of the characteristic's objects, to call on the test's own thread. */
    std::vector<std::function<void (std::span<const std::uint8_t>)>>
    getValueHandlers (std::uint64_t address, const juce::Uuid& characteristic);

    /** Waits until no event or completion is waiting or running. */
    void waitUntilIdle();

    //==============================================================================
    void findAdapters (std::function<void (bool, int)> completion) override;
    void getDefaultAdapter (std::function<void (bool, std::shared_ptr<Adapter>)> completion) override;
    std::shared_ptr<AdvertisementScanner> createAdvertisementScanner() override;
    std::shared_ptr<DeviceWatcher> createPairedDeviceWatcher() override;
    void deviceFromId (const juce::String& id, std::function<void (bool, std::shared_ptr<Device>)> completion) override;
    void deviceFromAddress (std::uint64_t address,
                            std::function<void (bool, std::shared_ptr<Device>)> completion) override;
    void openGattSession (const juce::String& deviceId,
                          std::function<void (bool, std::shared_ptr<GattSession>)> completion) override;

    /** The identifier deviceFromId takes for a peripheral. */
    static juce::String idOf (std::uint64_t address);

    class FakeRadio;
    class FakeAdapter;
    class FakeScanner;
    class FakeWatcher;
    class FakeDevice;
    class FakeSession;
    class FakeService;
    class FakeCharacteristic;

private:
    struct Peripheral
    {
        PeripheralSetup setup;
        bool connected = false;
        int maxPduSize = 23;
    };

    /** Runs the task on the thread of its lane: 0 for the radio and scanning, 1 for the peripherals. */
    void run (int lane, std::function<void()> task);
    void serve (int lane);

    std::optional<Peripheral> findPeripheral (std::uint64_t address) const;

    template <typename Object>
    static std::vector<std::shared_ptr<Object>> live (std::vector<std::weak_ptr<Object>>& objects);

    mutable std::mutex mutex;
    std::map<std::uint64_t, Peripheral> peripherals;
    std::vector<std::weak_ptr<FakeRadio>> radios;
    std::vector<std::weak_ptr<FakeScanner>> scanners;
    std::vector<std::weak_ptr<FakeWatcher>> watchers;
    std::vector<std::weak_ptr<FakeDevice>> devices;
    std::vector<std::weak_ptr<FakeSession>> sessions;
    std::vector<std::weak_ptr<FakeCharacteristic>> characteristics;
    std::vector<Write> writes;
    std::vector<ClientConfiguration> configurationWrites;
    std::deque<std::function<void (bool, bool)>> heldWrites;
    std::deque<std::function<void()>> heldDeviceOpens;
    std::map<std::uint64_t, std::function<void (const Write&)>> writeObservers;

    std::atomic<RadioState> radioState { RadioState::on };
    std::atomic<int> scannerStarts { 0 }, scannerStops { 0 }, watcherStarts { 0 }, closes { 0 }, deviceOpens { 0 };

    static constexpr int numLanes = 2;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> queues[numLanes];
    int running = 0;
    bool stopping = false;
    std::thread threads[numLanes];
};
