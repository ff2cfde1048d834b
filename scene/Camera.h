// Cameras: the viewing setup of a scene (eye, look-at point or direction, up vector, projection
// value and three distances, one of them the near distance), carried through a program as the
// whole 164-byte image. A default camera is current until the input brings one; an override
// camera's given fields replace those of every camera that becomes current. Packet: major 6.
#pragma once

#include <cstdint>

#include "packet/Packet.h"
#include "packet/Stream.h"
#include "runtime/Object.h"

constexpr uint32_t CAMERA_SIZE = 164;
constexpr uint32_t CAMERA_REST_SIZE = 100;

// Camera flags.
enum : uint16_t {
  CAM_LOOKDIR = 0x0001,      // lookAt is a direction, not a point
  CAM_PROJVALID = 0x0002,    // derived projection data valid; cleared when projValue changes
  CAM_ORIENTVALID = 0x0004,  // derived orientation data valid; cleared when eye, lookAt or up change
  CAM_POSVALID = 0x0008,     // derived position data valid; cleared when eye or lookAt change
  CAM_GIVE_EYE = 0x0010,     // in an override camera: the fields given
  CAM_GIVE_LOOKAT = 0x0020,  //   lookAt, with CAM_LOOKDIR
  CAM_GIVE_UP = 0x0040,
  CAM_GIVE_PROJ = 0x0080,
  CAM_GIVE_VALUEA = 0x0100,
  CAM_GIVE_NEAR = 0x0200,
  CAM_GIVE_VALUEB = 0x0400
};

struct Camera : Object {           // freeMth is freeCamera
  int16_t type;                    // projection kind: 2 when projValue is above 0, else 1
  uint16_t flags;                  // CAM_* bits
  float eye[3];                    // eye point
  float lookAt[3];                 // look-at point, or direction with CAM_LOOKDIR
  float up[3];                     // up vector
  float projValue;                 // projection value
  float valueA;                    // distance value
  float near;                      // near distance
  float valueB;                    // distance value
  uint8_t rest[CAMERA_REST_SIZE];  // zero in a new camera, carried unchanged
};

// A new camera with every field zero.
Camera* newCamera();
void freeCamera(Camera* cam);
// A new camera with the defaults: type 2, flags 1, eye (0, 0, -16384), lookAt (0, 0, 1), up
// (0, 1, 0), projValue 2, valueA 16384, near 384, valueB 48384.
Camera* getDefaultCamera();
// Applies the fields the override's CAM_GIVE_* bits give, clearing the derived-data bits they
// make stale; the give bits themselves are not copied.
void changeCamera(Camera* cam, const Camera* override);

// Reads a camera payload of numBytes bytes (164); a new camera, or null after a message.
Camera* getCamera(Stream* in, int32_t numBytes);
// Writes the packet: header (major 6, 164 bytes) and the record, its object slots zero; the
// STREAM_ERROR bit.
int putCameraPac(Stream* out, Camera* cam, int minor, int value);
// Handler-shaped writer: the camera with the minor and value of its packet; 0 without output.
int putCAMPac(Camera* cam, Stream* out, PacketHeader* hdr, void* arg);

// The reader side: the current camera (the default camera after initGetCAM), the override
// camera (or null), and a handler called with each camera read, the override applied.
typedef int (*CameraHandler)(Camera* cam, Stream* out, PacketHeader* hdr, void* arg);
void initGetCAM(CameraHandler handler, Camera* override);
// The action for major 6; 1 when the camera cannot be read, else the handler's result.
int getCAMPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg);
// The current camera; none ends the run (56) after "getCurrCAM: no camera!\n".
Camera* getCurrCAM();
// Releases the current camera and the override.
void freeGetCAM();
