#include "Kernel/common/src/Image/pyramidalimage.h"

#include <algorithm>
#include <functional>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace {

// Whether the pixels of imageA lie in levelA's block (a view borrowing it).
bool pixelsInBlockOf(const eim_Image& levelA, const eim_Image& imageA) {
  const uint8* from = nullptr;
  const uint8* begin = nullptr;
  int64 bytes = 0, blockBytes = 0;
  eim_withPixels<uint8, int16, int32, float, ebs_RGB, ebs_UV, ebs_Complex, ebs_AbsPhase>(imageA, [&](const auto& sA) {
    from = reinterpret_cast<const uint8*>(sA.data);
    bytes = static_cast<int64>(sizeof(*sA.data)) * sA.sizeE;
  });
  eim_withPixels<uint8, int16, int32, float, ebs_RGB, ebs_UV, ebs_Complex, ebs_AbsPhase>(levelA, [&](const auto& sA) {
    begin = reinterpret_cast<const uint8*>(sA.data);
    blockBytes = static_cast<int64>(sizeof(*sA.data)) * sA.allocatedSize;
  });
  if (from == nullptr || bytes <= 0 || begin == nullptr || blockBytes <= 0) return false;
  const std::less<const uint8*> before;
  return before(from, begin + blockBytes) && before(begin, from + bytes);
}

// value >> shift for any shift of a level index (int32 shifts by 32 or more
// are undefined; levels that deep are simply empty).
int32 shifted(int32 valueA, int32 shiftA) { return static_cast<int32>(static_cast<int64>(valueA) >> std::min(shiftA, 63)); }

// Bits 0 ... depth - 2 of a size, which must all be clear.
uint32 levelMask(int32 depthA) {
  int32 bits = depthA - 1;
  return bits >= 32 ? 0xffffffffu : static_cast<uint32>((uint64{1} << bits) - 1);
}

inline uint8 mean4(uint8 aA, uint8 bA, uint8 cA, uint8 dA) {
  return static_cast<uint8>((static_cast<uint32>(aA) + bA + cA + dA + 2) >> 2);
}

inline ebs_RGB mean4(const ebs_RGB& aA, const ebs_RGB& bA, const ebs_RGB& cA, const ebs_RGB& dA) {
  return ebs_RGB(mean4(aA.r, bA.r, cA.r, dA.r), mean4(aA.g, bA.g, cA.g, dA.g), mean4(aA.b, bA.b, cA.b, dA.b));
}

// Rows [ y0A, y1A ) of dstA from the row pairs of srcA; dstA's width and
// height are at most half of srcA's (checked by the caller's sizing).
template <class P>
void reduceRows(const eim_PixelStore<P>& srcA, eim_PixelStore<P>& dstA, int32 y0A, int32 y1A) {
  const int32 width = dstA.widthE;
  for (int32 y = y0A; y < y1A; ++y) {
    const P* s0 = srcA.row(2 * y);
    const P* s1 = srcA.row(2 * y + 1);
    P* d = dstA.row(y);
    for (int32 x = 0; x < width; ++x) d[x] = mean4(s0[2 * x], s0[2 * x + 1], s1[2 * x], s1[2 * x + 1]);
  }
}

// The levels of one reduction, on the stack: create() reduces at most 31
// (deeper bands exceed any image), and a pyramid rebuilt every frame then
// allocates nothing here.
template <class T>
struct Levels {
  static const int32 kMax = 31;
  T items[kMax];
  int32 count = 0;
  void push_back(T itemA) { items[count++] = itemA; }
  size_t size() const { return static_cast<size_t>(count); }
  T operator[](size_t indexA) const { return items[indexA]; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};

[[noreturn]] void notHandled(const eim_Image& levelA) {
  throw ert_Error("void eim_PyramidalImage::create() : instance of baseImageL '%s' is not handled",
                  levelA.classId().name);
}

// The level images' pixel stores, level 0 first; a level without the pixel
// layout of level 0's class is refused before anything is written.
template <class P>
Levels<eim_PixelStore<P>*> storesOf(const Levels<eim_Image*>& levelsA) {
  Levels<eim_PixelStore<P>*> stores;
  for (eim_Image* level : levelsA) {
    eim_PixelStore<P>* store = dynamic_cast<eim_PixelStore<P>*>(level);
    if (store == nullptr) notHandled(*levelsA[0]);
    stores.push_back(store);
  }
  return stores;
}

// Band by band (2^( n - 1 ) rows of level 0, all levels' rows of that band
// together), then the rows below the last whole band level by level, which
// only a level 0 of a size that is no multiple can leave.
template <class P>
void reduce(const Levels<eim_PixelStore<P>*>& storesA, int32 bandHeightA) {
  const int32 depth = static_cast<int32>(storesA.size());
  const int32 bands = storesA[0]->heightE / bandHeightA;
  for (int32 s = 0; s < bands; ++s) {
    for (int32 i = 1; i < depth; ++i) {
      int32 rows = bandHeightA >> i;
      reduceRows(*storesA[i - 1], *storesA[i], s * rows, s * rows + rows);
    }
  }
  for (int32 i = 1; i < depth; ++i) {
    reduceRows(*storesA[i - 1], *storesA[i], bands * (bandHeightA >> i), storesA[i]->heightE);
  }
}

// Upper levels sized as level 0 implies (only a caller resizing a level
// through image() can have changed them), then reduced.
template <class P>
void reduceLevels(const Levels<eim_Image*>& levelsA, int32 bandHeightA) {
  Levels<eim_PixelStore<P>*> stores = storesOf<P>(levelsA);
  const int32 w0 = levelsA[0]->width();
  const int32 h0 = levelsA[0]->height();
  for (size_t i = 1; i < levelsA.size(); ++i) {
    int32 w = shifted(w0, static_cast<int32>(i));
    int32 h = shifted(h0, static_cast<int32>(i));
    if (levelsA[i]->width() != w || levelsA[i]->height() != h) levelsA[i]->size(w, h);
  }
  reduce(stores, bandHeightA);
}

}  // namespace

eim_PyramidalImage::eim_PyramidalImage() { init(); }

eim_PyramidalImage::eim_PyramidalImage(const eim_Image& imageA) {
  init();
  operator=(imageA);
}

eim_PyramidalImage::eim_PyramidalImage(const ebs_Object& objectA) {
  init();
  operator=(objectA);
}

eim_PyramidalImage::eim_PyramidalImage(const ebs_ClassId& classIdA) {
  init();
  imagePtrArrE[0].create(classIdA);
  baseClassIdE = classIdA;
}

eim_PyramidalImage::eim_PyramidalImage(const eim_PyramidalImage& pyramidalImageA)
    : ert_RefCounted(), eim_Image(pyramidalImageA) {
  init();
  operator=(pyramidalImageA);
}

// The level array releases its entries, last first.
eim_PyramidalImage::~eim_PyramidalImage() {}

void eim_PyramidalImage::init() {
  baseClassIdE = eim_classIdOf(eim_CID_ByteImage);
  imagePtrArrE.fitMemory = true;
  imagePtrArrE.size(1);
  imagePtrArrE[0].adopt(new eim_ByteImage());
}

eim_Image& eim_PyramidalImage::level(int32 indexA) const {
  eim_ImagePtr& entry = imagePtrArrE[indexA];
  if (entry.isNull()) entry.create(baseClassIdE);
  return *entry;
}

eim_Image& eim_PyramidalImage::image(int32 indexA) {
  if (indexA < 0 || indexA >= depth()) {
    throw ert_RangeError("eim_Image& eim_PyramidalImage::image( int32 indexA ): indexA = %i is out of range [ 0, %i ]",
                         indexA, depth() - 1);
  }
  return level(indexA);
}

const eim_Image& eim_PyramidalImage::image(int32 indexA) const {
  if (indexA < 0 || indexA >= depth()) {
    throw ert_RangeError("const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = %i is out of "
                         "range [ 0, %i ]",
                         indexA, depth() - 1);
  }
  return level(indexA);
}

void eim_PyramidalImage::depth(int32 depthA) {
  if (depthA == depth()) return;
  if (depthA <= 0) {
    throw ert_RangeError("void eim_PyramidalImage::depth( int32 depthA ): depthA = %i must be higher than 0", depthA);
  }
  // Every level from the 32nd on of an image of int32 sides is empty, and a
  // depth above 32 admits no size but 0 x 0, so deeper levels hold nothing.
  // A depth near INT32_MAX allocated gigabytes of level entries and sizing
  // then created an image for every one of them: it is refused.
  if (depthA > kMaxDepth) {
    throw ert_RangeError("void eim_PyramidalImage::depth( int32 depthA ): depthA = %i must be at most %i", depthA,
                         kMaxDepth);
  }
  // Without the flag the array reallocates only to grow beyond its room.
  imagePtrArrE.fitMemory = false;
  const int32 kept = depth();
  imagePtrArrE.size(depthA);
  // Entries beyond a lowered depth keep their images and come back as
  // levels; one left there before the base class changed is of the old class,
  // which the reduction would read as the new one: it is emptied instead and
  // made anew of the base class when first needed. So is one whose image a
  // lower level holds (shared as level 0 while the depth was lowered): the
  // reduction resized level 0 to that level's size and then read its old
  // rows past the end.
  for (int32 i = kept; i < depthA; ++i) {
    eim_ImagePtr& entry = imagePtrArrE[i];
    bool heldBelow = false;
    for (int32 j = 0; j < i && !entry.isNull() && !heldBelow; ++j) heldBelow = imagePtrArrE[j].get() == entry.get();
    if (!entry.isNull() && (entry->classId().number != baseClassIdE.number || heldBelow)) entry.release();
  }
}

void eim_PyramidalImage::size(int32 widthA, int32 heightA) {
  uint32 mask = levelMask(depth());
  if ((static_cast<uint32>(widthA) & mask) != 0 || (static_cast<uint32>(heightA) & mask) != 0) {
    throw ert_RangeError("void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
                         "depth %i from width = %i and height = %i",
                         depth(), widthA, heightA);
  }
  for (int32 i = 0; i < depth(); ++i) level(i).size(shifted(widthA, i), shifted(heightA, i));
}

void eim_PyramidalImage::baseClassId(const ebs_ClassId& classIdA) {
  if (classIdA.number == baseClassIdE.number) return;
  // The first creation refuses a class that is no image before any level
  // changes.
  for (int32 i = 0; i < depth(); ++i) imagePtrArrE[i].create(classIdA);
  baseClassIdE = classIdA;
}

bool eim_PyramidalImage::isOrHoldsThis(const eim_Image& imageA) const {
  for (const eim_Image* image = &imageA; image != nullptr;) {
    if (image == this) return true;
    const eim_PyramidalImage* pyramid =
        image->containerType() == eim_PYRAMIDAL_IMAGE ? dynamic_cast<const eim_PyramidalImage*>(image) : nullptr;
    if (pyramid == nullptr) return false;
    image = pyramid->imagePtrArrE[0].get();
  }
  return false;
}

void eim_PyramidalImage::baseImage(const eim_Image& imageA) {
  // This pyramid as the source (or a pyramid sharing it as level 0): the
  // levels were replaced by pyramids of its class before its level 0 was
  // read, and each new level 0 then copied the pyramid holding it, without
  // end until the stack was gone. The source is copied first.
  if (isOrHoldsThis(imageA)) {
    eim_PyramidalImage source(static_cast<const eim_PyramidalImage&>(imageA));
    baseImage(static_cast<const eim_Image&>(source));
    return;
  }
  // A source viewing a level's block: the sizing below freed its pixels (a
  // new block) before level 0 read them. It is taken from a copy.
  for (int32 i = 0; i < depth(); ++i) {
    if (imagePtrArrE[i].get() != &imageA && pixelsInBlockOf(level(i), imageA)) {
      eim_ImagePtr source;
      source.create(imageA.classId());
      *source = imageA;
      baseImage(*source);
      return;
    }
  }
  // An upper level of this pyramid as the source would be resized below
  // before it is read: its entry gives it up (kept alive here) and is made
  // anew on demand.
  eim_ImagePtr keep;
  for (int32 i = 1; i < depth(); ++i) {
    if (imagePtrArrE[i].get() == &imageA) {
      keep = imagePtrArrE[i];
      imagePtrArrE[i].release();
    }
  }
  if (imageA.classId().number != baseClassIdE.number) baseClassId(imageA.classId());
  if (width() != imageA.width() || height() != imageA.height()) size(imageA.width(), imageA.height());
  level(0) = imageA;
  create();
}

void eim_PyramidalImage::baseImage(const eim_ImagePtr& imagePtrA) {
  if (imagePtrA.isNull()) {
    throw ert_Error("void eim_PyramidalImage::baseImage( const eim_ImagePtr& imagePtrA ): the pointer holds no image");
  }
  const eim_Image& image = *imagePtrA;
  // Shared as its own level 0, directly or through pyramids it holds, the
  // pyramid reached itself again in every query until the stack was gone.
  if (isOrHoldsThis(image)) {
    throw ert_Error("void eim_PyramidalImage::baseImage( const eim_ImagePtr& imagePtrA ): the image holds this "
                    "pyramid");
  }
  for (int32 i = 1; i < depth(); ++i) {
    if (imagePtrArrE[i].get() == &image) imagePtrArrE[i].release();
  }
  if (image.classId().number != baseClassIdE.number) baseClassId(image.classId());
  if (width() != image.width() || height() != image.height()) size(image.width(), image.height());
  imagePtrArrE[0] = imagePtrA;
  create();
}

eim_Image& eim_PyramidalImage::operator=(const eim_Image& imageA) {
  if (imageA.containerType() == eim_PYRAMIDAL_IMAGE) {
    operator=(static_cast<const eim_PyramidalImage&>(imageA));
  } else {
    baseImage(imageA);
  }
  return *this;
}

eim_PyramidalImage& eim_PyramidalImage::operator=(const eim_PyramidalImage& pyramidalImageA) {
  ebs_Object::operator=(pyramidalImageA);
  if (&pyramidalImageA == this) return *this;
  depth(pyramidalImageA.depth());
  baseImage(pyramidalImageA.baseImage());
  return *this;
}

bool eim_PyramidalImage::operator==(const eim_PyramidalImage&) const {
  throw ert_NotImplementedError("bool eim_PyramidalImage::operator==( const eim_PyramidalImage& /* pyramidalImageA */ "
                                ") const: not impleneted");
}

bool eim_PyramidalImage::isSameType(const eim_Image& imageA) const {
  if (imageA.imageType() != eim_PYRAMIDAL_BYTE_IMAGE) return false;
  return operator==(static_cast<const eim_PyramidalImage&>(imageA));
}

const ebs_ClassId& eim_PyramidalImage::classId() const { return eim_classIdOf(eim_CID_PyramidalImage); }

esm_OutStream& eim_PyramidalImage::write(esm_OutStream& outA) const {
  eim_Image::write(outA);
  ebs_Version(100).write(outA);
  if (outA.ioType() == esm_IO_ASCII) throw ert_NotImplementedError("write(esm_OutStream& outA) not yet implemented");
  throw ert_NotImplementedError("write( esm_OutStream& outA ) not yet implemented");
}

esm_InStream& eim_PyramidalImage::read(esm_InStream& inA) {
  eim_Image::read(inA);
  ebs_Version version;
  version.read(inA);
  ebs_Version(100).checkNewer(version, classId());
  if (inA.ioType() == esm_IO_ASCII) throw ert_NotImplementedError("read(esm_InStream& inA) not yet implemented");
  throw ert_NotImplementedError("read( esm_InStream& inA ) not yet implemented");
}

void eim_PyramidalImage::load(eim_ImagePtr& imagePtrA, esm_InStream& inA) {
  // The image held before goes only once the read is done: the stream may
  // read its pixels (freed under the stream when it went first).
  const eim_ImagePtr held(imagePtrA);
  imagePtrA.adopt(new eim_PyramidalImage());
  imagePtrA->read(inA);
}

void eim_PyramidalImage::load(eim_ImagePtr& imagePtrA, const char* fileNameA) {
  esm_InFStream in(ert_String(fileNameA != nullptr ? fileNameA : ""), esm_IO_DETECT);
  load(imagePtrA, in);
}

void eim_PyramidalImage::free() {
  imagePtrArrE.size(1);
  imagePtrArrE[0].create(baseClassIdE);
}

template <class Op>
eim_Image& eim_PyramidalImage::arithmetic(const eim_Image& imageA, const char* signatureA, Op opA) {
  if (imageA.containerType() != eim_PYRAMIDAL_IMAGE) {
    opA(level(0), imageA);
  } else {
    const eim_PyramidalImage& other = static_cast<const eim_PyramidalImage&>(imageA);
    if (width() != other.width() || height() != other.height()) {
      throw ert_RangeError("%s: images differ in size", signatureA);
    }
    opA(level(0), other.baseImage());
  }
  create();
  return *this;
}

eim_Image& eim_PyramidalImage::operator+=(const eim_Image& imageA) {
  return arithmetic(imageA, "eim_Image& eim_PyramidalImage::operator+=( const eim_Image& imageA )",
                    [](eim_Image& aA, const eim_Image& bA) { aA += bA; });
}

eim_Image& eim_PyramidalImage::operator-=(const eim_Image& imageA) {
  return arithmetic(imageA, "eim_Image& eim_PyramidalImage::operator-=( const eim_Image& imageA )",
                    [](eim_Image& aA, const eim_Image& bA) { aA -= bA; });
}

eim_Image& eim_PyramidalImage::operator*=(const eim_Image& imageA) {
  return arithmetic(imageA, "eim_Image& eim_PyramidalImage::operator*=( const eim_Image& imageA )",
                    [](eim_Image& aA, const eim_Image& bA) { aA *= bA; });
}

void eim_PyramidalImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) { level(0).paint(graphicsA, xA, yA); }

void eim_PyramidalImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  level(0).paint(graphicsA, xA, yA, widthA, heightA);
}

void eim_PyramidalImage::create() {
  const int32 n = depth();
  if (n <= 1) return;
  eim_Image& base = level(0);
  const int32 h0 = base.height();
  // Bands taller than any image leave nothing to compute.
  if (n - 1 >= 31 || h0 < (1 << (n - 1))) return;
  const int32 bandHeight = 1 << (n - 1);

  Levels<eim_Image*> levels;
  for (int32 i = 0; i < n; ++i) levels.push_back(&level(i));
  enum { kGray, kColour, kLumaChroma } kind;
  if (base.isA(eim_classIdOf(eim_CID_ByteImage))) {
    kind = kGray;
  } else if (base.isA(eim_classIdOf(eim_CID_RGBByteImage))) {
    kind = kColour;
  } else if (base.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    kind = kLumaChroma;
  } else {
    notHandled(base);
  }

  if (kind == kLumaChroma) {
    for (int32 i = 1; i < n; ++i) {
      static_cast<eim_SegmLCByteImage&>(*levels[i]).downsampleBy2(static_cast<eim_SegmLCByteImage&>(*levels[i - 1]),
                                                                   eim_UV_SAMPLE_FAST);
    }
    return;
  }
  if (kind == kGray) {
    reduceLevels<uint8>(levels, bandHeight);
  } else {
    reduceLevels<ebs_RGB>(levels, bandHeight);
  }
}
