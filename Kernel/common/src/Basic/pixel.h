// One pixel or colour as a plain value without class tag: ebs_RGB (bytes r, g,
// b), ebs_FloatBGR (floats b, g, r; converted from ebs_RGB by position, not by
// name) and ebs_UV (bytes u, v). Text forms "[r = 1, g = 2, b = 3]"; text
// values outside 0..255 keep their low 8 bits. A failed read leaves the
// fields before the error changed.
#ifndef KERNEL_COMMON_SRC_BASIC_PIXEL_H_
#define KERNEL_COMMON_SRC_BASIC_PIXEL_H_

#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"

class ebs_RGB {
 public:
  ebs_RGB() : r(0), g(0), b(0) {}
  ebs_RGB(uint8 rA, uint8 gA, uint8 bA) : r(rA), g(gA), b(bA) {}

  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  uint8 r;
  uint8 g;
  uint8 b;
};

class ebs_FloatBGR {
 public:
  ebs_FloatBGR() : b(0), g(0), r(0) {}
  // The first byte (r) becomes the first float (b), and so on.
  ebs_FloatBGR(const ebs_RGB& rgbA) : b(rgbA.r), g(rgbA.g), r(rgbA.b) {}
  ebs_FloatBGR& operator=(const ebs_RGB& rgbA) {
    *this = ebs_FloatBGR(rgbA);
    return *this;
  }

  void set(float bA, float gA, float rA) {
    b = bA;
    g = gA;
    r = rA;
  }

  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  float b;
  float g;
  float r;
};

class ebs_UV {
 public:
  ebs_UV() : u(0), v(0) {}
  ebs_UV(uint8 uA, uint8 vA) : u(uA), v(vA) {}

  bool operator==(const ebs_UV& uvA) const { return u == uvA.u && v == uvA.v; }

  esm_OutStream& write(esm_OutStream& outA) const;
  esm_InStream& read(esm_InStream& inA);
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);

  uint8 u;
  uint8 v;
};

static_assert(sizeof(ebs_RGB) == 3 && sizeof(ebs_UV) == 2, "pixel arrays are packed");

#endif  // KERNEL_COMMON_SRC_BASIC_PIXEL_H_
