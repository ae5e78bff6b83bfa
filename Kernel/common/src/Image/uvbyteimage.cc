#include "Kernel/common/src/Image/uvbyteimage.h"

#include <cstring>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/preimage.h"

namespace {

const char kSectionCopySig[] = "void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )";
const char kPasteSig[] =
    "void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )";

// The pixels of another UV image; null for an image that reports the UV
// type without keeping UV pixels (it cannot be read safely).
const eim_PixelStore<ebs_UV>* uvPixelsOf(const eim_Image& imageA) { return eim_pixelStoreOf<ebs_UV>(imageA); }

}  // namespace

eim_UVByteImage::eim_UVByteImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

ebs_Object& eim_UVByteImage::operator=(const ebs_Object& objectA) {
  if (objectA.isA(eim_classIdOf(eim_CID_Image))) {
    operator=(static_cast<const eim_Image&>(objectA));
    return *this;
  }
  // A stored image expands its chrominance into this one, or refuses.
  if (objectA.isA(eim_classIdOf(eim_CID_PreImage))) {
    static_cast<const eim_PreImage&>(objectA).getUVByteImage(*this);
    return *this;
  }
  throw ert_Error("%s:\ncannot convert %s into %s", "ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA )",
                  objectA.classId().name, classId().name);
}

eim_Image& eim_UVByteImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<ebs_UV>(*this, imageA)) {
    eim_UVByteImage aside;
    aside = imageA;
    return operator=(static_cast<const eim_Image&>(aside));
  }
  const eim_PixelStore<ebs_UV>* other = uvPixelsOf(imageA);
  if (other == nullptr) {
    throw ert_Error("eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
                    "type \"%s\"",
                    eim_string(imageA.imageType()).cStr());
  }
  eim_Image::operator=(imageA);
  size(other->widthE, other->heightE);
  if (sizeE > 0) memcpy(static_cast<void*>(data), other->data, sizeof(ebs_UV) * static_cast<size_t>(sizeE));
  return *this;
}

bool eim_UVByteImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_PixelStore<ebs_UV>* other = uvPixelsOf(imageA);
  if (other == nullptr || widthE != other->widthE || heightE != other->heightE) return false;
  return std::equal(data, data + sizeE, other->data);
}

const ebs_ClassId& eim_UVByteImage::classId() const { return eim_classIdOf(eim_CID_UVByteImage); }

void eim_UVByteImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  if (&imageA == this) throw ert_Error("%s:\n: destination and source is the same image", kSectionCopySig);
  int64 w = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 h = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  if (w < 0 || h < 0 || w > INT32_MAX || h > INT32_MAX) {
    throw ert_RangeError("%s: section of %lli x %lli pixels does not fit an image", kSectionCopySig, w, h);
  }
  // A view borrowing this image's block: the sizing freed its pixels (a new
  // block) or the paste overwrote them while still to be read. Read from a
  // copy.
  if (eim_viewsPartOf<ebs_UV>(*this, imageA)) {
    eim_UVByteImage aside;
    static_cast<eim_Image&>(aside) = imageA;
    copy(aside, sectionA);
    return;
  }
  sizeZeroingNew(static_cast<int32>(w), static_cast<int32>(h));
  copy(0, 0, imageA, sectionA);
}

void eim_UVByteImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  if (imageA.size() == 0) return;
  if (&imageA == this) throw ert_Error("%s:\ndestination and source is the same image", kPasteSig);
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  int64 w = static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x;
  int64 h = static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y;
  if (eim_internal::outsideExtent(xA, w, widthE) || eim_internal::outsideExtent(yA, h, heightE)) {
    ert_warning("%s:\nno section shared by destination and source rectangle", kPasteSig);
    return;
  }
  const eim_PixelStore<ebs_UV>* source = nullptr;
  if (imageA.isA(eim_classIdOf(eim_CID_UVByteImage))) source = uvPixelsOf(imageA);
  if (source == nullptr) throw ert_Error("%s:\n: source image (%s) not handled", kPasteSig, imageA.classId().name);
  eim_internal::pasteWindow(*this, *source, xA, yA, sectionA, [](const ebs_UV& vA) { return vA; });
}

esm_OutStream& eim_UVByteImage::write(esm_OutStream& outA) const {
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, const ebs_UV& vA, bool lastA) {
    vA.write(out);
    if (!lastA) out.write(", ");
  });
}

esm_InStream& eim_UVByteImage::read(esm_InStream& inA) {
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool firstA) {
        if (!firstA) in.expect(",");
        ebs_UV value;
        value.read(in);
        return value;
      },
      "esm_InStream& eim_UVByteImage::read( esm_InStream& inA )");
}

esm_InStream& eim_UVByteImagePtr::load(esm_InStream& inA) {
  // Read whole before it is taken: a stream over the pixels of the image held
  // before read them after they were freed, and a cut or damaged stream
  // dropped that image and left in its place one half read (sized, its
  // pixels never written).
  ert_TmplPtr<eim_UVByteImage> made;
  made.adopt(new eim_UVByteImage());
  made->read(inA);
  take(made.get());
  return inA;
}

void eim_UVByteImagePtr::load(const char* fileNameA) {
  esm_InFStream in(ert_String(fileNameA), esm_IO_DETECT);
  load(in);
}
