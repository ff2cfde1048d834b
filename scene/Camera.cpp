// Cameras: defaults, overrides, the packet and the reader side's current camera.
#include "scene/Camera.h"

#include <cstring>

#include "runtime/Error.h"
#include "runtime/byteOrder.h"
#include "scene/LastWritten.h"
#include "scene/PayloadIO.h"

namespace {

// Moves cameras between their packet and memory and holds the one in force on the reader side.
// initGetCAM puts the default camera in place, so getCurrCAM has something to return before the
// first packet arrives. Each camera read then replaces the current one, has the override laid over
// it and goes to the handler. The current and override slots each hold a reference, exchanged
// through rebind.
CameraHandler camHandler = nullptr;
Camera* currCam = nullptr;
Camera* overrideCam = nullptr;

void freeCameraMth(Object* obj) { freeCamera(static_cast<Camera*>(obj)); }

void setVec(float* v, float x, float y, float z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// The floats from offset 12 to 63 in order: eye, lookAt, up, projValue, valueA, near, valueB.
float* floatField(Camera* c, int k) {
  // Field k stands at image offset 12 + 4 * k: k = 4 is lookAt[1] at 28, k = 10 is valueA at 52.
  // Reader and writer both go through this mapping, so changing its order changes the file layout.
  if (k < 9) return k < 3 ? &c->eye[k] : k < 6 ? &c->lookAt[k - 3] : &c->up[k - 6];
  float* rest[] = {&c->projValue, &c->valueA, &c->near, &c->valueB};
  return rest[k - 9];
}
constexpr int CAM_FLOATS = 13;

void applyOverride(Camera* cam) {
  if (overrideCam) changeCamera(cam, overrideCam);
}

}  // namespace

Camera* newCamera() {
  Camera* c = static_cast<Camera*>(newObject(sizeof(Camera)));
  c->freeMth = freeCameraMth;
  c->type = 0;
  c->flags = 0;
  for (int k = 0; k < CAM_FLOATS; ++k) *floatField(c, k) = 0.0f;
  memset(c->rest, 0, sizeof c->rest);
  return c;
}

void freeCamera(Camera* cam) { freeObject(cam); }

Camera* getDefaultCamera() {
  Camera* c = newCamera();
  c->type = 2;
  c->flags = CAM_LOOKDIR;
  setVec(c->eye, 0.0f, 0.0f, -16384.0f);
  setVec(c->lookAt, 0.0f, 0.0f, 1.0f);
  setVec(c->up, 0.0f, 1.0f, 0.0f);
  c->projValue = 2.0f;
  c->valueA = 16384.0f;
  c->near = 384.0f;
  c->valueB = 48384.0f;
  return c;
}

void changeCamera(Camera* cam, const Camera* o) {
  // The override's flags act as a selector: a field whose give bit is clear keeps the camera's own
  // value.
  const uint16_t give = o->flags;
  if (give & CAM_GIVE_EYE) {
    memcpy(cam->eye, o->eye, sizeof cam->eye);
    cam->flags &= ~(CAM_ORIENTVALID | CAM_POSVALID);
  }
  if (give & CAM_GIVE_LOOKAT) {
    memcpy(cam->lookAt, o->lookAt, sizeof cam->lookAt);
    cam->flags &= ~(CAM_ORIENTVALID | CAM_POSVALID);
    // CAM_LOOKDIR is replaced together with lookAt, since it says how to read the three floats; an
    // override without the bit turns a direction back into a point.
    cam->flags = static_cast<uint16_t>((cam->flags & ~CAM_LOOKDIR) | (give & CAM_LOOKDIR));
  }
  if (give & CAM_GIVE_UP) {
    memcpy(cam->up, o->up, sizeof cam->up);
    cam->flags &= ~CAM_ORIENTVALID;
  }
  if (give & CAM_GIVE_PROJ) {
    cam->projValue = o->projValue;
    cam->flags &= ~CAM_PROJVALID;
    // The kind follows the new value: 2.0 gives type 2, while 0.0 or a negative value gives type
    // 1.
    cam->type = cam->projValue > 0.0f ? 2 : 1;
  }
  if (give & CAM_GIVE_VALUEA) cam->valueA = o->valueA;
  if (give & CAM_GIVE_NEAR) cam->near = o->near;
  if (give & CAM_GIVE_VALUEB) cam->valueB = o->valueB;
}

Camera* getCamera(Stream* in, int32_t numBytes) {
  scene::PayloadReader rd(in, "getCamera", "camera", numBytes);
  uint8_t img[CAMERA_SIZE];
  if (!rd.image(img, sizeof img) || !rd.size(CAMERA_SIZE)) return nullptr;
  Camera* c = newCamera();
  c->type = getLE16s(img + 8);
  c->flags = getLE16(img + 10);
  for (int k = 0; k < CAM_FLOATS; ++k) *floatField(c, k) = getLEf32(img + 12 + 4 * k);
  memcpy(c->rest, img + 64, sizeof c->rest);
  return c;
}

int putCameraPac(Stream* out, Camera* cam, int minor, int value) {
  uint8_t img[CAMERA_SIZE] = {};
  putLE16s(img + 8, cam->type);
  putLE16(img + 10, cam->flags);
  for (int k = 0; k < CAM_FLOATS; ++k) putLEf32(img + 12 + 4 * k, *floatField(cam, k));
  memcpy(img + 64, cam->rest, sizeof cam->rest);
  return scene::putImage(out, "putCameraPac", makeTag(PAC_CAMERA, minor, value), CAMERA_SIZE, img, sizeof img);
}

int putCAMPac(Camera* cam, Stream* out, PacketHeader* hdr, void*) {
  return out ? putCameraPac(out, cam, hdr->tag.minor, hdr->tag.value) : 0;
}

void initGetCAM(CameraHandler handler, Camera* override) {
  camHandler = handler;
  scene::rebind(currCam, getDefaultCamera());
  // The override has to be in its slot before applyOverride looks there; without one the default
  // camera stays as built.
  scene::rebind(overrideCam, override);
  applyOverride(currCam);
}

int getCAMPac(Stream* in, Stream* out, PacketHeader* hdr, void* arg) {
  Camera* c = getCamera(in, hdr->numBytes);
  // A failed read returns before the slot is touched, so the former camera stays current.
  if (!c) return 1;
  scene::rebind(currCam, c);
  // The override is written into the camera itself, so a handler that passes it to putCAMPac
  // writes the overridden values.
  applyOverride(currCam);
  return camHandler ? camHandler(currCam, out, hdr, arg) : 0;
}

Camera* getCurrCAM() {
  if (!currCam) {
    Error("getCurrCAM: no camera!\n");
    ourExit(EXIT_NOCAMERA);
  }
  return currCam;
}

void freeGetCAM() {
  // From here on getCurrCAM ends the run until a camera is read or initGetCAM is called again.
  scene::rebind(currCam, static_cast<Camera*>(nullptr));
  scene::rebind(overrideCam, static_cast<Camera*>(nullptr));
}
