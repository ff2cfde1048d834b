// mesh2pac: a model of any format the model library reads, as a scene packet file for the
// scene tools: the model carried into the viewer's coordinates (framed, or seen as the command
// line says), its faces as polygon groups, its materials as Gouraud shaders, its lights or a
// default one, a camera whose near distance keeps the model in front of it, and on request a
// ground square under it for the shadows to fall on.
//
// The model is read whole (that is how the library reads); the scene is written one polygon
// group at a time.
#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "packet/packetLib.h"
#include "runtime/runtimeLib.h"
#include "scene/sceneLib.h"
#include "tools/mesh2pac/Groups.h"
#include "tools/mesh2pac/Model.h"
#include "tools/mesh2pac/View.h"
#include "tools/mesh2pac/importModel.h"
#include "tools/mesh2pac/materials.h"
#include "tools/mesh2pac/normals.h"
#include "tools/mesh2pac/sceneLights.h"

namespace {

constexpr ProgramInfo MESH2PAC = {
    .name = "mesh2pac", .kind = PROGRAM_32BIT, .version = VERSION_SCENE,
    .usage = "Usage:   mesh2pac [-e x y z] [-a x y z] [-u x y z] [-L dir|point x y z] [-g] inModelFile outPacFile\n",
    .required = 2, .files = {FILE_IN, FILE_OUT}};

// The ground square: its side is this many times the model's size (the bounding sphere's
// diameter). It is cut where it comes nearer the eye than this many near distances, so that
// it never reaches the near plane: no one sees it there, and the shadow volumes it casts
// stay clear of the plane.
constexpr double GROUND_SIZES = 3.0;
constexpr double GROUND_NEAR = 1.5;

// The option's next three values: a point or a vector of the model, each a float.
Vec3d pointValue() {
  double v[3];
  realOptions(3, -FLT_MAX, FLT_MAX, v);
  return {v[0], v[1], v[2]};
}

void failWrite(const char* name) {
  Error("mesh2pac: Error writing the output file '%s'\n", name);
  ourExit(EXIT_WRITE);
}

// The smallest depth (z) of a face corner in the viewer's coordinates.
double nearestDepth(const AccVector<Instance>& instances, uint32_t maxVerts, const Affine& toViewer) {
  double minZ = INFINITY;
  int64_t others = 0;
  VertexMarks marks;
  initMarks(marks, maxVerts);
  for (int32_t i = 0; i < instances.count; ++i) {
    const Instance& in = instances.items[i];
    const Affine a = compose(toViewer, in.world);
    forEachFaceVertex(
        in, marks,
        [&](unsigned v) {
          const double z = applyPoint(a, toVec(in.mesh->mVertices[v])).z;
          if (z < minZ) minZ = z;
        },
        &others);
  }
  freeMarks(marks);
  return minZ;
}

// The camera: the eye at the origin looking at the look-at point, y up, and the near distance.
int putViewCamera(Stream* out, const View& view, double near) {
  Camera* cam = takeObj(getDefaultCamera());
  cam->flags = 0;
  for (int k = 0; k < 3; ++k) cam->eye[k] = 0.0f;
  cam->lookAt[0] = cam->lookAt[1] = 0.0f;
  cam->lookAt[2] = static_cast<float>(length(view.at - view.eye));
  cam->up[0] = 0.0f;
  cam->up[1] = 1.0f;
  cam->up[2] = 0.0f;
  cam->near = static_cast<float>(near);
  const int r = putCameraPac(out, cam, 0, 0);
  dropObj(cam);
  return r;
}

// The ground square under the model, in the viewer's coordinates, its part nearer than zMin
// cut away; the corners (at most 5) in outline order counterclockwise about the up vector, or
// none.
int groundPolygon(const Bounds& b, const View& view, double zMin, Vec3d out[5]) {
  const Vec3d up = view.up;
  const Vec3d centre = b.centre + (b.bottom - dot(b.centre, up)) * up;
  // Square to the picture: one side along the viewer's x, as far as the up vector allows.
  const Vec3d right{view.toViewer.m[0][0], view.toViewer.m[0][1], view.toViewer.m[0][2]};
  const Vec3d a = unit(right - dot(right, up) * up);
  const Vec3d c = cross(up, a);
  const double h = GROUND_SIZES * b.radius;
  // Counterclockwise about up in the model's right-handed coordinates ...
  const Vec3d model[4] = {centre + h * a + h * c, centre - h * a + h * c, centre - h * a - h * c,
                          centre + h * a - h * c};
  // ... is clockwise in the viewer's: the order is reversed.
  Vec3d sq[4];
  for (int k = 0; k < 4; ++k) sq[k] = applyPoint(view.toViewer, model[3 - k]);
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    const Vec3d p = sq[k], q = sq[(k + 1) % 4];
    if (p.z >= zMin) out[n++] = p;
    if ((p.z >= zMin) != (q.z >= zMin)) {
      const double t = (zMin - p.z) / (q.z - p.z);
      out[n++] = p + t * (q - p);
    }
  }
  return n >= 3 ? n : 0;
}

void warnLeftOut(const GroupCounts& c) {
  if (c.pointsLines) Error("mesh2pac: %ld points and lines left out: only faces are converted\n", static_cast<long>(c.pointsLines));
  if (c.flat) Error("mesh2pac: %ld faces without area left out\n", static_cast<long>(c.flat));
  if (c.notFinite) Error("mesh2pac: %ld faces with a corner that is not a finite number left out\n", static_cast<long>(c.notFinite));
  if (c.tooLarge)
    Error("mesh2pac: %ld faces of more than %ld corners left out\n", static_cast<long>(c.tooLarge),
          static_cast<long>(CORNERS_MAX));
}

[[noreturn]] void noFaces(const char* name, int64_t pointsLines) {
  if (pointsLines)
    Error("mesh2pac: the model '%s' has no faces to convert, only points and lines (%ld)\n", name, static_cast<long>(pointsLines));
  else
    Error("mesh2pac: the model '%s' has no faces to convert\n", name);
  ourExit(EXIT_GEOMETRY);
}

}  // namespace

int main(int argc, char** argv) {
  startProgram(MESH2PAC, argc, argv);
  ViewRequest req;
  AccVector<LightRequest> lights;
  bool ground = false;
  while (char letter = nextOption()) {
    switch (letter) {
      case 'e':
        req.eye = pointValue();
        req.hasEye = true;
        break;
      case 'a':
        req.at = pointValue();
        req.hasAt = true;
        break;
      case 'u':
        req.up = pointValue();
        req.hasUp = true;
        if (!(length(req.up) > 0.0) || !std::isfinite(length(req.up))) {
          Error("mesh2pac: the up vector has no length\n");
          usage();
        }
        break;
      case 'L': {
        const char* kind = optionValue();
        const bool positional = strcmp(kind, "point") == 0;
        if (!positional && strcmp(kind, "dir") != 0) {
          Error("mesh2pac: '%s' is no kind of light: dir or point\n", kind);
          usage();
        }
        const Vec3d v = pointValue();
        if (!positional && !(length(v) > 0.0 && std::isfinite(length(v)))) {
          Error("mesh2pac: the direction of a light has no length\n");
          usage();
        }
        lights.push({positional, v}, 8);
        break;
      }
      case 'g':
        ground = true;
        break;
      default:
        unknownOption();
    }
  }
  const char* const* names = beginWork();

  Assimp::Importer importer;
  aiScene* scene = importModel(importer, names[0]);
  makeSmoothNormals(scene);
  AccVector<Instance> instances;
  const uint32_t maxVerts = collectInstances(scene, instances);
  const Bounds bounds = modelBounds(instances, maxVerts, requestedUp(req));
  if (bounds.corners == 0) noFaces(names[0], bounds.pointsLines);
  const View view = makeView(req, bounds);

  // The near plane halfway between the eye and the nearest corner; a model that reaches the
  // eye is cut there.
  const double minZ = nearestDepth(instances, maxVerts, view.toViewer);
  double near = 0.5 * minZ;
  if (!(minZ > 0.0)) {
    near = 1e-3 * (bounds.radius > 0.0 ? bounds.radius : 1.0);
    Error("mesh2pac: the model reaches the eye or behind it; what lies nearer than %g is not seen\n", near);
  }

  const int fd = creatFD(names[1], O_BINARY | PERM_RW);
  if (fd < 0) ourExit(EXIT_OPEN_OUT);
  Stream* out = takeObj(fOpenStream(fd, STREAM_BUFSIZE, STREAM_WRITE));
  if (!out) ourExit(EXIT_RESOURCE);
  if (putViewCamera(out, view, near) || putSceneLights(out, scene, view, lights)) failWrite(names[1]);

  AttrList* shaders = takeObj(modelShaders(scene, ground));
  Groups groups;
  beginGroups(groups, out, shaders, maxVerts);
  for (int32_t i = 0; i < instances.count; ++i) {
    const Instance& in = instances.items[i];
    if (addInstance(groups, in, view.toViewer, materialAttr(shaders, ground, in.mesh->mMaterialIndex)))
      failWrite(names[1]);
  }
  if (polygonsSoFar(groups) == 0) noFaces(names[0], 0);
  if (ground) {
    Vec3d corners[5];
    const int n = groundPolygon(bounds, view, GROUND_NEAR * near, corners);
    const Vec3d up = applyLinear(view.toViewer, view.up);
    if (n > 0 && addPolygon(groups, corners, n, up, static_cast<int16_t>(shaders->numAttrs - 1))) failWrite(names[1]);
  }
  if (endGroups(groups) || alignDstStream(out) || flushStream(out)) failWrite(names[1]);
  warnLeftOut(groups.counts);
  freeGroups(groups);
  dropObj(shaders);
  dropObj(out);
  if (fd != 1) close(fd);
  instances.release();
  lights.release();
  freeSceneState();
  delete scene;
  endProgram(EXIT_OK);
}
