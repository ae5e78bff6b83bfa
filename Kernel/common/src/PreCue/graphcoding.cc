/*
 * Packs a graph into a run-length coded byte array, restores it, and measures the spacing of two
 * reference nodes. Both directions share one layout: the node count in four adjacent bytes, then
 * 5n + 9 words, first the nine matrix elements, then n words each for x, y, z, id and group bits.
 * The four bytes of such a word lie 5n + 9 apart, so offsets and stride must change in encoder and
 * decoder together.
 */
#include "Kernel/common/src/PreCue/graphcoding.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/PreImage/blocktransform.h"
#include "Kernel/common/src/PreImage/bytecoding.h"

namespace {

const char* const kEncode = "ebs_ByteArr vpt_graphEncode( const egp_SpatialGraph& graphA )";
const char* const kDecode = "egp_SpatialGraph vpt_graphDecode( const ebs_ByteArr& inA )";

// A scaled value stored as int32: refused when not finite or beyond int32
// (the plain conversion would be undefined).
int32 storedInt(float scaledA) {
  // Negating the in-range test also refuses NaN, for which both comparisons are false. The upper
  // bound is exclusive because 2147483648.0f is 2^31 exactly, while INT32_MAX has no float of its
  // own.
  if (!(scaledA >= -2147483648.0f && scaledA < 2147483648.0f)) {
    throw ert_Error("%s:\ncoordinate or matrix element out of range", kEncode);
  }
  return static_cast<int32>(scaledA);
}

}  // namespace

ebs_ByteArr vpt_graphEncode(const egp_SpatialGraph& graphA) {
  if (graphA.numberOfEdges() > 0) throw ert_Error("%s:\ngraph has edges; encoding of edges not implementd", kEncode);
  const int32 n = graphA.numberOfNodes();
  // Keeps 20n + 40 within int32: the largest n let through, 107374180, packs to 2147483640 bytes.
  if (n > (INT32_MAX - 40) / 20) throw ert_Error("%s:\ncoordinate or matrix element out of range", kEncode);
  ebs_ByteArr packed(20 * n + 40);
  uint8* words = packed.data + 4;
  const int32 stride = 5 * n + 9;
  vpt_writeWord(n, packed.data, 1);
  const ets_Float3DMat& mat = graphA.principalMat;
  const float elements[9] = {mat.xx, mat.xy, mat.xz, mat.yx, mat.yy, mat.yz, mat.zx, mat.zy, mat.zz};
  for (int32 e = 0; e < 9; ++e) {
    float scaled = elements[e] * 65536.0f;
    vpt_writeWord(storedInt(std::nearbyint(scaled)), words + e, stride);
  }
  for (int32 i = 0; i < n; ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    // The cast in storedInt does the truncation: 10.3 * 256 = 2636.8 is stored as 2636 and decodes
    // to 10.296875.
    vpt_writeWord(storedInt(node.position.x * 256.0f), words + 9 + i, stride);
    vpt_writeWord(storedInt(node.position.y * 256.0f), words + 9 + n + i, stride);
    vpt_writeWord(storedInt(node.position.z * 256.0f), words + 9 + 2 * n + i, stride);
    vpt_writeWord(node.id, words + 9 + 3 * n + i, stride);
    vpt_writeWord(static_cast<int32>(node.groupBF.word & 0x7fffffffu), words + 9 + 4 * n + i, stride);
  }
  return vpi_rlEncode(packed);
}

egp_SpatialGraph vpt_graphDecode(const ebs_ByteArr& inA) {
  ebs_ByteArr packed = vpi_rlDecode(inA);
  if (packed.size() < 4) throw ert_Error("%s:\nsize mismatch", kDecode);
  const int32 n = vpt_readWord(packed.data, 1);
  // The 64-bit product keeps a huge count from wrapping into a match: n = 1073741824 needs
  // 21474836520 bytes, which is 40 modulo 2^32. Passing this test also bounds the int32 stride and
  // the offsets below.
  if (n < 0 || (5 * static_cast<int64_t>(n) + 10) * 4 != packed.size()) {
    throw ert_Error("%s:\nsize mismatch", kDecode);
  }
  const uint8* words = packed.data + 4;
  const int32 stride = 5 * n + 9;
  egp_SpatialGraph graph;
  float elements[9];
  // Words made by the encoder come from whole-numbered floats, so they convert back to float
  // exactly, and scaling by a power of two adds no further rounding.
  for (int32 e = 0; e < 9; ++e) elements[e] = static_cast<float>(vpt_readWord(words + e, stride)) * (1.0f / 65536.0f);
  graph.principalMat = ets_Float3DMat(elements[0], elements[1], elements[2], elements[3], elements[4], elements[5],
                                      elements[6], elements[7], elements[8]);
  graph.numberOfNodes(n);
  for (int32 i = 0; i < n; ++i) {
    egp_SpatialNode& node = graph.node(i);
    node.position = ets_Float3DVec(static_cast<float>(vpt_readWord(words + 9 + i, stride)) * (1.0f / 256.0f),
                                   static_cast<float>(vpt_readWord(words + 9 + n + i, stride)) * (1.0f / 256.0f),
                                   static_cast<float>(vpt_readWord(words + 9 + 2 * n + i, stride)) * (1.0f / 256.0f));
    node.id = vpt_readWord(words + 9 + 3 * n + i, stride);
    node.groupBF = ebs_BitField(static_cast<uint32>(vpt_readWord(words + 9 + 4 * n + i, stride)) | 0x80000000u);
  }
  return graph;
}

float vpt_refDistance(const egp_SpatialGraph& graphA) {
  const ets_Float3DVec* first = nullptr;
  const ets_Float3DVec* second = nullptr;
  for (int32 i = 0; i < graphA.numberOfNodes() && (first == nullptr || second == nullptr); ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    if (node.id == 0) first = &node.position;
    if (node.id == 1) second = &node.position;
  }
  if (first == nullptr || second == nullptr) return -1.0f;
  // Doubles keep the squares finite: 3e38 squared is about 9e76, beyond a float but well within a
  // double.
  const double dx = static_cast<double>(first->x) - second->x;
  const double dy = static_cast<double>(first->y) - second->y;
  const double dz = static_cast<double>(first->z) - second->z;
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Two finite positions can lie farther apart than a float holds (x at
  // 3e38 and -3e38): infinity is no distance to scale a crop by, so that
  // pair measures as none.
  if (length > FLT_MAX) return -1.0f;
  return static_cast<float>(length);
}
