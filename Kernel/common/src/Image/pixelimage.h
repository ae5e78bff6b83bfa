// The storage and common contract of the pixel images (byte, short, int and
// float here; the colour, complex and amplitude-phase images follow the same
// layout). eim_PixelStore<T> is the row-major pixel array (stride = width,
// no border) with its width and height; eim_PixelImage<T> adds the eim_Image
// part, the accessors, the sizing policy, clearing, filling, mirroring, the
// statistics and the forwarding forms of copy, rescale and rotate, plus the
// scratch image of rescale (workImageE: never copied, released last).
// Negative sizes and pixel counts above INT32_MAX raise ert_RangeError
// before anything changes; a block above INT32_MAX bytes fails as an
// allocation does (see size). Converting operations
// reach another image's pixels through eim_withPixels, which knows each
// image type's pixel type; an image of that type that does not follow this
// layout is treated as an unknown type. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_PIXELIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_PIXELIMAGE_H_

#include <algorithm>
#include <cstdint>

#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Image/imageptr.h"

template <class T>
class eim_PixelStore : public ert_TmplArr<T> {
 public:
  eim_PixelStore() : widthE(0), heightE(0) {}
  // A copy starts empty: pixels are copied by the images' assignments.
  eim_PixelStore(const eim_PixelStore&) : ert_TmplArr<T>(), widthE(0), heightE(0) {}
  ~eim_PixelStore() override {}

  T* row(int32 yA) { return this->data + static_cast<int64>(yA) * widthE; }
  const T* row(int32 yA) const { return this->data + static_cast<int64>(yA) * widthE; }
  const T& at(int32 xA, int32 yA) const { return row(yA)[xA]; }

  int32 widthE;
  int32 heightE;
};

template <class T>
class eim_PixelImage : public eim_PixelStore<T>, public eim_Image {
  typedef ert_TmplArr<T> Store;

 public:
  typedef T Pixel;

  eim_PixelImage() {}
  eim_PixelImage(const eim_PixelImage&) : ert_RefCounted(), eim_PixelStore<T>(), eim_Image() {}
  // Each image class writes its own typed copy (workImageE is never copied).
  eim_PixelImage& operator=(const eim_PixelImage&) = delete;
  ~eim_PixelImage() override {}

  int32 width() const override { return this->widthE; }
  int32 height() const override { return this->heightE; }
  bool ownData() const override { return Store::ownData; }
  bool fitMemory() const override { return Store::fitMemory; }
  int32 allocatedSize() const override { return Store::allocatedSize; }
  int32 size() const override { return this->sizeE; }
  void fitMemory(bool fitMemoryA) override { Store::fitMemory = fitMemoryA; }
  void free() override { clear(); }

  // Reallocates (contents lost) when the pixel count exceeds the capacity,
  // or differs from it while fitMemory is set; otherwise the buffer and its
  // bytes stay and read with the new width.
  void size(int32 widthA, int32 heightA) override {
    int64 count = static_cast<int64>(widthA) * heightA;
    if (widthA < 0 || heightA < 0 || count > INT32_MAX) {
      throw ert_RangeError("void %s::size( int32 widthA, int32 heightA ): %i x %i pixels of %i bytes do not fit",
                           classId().name, widthA, heightA, static_cast<int>(sizeof(T)));
    }
    try {
      // The row code of the multi-byte images (the colour image's UV
      // halving, the warp's RGB halving) forms byte offsets within a row in
      // int32, which a row of more than INT32_MAX bytes (a UV image 2^30
      // pixels wide) overflows. Bounding the block bounds every row: one
      // bound for every pixel image, a larger block refused as the
      // allocation it asks for (the old block released first, as when the
      // allocation itself fails).
      if (count * static_cast<int64>(sizeof(T)) > INT32_MAX) {
        Store::free();
        Store::allocationFailed(static_cast<int32>(count));
      }
      Store::size(static_cast<int32>(count));
    } catch (...) {
      // Without a buffer the image must not keep the requested extents:
      // every row walk (writing, copying, arithmetic) would read and write
      // through the null buffer.
      this->widthE = 0;
      this->heightE = 0;
      throw;
    }
    this->widthE = widthA;
    this->heightE = heightA;
  }

  // Frees an owned buffer; fitMemory (and a byte image's compression type)
  // stay.
  void clear() {
    Store::free();
    this->widthE = 0;
    this->heightE = 0;
  }

  void fill(T valueA) { std::fill_n(this->data, this->sizeE, valueA); }

  // Whether size( widthA, heightA ) would take a new block rather than keep
  // the present one: the storage's own sizing policy.
  bool takesNewBlock(int32 widthA, int32 heightA) const {
    return Store::takesNewBlock(static_cast<int64>(widthA) * heightA);
  }

  // size( widthA, heightA ) for operations that may then refuse or write
  // nothing: a new block holds uninitialised heap memory, which would
  // otherwise be read as pixels, so it is set to zeros; a kept block keeps
  // its pixels, as with plain sizing.
  void sizeZeroingNew(int32 widthA, int32 heightA) {
    bool fresh = takesNewBlock(widthA, heightA);
    size(widthA, heightA);
    if (fresh) fill(T());
  }

  // An image without columns has nothing to mirror: 0 x two billion pixels
  // (a stored form of a few bytes) took half a minute to reverse its empty
  // rows.
  void mirrorX() override {
    if (this->widthE == 0) return;
    for (int32 y = 0; y < this->heightE; ++y) std::reverse(this->row(y), this->row(y) + this->widthE);
  }

  void mirrorY() override {
    if (this->widthE == 0) return;
    for (int32 y = 0; y < this->heightE / 2; ++y) {
      std::swap_ranges(this->row(y), this->row(y) + this->widthE, this->row(this->heightE - 1 - y));
    }
  }

  // Empty images warn and give 0; range of an empty image leaves its
  // arguments alone except in the float image, which sets both to 0.
  T min() const {
    if (this->sizeE == 0) {
      ert_warning("min: image is empty");
      return T(0);
    }
    T result = this->data[0];
    for (int32 i = 1; i < this->sizeE; ++i) {
      if (this->data[i] < result) result = this->data[i];
    }
    return result;
  }

  T max() const {
    if (this->sizeE == 0) {
      ert_warning("max: image is empty");
      return T(0);
    }
    T result = this->data[0];
    for (int32 i = 1; i < this->sizeE; ++i) {
      if (this->data[i] > result) result = this->data[i];
    }
    return result;
  }

  void range(T& minA, T& maxA) const {
    if (this->sizeE == 0) {
      ert_warning("range: image is empty");
      if constexpr (std::is_same_v<T, float>) {
        minA = 0;
        maxA = 0;
      }
      return;
    }
    minA = this->data[0];
    maxA = this->data[0];
    for (int32 i = 1; i < this->sizeE; ++i) {
      if (this->data[i] < minA) minA = this->data[i];
      if (this->data[i] > maxA) maxA = this->data[i];
    }
  }

  using eim_Image::copy;
  void copy(int32 xA, int32 yA, const eim_Image& imageA) override {
    copy(xA, yA, imageA, ets_IntRect(0, 0, imageA.width(), imageA.height()));
  }
  void copy(const ets_Int2DVec& posA, const eim_Image& imageA) override { copy(posA.x, posA.y, imageA); }
  void copy(const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA) override {
    copy(posA.x, posA.y, imageA, sectionA);
  }
  using eim_Image::rescale;
  ets_IntRect rescale(const eim_Image& imageA, int32 widthA, int32 heightA) override {
    return rescale(imageA, ets_IntRect(0, 0, imageA.width(), imageA.height()), widthA, heightA);
  }
  using eim_Image::rotate;
  void rotate(const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA) override {
    rotate(imageA, angleA, centerA.x, centerA.y);
  }

 protected:
  eim_ImagePtr workImageE;
};

// Which image type keeps which pixel type.
template <class P>
struct eim_PixelKind;
template <>
struct eim_PixelKind<uint8> {
  static const int32 type = eim_BYTE_IMAGE;
};
template <>
struct eim_PixelKind<float> {
  static const int32 type = eim_FLOAT_IMAGE;
};
template <>
struct eim_PixelKind<ebs_Complex> {
  static const int32 type = eim_COMPLEX_IMAGE;
};
template <>
struct eim_PixelKind<ebs_AbsPhase> {
  static const int32 type = eim_ABS_PHASE_IMAGE;
};
template <>
struct eim_PixelKind<ebs_RGB> {
  static const int32 type = eim_RGB_BYTE_IMAGE;
};
template <>
struct eim_PixelKind<ebs_UV> {
  static const int32 type = eim_UV_BYTE_IMAGE;
};
template <>
struct eim_PixelKind<int32> {
  static const int32 type = eim_INT_IMAGE;
};
template <>
struct eim_PixelKind<int16> {
  static const int32 type = eim_SHORT_IMAGE;
};

template <class P>
const eim_PixelStore<P>* eim_pixelStoreOf(const eim_Image& imageA) {
  if (imageA.imageType() != eim_PixelKind<P>::type) return nullptr;
  return dynamic_cast<const eim_PixelStore<P>*>(&imageA);
}

// Calls fA with imageA's pixel store when imageA's type is that of one of
// the listed pixel types; false (fA not called) otherwise.
template <class... Ps, class F>
bool eim_withPixels(const eim_Image& imageA, F&& fA) {
  bool done = false;
  auto tryOne = [&](const auto* storeA) {
    if (done || storeA == nullptr) return;
    fA(*storeA);
    done = true;
  };
  (tryOne(eim_pixelStoreOf<Ps>(imageA)), ...);
  return done;
}

// Whether imageA is another image whose pixels, of targetA's own type, lie
// in targetA's block (it views a part of it): an assignment that resizes
// targetA frees them before they are read, so it copies them aside first.
template <class T>
bool eim_viewsPartOf(const eim_PixelStore<T>& targetA, const eim_Image& imageA) {
  const eim_PixelStore<T>* store = eim_pixelStoreOf<T>(imageA);
  return store != nullptr && store != &targetA && targetA.holdsPartOf(*store);
}

// Float to integer on the wrapping paths: truncation toward zero; NaN and
// values outside the int32 range give INT32_MIN, whose low 8 and 16 bits
// (what the byte and short images keep) are 0.
inline int32 eim_truncWrap(float valueA) {
  if (!(valueA >= -2147483648.0f && valueA < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32>(valueA);
}
inline int32 eim_truncWrap(double valueA) {
  if (!(valueA > -2147483649.0 && valueA < 2147483648.0)) return INT32_MIN;
  return static_cast<int32>(valueA);
}

// The magnitude of a complex pixel: both parts squared and summed in double,
// the square root rounded back to float.
float eim_magnitude(const ebs_Complex& valueA);
// One real value of a complex or amplitude-phase pixel (1 real part, 2
// imaginary part, 3 absolute value); the caller has checked typeA.
float eim_component(const ebs_Complex& valueA, ebs_CmplConvType typeA);
float eim_component(const ebs_AbsPhase& valueA, ebs_CmplConvType typeA);
// ( 19596 R + 38469 G + 7471 B + 32768 ) >> 16.
inline uint8 eim_luminance(uint32 rA, uint32 gA, uint32 bA) {
  return static_cast<uint8>((19596u * rA + 38469u * gA + 7471u * bA + 32768u) >> 16);
}

// The one rule from colour bytes to luminance and chrominance, for every
// conversion that makes Y, U, V: Y by eim_luminance; U = ( ( −9568 R −
// 18874 G + 28443 B + 32768 ) >> 16 ) + 128, which stays within 17 … 239;
// V = ( ( 40436 R − 33883 G − 6554 B + 32768 ) >> 16 ) + 128 clamped to
// 0 … 255. The shifts floor (arithmetic shifts of negative sums).
inline uint8 eim_chromaU(int32 rA, int32 gA, int32 bA) {
  return static_cast<uint8>(((-9568 * rA - 18874 * gA + 28443 * bA + 32768) >> 16) + 128);
}
inline uint8 eim_chromaV(int32 rA, int32 gA, int32 bA) {
  int32 v = ((40436 * rA - 33883 * gA - 6554 * bA + 32768) >> 16) + 128;
  return static_cast<uint8>(v < 0 ? 0 : v > 255 ? 255 : v);
}
inline void eim_rgbToYuv(const ebs_RGB& pA, uint8& yA, ebs_UV& uvA) {
  yA = eim_luminance(pA.r, pA.g, pA.b);
  uvA = ebs_UV(eim_chromaU(pA.r, pA.g, pA.b), eim_chromaV(pA.r, pA.g, pA.b));
}

#endif  // KERNEL_COMMON_SRC_IMAGE_PIXELIMAGE_H_
