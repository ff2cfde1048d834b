// Where the model is seen from: the eye, the look-at point and the up vector in the model's
// coordinates, given or framed, and the map that carries the model into the viewer's
// coordinates (the eye at the origin looking along +z, y up, x to the right).
//
// The model's coordinates are right-handed (those of the model library); the viewer's are the
// left-handed frame of the scene tools. The map between them turns the model so that what lies
// to the right of the line of sight, seen upright, gets a larger x: the picture is never a
// mirror image of the model. It reverses the sense of turn, so the writer reverses the order
// of each face's corners (Groups.h).
#pragma once

#include <cstdint>

#include "runtime/AccVector.h"
#include "tools/mesh2pac/Affine.h"
#include "tools/mesh2pac/Model.h"

// The command line's view; what is not given is framed.
struct ViewRequest {
  bool hasEye = false, hasAt = false, hasUp = false;
  Vec3d eye{0, 0, 0}, at{0, 0, 0}, up{0, 1, 0};
};

// The extent of the model's face corners, in the model's coordinates.
struct Bounds {
  int64_t corners = 0;         // face corners with finite coordinates
  int64_t pointsLines = 0;     // faces of 1 or 2 corners
  Vec3d centre{0, 0, 0};       // the middle of their box
  double radius = 0;           // the largest distance of one from the centre
  double bottom = 0;           // the smallest height of one along the up vector
};

// The bounds of every instance's face corners; up is the unit up vector, maxVerts the most
// vertices of a mesh.
Bounds modelBounds(const AccVector<Instance>& instances, uint32_t maxVerts, Vec3d up);

struct View {
  Vec3d eye, at, up;  // in the model's coordinates; up of unit length
  Affine toViewer;    // the model's coordinates to the viewer's
};

// The view of the request, the rest framed: the look-at point is the centre of the bounds, the
// up vector +y, the eye in front of the model (on its +z side, turned with the up vector) and
// 20 degrees above, at the distance where the bounding sphere just fills the height of
// pac2pic's default picture (640 x 480 over 60 degrees across, the narrower of its two fields).
// An eye at the look-at point, or an up vector along the line of sight, ends the run (91).
View makeView(const ViewRequest& req, const Bounds& b);

// The up vector of the request, of unit length.
Vec3d requestedUp(const ViewRequest& req);
