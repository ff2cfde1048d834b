// A scene packet file as a POV-Ray scene, for timing pac2pic against a ray tracer on the same
// picture: pac2pic's camera (the eye at the origin looking along +z, y up, a horizontal field of
// view onto the picture's width), its lights (colour times intensity; a directional light as a
// parallel light from far away), and every ordinary polygon with its shader's colour and
// coefficients under the same ambient light. The ray tracer's point and parallel lights cast
// hard shadows of every polygon; shadow polygons in the input are left out.
//
// Each polygon list becomes one mesh2: each point (a position with its normal) once, each polygon
// a fan of triangles over them. A point's normal is its vertex normal where the list has them,
// the surface is Gouraud-shaded and the polygon's vertex normals do not all lie along its face's
// normal, else the face's; a list whose polygons all shade as their faces gets no normals.
//
//   pac2pov in.pac out.pov [fov [ambient]]       (defaults 60 and 1, as pac2pic's)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render/lights.h"
#include "render/surface.h"
#include "runtime/runtimeLib.h"
#include "scene/readScene.h"
#include "scene/sceneLib.h"

namespace {

struct Run {
  FILE* out;
  double ambient;
  bool lightsWritten;
};

void writeLights(Run& run) {
  LightSet set{};
  takeLights(set, getCurrLL());
  for (int i = 0; i < set.count; ++i) {
    const Light& l = set.lights[i];
    const double* c = l.rgb;
    if (l.positional) {
      fprintf(run.out, "light_source { <%.9g, %.9g, %.9g> color rgb <%.9g, %.9g, %.9g> }\n", l.v[0], l.v[1], l.v[2],
              c[0], c[1], c[2]);
    } else {
      // Far beyond the scene along the direction toward the light.
      fprintf(run.out,
              "light_source { <%.9g, %.9g, %.9g> * 1e7 color rgb <%.9g, %.9g, %.9g> parallel point_at <0, 0, 0> }\n",
              l.v[0], l.v[1], l.v[2], c[0], c[1], c[2]);
    }
  }
  run.lightsWritten = true;
}

// The list's points, each position (and normal) written once, as POV-Ray's indices.
struct Points {
  struct Key {
    double v[6];
    bool operator==(const Key& o) const { return memcmp(v, o.v, sizeof v) == 0; }
  };
  struct Hash {
    size_t operator()(const Key& k) const {
      size_t h = 0;
      for (double d : k.v) {
        uint64_t bits;
        memcpy(&bits, &d, sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
      }
      return h ^ (h >> 29);
    }
  };
  std::unordered_map<Key, int, Hash> index;
  std::vector<Key> points;
  int at(const Key& k) {
    auto [it, added] = index.emplace(k, static_cast<int>(points.size()));
    if (added) points.push_back(k);
    return it->second;
  }
};

// Whether the normals of the n vertices v all point along the face normal, or the other way.
bool alongFace(const VertList* vl, const int* v, int n, const Vec3d& face) {
  const double fl = std::sqrt(face.x * face.x + face.y * face.y + face.z * face.z);
  for (int k = 0; k < n; ++k) {
    const Vec3d d = vertNormalAt(vl, v[k]);
    const double dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const double cross[3] = {d.y * face.z - d.z * face.y, d.z * face.x - d.x * face.z, d.x * face.y - d.y * face.x};
    const double c = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    if (!(c <= 1e-6 * fl * dl)) return false;
  }
  return true;
}

int polygonList(PolyList* pl, Stream*, PacketHeader*, void* arg) {
  Run& run = *static_cast<Run*>(arg);
  takeObj(pl);
  if (!run.lightsWritten) writeLights(run);
  const VertList* vl = pl->vertList;
  requireVertices(vl, VERT_POS_VARS, "a polygon list");
  const bool normals = vl->numVars >= VERT_VARS;
  const int16_t* nums = pl->type == PL_INDEXED ? static_cast<IndexPolys*>(pl)->vertNums : nullptr;

  // The list's surfaces, one texture each, and its polygons.
  std::vector<Surface> surfaces;
  std::vector<int> attrOf;  // attribute index of each texture
  struct Poly {
    int texture, first, n;  // its vertices: verts[first] on
    Vec3d face;
    bool smooth;
  };
  std::vector<Poly> polys;
  std::vector<int> verts;
  bool anySmooth = false;
  for (int i = 0; i < pl->numPolys; ++i) {
    const PolyDesc& p = pl->polys[i];
    const Surface s = surfaceOf(pl, p.attrIdx);
    if (s.shadow || p.numVerts < 3) continue;
    int t = 0;
    while (t < static_cast<int>(attrOf.size()) && attrOf[t] != p.attrIdx) ++t;
    if (t == static_cast<int>(attrOf.size())) {
      attrOf.push_back(p.attrIdx);
      surfaces.push_back(s);
    }
    auto vert = [&](int k) { return nums ? nums[p.firstVert + k] : p.firstVert + k; };
    int n = p.numVerts;
    // A closed polygon repeats its first vertex.
    const Vec3d a = vertPosAt(vl, vert(0)), last = vertPosAt(vl, vert(n - 1));
    if (a.x == last.x && a.y == last.y && a.z == last.z) --n;
    if (n < 3) continue;
    const Vec3d b = vertPosAt(vl, vert(1)), c = vertPosAt(vl, vert(2));
    const Vec3d u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    Poly poly{t, static_cast<int>(verts.size()), n,
              Vec3d{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x}, false};
    for (int k = 0; k < n; ++k) verts.push_back(vert(k));
    // Vertex normals along the face's normal shade as the face does.
    poly.smooth = normals && !s.flat && !alongFace(vl, verts.data() + poly.first, n, poly.face);
    anySmooth = anySmooth || poly.smooth;
    polys.push_back(poly);
  }
  if (polys.empty()) {
    dropObj(pl);
    return 0;
  }

  // The points, and each polygon a fan of triangles over them. When no polygon is smooth the
  // points are the positions alone; else a point carries the normal its polygon shades with.
  struct Face {
    int a, b, c, texture;
  };
  std::vector<Face> faces;
  Points points;
  for (const Poly& poly : polys) {
    auto point = [&](int k) {
      const int v = verts[static_cast<size_t>(poly.first + k)];
      const Vec3d pos = vertPosAt(vl, v);
      Vec3d nrm{0, 0, 0};
      if (anySmooth) {
        nrm = poly.smooth ? vertNormalAt(vl, v) : poly.face;
        // A normal of no length would stop the parser; any direction does for it.
        if (!(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z > 0.0)) nrm = Vec3d{0, 1, 0};
      }
      return points.at(Points::Key{{pos.x, pos.y, pos.z, nrm.x, nrm.y, nrm.z}});
    };
    const int p0 = point(0);
    int prev = point(1);
    for (int k = 2; k < poly.n; ++k) {
      const int next = point(k);
      faces.push_back(Face{p0, prev, next, poly.texture});
      prev = next;
    }
  }

  FILE* f = run.out;
  const int np = static_cast<int>(points.points.size());
  fprintf(f, "mesh2 {\n  vertex_vectors { %d", np);
  for (const Points::Key& k : points.points) fprintf(f, ",\n    <%.9g, %.9g, %.9g>", k.v[0], k.v[1], k.v[2]);
  if (anySmooth) {
    fprintf(f, " }\n  normal_vectors { %d", np);
    for (const Points::Key& k : points.points) fprintf(f, ",\n    <%.9g, %.9g, %.9g>", k.v[3], k.v[4], k.v[5]);
  }
  fprintf(f, " }\n  texture_list { %d", static_cast<int>(surfaces.size()));
  for (const Surface& s : surfaces)
    fprintf(f,
            ",\n    texture { pigment { rgb <%.9g, %.9g, %.9g> } finish { ambient %.9g diffuse %.9g phong %.9g "
            "phong_size %.9g } }",
            s.rgb[0] / 255, s.rgb[1] / 255, s.rgb[2] / 255, s.ka * run.ambient, s.kd, s.ks, s.sp > 0 ? s.sp : 1.0);
  fprintf(f, " }\n  face_indices { %d", static_cast<int>(faces.size()));
  for (const Face& face : faces) fprintf(f, ",\n    <%d, %d, %d>, %d", face.a, face.b, face.c, face.texture);
  fprintf(f, " }\n}\n");
  dropObj(pl);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    fprintf(stderr, "usage: pac2pov in.pac out.pov [fov [ambient]]\n");
    return 90;
  }
  setProgram(PROGRAM_32BIT, nullptr);
  const double fov = argc > 3 ? atof(argv[3]) : 60.0;
  Run run{nullptr, argc > 4 ? atof(argv[4]) : 1.0, false};
  run.out = fopen(argv[2], "w");
  if (!run.out) {
    fprintf(stderr, "pac2pov: cannot create %s\n", argv[2]);
    return 11;
  }
  fprintf(run.out,
          "#version 3.7;\n"
          "global_settings { assumed_gamma 1.0 ambient_light rgb <1, 1, 1> }\n"
          "background { rgb <0, 0, 0> }\n"
          "camera { perspective location <0, 0, 0> direction <0, 0, 1> up <0, 1, 0>\n"
          "         right <image_width / image_height, 0, 0> angle %.9g }\n",
          fov);
  if (readSceneFile(argv[1], polygonList, &run) != SCENE_READ) {
    fprintf(stderr, "pac2pov: the scene cannot be read\n");
    return 13;
  }
  if (!run.lightsWritten) writeLights(run);
  if (fclose(run.out) != 0) {
    fprintf(stderr, "pac2pov: cannot write %s\n", argv[2]);
    return 14;
  }
  return 0;
}
