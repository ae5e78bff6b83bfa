// vtp_Detection: the per-node 2-D detections a topology fit reads. One float
// vector per topology node (in the id array's order) holds that node's
// records of five floats (x, y, pxx, pxy, pyy): a position and its symmetric
// precision. The counters keep the number of records and of nodes with any.
// The adders take a node index, checked against the id array (ert_RangeError);
// the accumulators check that the caller's matrix or vector reaches every
// element they write. read works in place (a failed read leaves the fields
// read so far changed) and then refuses a record whose arrays differ in
// length, whose vectors are not whole records or whose counters disagree
// with the contents, leaving the four fields as they were before the read;
// write refuses such a record (a failed read may leave one). Every walk over
// the nodes stays inside both arrays and the whole records whatever they
// hold. Any two
// records compare equal (classes only). The setDefaults ... isotropicVec
// names are the ones the topology layers use; they forward to the others.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_DETECTION_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_DETECTION_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"

class vtp_Detection : public ebs_Object {
 public:
  vtp_Detection() { init(); }
  vtp_Detection(const vtp_Detection& detectionA) : ert_RefCounted(), ebs_Object() {
    init();
    operator=(detectionA);
  }
  explicit vtp_Detection(const ebs_Object& objectA) {
    init();
    operator=(objectA);
  }
  ~vtp_Detection() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vtp_Detection& operator=(const vtp_Detection& detectionA);

  // Both counters 0; the arrays stay.
  void init();
  // The ids, one empty vector per id, counters 0.
  void init(const ebs_IntArr& idArrA);
  // The same, then add( graphA, devA ).
  void init(const ebs_IntArr& idArrA, const egp_SpatialGraph& graphA, float devA);
  // One record (x, y, w, 0, w), w = 1 / dev^2 (0 for dev <= 0 or NaN), per
  // graph node whose id is a node's (its first position).
  void add(const egp_SpatialGraph& graphA, float devA);
  void addPrecision(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA);
  // The inverse of the covariance as precision; a singular (or NaN
  // determinant) covariance, or a finite one whose inverse leaves the float
  // range, adds nothing.
  void addCovariance(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA);
  // Empties the node of that id (nothing when absent).
  void remove(int32 idA);
  // Empties every node; the ids stay.
  void reset();
  // Positions through altA, precisions to B^T P B with B = A^-1.
  void transform(const ets_Float2DAlt& altA);

  // Sums into rows/columns 3i and 3i+1 (the diagonal element i for the
  // isotropic matrix) of what the caller sized; see the implementation.
  void accumulatePrecision(ets_FloatMat& matA) const;
  void accumulateWeightedPositions(ets_FloatVec& vecA) const;
  void accumulateIsotropicPrecision(ets_FloatMat& matA) const;
  void accumulateIsotropicWeightedPositions(ets_FloatVec& vecA) const;
  // Sized to the nodes and overwritten.
  void isotropicWeightedPositions(ets_FloatVec& xVecA, ets_FloatVec& yVecA) const;

  // The names the topology layers and the fit read.
  void setDefaults() { init(); }
  void add(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA) {
    addCovariance(indexA, xA, yA, xxA, xyA, yyA);
  }
  void reset(int32 idA) { remove(idA); }
  void precisionMat(ets_FloatMat& matA) const { accumulatePrecision(matA); }
  void precisionVec(ets_FloatVec& vecA) const { accumulateWeightedPositions(vecA); }
  void isotropicMat(ets_FloatMat& matA) const { accumulateIsotropicPrecision(matA); }
  void isotropicVec(ets_FloatVec& xVecA, ets_FloatVec& yVecA) const { isotropicWeightedPositions(xVecA, yVecA); }

  int32 nodes() const { return idArrE.size(); }

  ebs_IntArr idArrE;
  ets_FloatVecArr detArrE;
  int32 detectionsE;
  int32 positionsE;

 private:
  void append(int32 indexA, float xA, float yA, float xxA, float xyA, float yyA);
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_DETECTION_H_
