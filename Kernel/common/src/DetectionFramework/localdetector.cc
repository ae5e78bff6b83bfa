#include "Kernel/common/src/DetectionFramework/localdetector.h"

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const int32 kSequenceVersion = 100;
const int32 kPrlArrVersion = 101;

const char* const kBaseProcessSig =
    "float vde_LocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& "
    "outGraphA ) const";
const char* const kByteProcessSig =
    "float vde_LocalDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";
const char* const kSequenceProcessSig = "float vde_LocalDetectorSequence::process( .... )";
const char* const kSequenceOffsetSig = "ets_Float2DVec vde_LocalDetectorSequence::offset() const";
const char* const kPrlArrProcessSig =
    "float vde_LocalDetectorPrlArr::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";
const char* const kPrlArrOffsetSig = "ets_Float2DVec vde_LocalDetectorPrlArr::offset() const";

// The detector whose byte-image process is forwarding to its image process
// on this thread: meeting it again there means neither form is overridden.
thread_local const vde_LocalDetector* t_forwarding = nullptr;

class Forwarding {
 public:
  explicit Forwarding(const vde_LocalDetector* detectorA) : saved_(t_forwarding) { t_forwarding = detectorA; }
  ~Forwarding() { t_forwarding = saved_; }

 private:
  const vde_LocalDetector* saved_;
};

// The local detector held at a member place; null for an empty place or an
// object of another class.
const vde_LocalDetector* asLocalDetector(const ebs_Object* objectA) {
  if (objectA == nullptr || !objectA->isA(vde_classIdOf(vde_CID_LocalDetector))) return nullptr;
  return dynamic_cast<const vde_LocalDetector*>(objectA);
}

const char* classNameOf(const ebs_Object* objectA) { return objectA != nullptr ? objectA->classId().name : "NULL"; }

const ebs_ObjectCollection* asCollection(const ebs_ObjectRef& refA) {
  return dynamic_cast<const ebs_ObjectCollection*>(refA.get());
}

// Sequence members: a place that is not a local detector raises the member
// error naming its index.
const vde_LocalDetector& sequenceMember(const ebs_ObjectList& listA, int32 indexA, ebs_ObjectPtr& holdA,
                                        const char* sigA) {
  holdA = listA.objectPtr(indexA);
  const vde_LocalDetector* member = asLocalDetector(holdA.get());
  if (member == nullptr) {
    throw ert_Error("%s:\nsequenceE[%i] is %s (must be vde_LocalDetector)", sigA, indexA, classNameOf(holdA.get()));
  }
  return *member;
}

const vde_LocalDetector& arrayMember(const ebs_ObjectCollection& arrA, int32 indexA, ebs_ObjectPtr& holdA,
                                     const char* sigA) {
  holdA = arrA.objectPtr(indexA);
  const vde_LocalDetector* member = asLocalDetector(holdA.get());
  if (member == nullptr) {
    throw ert_Error("%s:\narray contains wrong detector object (%s)", sigA, classNameOf(holdA.get()));
  }
  return *member;
}

// The mean of the offsets, 1 / n rounded from double.
// The members' offsets summed in float, and in double beside them: offsets
// near the float range's end (3e38 twice) summed to infinity and the mean
// offset came out infinite. Only such a component is taken from the double.
struct OffsetSum {
  ets_Float2DVec sum = ets_Float2DVec(0, 0);
  double x = 0, y = 0;
  void add(const ets_Float2DVec& oA) {
    sum.x += oA.x;
    sum.y += oA.y;
    x += oA.x;
    y += oA.y;
  }
  ets_Float2DVec mean(int32 countA) const {
    if (countA == 0) return ets_Float2DVec(0, 0);
    float inverse = static_cast<float>(1.0 / countA);
    ets_Float2DVec m(sum.x * inverse, sum.y * inverse);
    if (!std::isfinite(sum.x) && std::isfinite(x)) m.x = static_cast<float>(x / countA);
    if (!std::isfinite(sum.y) && std::isfinite(y)) m.y = static_cast<float>(y / countA);
    return m;
  }
};

float meanOf(float sumA, int32 countA) { return static_cast<float>(static_cast<double>(sumA) / countA); }

// Members' confidences near the float range's end sum past it: the float sum
// is infinite although its mean is not. Only then is the sum kept in double
// (wideA) used; every other sum keeps its float bits.
float meanOf(float sumA, double wideA, int32 countA) {
  if (std::isfinite(sumA) || !std::isfinite(wideA)) return meanOf(sumA, countA);
  return static_cast<float>(wideA / countA);
}

void appendNodeCopy(egp_SpatialGraph& graphA, const egp_SpatialNode& nodeA) {
  egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
  node = nodeA;
}

}  // namespace

// ---------------------------------------------------------------- base

ebs_Object& vde_LocalDetector::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LocalDetector>(objectA, vde_CID_LocalDetector));
}

vde_LocalDetector& vde_LocalDetector::operator=(const vde_LocalDetector&) { return *this; }

bool vde_LocalDetector::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_LocalDetector));
}

const ebs_ClassId& vde_LocalDetector::classId() const { return vde_classIdOf(vde_CID_LocalDetector); }

ets_Float2DVec vde_LocalDetector::offset() const { return ets_Float2DVec(0, 0); }

float vde_LocalDetector::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                 egp_SpatialGraph& outGraphA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s:\n%s is not handled in %s", kBaseProcessSig, imageA.classId().name, classId().name);
  }
  if (t_forwarding == this) throw ert_Error("%s:\nfunction is not implemented in %s", kByteProcessSig, classId().name);
  return process(static_cast<const eim_ByteImage&>(imageA), inGraphA, outGraphA);
}

float vde_LocalDetector::process(const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA,
                                 egp_SpatialGraph& outGraphA) const {
  Forwarding guard(this);
  return process(static_cast<const eim_Image&>(imageA), inGraphA, outGraphA);
}

// ---------------------------------------------------------------- sequence

vde_LocalDetectorSequence::vde_LocalDetectorSequence(const vde_LocalDetectorSequence& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vde_LocalDetectorSequence::vde_LocalDetectorSequence(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_LocalDetectorSequence::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LocalDetectorSequence>(objectA, vde_CID_LocalDetectorSequence));
}

vde_LocalDetector& vde_LocalDetectorSequence::operator=(const vde_LocalDetector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vde_LocalDetectorSequence& vde_LocalDetectorSequence::operator=(const vde_LocalDetectorSequence& detectorA) {
  if (this == &detectorA) return *this;
  vde_LocalDetector::operator=(detectorA);
  sequence = detectorA.sequence;
  return *this;
}

const ebs_ClassId& vde_LocalDetectorSequence::classId() const { return vde_classIdOf(vde_CID_LocalDetectorSequence); }

esm_OutStream& vde_LocalDetectorSequence::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSequenceVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("sequence = ");
  outA.writeNested(sequence);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vde_LocalDetectorSequence::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kSequenceVersion, true);
  if (vde_internal::isText(inA)) inA.expect("sequence =");
  ebs_ObjectList stored;
  {
    esm_InStream::Nesting nesting(inA);
    stored.read(inA);
  }
  // Members are taken whatever their class: the run and the offset refuse a
  // member that is no local detector, naming its place, before they use it.
  sequence = stored;
  return inA;
}

ets_Float2DVec vde_LocalDetectorSequence::offset() const {
  OffsetSum sum;
  int32 n = sequence.size();
  for (int32 i = 0; i < n; ++i) {
    ebs_ObjectPtr hold;
    sum.add(sequenceMember(sequence, i, hold, kSequenceOffsetSig).offset());
  }
  return sum.mean(n);
}

float vde_LocalDetectorSequence::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                         egp_SpatialGraph& outGraphA) const {
  egp_SpatialGraph work(inGraphA);
  int32 n = sequence.size();
  float sum = 0;
  double wide = 0;
  for (int32 i = 0; i < n; ++i) {
    ebs_ObjectPtr hold;
    float c = sequenceMember(sequence, i, hold, kSequenceProcessSig).process(imageA, work, work);
    sum += c;
    wide += c;
  }
  outGraphA = work;
  if (n == 0) return 0.0f;
  return std::isfinite(sum) || !std::isfinite(wide) ? sum / static_cast<float>(n) : meanOf(sum, wide, n);
}

// ---------------------------------------------------------------- parallel array

vde_LocalDetectorPrlArr::vde_LocalDetectorPrlArr(const vde_LocalDetectorPrlArr& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vde_LocalDetectorPrlArr::vde_LocalDetectorPrlArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_LocalDetectorPrlArr::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LocalDetectorPrlArr>(objectA, vde_CID_LocalDetectorPrlArr));
}

vde_LocalDetector& vde_LocalDetectorPrlArr::operator=(const vde_LocalDetector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vde_LocalDetectorPrlArr& vde_LocalDetectorPrlArr::operator=(const vde_LocalDetectorPrlArr& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerArr = arr.ptr();
  vde_LocalDetector::operator=(detectorA);
  arr = detectorA.arr;
  fusionMethod = detectorA.fusionMethod;
  return *this;
}

const ebs_ClassId& vde_LocalDetectorPrlArr::classId() const { return vde_classIdOf(vde_CID_LocalDetectorPrlArr); }

int32 vde_LocalDetectorPrlArr::size() const {
  const ebs_ObjectCollection* collection = asCollection(arr);
  return collection != nullptr ? collection->size() : 0;
}

esm_OutStream& vde_LocalDetectorPrlArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kPrlArrVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("arr = ");
  outA.writeNested(arr);
  if (text) outA.newLine();
  if (text) outA.write("fusion method = ");
  // A method holding a double quote (text) or a zero byte (binary) would read back cut there: refused.
  ebs_writeQuotedString(outA, fusionMethod,
                        "esm_OutStream& vde_LocalDetectorPrlArr::write( esm_OutStream& outA ) const");
  if (text) outA.newLine();
  return outA;
}

esm_InStream& vde_LocalDetectorPrlArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kPrlArrVersion, true);
  bool text = vde_internal::isText(inA);
  if (text) inA.expect("arr =");
  ebs_ObjectRef stored;
  {
    esm_InStream::Nesting nesting(inA);
    stored.read(inA);
  }
  // The array object and its members are taken whatever their class: the
  // run and the offset refuse a wrong one ("wrong array object", "array
  // contains wrong detector object") before they use it.
  ebs_String method = fusionMethod;
  if (version >= 101) {
    if (text) inA.expect("fusion method =");
    inA >> method;
  }
  arr = stored.ptr();
  fusionMethod = method;
  return inA;
}

ets_Float2DVec vde_LocalDetectorPrlArr::offset() const {
  if (arr.isNull()) return ets_Float2DVec(0, 0);
  const ebs_ObjectCollection* collection = asCollection(arr);
  if (collection == nullptr) {
    throw ert_Error("%s:\nwrong array object (%s)", kPrlArrOffsetSig, arr.get()->classId().name);
  }
  OffsetSum sum;
  int32 n = collection->size();
  for (int32 i = 0; i < n; ++i) {
    ebs_ObjectPtr hold;
    sum.add(arrayMember(*collection, i, hold, kPrlArrOffsetSig).offset());
  }
  return sum.mean(n);
}

float vde_LocalDetectorPrlArr::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                       egp_SpatialGraph& outGraphA) const {
  if (arr.isNull()) throw ert_Error("%s:\narray is empty", kPrlArrProcessSig);
  const ebs_ObjectCollection* collection = asCollection(arr);
  if (collection == nullptr) {
    throw ert_Error("%s:\nwrong array object (%s)", kPrlArrProcessSig, arr.get()->classId().name);
  }
  int32 n = collection->size();
  if (n == 0) throw ert_Error("%s:\narray is empty", kPrlArrProcessSig);

  enum Method { kMaxConf, kAppendNodes, kFuseGraphs } method;
  if (fusionMethod == ebs_String("") || fusionMethod == ebs_String("max conf")) {
    method = kMaxConf;
  } else if (fusionMethod == ebs_String("append nodes")) {
    method = kAppendNodes;
  } else if (fusionMethod == ebs_String("fuse graphs")) {
    method = kFuseGraphs;
  } else {
    throw ert_Error("%s:\nUnhandled fusion method '%s'", kPrlArrProcessSig, fusionMethod.cStr());
  }

  egp_SpatialGraph result;
  egp_SpatialGraph member;
  float conf = 0;
  if (method == kMaxConf) {
    float best = -3.40282347e38f;
    for (int32 i = 0; i < n; ++i) {
      ebs_ObjectPtr hold;
      float c = arrayMember(*collection, i, hold, kPrlArrProcessSig).process(imageA, inGraphA, member);
      if (c > best) {
        result = member;
        best = c;
      }
    }
    conf = best;
  } else if (method == kAppendNodes) {
    float sum = 0;
    double wide = 0;
    for (int32 i = 0; i < n; ++i) {
      ebs_ObjectPtr hold;
      float c = arrayMember(*collection, i, hold, kPrlArrProcessSig).process(imageA, inGraphA, member);
      wide += c;
      if (i == 0) {
        result = member;
        sum = c;
        continue;
      }
      sum += c;
      for (int32 k = 0; k < member.numberOfNodes(); ++k) appendNodeCopy(result, member.node(k));
    }
    conf = meanOf(sum, wide, n);
  } else {
    // Each fused node carries its own weight; the first member that has an
    // id gives the node its id and group bits. The weighted sums are kept in
    // double beside the float ones: confidences near either end of the float
    // range make a float sum infinite or a weight's reciprocal overflow, and
    // the mean came out infinite or NaN from finite members (1e-40 or 3e38).
    // Only such a mean is taken from the double sums.
    ets_Float3DMat mat;
    double wideMat[9] = {};
    float sum = 0;
    double wideSum = 0;
    int32 count = 0;
    egp_SpatialGraph fused;
    std::vector<float> weights;
    std::vector<std::array<double, 4>> wideNodes;  // x, y, z, weight
    std::unordered_map<int32, int32> placeOfId;
    for (int32 i = 0; i < n; ++i) {
      ebs_ObjectPtr hold;
      float c = arrayMember(*collection, i, hold, kPrlArrProcessSig).process(imageA, inGraphA, member);
      if (!(c > 0)) continue;
      const ets_Float3DMat& m = member.principalMat;
      mat =
          ets_Float3DMat(mat.xx + c * m.xx, mat.xy + c * m.xy, mat.xz + c * m.xz, mat.yx + c * m.yx, mat.yy + c * m.yy,
                         mat.yz + c * m.yz, mat.zx + c * m.zx, mat.zy + c * m.zy, mat.zz + c * m.zz);
      const float elements[9] = {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz};
      for (int32 e = 0; e < 9; ++e) wideMat[e] += static_cast<double>(c) * elements[e];
      sum += c;
      wideSum += c;
      ++count;
      for (int32 k = 0; k < member.numberOfNodes(); ++k) {
        const egp_SpatialNode& node = member.node(k);
        const ets_Float3DVec& p = node.position;
        auto found = placeOfId.find(node.id);
        if (found == placeOfId.end()) {
          placeOfId.emplace(node.id, fused.numberOfNodes());
          appendNodeCopy(fused, node);
          egp_SpatialNode& added = fused.node(fused.numberOfNodes() - 1);
          added.position = ets_Float3DVec(p.x * c, p.y * c, p.z * c);
          weights.push_back(c);
          wideNodes.push_back({static_cast<double>(c) * p.x, static_cast<double>(c) * p.y,
                               static_cast<double>(c) * p.z, static_cast<double>(c)});
        } else {
          egp_SpatialNode& held = fused.node(found->second);
          held.position =
              ets_Float3DVec(held.position.x + c * p.x, held.position.y + c * p.y, held.position.z + c * p.z);
          weights[static_cast<size_t>(found->second)] += c;
          std::array<double, 4>& wide = wideNodes[static_cast<size_t>(found->second)];
          wide = {wide[0] + static_cast<double>(c) * p.x, wide[1] + static_cast<double>(c) * p.y,
                  wide[2] + static_cast<double>(c) * p.z, wide[3] + c};
        }
      }
    }
    if (sum > 0) {
      float inverse = 1.0f / sum;
      mat = ets_Float3DMat(mat.xx * inverse, mat.xy * inverse, mat.xz * inverse, mat.yx * inverse, mat.yy * inverse,
                           mat.yz * inverse, mat.zx * inverse, mat.zy * inverse, mat.zz * inverse);
      if (!std::isfinite(sum) || !ets_isFinite(mat)) {
        float w[9];
        for (int32 e = 0; e < 9; ++e) w[e] = static_cast<float>(wideMat[e] / wideSum);
        mat = ets_Float3DMat(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
      }
    }
    fused.principalMat = mat;
    for (int32 k = 0; k < fused.numberOfNodes(); ++k) {
      float weight = weights[static_cast<size_t>(k)];
      float inverse = 1.0f / weight;
      ets_Float3DVec& p = fused.node(k).position;
      p = ets_Float3DVec(p.x * inverse, p.y * inverse, p.z * inverse);
      if (!std::isfinite(weight) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        const std::array<double, 4>& wide = wideNodes[static_cast<size_t>(k)];
        p = ets_Float3DVec(static_cast<float>(wide[0] / wide[3]), static_cast<float>(wide[1] / wide[3]),
                           static_cast<float>(wide[2] / wide[3]));
      }
    }
    result = fused;
    conf = count > 0 ? meanOf(sum, wideSum, count) : 0.0f;
  }

  if (conf >= 0) {
    outGraphA = result;
    return conf;
  }
  outGraphA = inGraphA;
  return 0;
}
