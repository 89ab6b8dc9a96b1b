#pragma once

#include <cstddef>
#include <cstdint>

/**
    The simulated runtime's own copy of the hand-tracking runtime's records,
    written from the runtime's published field tables (version 5, 64-bit
    Linux: packed to single bytes, every enumeration four bytes) and nothing
    else: it shares no header with the program, so that a field the program
    looks for in the wrong place reads another field's bytes in a test.
    Record and field names are the tables' own.
*/
namespace leapc
{
// The fixed underlying type keeps each value at four bytes, and the enumeration is unscoped so
// that its names go straight into the records' std::uint32_t fields.
enum : std::uint32_t
{
    eLeapEventType_None = 0,
    eLeapEventType_Connection = 1,
    eLeapEventType_ConnectionLost = 2,
    eLeapEventType_Device = 3,
    eLeapEventType_DeviceFailure = 4,
    eLeapEventType_Policy = 5,
    eLeapEventType_Tracking = 256,
    eLeapEventType_ImageRequestError = 257,
    eLeapEventType_ImageComplete = 258,
    eLeapEventType_LogEvent = 259,
    eLeapEventType_DeviceLost = 260,
    eLeapEventType_ConfigResponse = 261,
    eLeapEventType_ConfigChange = 262,
    eLeapEventType_DeviceStatusChange = 263,
    eLeapEventType_DroppedFrame = 264,
    eLeapEventType_Image = 265,
    eLeapEventType_PointMappingChange = 266,
    eLeapEventType_TrackingMode = 267,
    eLeapEventType_LogEvents = 268,
    eLeapEventType_HeadPose = 269,
};

// The fixed type also matters for the values: 0xE2010001 does not fit a signed 32-bit integer.
enum : std::uint32_t
{
    eLeapRS_Success = 0,
    eLeapRS_InvalidArgument = 0xE2010001,
    eLeapRS_InsufficientBuffer = 0xE2010003,
    eLeapRS_Timeout = 0xE2010004,
    eLeapRS_NotAvailable = 0xE7010002,
};

#pragma pack(push, 1)

struct LEAP_VECTOR
{
    float x, y, z;
};

struct LEAP_QUATERNION
{
    float x, y, z, w;
};

// 12 + 12 + 4 + 16 = 44 bytes. In a finger, the next_joint of one bone is the prev_joint of the
// following one.
struct LEAP_BONE
{
    LEAP_VECTOR prev_joint, next_joint;
    float width;
    LEAP_QUATERNION rotation;
};

// 4 + 4 × 44 + 4 = 184 bytes, the stride from one finger to the next.
struct LEAP_DIGIT
{
    std::int32_t finger_id;
    LEAP_BONE bones[4]; // metacarpal, proximal, intermediate, distal
    std::uint32_t is_extended;
};

// 4 × 12 + 4 + 12 + 16 = 80 bytes; the width between the vectors puts direction at 52, not 48.
struct LEAP_PALM
{
    LEAP_VECTOR position, stabilized_position, velocity, normal;
    float width;
    LEAP_VECTOR direction;
    LEAP_QUATERNION orientation;
};

// The fields before the palm take 40 bytes, the palm 80 and the digits 5 × 184 = 920, so the arm
// starts at 1040 and the record ends at 1084.
struct LEAP_HAND
{
    std::uint32_t id, flags, type;
    float confidence;
    std::uint64_t visible_time;
    float pinch_distance, grab_angle, pinch_strength, grab_strength;
    LEAP_PALM palm;
    LEAP_DIGIT digits[5]; // thumb, index, middle, ring, pinky
    LEAP_BONE arm;
};

struct LEAP_FRAME_HEADER
{
    void* reserved;
    std::int64_t frame_id, timestamp;
};

// pHands sits at 24 + 8 + 4 = 36, which is no multiple of 8: without the packing it would move to
// 40. The hands lie outside the record, in memory that must live as long as the event.
struct LEAP_TRACKING_EVENT
{
    LEAP_FRAME_HEADER info;
    std::int64_t tracking_frame_id;
    std::uint32_t nHands;
    LEAP_HAND* pHands;
    float framerate;
};

struct LEAP_IMAGE_PROPERTIES
{
    std::uint32_t type, format, bpp, width, height;
    float x_scale, y_scale, x_offset, y_offset;
};

// data starts at 36 + 8 + 8 = 52, and the picture's first pixel lies offset bytes beyond where
// data points.
struct LEAP_IMAGE
{
    LEAP_IMAGE_PROPERTIES properties;
    std::uint64_t matrix_version;
    void* distortion_matrix;
    void* data;
    std::uint32_t offset;
};

struct LEAP_IMAGE_EVENT
{
    LEAP_FRAME_HEADER info;
    LEAP_IMAGE image[2];
    void* calib;
};

struct LEAP_LOG_EVENT
{
    std::uint32_t severity;
    std::int64_t timestamp;
    const char* message;
};

struct LEAP_LOG_EVENTS
{
    std::uint32_t nEvents;
    LEAP_LOG_EVENT* events;
};

// 12 bytes when packed, where natural alignment would round it up to 16 and shift the status in
// LEAP_DEVICE_EVENT.
struct LEAP_DEVICE_REF
{
    void* handle;
    std::uint32_t id;
};

struct LEAP_DEVICE_EVENT
{
    std::uint32_t flags;
    LEAP_DEVICE_REF device;
    std::uint32_t status;
};

struct LEAP_DEVICE_FAILURE_EVENT
{
    std::uint32_t status;
    void* hDevice;
};

struct LEAP_POLICY_EVENT
{
    std::uint32_t reserved, current_policy;
};

// 5 bytes: the status is a one-byte bool, not a four-byte enumeration.
struct LEAP_CONFIG_CHANGE_EVENT
{
    std::uint32_t requestID;
    bool status;
};

// type tells which member of the union holds the value; the union takes the 8 bytes of its pointer
// whichever is set.
struct LEAP_VARIANT
{
    std::uint32_t type;

    union
    {
        bool boolValue;
        std::int32_t iValue;
        float fValue;
        const char* strValue;
    };
};

struct LEAP_CONFIG_RESPONSE_EVENT
{
    std::uint32_t requestID;
    LEAP_VARIANT value;
};

struct LEAP_POINT_MAPPING_CHANGE_EVENT
{
    std::int64_t frame_id, timestamp;
    std::uint32_t nPoints;
};

struct LEAP_HEAD_POSE_EVENT
{
    std::int64_t timestamp;
    LEAP_VECTOR head_position;
    LEAP_QUATERNION head_orientation;
    LEAP_VECTOR head_linear_velocity, head_angular_velocity;
};

// serial and serial_length belong to the caller, who provides the buffer and its size; the call
// writes back the length needed.
struct LEAP_DEVICE_INFO
{
    std::uint32_t size, status, caps, pid, baseline, serial_length;
    char* serial;
    float h_fov, v_fov;
    std::uint32_t range;
};

// 4 + 4 + 8 + 4 = 20 bytes, with device_id last, at 16.
struct LEAP_CONNECTION_MESSAGE
{
    std::uint32_t size, type;
    const void* pointer;
    std::uint32_t device_id;
};

#pragma pack(pop)

// The sizes of the tables, and the derived offsets they give for what the program reads.
static_assert (sizeof (LEAP_CONNECTION_MESSAGE) == 20 && sizeof (LEAP_DEVICE_REF) == 12 &&
               sizeof (LEAP_DEVICE_EVENT) == 20 && sizeof (LEAP_DEVICE_FAILURE_EVENT) == 12 &&
               sizeof (LEAP_DEVICE_INFO) == 44 && sizeof (LEAP_POLICY_EVENT) == 8 && sizeof (LEAP_FRAME_HEADER) == 24 &&
               sizeof (LEAP_TRACKING_EVENT) == 48 && sizeof (LEAP_HAND) == 1084 && sizeof (LEAP_PALM) == 80 &&
               sizeof (LEAP_DIGIT) == 184 && sizeof (LEAP_BONE) == 44 && sizeof (LEAP_VECTOR) == 12 &&
               sizeof (LEAP_QUATERNION) == 16 && sizeof (LEAP_LOG_EVENT) == 20 && sizeof (LEAP_LOG_EVENTS) == 12 &&
               sizeof (LEAP_CONFIG_RESPONSE_EVENT) == 16 && sizeof (LEAP_CONFIG_CHANGE_EVENT) == 5 &&
               sizeof (LEAP_VARIANT) == 12 && sizeof (LEAP_IMAGE_EVENT) == 160 && sizeof (LEAP_IMAGE) == 64 &&
               sizeof (LEAP_IMAGE_PROPERTIES) == 36 && sizeof (LEAP_POINT_MAPPING_CHANGE_EVENT) == 20 &&
               sizeof (LEAP_HEAD_POSE_EVENT) == 60);
// The palm starts at 40, so its own offsets follow from there: velocity 40 + 24 = 64, normal 40 +
// 36 = 76, orientation 40 + 64 = 104.
static_assert (offsetof (LEAP_HAND, palm.position) == 40 && offsetof (LEAP_HAND, palm.velocity) == 64 &&
               offsetof (LEAP_HAND, palm.normal) == 76 && offsetof (LEAP_HAND, palm.width) == 88 &&
               offsetof (LEAP_HAND, palm.direction) == 92 && offsetof (LEAP_HAND, palm.orientation) == 104 &&
               offsetof (LEAP_HAND, arm) == 1040);
// One joint deep in the nesting, at byte 776: past the palm, three fingers, the finger's id, two
// bones and one joint. It checks the strides of fingers and bones together.
static_assert (offsetof (LEAP_HAND, digits[3].bones[2].next_joint) == 120 + 184 * 3 + 4 + 44 * 2 + 12);
static_assert (offsetof (LEAP_TRACKING_EVENT, pHands) == 36 && offsetof (LEAP_DEVICE_EVENT, device.id) == 12 &&
               offsetof (LEAP_IMAGE_EVENT, image[1]) == 88 && offsetof (LEAP_IMAGE, data) == 52 &&
               offsetof (LEAP_IMAGE, offset) == 60 && offsetof (LEAP_CONNECTION_MESSAGE, device_id) == 16);
} // namespace leapc
