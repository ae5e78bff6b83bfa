// The textured face model: create (crop, reduction, the mesh in the
// texture's grid), assignment from meshes and models, the editing overrides
// keeping the reference positions in step, the stored forms, and the light
// estimate against textures painted with a known light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/testing/tp_test_util.h"

namespace {

using vtp_test::err;
using vtp_test::errorOf;
using vtp_test::formOf;
using vtp_test::readFrom;

class ModelTest : public vtp_test::TopologyTest {};

vtp_Mesh spanMesh(float x0A, float y0A, float x1A, float y1A) {
  vtp_Mesh m;
  m.posArr.size(4);
  m.posArr[0] = ets_Float3DVec(x0A, y0A, 2);
  m.posArr[1] = ets_Float3DVec(x1A, y0A, 4);
  m.posArr[2] = ets_Float3DVec(x1A, y1A, 6);
  m.posArr[3] = ets_Float3DVec(x0A, y1A, 8);
  for (int32 i = 0; i < 4; ++i) m.idArr.append(i), m.symMap.append(-1);
  m.triagArr.size(2);
  m.triagArr[0] = ets_Int3DVec(0, 2, 1);
  m.triagArr[1] = ets_Int3DVec(0, 3, 2);
  return m;
}

eim_ByteImage ramp(int32 wA, int32 hA) {
  eim_ByteImage image(wA, hA);
  for (int32 i = 0; i < wA * hA; ++i) image.data[i] = static_cast<uint8>((i * 7) % 251);
  return image;
}

TEST_F(ModelTest, CreateCropsReducesAndMaps) {
  const eim_ByteImage frame = ramp(100, 100);
  vtp_Model m;
  const std::string sig =
      "void vtp_Model::create( const vtp_Mesh& meshA, const eim_Image& textureA, bool cropA, int32 downscaleA )";
  for (int32 bad : {0, -3}) {
    EXPECT_EQ(err(sig + ":\ndownscaleA < 1"), errorOf([&] { m.create(spanMesh(1, 2, 3, 4), frame, false, bad); }));
  }
  EXPECT_EQ(0, m.nodes());
  m.create(spanMesh(10.7f, 20.2f, 50.9f, 70.5f), frame, false, 1);
  const eim_ByteImage& whole = static_cast<const eim_ByteImage&>(*m.texture.get());
  EXPECT_EQ(100, whole.width());
  EXPECT_EQ(0, memcmp(whole.data, frame.data, 10000));
  EXPECT_EQ(10.7f, m.posArr[0].x);
  EXPECT_EQ(formOf(m.posArr, esm_IO_BINARY), formOf(m.refArr, esm_IO_BINARY));
  m.create(spanMesh(10.7f, 20.2f, 50.9f, 70.5f), frame, true, 1);
  EXPECT_EQ(40, static_cast<const eim_Image&>(*m.texture.get()).width());
  EXPECT_EQ(50, static_cast<const eim_Image&>(*m.texture.get()).height());
  EXPECT_NEAR(0.7f, m.posArr[0].x, 1e-5f);
  EXPECT_NEAR(0.2f, m.refArr[0].y, 1e-5f);
  EXPECT_EQ(frame.data[20 * 100 + 10], static_cast<const eim_ByteImage&>(*m.texture.get()).data[0]);
  m.create(spanMesh(10.7f, 20.2f, 50.9f, 70.5f), frame, true, 2);
  EXPECT_EQ(20, static_cast<const eim_Image&>(*m.texture.get()).width());
  EXPECT_EQ(25, static_cast<const eim_Image&>(*m.texture.get()).height());
  EXPECT_NEAR(0.35f, m.posArr[0].x, 1e-5f);
  EXPECT_EQ(3.0f, m.posArr[2].z);
  EXPECT_EQ(0.5f, m.texturePrincipalAlt.mat.xx);
  // Beyond the frame: clipped; without nodes: the whole frame.
  m.create(spanMesh(-5, 90, 120, 130), frame, true, 1);
  EXPECT_EQ(100, static_cast<const eim_Image&>(*m.texture.get()).width());
  EXPECT_EQ(10, static_cast<const eim_Image&>(*m.texture.get()).height());
  // Wholly beyond the frame: the box cut to the frame keeps the mesh's own
  // first corner, which the mesh moves by (the corners are not drawn into
  // the frame); an inverted rectangle takes the whole frame, one outside
  // it nothing. Corners past the int32 range are truncated to its ends.
  const struct {
    float x0, y0, x1, y1;
    int32 textureWidth, textureHeight;
    float node0x, node0y;
  } beyond[] = {
      {150, 20, 160, 30, 100, 100, 0, 0},          // (150, 20)-(100, 30): inverted
      {150, 150, 160, 170, 0, 0, 0, 0},            // (150, 150)-(100, 100): outside
      {-30, 20, -10, 30, 100, 100, -30, 0},        // (0, 20)-(-10, 30): inverted
      {3e9f, 20, 4e9f, 30, 100, 100, 3e9f - 2147483648.0f, 0},
  };
  for (const auto& b : beyond) {
    SCOPED_TRACE(testing::Message() << b.x0 << ", " << b.y0);
    m.create(spanMesh(b.x0, b.y0, b.x1, b.y1), frame, true, 1);
    EXPECT_EQ(b.textureWidth, static_cast<const eim_Image&>(*m.texture.get()).width());
    EXPECT_EQ(b.textureHeight, static_cast<const eim_Image&>(*m.texture.get()).height());
    EXPECT_EQ(b.node0x, m.posArr[0].x);
    EXPECT_EQ(b.node0y, m.posArr[0].y);
    EXPECT_EQ(b.node0x, m.refArr[0].x);
  }
  m.create(vtp_Mesh(), frame, true, 1);
  EXPECT_EQ(100, static_cast<const eim_Image&>(*m.texture.get()).height());
  // A texture class the reduction does not take.
  const eim_FloatImage floats(4, 4);
  EXPECT_NE(std::string::npos, errorOf([&] { m.create(spanMesh(0, 0, 1, 1), floats, false, 1); })
                                   .find("cannot handle image formats"));
}

// create given the model's own texture (and its own mesh): unmended, the
// new texture replaced the held one, which was freed and then reduced
// (heap use after free); given another model as the mesh, assigning that
// model cloned its texture over the held one, freed before its size was
// even read. The result must equal create from copies; each row runs in a
// child.
TEST_F(ModelTest, CreateFromItsOwnTextureAndMesh) {
  const struct {
    const char* name;
    bool ownMesh, ownTexture, crop;
    bool otherIsModel = false;  // the other mesh is a textured model
  } rows[] = {
      {"own texture", false, true, false},
      {"own texture, cropped", false, true, true},
      {"own mesh", true, false, true},
      {"own mesh and texture", true, true, true},
      {"own texture, another model's mesh", false, true, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EXIT(
        {
          vtp_Model m;
          m.create(spanMesh(10.7f, 20.2f, 50.9f, 70.5f), ramp(100, 100), false, 1);
          vtp_Model otherModel;
          otherModel.create(spanMesh(5, 6, 30, 40), ramp(70, 80), false, 1);
          const vtp_Mesh plainMesh = spanMesh(5, 6, 30, 40);
          const vtp_Mesh& otherMesh = r.otherIsModel ? static_cast<const vtp_Mesh&>(otherModel) : plainMesh;
          const eim_ByteImage otherTexture = ramp(60, 50);
          const vtp_Mesh meshCopy = r.ownMesh ? vtp_Mesh(m) : vtp_Mesh(otherMesh);
          const eim_ByteImage textureCopy =
              r.ownTexture ? static_cast<const eim_ByteImage&>(*m.texture.get()) : otherTexture;
          vtp_Model expected;
          expected.create(meshCopy, textureCopy, r.crop, 2);
          m.create(r.ownMesh ? static_cast<const vtp_Mesh&>(m) : otherMesh,
                   r.ownTexture ? static_cast<const eim_Image&>(*m.texture.get()) : otherTexture, r.crop, 2);
          std::exit(formOf(m, esm_IO_BINARY) == formOf(expected, esm_IO_BINARY) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// A model read with fewer or more reference positions than nodes: unmended,
// an edit appended the new node's reference position at the end of the
// array, which is another node's entry (fewer: node 2 took the new node's
// position) or left the new node with a stale one (more). The new node's
// entry, where the array reaches it, is its position; the others keep
// theirs.
TEST_F(ModelTest, EditsOfAModelWithoutAReferencePerNode) {
  const struct {
    const char* name;
    int32 refs;  // reference positions of the four nodes' model
    std::function<void(vtp_Mesh&)> edit;
  } rows[] = {
      {"splitTriangle, fewer", 2, [](vtp_Mesh& mA) { mA.splitTriangle(0, ets_Float3DVec(7, 8, 9), 5); }},
      {"splitEdge, fewer", 3, [](vtp_Mesh& mA) { mA.splitEdge(ets_Int2DVec(0, 2), ets_Float3DVec(7, 8, 9), 5); }},
      {"splitTriangle, more", 6, [](vtp_Mesh& mA) { mA.splitTriangle(0, ets_Float3DVec(7, 8, 9), 5); }},
      {"splitEdge, more", 5, [](vtp_Mesh& mA) { mA.splitEdge(ets_Int2DVec(0, 2), ets_Float3DVec(7, 8, 9), 5); }},
      {"addTriangle, fewer", 3,
       [](vtp_Mesh& mA) { ASSERT_TRUE(mA.addTriangle(ets_Float2DVec(25, 15), ets_Float2DVec(40, 15), 5)); }},
      {"addTriangle, more", 7,
       [](vtp_Mesh& mA) { ASSERT_TRUE(mA.addTriangle(ets_Float2DVec(25, 15), ets_Float2DVec(40, 15), 5)); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    vtp_Model m;
    m.create(spanMesh(10, 10, 30, 30), ramp(40, 40), false, 1);
    m.triagArr[0] = ets_Int3DVec(0, 1, 2);  // facing the viewer, for addTriangle
    m.triagArr[1] = ets_Int3DVec(0, 2, 3);
    ets_Float3DVecArr refs;
    refs.size(r.refs);
    for (int32 i = 0; i < r.refs; ++i) refs[i] = ets_Float3DVec(100.0f + i, 0, 0);
    m.refArr = refs;
    r.edit(m);
    ASSERT_EQ(5, m.nodes());
    for (int32 i = 0; i < std::min(r.refs, 4); ++i) EXPECT_EQ(100.0f + i, m.refArr[i].x) << i;
    if (m.refArr.size() > 4) {
      EXPECT_EQ(m.posArr[4], m.refArr[4]);
    }
    EXPECT_EQ(r.refs, m.refArr.size());  // no entry is made for a node the array does not reach
  }
}

TEST_F(ModelTest, AssignmentAndEditingKeepTheReferences) {
  vtp_Model m;
  m.create(spanMesh(10, 10, 30, 30), ramp(40, 40), false, 1);
  vtp_Mesh moved = spanMesh(0, 0, 1, 1);
  m = static_cast<const ebs_Object&>(moved);
  EXPECT_EQ(1.0f, m.posArr[2].x);
  EXPECT_EQ(30.0f, m.refArr[2].x);
  EXPECT_FALSE(m.texture.isNull());
  vtp_Model copy;
  copy = static_cast<const ebs_Object&>(m);
  EXPECT_NE(m.texture.get(), copy.texture.get());
  EXPECT_EQ(30.0f, copy.refArr[2].x);
  EXPECT_TRUE(copy == moved);
  EXPECT_EQ(err("ebs_Object& vtp_Model::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ets_Float3DVecArr&' into 'vtp_Model&'"),
            errorOf([&] { copy = static_cast<const ebs_Object&>(copy.refArr); }));
  // Through the mesh's virtual editing operations.
  vtp_Mesh& mesh = m;
  mesh.splitTriangle(0, ets_Float3DVec(7, 8, 9), 5);
  ASSERT_EQ(5, m.refArr.size());
  EXPECT_EQ(8.0f, m.refArr[4].y);
  mesh.splitEdge(ets_Int2DVec(0, 2), ets_Float3DVec(1, 2, 3), 6);
  EXPECT_EQ(6, m.refArr.size());
  EXPECT_FALSE(mesh.addTriangle(ets_Float2DVec(-9, -9), ets_Float2DVec(0, 0), 1));
  EXPECT_EQ(6, m.refArr.size());
  EXPECT_TRUE(mesh.removeNode(1));
  EXPECT_EQ(5, m.refArr.size());
  EXPECT_EQ(2.0f, m.refArr[1].y);  // the former last entry
  EXPECT_TRUE(mesh.removeNode(4));
  EXPECT_EQ(4, m.refArr.size());
  EXPECT_FALSE(mesh.removeNode(4));
  m.free();
  EXPECT_EQ(0, m.nodes());
  EXPECT_EQ(4, m.refArr.size());
}

TEST_F(ModelTest, FormsAndPlainTextKeys) {
  vtp_Model m;
  m.create(spanMesh(1, 1, 3, 4), ramp(5, 6), false, 1);
  m.texturePrincipalAlt.vec = ets_Float3DVec(1, 2, 3);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Model back;
    readFrom(back, formOf(m, type), type);
    EXPECT_EQ(formOf(m, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  }
  const std::string text = formOf(m);
  EXPECT_NE(std::string::npos, text.find("}\n1.00\n{\n\ttexture =               ebs_ObjectRef"));
  EXPECT_NE(std::string::npos, text.find("\n\ttexture principal alt = "));
  // Keys are plain text: "texture" takes the first word of "texture
  // principal alt", so a round giving the transform first fails on the "="
  // after "texture"; after another key of its round it is read.
  const std::string meshPart = text.substr(0, text.find("}\n1.00\n") + 2);
  const std::string alt = " texture principal alt = " + formOf(m.texturePrincipalAlt);
  vtp_Model back;
  const std::string transformFirst = meshPart + "1.00 {" + alt + " texture = NULL ref arr = " + formOf(m.refArr) + " }";
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, transformFirst); }).find("expected '='"));
  vtp_Model later;
  readFrom(later, meshPart + "1.00 { ref arr = " + formOf(m.refArr) + alt + " texture = NULL }");
  EXPECT_EQ(3.0f, later.texturePrincipalAlt.vec.z);
  EXPECT_TRUE(later.texture.isNull());
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, meshPart + "1.00 { size = 2 }"); }).find("'}' expected"));
}

// The texture reference is read whatever it holds; the light estimate and
// the renderer refuse an object that is no image where they would sample it.
TEST_F(ModelTest, ReadingTakesATextureOfAnyClass) {
  vtp_Model m;
  m.create(spanMesh(1, 1, 3, 4), ramp(5, 6), false, 1);
  eim_FloatImage floats(3, 3);
  for (int32 i = 0; i < floats.size(); ++i) floats.data[i] = 0.25f * static_cast<float>(i) - 1.0f;
  m.texture.assign(floats);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Model back;
    readFrom(back, formOf(m, type), type);
    EXPECT_EQ(formOf(m, esm_IO_BINARY), formOf(back, esm_IO_BINARY));
  }
  m.texture.assign(vtp_Mesh());
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtp_Model back;
    readFrom(back, formOf(m, type), type);
    EXPECT_EQ(formOf(m, esm_IO_BINARY), formOf(back, esm_IO_BINARY)) << type;
    EXPECT_EQ(err("ets_FloatVec vtp_Model::light() const:\ninvalid texture"), errorOf([&] { back.light(false); }));
    eim_ByteImage grey;
    EXPECT_NE(std::string::npos,
              errorOf([&] { vtp_Renderer().renderTexture(back, grey, 4, 4); }).find("invalid texture"));
  }
}

// A stored model (found by fuzzing) whose texture is no image: the renderer
// once sampled it as one and read past a global. It reads; the renderer and
// the light estimate refuse it.
TEST_F(ModelTest, StoredModelWithATextureThatIsNoImageIsRefusedWhereSampled) {
  static const char kStored[] =
      "\x00\x00\x05\xf0\x42\x00\x64\x00\x00\x00\x00\x00\x10\x10\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x34\x42\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\xc8\x41\x00\x00\x48\x42\x00\x00\x00\x40"
      "\x00\x00\x40\x40\x00\x00\x0c\x42\x00\x00\x40\x40\x00\x00\x0a\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x01\x00"
      "\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00"
      "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x18\x10\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00"
      "\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x20\x10\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00"
      "\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x80\x3f\x00\x00\xa0\xc0\x00\x00\xa0\xc0\x00\x00\x00\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00"
      "\x01\x00\x21\x19\x00\x00\x00\x64\x00\x00\x00\x00\x00\x10\x10\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x38\x42\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\xc8\x41\x00\x00\x48\x42\x00\x00\x00"
      "\x40\x00\x00\x40\x40\x00\x00\x0c\x42\x00\x00\x40\x40\x00\x00\x0a\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x01"
      "\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x18\x10\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02"
      "\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\xb2\x00\x03\x00\x00\x00\x00\x00\x20\x10\x00\x00\x00\x00\x0d\x10\x00\x00"
      "\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\xa0\xc0\x00\x00\xa0\xc0\x00\x00\x00\x00\x64\x00\x00\x00\x00\x00\x17\x00"
      "\x00\x00\x01\x00\x00\x05\x40\x00\x00\x65\x00\x00\x00\x02\x2d\x00\x32\x00\xfb\x09\x00\x00\x08\x87\x8e\x95\x40\x47"
      "\x4e\x55\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\xa0\xc0\x00\x00\xa0\xc0\x00\x00\x00\x00\x64\x00\x00\x00"
      "\x00\x00\x17\x00\x00\x00\x01\x00\x21\x05\xf0\x42\x00\x64\x00\x00\x00\x00\x00\x10\x10\x00\x00\x04\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x42\x00\x00\x40\x40\x00\x00\x80\x3f\x00\x00\xc8\x41\x00"
      "\x00\x48\x42\x04\x6b\x72\x79\x80\x2b\x32\x39\x40\xeb\xf2\xf9\x00\xab\xb2\xb9\xc0\x08\x0b\x80\x87\x8e\x95\x40\x41"
      "\x00\x00\x5c\x42\x00\x00\x00\x40\x00\x00\x00\x41\x00\x00\x20\x42\x00\x00\x40\x40\x00\x00\x0a\x00\x00\x00\x04\x00"
      "\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x0a\x00\x00\x00\x04\x00\x00\x00"
      "\x03\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x18\x10\x00\x00\x02\x00\x00\x00\x00\x00"
      "\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x00\x00\x20\x10\x00\x00"
      "\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x2a\x00\x65\x69\x6d\x5f\x42\x61\x63\x6b\x67\x72\x53\x00\x10\x10"
      "\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x42\x00\x00\x40\x40\x00\x00"
      "\x80\x3f\x00\x00\xc8\x41\x00\x00\x48\x42\x00\x00\x00\x40\x00\x00\x40\x40\x00\x00\x0c\x42\x00\x00\x40\x40\x00\x00"
      "\x20\x10\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10"
      "\x00\x00\x04\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\xa0\xc0\x00\x00\xa0\xc0\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x80\x3f\x00\x00\x00";
  vtp_Model m;
  EXPECT_EQ("(no error)",
            errorOf([&] { readFrom(m, std::string(kStored, sizeof(kStored) - 1), esm_IO_BINARY); }));
  ASSERT_FALSE(m.texture.isNull());
  EXPECT_STREQ("ebs_FloatObj", m.texture.get()->classId().name);
  eim_RGBByteImage colour;
  EXPECT_NE(std::string::npos, errorOf([&] { vtp_Renderer().renderTexture(m, colour, 8, 8); }).find("invalid texture"));
  EXPECT_EQ(err("ets_FloatVec vtp_Model::light() const:\ninvalid texture"), errorOf([&] { m.light(false); }));
}

// A texture in which every front-facing triangle of a bumpy mesh is painted
// with n . L + a.
vtp_Model paintedModel(const ets_Float3DVec& lightA, float ambientA, bool colourA) {
  // A 5 x 5 grid over 200 x 200 pixels with a bump in z.
  const vtp_Mesh m = vtp_test::gridMesh(5, 10.0f, 45.0f, [](int32 i, int32 j) {
    return 70.0f * std::sin(0.9f * i + 0.4f) * std::cos(0.7f * j - 0.3f);
  });
  vtp_Model model;
  eim_ByteImage flat(200, 200);
  flat.fill(0);
  model.create(m, flat, false, 1);
  eim_ByteImage& tex = static_cast<eim_ByteImage&>(*model.texture.get());
  // Paint each pixel with the value of the first triangle that holds it.
  for (int32 y = 0; y < 200; ++y) {
    for (int32 x = 0; x < 200; ++x) {
      const int32 t = m.triangleAt(ets_Float2DVec(x + 0.5f, y + 0.5f));
      const int32 t2 = t >= 0 ? t : m.nearestTriangle(ets_Float2DVec(x + 0.5f, y + 0.5f));
      const ets_Int3DVec& c = m.triagArr[t2];
      ets_Float3DVec n = (m.posArr[c.y] - m.posArr[c.x]).cross(m.posArr[c.z] - m.posArr[c.y]);
      const float inv = 1.0f / std::sqrt(n * n);
      n = ets_Float3DVec(n.x * inv, n.y * inv, n.z * inv);
      tex.data[y * 200 + x] = static_cast<uint8>(std::lround(n * lightA + ambientA));
    }
  }
  if (colourA) {
    eim_RGBByteImage rgb(200, 200);
    for (int32 i = 0; i < 40000; ++i) rgb.data[i] = ebs_RGB(tex.data[i], tex.data[i], tex.data[i]);
    model.texture.assign(rgb);
  }
  return model;
}

TEST_F(ModelTest, LightOfAPaintedTexture) {
  const ets_Float3DVec light(30, -20, 90);
  for (bool colour : {false, true}) {
    vtp_Model model = paintedModel(light, 60, colour);
    const ets_FloatVec l = model.light(false);
    ASSERT_EQ(4, l.size());
    EXPECT_NEAR(30.0f, l[0], 2.0f) << colour;
    EXPECT_NEAR(-20.0f, l[1], 2.0f);
    EXPECT_NEAR(90.0f, l[2], 2.0f);
    EXPECT_NEAR(60.0f, l[3], 2.0f);
    const ets_FloatVec r = model.light(true);
    for (int32 i = 0; i < 4; ++i) EXPECT_EQ(l[i], r[i]);
    model.principalAlt.mat = ets_Float3DMat(1, 0, 0, 1, 0, 0, 0, 0, 1);
    const ets_FloatVec s = model.light(true);
    EXPECT_EQ(0.0f, s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    EXPECT_EQ(l[3], s[3]);
  }
}

TEST_F(ModelTest, LightRefusals) {
  vtp_Model m;
  EXPECT_EQ(err("ets_FloatVec vtp_Model::light() const:\nmissing texture"), errorOf([&] { m.light(false); }));
  m.texture.assign(eim_FloatImage(3, 3));
  EXPECT_EQ(err("ets_FloatVec vtp_Model::light() const:\ninvalid texture"), errorOf([&] { m.light(false); }));
  // Two triangles cannot determine four unknowns: no error, no light.
  m.create(spanMesh(1, 1, 30, 30), ramp(40, 40), false, 1);
  auto expectNoLight = [&](bool relativeA) {
    ets_FloatVec l;
    EXPECT_EQ("(no error)", errorOf([&] { l = m.light(relativeA); }));
    ASSERT_EQ(4, l.size());
    for (int32 i = 0; i < 4; ++i) EXPECT_EQ(0.0f, l[i]);
  };
  expectNoLight(false);
  expectNoLight(true);
  // Triangle corners without reference positions are passed over.
  m.refArr.size(2);
  expectNoLight(false);
  // A texture of no columns and 2^31 - 1 rows (no pixels) under triangles
  // taller than that: no pixel covered, no row walked.
  fa_test::expectEachHoldsInChild({
      {"no columns, 2^31 - 1 rows", [] {
         vtp_Model tall;
         tall.vtp_Mesh::operator=(spanMesh(1, 1, 30, 3e9f));
         tall.triagArr.size(16);
         for (int32 t = 0; t < 16; ++t) tall.triagArr[t] = t % 2 ? ets_Int3DVec(0, 2, 3) : ets_Int3DVec(0, 1, 2);
         tall.refArr = tall.posArr;
         tall.texture.assign(eim_ByteImage(0, INT32_MAX));
         const ets_FloatVec l = tall.light(false);
         return l.size() == 4 && l[0] == 0.0f && l[3] == 0.0f;
       }},
  });
}

}  // namespace
