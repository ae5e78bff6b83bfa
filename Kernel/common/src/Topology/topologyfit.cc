/*
 * Joins a stored reference to a topology with the static solvers, and handles class-checked
 * assignment and storage. The const fits look the topology up, check its class and pass it
 * straight to a solver. The non-const fits go through workingFit, which aligns a copy in
 * workTopologyE, turns it and fits the turned copy. That copy is overwritten by each such call, so
 * its content means something only until the next one. The graph overloads build a detection from
 * the landmarks first, and process strips the scale from the resulting matrix.
 */
#include "Kernel/common/src/Topology/topologyfit.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

// The constructors run this before anything is assigned or read, so a text form that lacks a key
// leaves the default in place.
void vtp_TopologyFit::setDefaults() {
  defaultStdDevE = 1.0f;
  rigidIterationsE = 10;
  isotropicFitE = false;
}

ebs_Object& vtp_TopologyFit::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_TopologyFit))) {
    throw ert_Error("ebs_Object& vtp_TopologyFit::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "vtp_TopologyFit");
  }
  return operator=(static_cast<const vtp_TopologyFit&>(objectA));
}

vde_PoseEstimator& vtp_TopologyFit::operator=(const vde_PoseEstimator& estimatorA) {
  // The cast picks the ebs_Object overload, which holds the class check; without it the call would
  // resolve to this same operator and recurse without end.
  operator=(static_cast<const ebs_Object&>(estimatorA));
  return *this;
}

vtp_TopologyFit& vtp_TopologyFit::operator=(const vtp_TopologyFit& fitA) {
  if (&fitA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerTopology = topologyE.ptr();
  // The reference clones what it takes; the working copy is scratch.
  topologyE = fitA.topologyE;
  defaultStdDevE = fitA.defaultStdDevE;
  rigidIterationsE = fitA.rigidIterationsE;
  isotropicFitE = fitA.isotropicFitE;
  return *this;
}

const ebs_ClassId& vtp_TopologyFit::classId() const { return vtp_classIdOf(vtp_CID_TopologyFit); }

// The reference can hold an object of another class or nothing, as neither assigning nor reading
// it checks this. Both cases raise here, under the caller's signature, before the static cast
// relies on the class.
const vtp_Topology& vtp_TopologyFit::topology(const char* signatureA) const {
  const ebs_Object* held = topologyE.get();
  if (held == nullptr || !held->isA(vtp_classIdOf(vtp_CID_Topology))) {
    throw ert_Error("%s:\ninvalid topology", signatureA);
  }
  return static_cast<const vtp_Topology&>(*held);
}

// Fits the mean shape as it is stored, with no alignment first: a shape turned against the
// detections pays for that turn in pair energy.
float vtp_TopologyFit::fit(const vtp_Detection& detectionA, ets_FloatVec& pA) const {
  const vtp_Topology& t = topology("float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_FloatVec& pA ) const");
  return isotropicFitE ? isotropicFit(t, detectionA, pA) : fit(t, detectionA, pA);
}

float vtp_TopologyFit::fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA) const {
  const vtp_Topology& t =
      topology("float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA ) const");
  return fit(t, detectionA, rigidIterationsE, rigidA);
}

ets_Float3DMat vtp_TopologyFit::rigidMat(const vtp_Detection& detectionA) const {
  const vtp_Topology& t =
      topology("ets_Float3DMat vtp_TopologyFit::rigidMat( const vtp_Detection& detectionA ) const");
  ets_Float3DMat rigid;
  fit(t, detectionA, rigidIterationsE, rigid);
  return rigid;
}

ets_Float3DMat vtp_TopologyFit::rigidMat(const egp_SpatialGraph& graphA) const {
  const vtp_Topology& t =
      topology("ets_Float3DMat vtp_TopologyFit::rigidMat( const egp_SpatialGraph& graphA ) const");
  vtp_Detection detection;
  // The topology is needed here for its ids, so that the detection's id array matches the one the
  // solver compares it with.
  detection.init(t.idArrE, graphA, defaultStdDevE);
  return rigidMat(detection);
}

// A uniform scale s multiplies a 3x3 determinant by s cubed, so the matrix is multiplied by the
// determinant to the power -1/3. With a determinant of 8 the factor is about 0.5, which undoes a
// scale of 2. A finite negative determinant, a mirroring, passes through both branches and the
// matrix goes out with its scale.
void vtp_TopologyFit::process(const egp_SpatialGraph& graphA, ets_Float3DMat& outPoseMatA) const {
  ets_Float3DMat m = rigidMat(graphA);
  const float d = m.det();
  // The single-precision constant, not exactly -1/3.
  const double exponent = static_cast<double>(-0.333333f);
  if (d > 0.0f && std::isfinite(d)) {
    const float f = static_cast<float>(std::pow(static_cast<double>(d), exponent));
    m *= f;
  } else if (!std::isfinite(d) || d == 0.0f) {
    // A graph some 1e13 times the topology's size gave a determinant past
    // float (the scale came out as 0 and the pose as the zero matrix), one
    // some 1e-15 times its size a determinant below it (the scale stayed
    // in). Redone in double; a matrix whose determinant is 0 there too
    // stays as it is.
    float* e = &m.xx;
    // Nine entries are read in sequence from xx, widened before they are multiplied.
    double v[9];
    for (int32 i = 0; i < 9; ++i) v[i] = e[i];
    const double dd = v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
                      v[2] * (v[3] * v[7] - v[4] * v[6]);
    // For a scale of 1e13 the determinant is 1e39, past float but not double, and the factor comes
    // to about 1e-13. A NaN fails this test, so the matrix is left alone.
    if (dd > 0.0 && std::isfinite(dd)) {
      const double f = std::pow(dd, exponent);
      for (int32 i = 0; i < 9; ++i) e[i] = static_cast<float>(v[i] * f);
    }
  }
  outPoseMatA = m;
}

// Returns the positional fit's pair energy, measured against the turned copy, not the value of the
// alignment. The alignment has to come first, since its matrix is what turns the copy.
float vtp_TopologyFit::workingFit(const char* signatureA, const vtp_Detection& detectionA, ets_Float3DMat& rigidA,
                                  ets_FloatVec& pA) {
  workTopologyE = static_cast<const ebs_Object&>(topology(signatureA));
  // Aligned into a local, so rigidA keeps its former value when the solver raises; it is already
  // written if the positional fit below raises.
  ets_Float3DMat r;
  fit(workTopologyE, detectionA, rigidIterationsE, r);
  rigidA = r;
  workTopologyE.transform(r);
  return isotropicFitE ? isotropicFit(workTopologyE, detectionA, pA) : fit(workTopologyE, detectionA, pA);
}

float vtp_TopologyFit::fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA, egp_SpatialGraph& graphA) {
  ets_FloatVec p;
  const float v = workingFit("float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA, "
                             "egp_SpatialGraph& graphA )",
                             detectionA, rigidA, p);
  // The positions are paired with the working copy's ids, which are those of the referenced
  // topology.
  graphA = workTopologyE.graph(p);
  return v;
}

float vtp_TopologyFit::fit(const vtp_Detection& detectionA, ets_Float3DMat& rigidA, ets_FloatVec& pA) {
  return workingFit("float vtp_TopologyFit::fit( const vtp_Detection& detectionA, ets_Float3DMat& rigidA, "
                    "ets_FloatVec& pA )",
                    detectionA, rigidA, pA);
}

esm_OutStream& vtp_TopologyFit::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  // The binary form has no labels, so these four values must keep the order in which read takes
  // them.
  if (!vtp_internal::isText(outA)) {
    outA.writeNested(topologyE);
    outA.write(defaultStdDevE);
    outA.write(rigidIterationsE);
    outA.write(isotropicFitE);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("topology =         ");
  outA.writeNested(topologyE);
  outA.newLine();
  outA.write("default std dev =  ");
  outA.write(defaultStdDevE);
  outA.newLine();
  outA.write("rigid iterations = ");
  outA.write(rigidIterationsE);
  outA.newLine();
  outA.write("isotropic fit =    ");
  outA.write(isotropicFitE);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_TopologyFit::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // The reference's class is checked when a fit uses it.
  if (!vtp_internal::isText(inA)) {
    {
      // The nesting lasts only for the reference; the block ends it before the plain values are
      // read.
      esm_InStream::Nesting nesting(inA);
      topologyE.read(inA);
    }
    inA.read(defaultStdDevE);
    inA.read(rigidIterationsE);
    inA.read(isotropicFitE);
    return inA;
  }
  inA.expect("{");
  // Keys may come in any order, and one pass can take several, because each test follows the last
  // without an else. A key that is absent leaves its member as it was.
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("topology")) {
      inA.expect("=");
      esm_InStream::Nesting nesting(inA);
      topologyE.read(inA);
    }
    if (inA.match("default std dev")) {
      inA.expect("=");
      inA.read(defaultStdDevE);
    }
    if (inA.match("rigid iterations")) {
      inA.expect("=");
      inA.read(rigidIterationsE);
    }
    if (inA.match("isotropic fit")) {
      inA.expect("=");
      inA.read(isotropicFitE);
    }
    // A pass that consumed nothing has met an unknown key or the end of the input; without this
    // check the loop would never finish.
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
