#pragma once

#include <cstddef>
#include <cstdint>

/**
    The records of the hand tracker's runtime library (LeapC, version 5), laid
    out as the library lays them out on 64-bit Linux: packed to single bytes,
    every enumeration four bytes wide. The library writes these records and the
    program reads them in place, so a field in the wrong place reads another
    field's bytes; the checks at the end hold every size and the offsets the
    program reads to the library's.
*/
namespace leap
{
/** Compared as unsigned: the library's failures have the top bit set. */
using Result = std::uint32_t;
using Connection = void*;
using DeviceHandle = void*;

constexpr Result success = 0;
constexpr Result insufficientBuffer = 0xE2010003u;
constexpr Result timeout = 0xE2010004u;

/** The connection message's event types, as version 5 numbers them (from 0x10B on they differ from version 4). */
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
    eventHeadPose = 0x10D,
    eventEyes = 0x10E,
    eventImu = 0x10F
};

constexpr std::uint32_t desktopTrackingMode = 0;
constexpr std::uint64_t imagesPolicy = 2;

enum HandKind : std::uint32_t
{
    leftHand = 0,
    rightHand = 1
};

#pragma pack(push, 1)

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
    float width = 0;
    Quaternion rotation;
};

/** A finger: the metacarpal, proximal, intermediate and distal bones, from the wrist out. */
struct Digit
{
    std::int32_t fingerId = 0;
    Bone bones[4];
    std::uint32_t isExtended = 0;
};

struct Palm
{
    Vector position, stabilizedPosition, velocity, normal;
    float width = 0;
    Vector direction;
    Quaternion orientation;
};

struct Hand
{
    std::uint32_t id = 0, flags = 0;
    std::uint32_t type = leftHand;
    float confidence = 0;
    std::uint64_t visibleTime = 0;
    float pinchDistance = 0, grabAngle = 0, pinchStrength = 0, grabStrength = 0;
    Palm palm;
    Digit digits[5]; // thumb, index, middle, ring, little
    Bone arm;
};

struct FrameHeader
{
    void* reserved = nullptr;
    std::int64_t frameId = 0, timestamp = 0;
};

/** A frame's hands lie end to end, sizeof (Hand) apart, so every other hand's 8-byte fields are unaligned. */
struct TrackingEvent
{
    FrameHeader info;
    std::int64_t trackingFrameId = 0;
    std::uint32_t numHands = 0;
    const Hand* hands = nullptr;
    float frameRate = 0;
};

struct ImageProperties
{
    std::uint32_t type = 0, format = 0, bytesPerPixel = 0, width = 0, height = 0;
    float xScale = 0, yScale = 0, xOffset = 0, yOffset = 0;
};

struct Image
{
    ImageProperties properties;
    std::uint64_t matrixVersion = 0;
    const void* distortionMatrix = nullptr;
    const void* data = nullptr;
    std::uint32_t offset = 0; // of the first pixel in data
};

struct ImageEvent
{
    FrameHeader info;
    Image images[2];
    const void* calibration = nullptr;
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

/** Handed to the library by value: on x86-64 the handle travels in one register and the id in the next. */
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
    std::uint32_t type = 0;

    union
    {
        bool boolValue;
        std::int32_t intValue;
        float floatValue;
        const char* text = nullptr;
    };
};

struct ConfigResponseEvent
{
    std::uint32_t requestId = 0;
    Variant value;
};

struct PointMappingChangeEvent
{
    std::int64_t frameId = 0, timestamp = 0;
    std::uint32_t numPoints = 0;
};

struct HeadPoseEvent
{
    std::int64_t timestamp = 0;
    Vector position;
    Quaternion orientation;
    Vector linearVelocity, angularVelocity;
};

struct DeviceInfo
{
    std::uint32_t size = 0;
    std::uint32_t status = 0;
    std::uint32_t caps = 0;
    std::uint32_t pid = 0;
    std::uint32_t baseline = 0;
    std::uint32_t serialLength = 0; // counting the terminating zero
    char* serial = nullptr;
    float horizontalFov = 0, verticalFov = 0;
    std::uint32_t range = 0;
};

/** Filled by a poll; version 5 added the device id, so a shorter record would be overrun. */
struct ConnectionMessage
{
    std::uint32_t size = 0;
    std::uint32_t type = eventNone;
    const void* event = nullptr;
    std::uint32_t deviceId = 0;
};

#pragma pack(pop)

static_assert (sizeof (Vector) == 12 && sizeof (Quaternion) == 16);
static_assert (sizeof (Bone) == 44 && offsetof (Bone, nextJoint) == 12 && offsetof (Bone, width) == 24 &&
               offsetof (Bone, rotation) == 28);
static_assert (sizeof (Digit) == 184 && offsetof (Digit, bones) == 4 && offsetof (Digit, isExtended) == 180);
static_assert (sizeof (Palm) == 80 && offsetof (Palm, velocity) == 24 && offsetof (Palm, width) == 48 &&
               offsetof (Palm, orientation) == 64);
static_assert (sizeof (Hand) == 1084);
static_assert (offsetof (Hand, type) == 8 && offsetof (Hand, visibleTime) == 16 &&
               offsetof (Hand, pinchStrength) == 32 && offsetof (Hand, grabStrength) == 36 &&
               offsetof (Hand, palm) == 40 && offsetof (Hand, digits) == 120 && offsetof (Hand, arm) == 1040);
static_assert (offsetof (Hand, palm.position) == 40 && offsetof (Hand, palm.velocity) == 64 &&
               offsetof (Hand, palm.orientation) == 104);
static_assert (offsetof (Hand, digits[4].bones[3].nextJoint) == 120 + 184 * 4 + 4 + 44 * 3 + 12);
static_assert (sizeof (FrameHeader) == 24 && offsetof (FrameHeader, frameId) == 8);
static_assert (sizeof (TrackingEvent) == 48 && offsetof (TrackingEvent, trackingFrameId) == 24 &&
               offsetof (TrackingEvent, numHands) == 32 && offsetof (TrackingEvent, hands) == 36 &&
               offsetof (TrackingEvent, frameRate) == 44);
static_assert (sizeof (ImageProperties) == 36 && offsetof (ImageProperties, bytesPerPixel) == 8 &&
               offsetof (ImageProperties, width) == 12 && offsetof (ImageProperties, height) == 16);
static_assert (sizeof (Image) == 64 && offsetof (Image, matrixVersion) == 36 && offsetof (Image, data) == 52 &&
               offsetof (Image, offset) == 60);
static_assert (sizeof (ImageEvent) == 160 && offsetof (ImageEvent, images) == 24 &&
               offsetof (ImageEvent, images[1]) == 88 && offsetof (ImageEvent, calibration) == 152);
static_assert (sizeof (LogEvent) == 20 && offsetof (LogEvent, timestamp) == 4 && offsetof (LogEvent, message) == 12);
static_assert (sizeof (LogEvents) == 12 && offsetof (LogEvents, events) == 4);
static_assert (sizeof (DeviceRef) == 12 && offsetof (DeviceRef, id) == 8);
static_assert (sizeof (DeviceEvent) == 20 && offsetof (DeviceEvent, device) == 4 &&
               offsetof (DeviceEvent, status) == 16);
static_assert (sizeof (DeviceFailureEvent) == 12 && offsetof (DeviceFailureEvent, device) == 4);
static_assert (sizeof (PolicyEvent) == 8 && offsetof (PolicyEvent, currentPolicy) == 4);
static_assert (sizeof (ConfigChangeEvent) == 5 && offsetof (ConfigChangeEvent, status) == 4);
static_assert (sizeof (Variant) == 12 && offsetof (Variant, intValue) == 4 && offsetof (Variant, text) == 4);
static_assert (sizeof (ConfigResponseEvent) == 16 && offsetof (ConfigResponseEvent, value) == 4);
static_assert (sizeof (PointMappingChangeEvent) == 20 && offsetof (PointMappingChangeEvent, numPoints) == 16);
static_assert (sizeof (HeadPoseEvent) == 60 && offsetof (HeadPoseEvent, orientation) == 20 &&
               offsetof (HeadPoseEvent, angularVelocity) == 48);
static_assert (sizeof (DeviceInfo) == 44 && offsetof (DeviceInfo, serialLength) == 20 &&
               offsetof (DeviceInfo, serial) == 24 && offsetof (DeviceInfo, range) == 40);
static_assert (sizeof (ConnectionMessage) == 20 && offsetof (ConnectionMessage, event) == 8 &&
               offsetof (ConnectionMessage, deviceId) == 16);
} // namespace leap
