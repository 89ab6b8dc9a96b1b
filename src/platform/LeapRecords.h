#pragma once

#include <cstdint>

/**
    The records of the hand tracker's runtime library (LeapC), as this
    program uses them. Only the fields the program reads are laid out;
    a runtime loaded in its place (the simulated one in the tests) exports the
    same C functions over these records.
*/
namespace leap
{
using Result = std::int32_t;
using Connection = void*;
using DeviceHandle = void*;

constexpr Result success = 0;
constexpr Result insufficientBuffer = (Result) 0xE2010003u;

/** The connection message's event types. */
enum EventType : std::uint32_t
{
    eventNone = 0,
    eventConnection = 1,
    eventConnectionLost = 2,
    eventDevice = 3,
    eventDeviceFailure = 4,
    eventPolicy = 5,
    eventTracking = 0x100,
    eventImageRequestError = 0x101,
    eventImageComplete = 0x102,
    eventLog = 0x103,
    eventDeviceLost = 0x104,
    eventConfigResponse = 0x105,
    eventConfigChange = 0x106,
    eventDeviceStatusChange = 0x107,
    eventDroppedFrame = 0x108,
    eventImage = 0x109,
    eventPointMappingChange = 0x10A,
    eventTrackingMode = 0x10B,
    eventLogEvents = 0x10C,
    eventHeadPose = 0x10D
};

constexpr std::uint32_t desktopTrackingMode = 0;
constexpr std::uint64_t imagesPolicy = 2;
constexpr std::uint32_t deviceInfoRecordSize = 44;

struct Vector
{
    float x = 0, y = 0, z = 0;
};

struct Quaternion
{
    float x = 0, y = 0, z = 0, w = 1;
};

struct Bone
{
    Vector prevJoint, nextJoint;
};

/** Metacarpal, proximal, intermediate and distal bones, from the wrist out. */
struct Digit
{
    Bone bones[4];
};

enum HandKind : std::uint32_t
{
    leftHand = 0,
    rightHand = 1
};

struct Hand
{
    std::uint32_t type = leftHand;
    float pinchStrength = 0, grabStrength = 0;
    Vector palmPosition, palmVelocity;
    Quaternion palmOrientation;
    Digit digits[5]; // thumb, index, middle, ring, little
};

struct TrackingEvent
{
    std::int64_t frameId = 0;
    std::uint32_t numHands = 0;
    const Hand* hands = nullptr;
};

struct Image
{
    std::uint32_t bytesPerPixel = 0, width = 0, height = 0;
    const void* data = nullptr;
    std::uint32_t offset = 0;
};

struct ImageEvent
{
    Image images[2];
};

struct LogEvent
{
    std::uint32_t severity = 0;
    std::int64_t timestamp = 0;
    const char* message = nullptr;
};

struct LogEvents
{
    std::uint32_t numEvents = 0;
    const LogEvent* events = nullptr;
};

struct DeviceRef
{
    void* handle = nullptr;
    std::uint32_t id = 0;
};

struct DeviceEvent
{
    std::uint32_t flags = 0;
    DeviceRef device;
    std::uint32_t status = 0;
};

struct DeviceFailureEvent
{
    std::uint32_t status = 0;
    DeviceHandle device = nullptr;
};

struct PolicyEvent
{
    std::uint32_t reserved = 0;
    std::uint32_t currentPolicy = 0;
};

struct ConfigChangeEvent
{
    std::uint32_t requestId = 0;
    bool status = false;
};

/** A configuration value: type 1 bool, 2 int, 3 float, 4 text. */
struct Variant
{
    std::int32_t type = 0;
    std::int32_t intValue = 0;
    float floatValue = 0;
    const char* text = nullptr;
};

struct ConfigResponseEvent
{
    std::uint32_t requestId = 0;
    Variant value;
};

struct DeviceInfo
{
    std::uint32_t size = 0;
    std::uint32_t status = 0;
    std::uint32_t caps = 0;
    std::uint32_t pid = 0;
    std::uint32_t baseline = 0;
    std::uint32_t serialLength = 0;
    char* serial = nullptr;
    float horizontalFov = 0, verticalFov = 0;
    std::uint32_t range = 0;
};

struct ConnectionMessage
{
    std::uint32_t size = 0;
    std::uint32_t type = eventNone;
    const void* event = nullptr;
};
} // namespace leap
