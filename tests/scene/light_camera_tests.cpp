// Light lists, cameras and bump counts: defaults, the reader states with user lists and
// override cameras, compression of light attributes, and the ready-made writers.
#include "tests/scene/SceneTest.h"

namespace {

using Lights_ = SceneTest;

TEST_F(Lights_, DefaultListWritesAsThreePackets) {
  // putLLPac writes the attribute and vertex lists bound to the light list ahead of it, so both of
  // their writers are set up first and freed at the end.
  initPutAL();
  initPutVL();
  auto ll = hold(getDefaultLightList());
  PacketOut out;
  ASSERT_EQ(putLLPac(out.s, ll.get(), 0, 0), 0);
  std::vector<ReadPacket> p = out.packets();
  ASSERT_EQ(p.size(), 3u);
  // One light attribute gives 58 + 18 bytes, one vertex of six floats 74 + 24, and one light 58 +
  // 12.
  EXPECT_EQ(describePackets(p), "M=9 m=0 v=0 n=76\nM=10 m=0 v=0 n=98\nM=7 m=0 v=0 n=70\n");
  EXPECT_EQ(readDescs(p[0].payload),
            (std::vector<std::string>{descBytes(LightAttr{.color = {255, 255, 255, 0}, .flags = 1})}));
  EXPECT_EQ(p[1].payload, vertListPayload({.values = {0, 0, 1, 1, 0, -1}}));
  EXPECT_EQ(p[2].payload, lightListPayload({.lights = {{0, 0, 0}}}));
  freePutAL();
  freePutVL();
}

TEST_F(Lights_, LightAttrDescriptor) {
  const uint8_t color[4] = {10, 20, 30, 40};
  AttrDesc* d = newLightAttrDesc(color, 0.5f, -1);
  // Compares the descriptor's raw bytes: a head of 10, 4 of color and 4 of intensity. The flags
  // value 1 is not among the arguments; newLightAttrDesc sets it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 18),
            descBytes(LightAttr{.color = {10, 20, 30, 40}, .intensity = 0.5f, .link = -1, .flags = 1}));
  freeBytes(d);
  EXPECT_EQ(errOf([] { EXPECT_EQ(newLightList(-1, 0, 0), nullptr); }), "newLightList: illegal numLights (-1)\n");
}

// Counts the calls of countLights. It is a global, so a test has to reset it before its first
// walk.
int lightsSeen = 0;
int countLights(LightList* ll, Stream* out, PacketHeader* hdr, void* arg) {
  ++lightsSeen;
  return putLLAct(ll, out, hdr, arg);
}

TEST_F(Lights_, ReadListsReplaceTheCurrentOneUnlessTheUserGaveOne) {
  SceneBuilder b;
  b.attrs({LightAttr{.color = {1, 2, 3, 4}}}).verts({.values = vertex6({5, 6, 7}, {0, 0, 0})});
  // Minor 4 and value 9 belong to the light packet alone. The handler passes its header on, so the
  // value 9 shows up on the attribute and vertex packets written with it, while their minor stays
  // 0.
  b.lights({.lights = {{1, 0, 0}}}, 4, 9);
  lightsSeen = 0;
  initGetLL(countLights, nullptr);
  EXPECT_EQ(getCurrLL()->lights[0].vertIdx, 0);  // the default list
  initGetAL(nullptr);
  initGetVL(nullptr);
  putAllAL();
  putAllVL();
  Walk w = walk(b.bytes(), SCENE_ACTIONS);
  EXPECT_EQ(w.result, 0) << w.err;
  EXPECT_EQ(lightsSeen, 1);
  EXPECT_EQ(getCurrLL()->lights[0].flags, 1);
  // Written again by the handler, with the minor and value of its packet.
  EXPECT_EQ(describePackets(w.out), "M=9 m=0 v=9 n=76\nM=10 m=0 v=9 n=98\nM=7 m=4 v=9 n=70\n");

  auto user = hold(newLightList(0, 0, 0));
  // A list given by the user stays current: the same file no longer reaches the handler.
  // lightsSeen is not reset in between, so a 1 after the second walk means no further call.
  initGetLL(countLights, user.get());
  w = walk(b.bytes(), SCENE_ACTIONS);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(lightsSeen, 1);
  EXPECT_EQ(getCurrLL(), user.get());
  EXPECT_TRUE(w.out.empty());
  freeGetLL();
  // EXPECT_EXIT runs the call in a child process, so the exit with code 57 does not end the test
  // program.
  EXPECT_EXIT(getCurrLL(), testing::ExitedWithCode(57), "^getCurrLL: No LightList!\n$");
}

TEST_F(Lights_, BindingNeedsBothLists) {
  SceneBuilder b;
  b.attrs({LightAttr{}}).lights({.lights = {{0, 0, 0}}});
  initGetLL(nullptr, nullptr);
  EXPECT_EQ(walk(b.bytes(), SCENE_ACTIONS).err, "bindListsToLL: NULL vertex list\n");
}

TEST_F(Lights_, CompressionFollowsTheLights) {
  auto ll = hold(newLightList(2, 0, 0));
  PacketIn in(packet(9, 0, 0,
                     attrListPayload({LightAttr{.color = {1, 0, 0, 0}}, LightAttr{.color = {2, 0, 0, 0}},
                                      LightAttr{.color = {3, 0, 0, 0}, .link = 3}, Shader{.link = 2}})));
  auto al = hold(getAttrList(in.s, in.hdr.numBytes));
  // An empty vertex list is enough here. It is needed because binding refuses a null one, and
  // compression deals with attributes only.
  auto vl = hold(newVertList(0, 6, 4, VL_FLOAT, 0));
  ASSERT_EQ(bindListsToLL(ll.get(), al.get(), vl.get()), 0);
  ll->lights[0] = LightDesc{0, 1, 0, 0, 1, 0};
  // The fourth field is attrIdx. Light 0 uses attribute 0 and light 1 uses 2, which links to 3;
  // nothing reaches attribute 1. Attributes 0, 2 and 3 become 0, 1 and 2, so light 1 moves to
  // index 1 and its descriptor's link from 3 to 2.
  ll->lights[1] = LightDesc{0, 1, 0, 2, 1, 0};
  ASSERT_EQ(compressLLAL(ll.get(), 1), 0);  // 2 and 3 link to each other: the chain ends
  EXPECT_EQ(ll->attrList->numAttrs, 3);
  EXPECT_EQ(ll->lights[1].attrIdx, 1);
  EXPECT_EQ(ladColor(ll->attrList->entries[1].desc)[0], 3);
  EXPECT_EQ(descLink(ll->attrList->entries[1].desc), 2);

  // A facet index in a light's chain ends the chain after the lookup's message.
  ll->lights[1].attrIdx = -2;
  EXPECT_EQ(errOf([&] { EXPECT_EQ(compressLLAL(ll.get(), 1), 0); }), "getDescByIndex: bad facetArray link\n");
  // Light 0 still uses attribute 0, which is all that remains. The index -2 leads nowhere, so it
  // is left as it was.
  EXPECT_EQ(ll->attrList->numAttrs, 1);
  EXPECT_EQ(ll->lights[1].attrIdx, -2);
}

TEST_F(Lights_, CompressingWriter) {
  SceneBuilder b;
  b.attrs({LightAttr{.color = {1, 0, 0, 0}}, LightAttr{.color = {2, 0, 0, 0}}});
  // The light uses attribute 1. Compression drops attribute 0, so the file gets the one descriptor
  // with color 2, and the light's index becomes 0.
  b.verts({.values = vertex6({1, 1, 1}, {0, 0, 0})}).lights({.lights = {{1, 1, 0}}});
  auto putComp = [](LightList* ll, Stream* out, PacketHeader* hdr, void* arg) {
    return putCompLLAct(ll, out, hdr, arg);
  };
  initGetLL(putComp, nullptr);
  putAllAL();
  putAllVL();
  Walk w = walk(b.bytes(), SCENE_ACTIONS);
  ASSERT_EQ(w.out.size(), 3u);
  EXPECT_EQ(readDescs(w.out[0].payload), (std::vector<std::string>{descBytes(LightAttr{.color = {2, 0, 0, 0}})}));
  EXPECT_EQ(readLights(w.out[2].payload).lights.at(0).attrIdx, 0);
  // Without an output stream the handlers write nothing.
  PacketHeader hdr{makeTag(7, 0, 0), 0};
  EXPECT_EQ(putLLAct(getCurrLL(), nullptr, &hdr, nullptr), 0);
  PacketOut out;
  EXPECT_EQ(putCurrLL(out.s, 2, 3, 1), 0);
  EXPECT_EQ(describePackets(out.packets()), "M=9 m=0 v=3 n=76\nM=10 m=0 v=3 n=98\nM=7 m=2 v=3 n=70\n");
}

TEST_F(Lights_, LightVertexOutsideItsList) {
  SceneBuilder b;
  // Light 1 asks for vertex 1 of a list with one vertex, where only index 0 exists. Light 0 passes
  // the check, so the message names light 1.
  b.attrs({LightAttr{}}).verts({.values = vertex6({1, 1, 1}, {0, 0, 0})}).lights({.lights = {{0, 0, 0}, {0, 0, 1}}});
  initGetLL(nullptr, nullptr);
  Walk w = walk(b.bytes(), SCENE_ACTIONS);
  EXPECT_EQ(w.result, 1);
  // The light list's header follows packets of 84 and 106 bytes.
  EXPECT_EQ(w.err, "getLLPac: damaged light list packet at offset 190: light 1 takes vertex 1, of 1\n");
}

struct Override {
  const char* name;
  Cam given;   // the override camera
  Cam read;    // the camera in the file
  Cam expect;  // the current camera after reading it
};

class CameraOverride : public SceneTest, public testing::WithParamInterface<Override> {};

// Goes through a payload and the reader, so an override camera is built the same way as one from a
// file. The caller has to hold the result.
Camera* cameraOf(const Cam& c) {
  PacketIn in(packet(6, 0, 0, cameraPayload(c)));
  return getCamera(in.s, in.hdr.numBytes);
}

TEST_P(CameraOverride, GivenFieldsReplaceTheCamerasRead) {
  const Override& o = GetParam();
  auto over = hold(cameraOf(o.given));
  Camera* seenCam = nullptr;
  // A lambda without captures can serve as a plain function pointer, so seenCam is reached through
  // arg, which walk passes on to the handler.
  auto record = [](Camera* c, Stream* out, PacketHeader* hdr, void* arg) {
    *static_cast<Camera**>(arg) = c;
    return putCAMPac(c, out, hdr, arg);
  };
  initGetCAM(record, over.get());
  Walk w = walk(packetFileBytes({packet(6, 3, 4, cameraPayload(o.read))}), SCENE_ACTIONS, &seenCam);
  EXPECT_EQ(w.result, 0) << w.err;
  EXPECT_EQ(seenCam, getCurrCAM());
  ASSERT_EQ(w.out.size(), 1u);
  EXPECT_EQ(describePackets(w.out), "M=6 m=3 v=4 n=164\n");
  EXPECT_EQ(w.out[0].payload, cameraPayload(o.expect));
}

const std::string REST = patternBytes(100, 3);

// An override field counts only if its bit is set in the override's flags: Nothing sets eye and
// near without bits, and the camera comes back unchanged. Some fields also change the camera read:
// a projValue above 0 makes its type 2, and 0 or less makes it 1. ProjZero turns flags 0xf into
// 0xd, LookAtPoint into 0x2 and EyeAndUp into 0x3.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraOverride,
    testing::Values(
        Override{"Near",
                 {.flags = 0x200, .near = 100},
                 {.flags = 0xe, .eye = {1, 2, 3}, .rest = REST, .head = "abcd"},
                 {.flags = 0xe, .eye = {1, 2, 3}, .near = 100, .rest = REST}},
        Override{"ProjZero",
                 {.flags = 0x80, .projValue = 0},
                 {.type = 2, .flags = 0xf},
                 {.type = 1, .flags = 0xd, .projValue = 0}},
        Override{"ProjNegative", {.flags = 0x80, .projValue = -3}, {.type = 2}, {.type = 1, .projValue = -3}},
        Override{"ProjPositive", {.flags = 0x80, .projValue = 0.5f}, {.type = 1}, {.type = 2, .projValue = 0.5f}},
        Override{
            "LookAtPoint", {.flags = 0x20, .lookAt = {4, 5, 6}}, {.flags = 0xf}, {.flags = 0x2, .lookAt = {4, 5, 6}}},
        Override{"EyeAndUp",
                 {.flags = 0x51, .eye = {7, 8, 9}, .up = {1, 0, 0}},
                 {.flags = 0xf},
                 {.flags = 0x3, .eye = {7, 8, 9}, .up = {1, 0, 0}}},
        Override{"Distances", {.flags = 0x500, .valueA = 1, .valueB = 2}, {}, {.valueA = 1, .valueB = 2}},
        Override{"Nothing", {.flags = 0, .eye = {9, 9, 9}, .near = 1}, {.rest = REST}, {.rest = REST}}),
    [](const testing::TestParamInfo<Override>& i) { return std::string(i.param.name); });

using Cameras = SceneTest;

TEST_F(Cameras, DefaultCurrentAndTheOverrideAppliedToIt) {
  auto over = hold(newCamera());
  over->flags = CAM_GIVE_NEAR;
  over->near = 100;
  // No camera is read here, so the override has to reach the default camera: near becomes 100
  // while valueB and flags keep their defaults.
  initGetCAM(nullptr, over.get());
  Camera* c = getCurrCAM();
  EXPECT_EQ(c->near, 100);
  EXPECT_EQ(c->valueB, 48384);
  EXPECT_EQ(c->flags, 1);
  freeGetCAM();
  // The one reference left is the test's own holder; freeGetCAM has let go of the one initGetCAM
  // took.
  EXPECT_EQ(over->refKnt, 1);
  EXPECT_EXIT(getCurrCAM(), testing::ExitedWithCode(56), "^getCurrCAM: no camera!\n$");
}

TEST_F(Cameras, BumpCounts) {
  PacketIn in(packet(15, 2, -5, bumpPayload({9, 8, 7, 6})));
  auto bc = hold(getBumpCntPac(in.s, in.hdr.numBytes));
  ASSERT_TRUE(bc);
  PacketOut out;
  EXPECT_EQ(putBumpCntPac(out.s, bc.get(), 2, -5), 0);
  // Compares the whole file, header included, so the minor 2 and the negative value -5 have to
  // survive the round trip too.
  EXPECT_EQ(out.bytes(), packetFileBytes({packet(15, 2, -5, bumpPayload({9, 8, 7, 6}))}));
}

}  // namespace
