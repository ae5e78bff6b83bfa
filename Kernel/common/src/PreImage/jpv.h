// The block image codec of stored face crops: 8-bit gray planes and U/V
// chroma images coded lossily in 8x8 blocks (integer transform, per-frequency
// steps that grow with the frequency, coarser AC steps outside a central
// ellipse, DC prediction from the left and upper neighbours, zig-zag words
// split into high and low byte runs) and then Huffman-coded as a whole.
//
// One implementation serves both libraries: vpi_JpvParamBase and vpi_JpvBase
// hold the fields and the coding; vpi_JpvParam / vpi_Jpv (here) and
// vpt_JpvParam / vpt_Jpv (PreCue) are the same templates over their class
// records and the texts of their assignment errors.
//
// Streams are stored data: block records that run past the stream or whose
// count bytes lie outside 0x80..0xC0 / 0x40..0x80, sizes whose blocks cannot
// fit the bytes left (2 per block), chroma length words beyond the stream and
// V planes of other dimensions than the U plane are refused ("invalid
// stream"). Parameter sets whose steps round below 1 or above 32767, or whose
// outDownExp lies outside 0..16, are read as stored and refused before coding
// ("invalid parameters"). Sums and products on values from streams wrap
// modulo 2^32.
//
// A codec's work buffers serve one call at a time: one thread per object.
#ifndef KERNEL_COMMON_SRC_PREIMAGE_JPV_H_
#define KERNEL_COMMON_SRC_PREIMAGE_JPV_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

class vpi_JpvParamBase : public ebs_Object {
 public:
  vpi_JpvParamBase() : floor(10.0f), factor(7.0f), base(40.0f), radius(100), outDownExp(0) {}

  // Any parameter set of the own class (or derived) is equal: values are
  // not compared.
  bool operator==(const ebs_Object& objectA) const override { return objectA.isA(classId()); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  // The fields change only when the whole set was read.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // The 64 steps resp. their reciprocals 65536 / step, in array order.
  void quantTable(ebs_IntArr& tableA) const;
  void invQuantTable(ebs_IntArr& tableA) const;
  // Raises "<signatureA>:\ninvalid parameters" unless every step lies in
  // 1..32767 and outDownExp in 0..16.
  void check(const char* signatureA) const;

  float floor;
  float factor;
  float base;
  int32 radius;
  int32 outDownExp;

 protected:
  void assignFields(const vpi_JpvParamBase& paramA);
  // objectA when its class is this one's or derives from it, else the
  // "cannot convert" error with signatureA.
  const vpi_JpvParamBase& checkedSource(const ebs_Object& objectA, const char* signatureA) const;
};

class vpi_JpvBase : public ebs_Object {
 public:
  bool operator==(const ebs_Object& objectA) const override { return objectA.isA(classId()); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Parameters and buffers stay.
  void free() override {}

  void encode(const eim_ByteImage& imageA, ebs_ByteArr& outA);
  void encode(const eim_UVByteImage& imageA, ebs_ByteArr& outA);
  void decode(const ebs_ByteArr& inA, eim_ByteImage& imageA);
  void decode(const ebs_ByteArr& inA, eim_UVByteImage& imageA);
  void encodePlane(const eim_ByteImage& imageA, ebs_ByteArr& outA);
  void decodePlane(const ebs_ByteArr& inA, eim_ByteImage& imageA);
  int32 encodeBlock(int32 predA, int32 shiftA, const uint8* pixelsA, int32 bxA, int32 byA, int32 widthA,
                    int32 heightA, ebs_ByteArr& recordA);
  int32 decodeBlock(int32 predA, int32 shiftA, uint8* pixelsA, int32 bxA, int32 byA, int32 widthA, int32 heightA,
                    const ebs_ByteArr& recordA);

 protected:
  [[noreturn]] void throwCannotConvert(const ebs_Object& objectA, const char* signatureA) const;
  virtual vpi_JpvParamBase& codingParam() = 0;
  virtual const vpi_JpvParamBase& codingParam() const = 0;

  ebs_IntArr quantArr;
  ebs_IntArr invQuantArr;
  ebs_IntArr scanArr;
  ebs_IntArr coeffArr;
  ebs_ByteArr bufferArr;
  // The records of the plane being encoded, in block order.
  ebs_ByteArr blockArr;
};

// The class records and assignment texts of one library's pair; TraitsA
// gives paramClass(), codecClass(), kParamAssign and kCodecAssign.
template <class TraitsA>
class vpi_JpvParamOf : public vpi_JpvParamBase {
 public:
  vpi_JpvParamOf() {}
  vpi_JpvParamOf(const vpi_JpvParamOf& paramA) : ert_RefCounted(), vpi_JpvParamBase() { operator=(paramA); }
  explicit vpi_JpvParamOf(const ebs_Object& objectA) { operator=(objectA); }
  // Virtual, after the slots of ebs_Object, like the typed assignments of
  // the other records.
  virtual vpi_JpvParamOf& operator=(const vpi_JpvParamOf& paramA) {
    assignFields(paramA);
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    assignFields(checkedSource(objectA, TraitsA::kParamAssign));
    return *this;
  }
  const ebs_ClassId& classId() const override { return TraitsA::paramClass(); }
};

template <class TraitsA>
class vpi_JpvOf : public vpi_JpvBase {
 public:
  vpi_JpvOf() {}
  explicit vpi_JpvOf(const vpi_JpvParamOf<TraitsA>& paramA) : param(paramA) {}
  vpi_JpvOf(const vpi_JpvOf& jpvA) : ert_RefCounted(), vpi_JpvBase() { operator=(jpvA); }
  explicit vpi_JpvOf(const ebs_Object& objectA) { operator=(objectA); }
  // Only the parameters; the buffers are not touched.
  virtual vpi_JpvOf& operator=(const vpi_JpvOf& jpvA) {
    if (this != &jpvA) param = jpvA.param;
    return *this;
  }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    if (objectA.isA(classId())) {
      if (const vpi_JpvOf* source = dynamic_cast<const vpi_JpvOf*>(&objectA)) return operator=(*source);
    }
    throwCannotConvert(objectA, TraitsA::kCodecAssign);
  }
  const ebs_ClassId& classId() const override { return TraitsA::codecClass(); }

  vpi_JpvParamOf<TraitsA> param;

 protected:
  vpi_JpvParamBase& codingParam() override { return param; }
  const vpi_JpvParamBase& codingParam() const override { return param; }
};

struct vpi_JpvTraits {
  static const ebs_ClassId& paramClass();
  static const ebs_ClassId& codecClass();
  static constexpr const char* kParamAssign = "ebs_Object& vpi_JpvParam::operator=( const ebs_Object& objectA )";
  static constexpr const char* kCodecAssign = "ebs_Object& vpi_Jpv::operator=( const ebs_Object& objectA )";
};

typedef vpi_JpvParamOf<vpi_JpvTraits> vpi_JpvParam;
typedef vpi_JpvOf<vpi_JpvTraits> vpi_Jpv;

#endif  // KERNEL_COMMON_SRC_PREIMAGE_JPV_H_
