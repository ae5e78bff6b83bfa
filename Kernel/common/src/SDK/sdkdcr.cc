// The carrier handle: construction, sharing, image input, the scalar, text
// and user-data entries, and the memory, file, pre-template and template
// forms. The result queries are in sdkqueries.cc.
#include "Kernel/common/src/SDK/sdkdcr.h"

#include <cstring>
#include <vector>

#include "Kernel/common/src/API/dcrinput.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/SDK/sdk_internal.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

// The signatures that head the error texts. Helpers and methods share them, so that a refusal
// raised in a helper names the public call it came from.
const char kPutImageSig[] =
    "void vtk_DCR::putImage( const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA )";
const char kPutGrayImageSig[] = "uint8* vtk_DCR::putGrayImage( uint32 widthA, uint32 heightA )";
const char kWriteMemSig[] = "int32 vtk_DCR::write( void* bufferPtrA, int32 bufferSizeA ) const";
const char kReadMemSig[] = "int32 vtk_DCR::read( const void* bufferPtrA, int32 bufferSizeA )";
const char kWriteMemSizeSig[] = "uint32 vtk_DCR::writeMemSize() const";
const char kReadPreTemplateSig[] = "void vtk_DCR::readPreTemplate( const char* fileA )";
const char kPutPreTemplateSig[] =
    "void vtk_DCR::putPreTemplate( const void* bufferPtrA, unsigned int bufferSizeA )";
const char kPreTemplateSizeSig[] = "uint32 vtk_DCR::preTemplateSize() const";
const char kGetPreTemplateSig[] = "uint32 vtk_DCR::getPreTemplate( void* bufferPtrA, uint32 bufferSizeA ) const";
const char kTemplateSizeSig[] = "uint32 vtk_DCR::templateSize() const";
const char kGetTemplateSig[] = "uint32 vtk_DCR::getTemplate( void* bufferPtrA, uint32 bufferSizeA ) const";

// Holds a value at the ends of a byte: 285 becomes 255 and -3 becomes 0, where a bare narrowing to
// uint8 would wrap them to 29 and 253.
inline int32 clampByte(int32 valueA) { return valueA < 0 ? 0 : (valueA > 255 ? 255 : valueA); }

// The pixel count of a width x height frame, refused when it does not fit
// the images' signed 32-bit sizes.
int32 pixelCount(uint32 widthA, uint32 heightA, const char* sigA) {
  // Multiplied in 64 bits: 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and pass as an
  // empty frame.
  uint64 count = static_cast<uint64>(widthA) * heightA;
  // The sides are tested as well as the product. A frame of 3000000000 x 0 has a count of 0, yet
  // its width would not survive the cast to int32 that the callers make next.
  if (widthA > static_cast<uint32>(INT32_MAX) || heightA > static_cast<uint32>(INT32_MAX) ||
      count > static_cast<uint64>(INT32_MAX)) {
    throw ert_RangeError("%s:\nan image of %u x %u pixels is too large", sigA, widthA, heightA);
  }
  return static_cast<int32>(count);
}

// pixelCount of a frame given by its buffer, refused too when the buffer
// is missing.
int32 framePixels(const void* bufferPtrA, uint32 widthA, uint32 heightA) {
  const int32 count = pixelCount(widthA, heightA, kPutImageSig);
  // An empty frame such as 640 x 0 may come with a null buffer, since no byte of it is read.
  if (count > 0 && bufferPtrA == nullptr) throw ert_Error("%s:\nbufferPtrA is NULL", kPutImageSig);
  return count;
}

// A frame read from one of the carrier's own planes (the block putGrayImage
// handed out, say) was freed by the resize below, or overlapped the copy
// into the same block: such a frame is taken aside first.
const uint8* frameAside(const epi_CommonDCR& dcrA, const uint8* srcA, int64 bytesA, std::vector<uint8>& asideA) {
  if (srcA == nullptr || bytesA <= 0) return srcA;
  // Addresses are compared as integers because the order of pointers into unrelated blocks is
  // unspecified in C++.
  const uintptr_t at = reinterpret_cast<uintptr_t>(srcA);
  const uintptr_t end = at + static_cast<uintptr_t>(bytesA);
  // Both ranges are half open, so blocks that merely touch do not overlap: a frame at 1000 of 200
  // bytes ends at 1200 and misses a block that starts at 1200.
  auto overlaps = [&](const void* blockA, int64 sizeA) {
    const uintptr_t block = reinterpret_cast<uintptr_t>(blockA);
    return blockA != nullptr && sizeA > 0 && end > block && at < block + static_cast<uintptr_t>(sizeA);
  };
  const eim_ByteImage* gray = dynamic_cast<const eim_ByteImage*>(dcrA.heldObject(epi_MAIN_BYTE_IMAGE));
  const eim_UVByteImage* uv = dynamic_cast<const eim_UVByteImage*>(dcrA.heldObject(epi_MAIN_UV_IMAGE));
  // The chroma plane is measured at two bytes a pixel, U and V, so a 640 x 480 one spans 614400
  // bytes. Either plane is reason enough to copy, as both may be resized or dropped before the
  // frame is read.
  if ((gray != nullptr && overlaps(gray->data, static_cast<int64>(gray->width()) * gray->height())) ||
      (uv != nullptr && overlaps(uv->data, 2 * static_cast<int64>(uv->width()) * uv->height()))) {
    // The copy lives in the caller's vector, which must therefore outlast every use of the
    // returned pointer.
    asideA.assign(srcA, srcA + bytesA);
    return asideA.data();
  }
  return srcA;
}

// The carrier's gray frame of widthA x heightA (sizes checked), without a
// chroma plane: the byte image reused where there is one.
eim_ByteImage& carrierGrayImage(epi_CommonDCR& dcrA, uint32 widthA, uint32 heightA) {
  // A chroma plane left from an earlier colour frame would be paired with gray pixels it does not
  // belong to.
  dcrA.objectSet().remove(static_cast<int32>(epi_MAIN_UV_IMAGE));
  eim_ByteImage& gray = static_cast<eim_ByteImage&>(dcrA.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
  // The casts hold only because the callers have put both sides through pixelCount first.
  gray.size(static_cast<int32>(widthA), static_cast<int32>(heightA));
  return gray;
}

// The cue under epi_MAIN_VISUAL_CUE, an id cue's inner cue; null when the
// entry is absent.
const evc_Cue* templateCue(const epi_CommonDCR& dcrA, const char* signatureA) {
  const ebs_Object* object = dcrA.heldObject(epi_MAIN_VISUAL_CUE);
  if (object == nullptr) return nullptr;
  // An id cue is only a wrapper here: the search goes one level in, and an id cue with nothing
  // inside leaves object null for the check below.
  if (object->isA(evc_classIdOf(evc_CID_IdCue))) {
    const evc_IdCue* idCue = dynamic_cast<const evc_IdCue*>(object);
    object = idCue != nullptr ? idCue->cueE.get() : nullptr;
  }
  const evc_Cue* cue = object != nullptr ? dynamic_cast<const evc_Cue*>(object) : nullptr;
  // An entry that is present but unusable throws here, naming the class found or NULL for an empty
  // id cue. An absent entry has already returned null, which lets the callers report that there is
  // no template.
  if (cue == nullptr) {
    throw ert_Error("%s:\ndata carrier contains no valid cue (%s)", signatureA,
                    object != nullptr ? object->classId().name : "NULL");
  }
  return cue;
}

}  // namespace

// Every constructor allocates a carrier of its own and the destructor deletes it, so dcrE is owned
// by one handle and the methods use it without a null check.
vtk_DCR::vtk_DCR() : dcrE(new epi_CommonDCR()) {}

vtk_DCR::vtk_DCR(const epi_CommonDCR& dcrA) : dcrE(new epi_CommonDCR()) { operator=(dcrA); }

// The carrier has to exist before the assignment, which writes through dcrE. A copied pointer
// would instead be deleted by both handles.
vtk_DCR::vtk_DCR(const vtk_DCR& dcrA) : dcrE(new epi_CommonDCR()) { operator=(dcrA); }

vtk_DCR::~vtk_DCR() { delete dcrE; }

vtk_DCR& vtk_DCR::operator=(const vtk_DCR& dcrA) {
  // Assigns carrier to carrier and leaves the pointers alone, so each handle keeps the one it
  // owns.
  if (&dcrA != this) *dcrE = *dcrA.dcrE;
  return *this;
}

vtk_DCR& vtk_DCR::operator=(const epi_CommonDCR& dcrA) {
  *dcrE = dcrA;
  return *this;
}

vtk_DCR& vtk_DCR::copy(const vtk_DCR& dcrA) {
  // The lambda spells out its return type because a deduced one would drop the reference and hand
  // back a separate vtk_DCR.
  return vtk_wrapped("ebs_Object& vtk_DCR::copy( const ebs_Object& objectA ):\n%s", [&]() -> vtk_DCR& {
    dcrE->copy(*dcrA.dcrE);
    return *this;
  });
}

void vtk_DCR::free() {
  vtk_wrapped("void vtk_DCR::free():\n%s", [&] { dcrE->free(); });
}

// Stores a frame as the carrier's main image: gray bytes as they are, RGB bytes split into a
// luminance and a chroma plane. Each branch checks the size and buffer, takes the source aside if
// it lies in the carrier, and only then sizes the planes and fills them.
void vtk_DCR::putImage(const void* bufferPtrA, uint32 widthA, uint32 heightA, vtk_ImageType typeA) {
  vtk_wrapped("%s:\n%s", kPutImageSig, [&] {
    // This runs ahead of the checks, so a call refused for its size, buffer or type has already
    // changed the carrier.
    epi_clearObjectData(dcrE->objectSet());
    const uint8* src = static_cast<const uint8*>(bufferPtrA);
    std::vector<uint8> aside;
    if (typeA == vtk_GRAY_BYTE) {
      int32 count = framePixels(bufferPtrA, widthA, heightA);
      // Has to come before carrierGrayImage, which removes the chroma plane and resizes the gray
      // one: src may point into either.
      src = frameAside(*dcrE, src, count, aside);
      eim_ByteImage& gray = carrierGrayImage(*dcrE, widthA, heightA);
      if (count > 0) memcpy(gray.data, src, static_cast<size_t>(count));
    } else if (typeA == vtk_RGB_BYTE) {
      int32 count = framePixels(bufferPtrA, widthA, heightA);
      // Three bytes a pixel, counted in 64 bits: the largest accepted frame, 2147483647 pixels,
      // spans 6442450941 bytes.
      src = frameAside(*dcrE, src, 3 * static_cast<int64>(count), aside);
      eim_ByteImage& luma =
          static_cast<eim_ByteImage&>(dcrE->set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
      eim_UVByteImage& chroma =
          static_cast<eim_UVByteImage&>(dcrE->set(epi_MAIN_UV_IMAGE, eim_classIdOf(eim_CID_UVByteImage)));
      luma.size(static_cast<int32>(widthA), static_cast<int32>(heightA));
      chroma.size(static_cast<int32>(widthA), static_cast<int32>(heightA));
      // The address of the first u serves as the start of one byte row U, V, U, V, so the chroma
      // pixel must stay exactly those two bytes in that order. An empty frame is skipped because
      // it has no first pixel to take the address of.
      if (count > 0) vtk_rgbToYuv(src, count, luma.data, &chroma.data[0].u);
    } else {
      throw vtk_Error("%s:\ninvalid type value '%i'", kPutImageSig, static_cast<int>(typeA));
    }
    // A newly stored frame starts out approved, whatever was decided about the one before. A call
    // that threw above does not get here.
    dcrE->setApproved(true);
  });
}

// Hands out the carrier's own gray block for the caller to fill in place, which saves the copy
// putImage makes. The carrier keeps ownership, so the pointer is good only until the image is
// resized, replaced or removed. Nothing here sets the pixels, and an empty frame gives null.
uint8* vtk_DCR::putGrayImage(uint32 widthA, uint32 heightA) {
  return vtk_wrapped("%s:\n%s", kPutGrayImageSig, [&]() -> uint8* {
    epi_clearObjectData(dcrE->objectSet());
    const int32 count = pixelCount(widthA, heightA, kPutGrayImageSig);
    eim_ByteImage& gray = carrierGrayImage(*dcrE, widthA, heightA);
    dcrE->setApproved(true);
    return count > 0 ? gray.data : nullptr;
  });
}

// Fixed-point conversion with weights scaled by 65536; adding 32768, one half, before the shift
// rounds to nearest. The luminance weights sum to exactly 65536, so gray keeps its value: R = G =
// B = 255 gives Y 255.
void vtk_rgbToYuv(const uint8* rgbA, int32 countA, uint8* yA, uint8* uvA) {
  for (int32 i = 0; i < countA; ++i) {
    // The index is widened before it is multiplied, since 3 * i passes INT32_MAX from pixel
    // 715827883 on.
    int32 r = rgbA[3 * static_cast<int64>(i)];
    int32 g = rgbA[3 * static_cast<int64>(i) + 1];
    int32 b = rgbA[3 * static_cast<int64>(i) + 2];
    // Signed 32-bit sums shifted arithmetically: negative sums round toward
    // minus infinity.
    int32 y = (19596 * r + 38469 * g + 7471 * b + 32768) >> 16;
    // The weights of U sum to 1 and those of V to -1, too little to outweigh the rounding, so
    // every gray pixel lands on 128 in both. Pure red (255, 0, 0) gives U = -37 + 128 = 91.
    int32 u = ((-9568 * r - 18874 * g + 28443 * b + 32768) >> 16) + 128;
    int32 v = ((40436 * r - 33883 * g - 6554 * b + 32768) >> 16) + 128;
    yA[i] = static_cast<uint8>(clampByte(y));
    uvA[2 * static_cast<int64>(i)] = static_cast<uint8>(clampByte(u));
    // The clamp is needed: pure red reaches V = 157 + 128 = 285, which is held at 255.
    uvA[2 * static_cast<int64>(i) + 1] = static_cast<uint8>(clampByte(v));
  }
}

// Undoes vtk_rgbToYuv with the same 65536 scale, but not exactly where a value was clamped or
// rounded: pure red is stored as Y 76, U 91, V 255 and comes back as (220, 17, 0).
void vtk_yuvToRgb(const uint8* yA, const uint8* uvA, int32 countA, uint8* rgbA) {
  for (int32 i = 0; i < countA; ++i) {
    int32 u = uvA[2 * static_cast<int64>(i)] - 128;
    int32 v = uvA[2 * static_cast<int64>(i) + 1] - 128;
    // Luminance brought to the fixed-point scale with the rounding half already added, so the
    // three channels below share it and must not add it again.
    int32 base = yA[i] * 65536 + 32768;
    rgbA[3 * static_cast<int64>(i)] = static_cast<uint8>(clampByte((base + 74442 * v) >> 16));
    rgbA[3 * static_cast<int64>(i) + 1] = static_cast<uint8>(clampByte((base - 25947 * u - 37899 * v) >> 16));
    rgbA[3 * static_cast<int64>(i) + 2] = static_cast<uint8>(clampByte((base + 133770 * u) >> 16));
  }
}

namespace {

// Both image readers: the file is loaded before the carrier changes.
void readImageInto(epi_CommonDCR& dcrA, eim_Image* imageA, const char* fileA) {
  // Adopted before anything can throw, so the image is released if the search or the load fails.
  eim_ImagePtr image;
  image.adopt(imageA);
  ebs_String path = ebs_findFile(fileA, "ORN_PATH", 4, nullptr);
  image->load(path.cStr());
  epi_clearObjectData(dcrA.objectSet());
  image >> dcrA;
}

}  // namespace

void vtk_DCR::readImage(const char* fileA) {
  vtk_wrapped("void vtk_DCR::readImage( const char* fileA ):\n%s",
              [&] { readImageInto(*dcrE, new eim_RGBByteImage(), fileA); });
}

void vtk_DCR::readGrayByteImage(const char* fileA) {
  vtk_wrapped("void vtk_DCR::readGrayByteImage( const char* fileA ):\n%s",
              [&] { readImageInto(*dcrE, new eim_ByteImage(), fileA); });
}

void vtk_DCR::imageID(int32 imageIDA) {
  vtk_wrapped("void vtk_DCR::imageID( int32 imageIDA ):\n%s", [&] { dcrE->setImageID(imageIDA); });
}

int32 vtk_DCR::imageID() const {
  return vtk_wrapped("int32 vtk_DCR::imageID() const:\n%s", [&] { return dcrE->imageID(); });
}

void vtk_DCR::imageNr(int32 imageNrA) {
  vtk_wrapped("void vtk_DCR::imageNr( int32 imageNrA ):\n%s", [&] {
    static_cast<eim_ImageInfo&>(dcrE->set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).imageNumberE =
        imageNrA;
  });
}

int32 vtk_DCR::imageNr() const {
  return vtk_wrapped("int32 vtk_DCR::imageNr() const:\n%s", [&] { return dcrE->imageNr(); });
}

int32 vtk_DCR::trackID() const {
  return vtk_wrapped("int32 vtk_DCR::trackID() const:\n%s", [&] { return dcrE->trackID(); });
}

void vtk_DCR::acquisitionTime(double timeA) { dcrE->setAcquisitionTime(timeA); }

double vtk_DCR::acquisitionTime() const {
  return vtk_wrapped("double vtk_DCR::acquisitionTime() const:\n%s", [&] { return dcrE->acquisitionTime(); });
}

void vtk_DCR::approved(bool approvedA) {
  vtk_wrapped("void vtk_DCR::approved( bool approvedA ):\n%s", [&] { dcrE->setApproved(approvedA); });
}

void vtk_DCR::confidence(float confidenceA) {
  vtk_wrapped("void vtk_DCR::confidence( float confidenceA ):\n%s", [&] { dcrE->setConfidence(confidenceA); });
}

void vtk_DCR::putImageTag(const char* imageTagA) {
  // A null tag is stored as the empty text, which is the way to clear it.
  vtk_wrapped("void vtk_DCR::putImageTag( const char* imageTagA ):\n%s",
              [&] { dcrE->setImageTag(ebs_String(imageTagA != nullptr ? imageTagA : "")); });
}

void vtk_DCR::getImageTag(char* stringBufA, int32 bufLengthA) const {
  vtk_wrapped("void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const:\n%s", [&] {
    const ebs_String& tag = dcrE->imageTag();
    // A length of zero or less asks for nothing and returns before the pointer is looked at, so a
    // null buffer passes with it.
    if (bufLengthA <= 0) return;
    if (stringBufA == nullptr) {
      throw ert_Error("void vtk_DCR::getImageTag( char* stringBufA, int32 bufLengthA ) const:\nstringBufA is NULL");
    }
    const char* text = tag.cStr();
    size_t length = strlen(text);
    // Fills the buffer as strncpy does: the rest is zeroed, but a tag as long as the buffer or
    // longer leaves no terminator. "abcdef" into 4 bytes gives a, b, c, d; into 8 it gives the six
    // letters and two zeros.
    size_t n = length < static_cast<size_t>(bufLengthA) ? length : static_cast<size_t>(bufLengthA);
    memcpy(stringBufA, text, n);
    memset(stringBufA + n, 0, static_cast<size_t>(bufLengthA) - n);
  });
}

void vtk_DCR::putUserData(const void* bufferPtrA, uint32 bufferSizeA) {
  vtk_wrapped("void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\n%s", [&] {
    // The byte array counts in int32: a larger block would overflow its size;
    // a missing buffer would be dereferenced.
    if (bufferSizeA > static_cast<uint32>(INT32_MAX)) {
      throw ert_RangeError("void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\n"
                           "a block of %u bytes is too large",
                           bufferSizeA);
    }
    // Null with a size of 0 is accepted and stores an empty block.
    if (bufferSizeA > 0 && bufferPtrA == nullptr) {
      throw ert_Error("void vtk_DCR::putUserData( const void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL");
    }
    dcrE->setUserData(bufferPtrA, static_cast<int32>(bufferSizeA));
  });
}

uint32 vtk_DCR::userDataSize() const {
  return vtk_wrapped("uint32 vtk_DCR::userDataSize() const:\n%s", [&]() -> uint32 {
    // Looks at the entry itself, so that an absent one, or one that is not a byte array, counts as
    // 0 bytes rather than an error.
    const ebs_Object* object = dcrE->heldObject(epi_USER_DATA);
    const ebs_ByteArr* bytes = object != nullptr ? dynamic_cast<const ebs_ByteArr*>(object) : nullptr;
    return bytes != nullptr && bytes->size() > 0 ? static_cast<uint32>(bytes->size()) : 0u;
  });
}

uint32 vtk_DCR::getUserData(void* bufferPtrA, uint32 bufferSizeA) {
  return vtk_wrapped("uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA ):\n%s", [&]() -> uint32 {
    // Null is refused only when there are bytes to deliver and room is claimed for them; without
    // user data, or with a size of 0, the call goes through.
    if (bufferPtrA == nullptr && bufferSizeA > 0 && userDataSize() > 0) {
      throw ert_Error("uint32 vtk_DCR::getUserData( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL");
    }
    return dcrE->userData(bufferPtrA, bufferSizeA);
  });
}

uint32 vtk_DCR::writeMemSize() const {
  return vtk_wrapped("%s:\n%s", kWriteMemSizeSig, [&] { return static_cast<uint32>(dcrE->memSize()); });
}

int32 vtk_DCR::write(void* bufferPtrA, int32 bufferSizeA) const {
  return vtk_wrapped("%s:\n%s", kWriteMemSig, [&] { return dcrE->writeToMem(bufferPtrA, bufferSizeA); });
}

int32 vtk_DCR::read(const void* bufferPtrA, int32 bufferSizeA) {
  return vtk_wrapped("%s:\n%s", kReadMemSig, [&] { return dcrE->readFromMem(bufferPtrA, bufferSizeA); });
}

void vtk_DCR::write(const char* fileA) const {
  vtk_wrapped("void vtk_DCR::write( const char* fileA ) const:\n%s",
              [&] { dcrE->save(fileA != nullptr ? fileA : "", esm_IO_OLD_BINARY1); });
}

void vtk_DCR::read(const char* fileA) {
  vtk_wrapped("void vtk_DCR::read( const char* fileA ):\n%s", [&] { dcrE->load(fileA != nullptr ? fileA : ""); });
}

void vtk_DCR::readPreTemplate(const char* fileA) {
  // The entry is fetched or made before the file is read, so unlike readImageInto a failing load
  // has already reached into the carrier.
  vtk_wrapped("%s:\n%s\n", kReadPreTemplateSig,
              [&] { dcrE->set(epi_PRE_CUE).load(fileA != nullptr ? fileA : ""); });
}

void vtk_DCR::putPreTemplate(const void* bufferPtrA, unsigned int bufferSizeA) {
  vtk_wrapped("%s:\n%s\n", kPutPreTemplateSig, [&] {
    // The format has to match the one getPreTemplate writes with, so that the bytes it delivers
    // can be put back here.
    esm_InMemStream in(bufferPtrA, static_cast<int64>(bufferSizeA), esm_IO_OLD_BINARY1);
    dcrE->set(epi_PRE_CUE).read(in);
  });
}

uint32 vtk_DCR::preTemplateSize() const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kPreTemplateSizeSig, [&]() -> uint32 {
    // A missing pre-template is answered with 0 here, while getPreTemplate throws for it.
    // Otherwise the answer is the same binarySize that getPreTemplate demands as its minimum.
    if (dcrE->heldObject(epi_PRE_CUE) == nullptr) return 0;
    return static_cast<uint32>(dcrE->preCue(epi_PRE_CUE).binarySize());
  });
}

uint32 vtk_DCR::getPreTemplate(void* bufferPtrA, uint32 bufferSizeA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kGetPreTemplateSig, [&]() -> uint32 {
    if (dcrE->heldObject(epi_PRE_CUE) == nullptr) throw vtk_Error("%s:\nNo pre-template available.", kGetPreTemplateSig);
    const evc_PreCue& preCue = dcrE->preCue(epi_PRE_CUE);
    uint32 n = static_cast<uint32>(preCue.binarySize());
    // A larger buffer is fine: only n bytes are written and n is returned.
    if (n > bufferSizeA) {
      throw vtk_Error("%s:\nbufferSizeA (%i) too small (%i bytes required)", kGetPreTemplateSig,
                      static_cast<int>(bufferSizeA), static_cast<int>(n));
    }
    if (bufferPtrA == nullptr) throw ert_Error("%s:\nbufferPtrA is NULL", kGetPreTemplateSig);
    esm_OutMemStream out(bufferPtrA, static_cast<int64>(bufferSizeA), esm_IO_OLD_BINARY1);
    preCue.write(out);
    out.sync();
    // The cue must have written just what binarySize announced. This shows only after the writing,
    // so on this error the buffer already holds bytes.
    if (out.tell() != static_cast<int64>(n)) {
      throw vtk_Error("%s:\nsize mismatch; pre-template is corrupted", kGetPreTemplateSig);
    }
    return n;
  });
}

uint32 vtk_DCR::templateSize() const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kTemplateSizeSig, [&]() -> uint32 {
    const evc_Cue* cue = templateCue(*dcrE, kTemplateSizeSig);
    // Unlike preTemplateSize, an absent template is an error here and not a size of 0.
    if (cue == nullptr) throw vtk_Error("%s:\nNo template available.", kTemplateSizeSig);
    // exportArrSize counts 32-bit words, so 100 words make 400 bytes. The product is taken in 64
    // bits to let the range check below see an overflow.
    int64 bytes = 4 * static_cast<int64>(cue->exportArrSize());
    if (bytes < 0 || bytes > static_cast<int64>(UINT32_MAX)) {
      throw ert_RangeError("%s:\npacked size out of range", kTemplateSizeSig);
    }
    return static_cast<uint32>(bytes);
  });
}

uint32 vtk_DCR::getTemplate(void* bufferPtrA, uint32 bufferSizeA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kGetTemplateSig, [&]() -> uint32 {
    const evc_Cue* cue = templateCue(*dcrE, kGetTemplateSig);
    if (cue == nullptr) throw vtk_Error("%s:\nNo template available.", kGetTemplateSig);
    // Kept in 64 bits for the comparison below. There a claimed size of 3000000000 reads as
    // -1294967296 and is refused, however small the template.
    int64 need = 4 * static_cast<int64>(cue->exportArrSize());
    // The size is compared as the signed number the caller's count reads as.
    if (need > static_cast<int64>(static_cast<int32>(bufferSizeA))) {
      throw vtk_Error("%s:\nBuffer size is too small - %i bytes required.", kGetTemplateSig, static_cast<int>(need));
    }
    // Counts the words of the caller's buffer, not of the template: null is refused from a size of
    // 4 bytes on. Below that the size check has let through only an empty template, for which
    // nothing is copied.
    int32 words = static_cast<int32>(bufferSizeA / 4);
    if (words > 0 && bufferPtrA == nullptr) throw ert_Error("%s:\nbufferPtrA is NULL", kGetTemplateSig);
    // Packed into aligned words first, then stored byte-wise.
    std::vector<uint32> packed(static_cast<size_t>(need / 4));
    int32 result = cue->exportArr(packed.data(), static_cast<int32>(packed.size()));
    // Copies exactly need bytes, which the check above has found to fit the buffer.
    if (!packed.empty()) memcpy(bufferPtrA, packed.data(), packed.size() * 4);
    // The answer is whatever exportArr returned, not the byte count computed above.
    return static_cast<uint32>(result);
  });
}

// Returns the destination, so a chain moves on from it: a >> b >> c assigns a to b and then b to
// c.
vtk_DCR& operator>>(const vtk_DCR& srcA, vtk_DCR& dstA) { return dstA = srcA; }
