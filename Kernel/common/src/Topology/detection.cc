#include "Kernel/common/src/Topology/detection.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;

// The rows and columns the 3-per-node accumulators write reach 3n - 1; in
// 64 bits (of 715827883 nodes or more it wrapped int32 to a negative reach
// that every output passed).
int64 interleavedReach(int32 nodesA) { return nodesA > 0 ? 3 * (static_cast<int64>(nodesA) - 1) + 2 : 0; }

// Per node, the sums of w x and w y with w = 0.5 (pyy + pxx), in float.
void isotropicSums(const ets_FloatVec& vA, float& uA, float& wA) {
  uA = 0.0f;
  wA = 0.0f;
  for (int32 r = 0; r + 5 <= vA.size(); r += 5) {
    const float omega = 0.5f * (vA[r + 4] + vA[r + 2]);
    uA += omega * vA[r];
    wA += omega * vA[r + 1];
  }
}

// Whether vecA is one of the node vectors the sums read.
bool isNodeVector(const ets_FloatVecArr& detArrA, const ets_FloatVec& vecA) {
  for (int32 i = 0; i < detArrA.size(); ++i) {
    if (&detArrA[i] == &vecA) return true;
  }
  return false;
}

// Why the record does not hold together (one whole-record vector per id,
// counters that match the records), or "" when it does. Walks inside both
// arrays whatever they hold.
std::string whatBreaks(const ebs_IntArr& idsA, const ets_FloatVecArr& detsA, int32 detectionsA, int32 positionsA) {
  char reason[160];
  if (idsA.size() != detsA.size()) {
    snprintf(reason, sizeof reason, "%i ids but %i node vectors", idsA.size(), detsA.size());
    return reason;
  }
  int64 records = 0;
  int32 filled = 0;
  for (int32 i = 0; i < detsA.size(); ++i) {
    if (detsA[i].size() % 5 != 0) {
      snprintf(reason, sizeof reason, "node %i holds %i values, not whole records of 5", i, detsA[i].size());
      return reason;
    }
    records += detsA[i].size() / 5;
    if (detsA[i].size() > 0) ++filled;
  }
  if (records != detectionsA || filled != positionsA) {
    snprintf(reason, sizeof reason, "counters (%i detections, %i positions) disagree with the records (%lli, %i)",
             detectionsA, positionsA, static_cast<long long>(records), filled);
    return reason;
  }
  return "";
}

}  // namespace

ebs_Object& vtp_Detection::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_Detection))) {
    throw ert_Error("ebs_Object& vtp_Detection::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "vtp_Detection");
  }
  return operator=(static_cast<const vtp_Detection&>(objectA));
}

vtp_Detection& vtp_Detection::operator=(const vtp_Detection& detectionA) {
  if (&detectionA == this) return *this;
  idArrE = detectionA.idArrE;
  detArrE = detectionA.detArrE;
  detectionsE = detectionA.detectionsE;
  positionsE = detectionA.positionsE;
  return *this;
}

bool vtp_Detection::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vtp_classIdOf(vtp_CID_Detection));
}

const ebs_ClassId& vtp_Detection::classId() const { return vtp_classIdOf(vtp_CID_Detection); }

void vtp_Detection::init() {
  detectionsE = 0;
  positionsE = 0;
}

void vtp_Detection::init(const ebs_IntArr& idArrA) {
  idArrE = idArrA;
  detArrE.size(idArrA.size());
  for (int32 i = 0; i < idArrA.size(); ++i) detArrE[i].size(0);
  detectionsE = 0;
  positionsE = 0;
}

void vtp_Detection::init(const ebs_IntArr& idArrA, const egp_SpatialGraph& graphA, float devA) {
  init(idArrA);
  add(graphA, devA);
}

void vtp_Detection::add(const egp_SpatialGraph& graphA, float devA) {
  float w = 0.0f;
  if (devA > 0.0f) w = static_cast<float>(1.0 / static_cast<double>(devA * devA));
  const int32 n = idArrE.size();
  for (int32 k = 0; k < graphA.numberOfNodes(); ++k) {
    const egp_SpatialNode& node = graphA.node(k);
    const int32 index = idArrE.index(node.id);
    // A read that failed after the ids (a record cut before its node
    // vectors) left ids without vectors: a node found among them was
    // appended past the vectors. Such a node has none to hold it.
    if (index >= n || index >= detArrE.size()) continue;
    append(index, node.position.x, node.position.y, w, 0.0f, w);
  }
}

void vtp_Detection::append(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA) {
  ets_FloatVec& v = detArrE[indexA];
  if (v.size() == 0) ++positionsE;
  v.append(xA);
  v.append(yA);
  v.append(xxA);
  v.append(xyA);
  v.append(yyA);
  ++detectionsE;
}

void vtp_Detection::addPrecision(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA) {
  if (indexA < 0 || indexA >= idArrE.size() || indexA >= detArrE.size()) {
    throw ert_RangeError("void vtp_Detection::addPrecision( int32 indexA, float xA, float yA, float xxA, float xyA, "
                         "float yyA ):\nnode index %i outside [0, %i)",
                         indexA, idArrE.size());
  }
  append(indexA, xA, yA, xxA, xyA, yyA);
}

void vtp_Detection::addCovariance(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA) {
  if (indexA < 0 || indexA >= idArrE.size() || indexA >= detArrE.size()) {
    throw ert_RangeError("void vtp_Detection::addCovariance( int32 indexA, float xA, float yA, float xxA, float xyA, "
                         "float yyA ):\nnode index %i outside [0, %i)",
                         indexA, idArrE.size());
  }
  const float det = yyA * xxA - xyA * xyA;
  if (det == 0.0f || std::isnan(det)) return;
  const float inv = 1.0f / det;
  const float pxx = inv * yyA, pxy = -xyA * inv, pyy = inv * xxA;
  // A finite covariance whose determinant is too small for its reciprocal
  // (covariances of 1e-20 give 1e-40) made a precision of infinity and NaN,
  // which the fit turned into NaN nodes: it is singular at float precision
  // and adds nothing, as one whose determinant rounds to 0. (An infinite
  // covariance keeps its record, which the layers' run refuses.)
  const bool finiteCovariance = std::isfinite(xxA) && std::isfinite(xyA) && std::isfinite(yyA);
  if (finiteCovariance && !(std::isfinite(pxx) && std::isfinite(pxy) && std::isfinite(pyy))) return;
  append(indexA, xA, yA, pxx, pxy, pyy);
}

void vtp_Detection::remove(int32 idA) {
  const int32 index = idArrE.index(idA);
  if (index >= idArrE.size() || index >= detArrE.size()) return;
  const int32 n = detArrE[index].size();
  detArrE[index].size(0);
  if (n > 0) --positionsE;
  detectionsE -= n / 5;
}

void vtp_Detection::reset() {
  for (int32 i = 0; i < idArrE.size() && i < detArrE.size(); ++i) detArrE[i].size(0);
  positionsE = 0;
  detectionsE = 0;
}

void vtp_Detection::transform(const ets_Float2DAlt& altA) {
  ets_Float2DMat b = altA.mat;
  b.invert();
  const ets_Float2DMat c(b.xx, b.yx, b.xy, b.yy);
  for (int32 i = 0; i < detArrE.size(); ++i) {
    ets_FloatVec& v = detArrE[i];
    for (int32 r = 0; r + 5 <= v.size(); r += 5) {
      float* rec = v.data + r;
      const ets_Float2DVec p = static_cast<const ets_VectorMap2D&>(altA) * ets_Float2DVec(rec[0], rec[1]);
      const ets_Float2DMat prec(rec[2], rec[3], rec[3], rec[4]);
      const ets_Float2DMat f = (c * prec) * b;
      rec[0] = p.x;
      rec[1] = p.y;
      rec[2] = f.xx;
      rec[3] = f.xy;
      rec[4] = f.yy;
    }
  }
}

void vtp_Detection::accumulatePrecision(ets_FloatMat& matA) const {
  const int32 n = detArrE.size();
  const int64 reach = interleavedReach(n);
  if (matA.height() < reach || matA.width() < reach) {
    throw ert_Error("void vtp_Detection::accumulatePrecision( ets_FloatMat& matA ) const:\nmatA (%i x %i) smaller "
                    "than %lli x %lli",
                    matA.height(), matA.width(), static_cast<long long>(reach), static_cast<long long>(reach));
  }
  for (int32 i = 0; i < n; ++i) {
    const ets_FloatVec& v = detArrE[i];
    if (v.size() < 5) continue;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    for (int32 r = 0; r + 5 <= v.size(); r += 5) {
      a += v[r + 2];
      b += v[r + 3];
      c += v[r + 4];
    }
    matA[3 * i][3 * i] += a;
    matA[3 * i][3 * i + 1] += b;
    matA[3 * i + 1][3 * i] += b;
    matA[3 * i + 1][3 * i + 1] += c;
  }
}

void vtp_Detection::accumulateWeightedPositions(ets_FloatVec& vecA) const {
  // One of our own node vectors given: the sums would read it after the
  // nodes before it were added into it. Accumulated into a copy.
  if (isNodeVector(detArrE, vecA)) {
    ets_FloatVec aside(vecA);
    accumulateWeightedPositions(aside);
    vecA = aside;
    return;
  }
  const int32 n = detArrE.size();
  if (vecA.size() < interleavedReach(n)) {
    throw ert_Error("void vtp_Detection::accumulateWeightedPositions( ets_FloatVec& vecA ) const:\nvecA (%i) smaller "
                    "than %lli",
                    vecA.size(), static_cast<long long>(interleavedReach(n)));
  }
  for (int32 i = 0; i < n; ++i) {
    const ets_FloatVec& v = detArrE[i];
    if (v.size() < 5) continue;
    float u = 0.0f, w = 0.0f;
    for (int32 r = 0; r + 5 <= v.size(); r += 5) {
      const float x = v[r], y = v[r + 1];
      u += v[r + 2] * x + v[r + 3] * y;
      w += v[r + 3] * x + v[r + 4] * y;
    }
    vecA[3 * i] += u;
    vecA[3 * i + 1] += w;
  }
}

void vtp_Detection::accumulateIsotropicPrecision(ets_FloatMat& matA) const {
  const int32 n = detArrE.size();
  if (matA.height() < n || matA.width() < n) {
    throw ert_Error("void vtp_Detection::accumulateIsotropicPrecision( ets_FloatMat& matA ) const:\nmatA (%i x %i) "
                    "smaller than %i x %i",
                    matA.height(), matA.width(), n, n);
  }
  for (int32 i = 0; i < n; ++i) {
    const ets_FloatVec& v = detArrE[i];
    if (v.size() < 5) continue;
    float s = 0.0f;
    for (int32 r = 0; r + 5 <= v.size(); r += 5) s += v[r + 4] + v[r + 2];
    matA[i][i] = static_cast<float>(static_cast<double>(matA[i][i]) + 0.5 * static_cast<double>(s));
  }
}

void vtp_Detection::accumulateIsotropicWeightedPositions(ets_FloatVec& vecA) const {
  if (isNodeVector(detArrE, vecA)) {  // accumulated into a copy, as above
    ets_FloatVec aside(vecA);
    accumulateIsotropicWeightedPositions(aside);
    vecA = aside;
    return;
  }
  const int32 n = detArrE.size();
  if (vecA.size() < interleavedReach(n)) {
    throw ert_Error("void vtp_Detection::accumulateIsotropicWeightedPositions( ets_FloatVec& vecA ) const:\nvecA "
                    "(%i) smaller than %lli",
                    vecA.size(), static_cast<long long>(interleavedReach(n)));
  }
  for (int32 i = 0; i < n; ++i) {
    if (detArrE[i].size() < 5) continue;
    float u, w;
    isotropicSums(detArrE[i], u, w);
    vecA[3 * i] += u;
    vecA[3 * i + 1] += w;
  }
}

void vtp_Detection::isotropicWeightedPositions(ets_FloatVec& xVecA, ets_FloatVec& yVecA) const {
  // An output that is one of our own node vectors was resized and written
  // before its node was read: formed aside.
  if (isNodeVector(detArrE, xVecA) || isNodeVector(detArrE, yVecA)) {
    ets_FloatVec x, y;
    isotropicWeightedPositions(x, y);
    xVecA = x;
    yVecA = y;
    return;
  }
  const int32 n = detArrE.size();
  xVecA.size(n);
  yVecA.size(n);
  for (int32 i = 0; i < n; ++i) {
    isotropicSums(detArrE[i], xVecA[i], yVecA[i]);
  }
}

esm_OutStream& vtp_Detection::write(esm_OutStream& outA) const {
  // A record that does not hold together (left by a text read that failed
  // after "detections = -1", say, which keeps what it read) was written as
  // it stood, and its own read refused the form: refused, before anything
  // is written.
  const std::string broken = whatBreaks(idArrE, detArrE, detectionsE, positionsE);
  if (!broken.empty()) {
    throw ert_Error("esm_OutStream& vtp_Detection::write( esm_OutStream& outA ) const:\n%s", broken.c_str());
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vtp_internal::isText(outA)) {
    idArrE.write(outA);
    detArrE.write(outA);
    outA.write(detectionsE);
    outA.write(positionsE);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("id arr =     ");
  idArrE.write(outA);
  outA.newLine();
  outA.write("det arr =    ");
  detArrE.write(outA);
  outA.newLine();
  outA.write("detections = ");
  outA.write(detectionsE);
  outA.newLine();
  outA.write("positions =  ");
  outA.write(positionsE);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_Detection::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read in place: a failed read leaves the fields read so far changed
  // (every walk over the nodes keeps inside both arrays whatever it left).
  // What was read is then checked as a whole, and a record that breaks it is
  // refused. Such a record used to stay as read: a stored "detections = -1"
  // in binary left counters that disagree with the records, which wrote a
  // form its own read refused. Refused whole, it leaves the four fields as
  // they were before the read.
  const ebs_IntArr idsBefore(idArrE);
  const ets_FloatVecArr detsBefore(detArrE);
  const int32 detectionsBefore = detectionsE;
  const int32 positionsBefore = positionsE;
  if (!vtp_internal::isText(inA)) {
    idArrE.read(inA);
    detArrE.read(inA);
    inA.read(detectionsE);
    inA.read(positionsE);
  } else {
    inA.expect("{");
    while (!inA.match("}")) {
      const int64 before = inA.tell();
      if (inA.match("id arr")) {
        inA.expect("=");
        idArrE.read(inA);
      }
      if (inA.match("det arr")) {
        inA.expect("=");
        detArrE.read(inA);
      }
      if (inA.match("detections")) {
        inA.expect("=");
        inA.read(detectionsE);
      }
      if (inA.match("positions")) {
        inA.expect("=");
        inA.read(positionsE);
      }
      if (inA.tell() == before) inA.parseError("'}' expected");
    }
  }
  const std::string broken = whatBreaks(idArrE, detArrE, detectionsE, positionsE);
  if (!broken.empty()) {
    idArrE = idsBefore;
    detArrE = detsBefore;
    detectionsE = detectionsBefore;
    positionsE = positionsBefore;
    vtp_internal::refuseRead(classId(), "%s", broken.c_str());
  }
  return inA;
}
