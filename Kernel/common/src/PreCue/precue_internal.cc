/*
 * Supports the creators with streaming and class checks for their reference graph, checked
 * float-to-integer conversion of crop values, and the crop size for a rolled face. The functions
 * share no state; the graph and crop checks throw with the caller's signature in the message.
 */
#include "Kernel/common/src/PreCue/precue_internal.h"

#include <cmath>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace vpt_internal {

void writeRefGraph(esm_OutStream& outA, const ebs_ObjectRef& refA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("ref graph =    ");
  refA.write(outA);
  if (text) outA.newLine();
}

void readRefGraph(esm_InStream& inA, ebs_ObjectRef& refA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect("ref graph =");
  refA.read(inA);
}

const egp_SpatialGraph& heldGraph(const ebs_ObjectRef& refA, const char* formatA, const char* signatureA) {
  const egp_SpatialGraph* graph = dynamic_cast<const egp_SpatialGraph*>(refA.get());
  if (graph == nullptr) throw ert_Error(formatA, signatureA, refA.isNull() ? "NULL" : refA.get()->classId().name);
  return *graph;
}

// Degenerate settings (a ref distance of 0 makes the scale infinite) give
// crop values that are not finite or lie beyond int32: their conversion to
// an integer would overflow, so they are refused instead.
int32 cropTrunc(float valueA, const char* signatureA) {
  double value = valueA;
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too. The
  // open lower bound admits -2147483648.5, which truncates to the smallest int32.
  if (!(value > -2147483649.0 && value < 2147483648.0)) throw ert_Error("%s:\ninvalid crop geometry", signatureA);
  return static_cast<int32>(valueA);
}

int32 cropRound(float valueA, const char* signatureA) { return cropTrunc(std::nearbyint(valueA), signatureA); }

void rolledSize(const ets_Float3DMat& fitA, float widthA, float heightA, float& outWidthA, float& outHeightA) {
  ets_Float3DVec pose = vde_poseVec(fitA, vde_EULER_CONVENTION_1);
  float roll = static_cast<float>(static_cast<double>(pose.z) * 0.017453292519943295);
  double sine = std::sin(static_cast<double>(roll));
  double cosine = std::cos(static_cast<double>(roll));
  float s2 = static_cast<float>(sine * sine);
  float c2 = static_cast<float>(cosine * cosine);
  // The two weights add up to 1, so each side blends width and height: 200 x 240 stays as it is at
  // roll 0, becomes 220 x 220 at 45 degrees and 240 x 200 at 90.
  outWidthA = c2 * widthA + s2 * heightA;
  outHeightA = s2 * widthA + c2 * heightA;
}

}  // namespace vpt_internal
