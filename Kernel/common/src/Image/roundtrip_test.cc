// Every class the Image library's factory creates: created by class id,
// filled, written and read back through the generic reader in text and
// binary form and compared; then hostile mutations of those streams through
// the same reader. A class joins by getting a filler here (the pyramid,
// whose streams refuse, is checked for that refusal). Also the byte
// image through picture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Image/absphaseimage.h"
#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/src/Image/testing/image_test_util.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using eim_test::errorOf;

// Each test here turns objects into bytes and requires the bytes to give the same object back, or
// the read to fail with the target untouched. One table, keyed by class id, supplies the sample
// contents: the first test walks the class ids against it, and the tests on reading in place and
// on refused reads take their pixel images from it too. Objects from the first test are judged by
// one comparison helper that works round classes whose own operator== is no use. The streams
// written there are kept and serve at its end as seeds for the mutation run. The closing tests go
// through picture formats instead of the library's own forms.
class ImageRoundTripTest : public eim_test::ImageTest {};

// The caller must pair Image with the object's real class, since the cast down from ebs_Object is
// unchecked. Sizing comes first because it provides the block that the loop writes.
template <class Image>
void fillPixels(ebs_Object& objectA, int32 widthA, int32 heightA) {
  Image& image = static_cast<Image&>(objectA);
  image.size(widthA, heightA);
  for (int32 i = 0; i < image.size(); ++i) {
    // One-byte pixels run 11, 48, 85 and stay within 0 to 250, so the cast loses nothing. Wider
    // pixels are shifted down by 90, giving -79, -42, -5, so that negative values are stored too.
    // As 251 is prime, no value repeats within 251 pixels, and a moved pixel shows in the
    // comparison.
    image.data[i] = static_cast<typename Image::Pixel>((i * 37 + 11) % 251 - (sizeof(typename Image::Pixel) > 1 ? 90 : 0));
  }
}

// Fillers by class id; a creatable class without one fails the test.
const std::map<uint32, std::function<void(ebs_Object&)>>& fillers() {
  // Built once, on the first call, and handed out by reference, so iterators from separate calls
  // belong to the same map and may be compared. The keys also serve as the list of classes
  // expected to be creatable: their number is checked against the count the factory yields.
  static const std::map<uint32, std::function<void(ebs_Object&)>> table = {
      {eim_CID_ByteImage, [](ebs_Object& o) { fillPixels<eim_ByteImage>(o, 9, 6); }},
      {eim_CID_FloatImage, [](ebs_Object& o) {
         fillPixels<eim_FloatImage>(o, 5, 3);
         // The pattern gives whole numbers only; this pixel makes the text form carry a fraction,
         // one that binary floating point holds exactly.
         static_cast<eim_FloatImage&>(o).data[2] = 0.125f;
       }},
      {eim_CID_IntImage, [](ebs_Object& o) {
         fillPixels<eim_IntImage>(o, 4, 4);
         // The lowest int32 has no positive counterpart, so a text reader that gathers the digits
         // first and negates afterwards would overflow on it.
         static_cast<eim_IntImage&>(o).data[0] = INT32_MIN;
       }},
      {eim_CID_ShortImage, [](ebs_Object& o) { fillPixels<eim_ShortImage>(o, 3, 7); }},
      {eim_CID_ComplexImage, [](ebs_Object& o) {
         eim_ComplexImage& image = static_cast<eim_ComplexImage&>(o);
         image.size(4, 3);
         // Both parts are multiples of 1/8, from (-3, 1.5) to (5.25, 0.125), so they are exact in
         // binary and can be compared for equality after the decimal text form.
         for (int32 i = 0; i < image.size(); ++i) image.data[i] = ebs_Complex(0.75f * i - 3, 1.5f - 0.125f * i);
       }},
      {eim_CID_AbsPhaseImage, [](ebs_Object& o) {
         eim_AbsPhaseImage& image = static_cast<eim_AbsPhaseImage&>(o);
         image.size(3, 2);
         for (int32 i = 0; i < image.size(); ++i) {
           // The largest phase is 5 * 12000 = 60000, which still fits uint16, so the six pixels
           // keep six different phases.
           image.data[i] = ebs_AbsPhase(1.25f * i, ebs_Phase(static_cast<uint16>(i * 12000)));
         }
       }},
      {eim_CID_UVByteImage, [](ebs_Object& o) {
         eim_UVByteImage& image = static_cast<eim_UVByteImage&>(o);
         image.size(5, 2);
         // The first channel wraps at 256 (pixel 5 gives 265, stored as 9) while the second counts
         // down from 255, so exchanged channels would be noticed.
         for (int32 i = 0; i < image.size(); ++i) image.data[i] = ebs_UV(static_cast<uint8>(i * 53), static_cast<uint8>(255 - i));
       }},
      {eim_CID_StereoImage, [](ebs_Object& o) {
         eim_StereoImage& stereo = static_cast<eim_StereoImage&>(o);
         stereo.size(3, 2);
         fillPixels<eim_ByteImage>(*stereo.left(), 3, 2);
         fillPixels<eim_ByteImage>(*stereo.right(), 3, 2);
         // Both views received the same pattern, which starts with 11. This one pixel tells them
         // apart, so a reader that swapped the views or read one twice would fail.
         static_cast<eim_ByteImage&>(*stereo.right()).data[0] = 7;
       }},
      {eim_CID_RGBByteImage, [](ebs_Object& o) {
         eim_RGBByteImage& image = static_cast<eim_RGBByteImage&>(o);
         image.size(3, 2);
         for (int32 i = 0; i < image.size(); ++i) {
           // The three channels follow different rules, for example (40, 254, 1) at pixel 1, so a
           // wrong channel order cannot compare equal.
           image.data[i] = ebs_RGB(static_cast<uint8>(40 * i), static_cast<uint8>(255 - i), static_cast<uint8>(i * i));
         }
       }},
      {eim_CID_SegmLCByteImage, [](ebs_Object& o) {
         eim_SegmLCByteImage& image = static_cast<eim_SegmLCByteImage&>(o);
         // Ratio and offset must be set before the sizing, which derives the chroma plane from
         // them: width ceil((5 + 1) / 2) = 3, height ceil(3 / 2) = 2. Set afterwards, they would
         // leave a 5x3 chroma plane that the image's write refuses as inconsistent.
         image.log2SizeRatioE = 1;
         image.uvOffsetXE = 1;
         image.size(5, 3);
         for (int32 i = 0; i < image.size(); ++i) image.yImage().data[i] = static_cast<uint8>(i * 29);
         // Runs over the chroma plane's own count, 6 cells against the 15 luminance pixels.
         for (int32 i = 0; i < image.uvImage().size(); ++i) {
           image.uvImage().data[i] = ebs_UV(static_cast<uint8>(i * 41), static_cast<uint8>(7 + i));
         }
       }},
      {eim_CID_HistEqualization, [](ebs_Object&) {}},  // no fields
      {eim_CID_Camera, [](ebs_Object& o) {
         eim_Camera& camera = static_cast<eim_Camera&>(o);
         camera = eim_camera(eim_SINGLE_ROBOTICS);
         // Changed after the preset is assigned, as the assignment would overwrite it; the camera
         // then differs from the preset in a field of its own.
         camera.vergenceAngle = 0.5;
       }},
      {eim_CID_ImageInfo, [](ebs_Object& o) {
         eim_ImageInfo& info = static_cast<eim_ImageInfo&>(o);
         info.idE = 7;
         info.imageNumberE = -3;
         // The blank inside the tag matters for the text form: a reader that ended the string at
         // white space would lose the 2.
         info.imageTagE = ebs_String("cam 2");
         info.acquisitionTimeE.seconds = 1.0e9;  // whole seconds: the text form keeps no fraction
         info.boundingBoxE.set(1.5f, 2, 30, 40.25f);
         info.boundingPolygonE = info.boundingBoxE;
         info.confidenceE = 0.625;
         info.histogramEqualizationE = true;
       }},
      {eim_CID_Sep2DConvolution, [](ebs_Object& o) {
         eim_Sep2DConvolution& filter = static_cast<eim_Sep2DConvolution&>(o);
         ets_FloatVec x, y;
         // The two kernels differ in length as well as in values, so exchanging them on reading
         // would show.
         x.size(3);
         x[0] = 0.25f, x[1] = 0.5f, x[2] = 0.25f;
         y.size(1);
         y[0] = -1.5f;
         filter.xKernel(x);
         filter.yKernel(y);
       }},
      {eim_CID_BoundaryExtractor, [](ebs_Object& o) { static_cast<eim_BoundaryExtractor&>(o).maxArcError = 0.75f; }},
      {eim_CID_ToneDownBckSpp, [](ebs_Object& o) {
         eim_ToneDownBckSpp& tone = static_cast<eim_ToneDownBckSpp&>(o);
         tone.toneDecFactor(0.375);
         tone.pixelAvgType(eim_PIXEL_AVG_NODES);
       }},
  };
  return table;
}

// Picks the comparison by the class id of aA and casts bA to the same class unchecked, so both
// must be of one class.
bool sameObject(const ebs_Object& aA, const ebs_Object& bA) {
  if (aA.classId().number == eim_CID_Camera) {
    return static_cast<const eim_Camera&>(aA) == static_cast<const eim_Camera&>(bA);
  }
  if (aA.classId().number == eim_CID_Sep2DConvolution) {  // its operator== raises: compared by kernels
    const eim_Sep2DConvolution& a = static_cast<const eim_Sep2DConvolution&>(aA);
    const eim_Sep2DConvolution& b = static_cast<const eim_Sep2DConvolution&>(bA);
    return a.xKernel() == b.xKernel() && a.yKernel() == b.yKernel();
  }
  if (aA.classId().number == eim_CID_BoundaryExtractor) {  // its operator== compares classes only
    return static_cast<const eim_BoundaryExtractor&>(aA).maxArcError ==
           static_cast<const eim_BoundaryExtractor&>(bA).maxArcError;
  }
  if (aA.classId().number == eim_CID_ToneDownBckSpp) {  // its operator== compares classes only
    const eim_ToneDownBckSpp& a = static_cast<const eim_ToneDownBckSpp&>(aA);
    const eim_ToneDownBckSpp& b = static_cast<const eim_ToneDownBckSpp&>(bA);
    // The text reader's decimal steps may miss the last bit.
    return std::fabs(a.toneDecFactor() - b.toneDecFactor()) < 1e-12 && a.pixelAvgType() == b.pixelAvgType();
  }
  if (aA.classId().number == eim_CID_StereoImage) {  // its operator== raises: compared view by view
    const eim_StereoImage& a = static_cast<const eim_StereoImage&>(aA);
    const eim_StereoImage& b = static_cast<const eim_StereoImage&>(bA);
    // The component types are compared first; the views are reached only when these agree.
    return a.componentType() == b.componentType() && *a.left() == *b.left() && *a.right() == *b.right();
  }
  // Whatever has no branch above rests on operator== alone. A new class whose operator== raises or
  // looks at too little needs its own branch, or the round trip would fail or prove nothing for
  // it.
  return aA == bA;
}

TEST_F(ImageRoundTripTest, EveryCreatableClassInBothForms) {
  std::vector<std::vector<uint8>> seeds;
  int created = 0;
  // Walks the whole id range, both ends included, rather than the filler table, so a class that
  // becomes creatable is found even if nobody added a filler.
  for (uint32 id = eim_CID_NoClass; id <= eim_CID_PreImageCreator; ++id) {
    ebs_ObjectPtr object;
    try {
      object.create(eim_classIdOf(id));
    } catch (const ert_Error&) {
      // An id the factory refuses is skipped without being counted. If it has a filler all the
      // same, the count at the end of the test no longer matches.
      continue;
    }
    SCOPED_TRACE(object->classId().name);
    if (id == eim_CID_PyramidalImage) {  // both stream forms refuse after tag and version
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        ert_TmplArr<uint8> bytes;
        // Position 0 means that the message begins with this error's name; another error, or none,
        // gives a different position.
        EXPECT_EQ(0u, errorOf([&] { object->writeToByteArr(bytes, type); }).find("ert_NotImplementedError "));
      }
      // Leaves before the class is counted, because the pyramid has no filler and the count must
      // equal the table's size.
      continue;
    }
    ++created;
    auto filler = fillers().find(id);
    // Has to be an ASSERT: the iterator is dereferenced on the next line, which the end iterator
    // would not allow.
    ASSERT_NE(filler, fillers().end()) << "no filler for a creatable class";
    filler->second(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      ert_TmplArr<uint8> bytes;
      object->writeToByteArr(bytes, type);
      // The stream is not told which form was written, so finding out text or binary is part of
      // what is tested.
      esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
      ebs_ObjectPtr back;
      ebs_readObject(in, back);
      ASSERT_FALSE(back.isNull());
      EXPECT_TRUE(sameObject(*object, *back)) << (type == esm_IO_ASCII ? "text" : "binary");
      // Copies the bytes, since the array they come from ends with this pass of the loop.
      seeds.emplace_back(bytes.data, bytes.data + bytes.size());
    }
  }
  // The counterpart of the missing-filler check: together they require the fillers and the
  // creatable classes, the pyramid apart, to match one to one.
  EXPECT_EQ(created, static_cast<int>(fillers().size()));
  // The seeds are the streams just read back, so each mutation starts from a form the reader
  // accepts and can get past the tag and version.
  fa_test::readMutatedStreams(seeds, 4711, 3000);
}

// A pixel image whose own pixel block (of at least minCountA pixels) holds
// formA, read from a memory stream over that block (fitMemory as given):
// read in place, sizing the image freed the block the stream was still
// reading (a fitted block of another size; a compressed form of an image
// larger than the block), or a kept block had pixels written over bytes of
// the form not yet read. The image must read as the form does; readA reads.
template <class Image>
bool readsItsFormFromItsOwnBlock(const std::string& formA, esm_IOType typeA, bool fitMemoryA,
                                 const std::function<void(Image&, esm_InStream&)>& readA, int32 minCountA = 0) {
  // Rounds up to whole pixels so that the form fits the block: 13 bytes in 4-byte pixels give (13
  // + 3) / 4 = 4 pixels, or 16 bytes. The minimum serves callers who need the block to hold every
  // pixel of the stored image already.
  const int32 count = std::max<int32>(minCountA, static_cast<int32>((formA.size() + sizeof(typename Image::Pixel) - 1) /
                                                                     sizeof(typename Image::Pixel)));
  // The reference result: the same form read from separate memory into an empty image, where
  // nothing can overlap.
  Image expected;
  esm_InMemStream copy(formA.data(), static_cast<int64>(formA.size()), typeA);
  readA(expected, copy);
  Image image;
  image.size(count, 1);
  // Fits because of the rounding above. The cast to void* allows a raw byte copy over pixel types
  // that are classes.
  memcpy(static_cast<void*>(image.data), formA.data(), formA.size());
  image.fitMemory(fitMemoryA);
  // The stream is set on the block as it stands now, and its length is that of the form, not of
  // the block, so the padding behind the form is never offered to the reader.
  esm_InMemStream in(image.data, static_cast<int64>(formA.size()), typeA);
  readA(image, in);
  // The dimensions are compared as well as the image, because the target began as one row of
  // another width and must have taken the stored size.
  return image.width() == expected.width() && image.height() == expected.height() && image == expected;
}

// Every pixel image in both forms (its stored pixel count differs from the
// fitted block's); the byte image also grown from its compressed form and
// through its compressed reader alone; kept blocks that the pixels overtook
// (zeros of a float image in text, 6-byte amplitude-phase pixels of 8 bytes
// in memory). Each row in a child: unmended the fitted and grown reads used
// freed memory, which the sanitizers end.
TEST_F(ImageRoundTripTest, PixelImagesReadFromAStreamOverTheirOwnBlock) {
  // The pointer argument only carries the image type into the generic lambda; it is null and never
  // dereferenced.
  auto bothForms = [](uint32 idA, auto* imageA) {
    using Image = std::remove_pointer_t<decltype(imageA)>;
    ebs_ObjectPtr stored;
    stored.create(eim_classIdOf(idA));
    fillers().at(idA)(*stored);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      // With fitted memory the read has to replace the block, since the form with its header takes
      // a different number of pixels than the image it describes.
      if (!readsItsFormFromItsOwnBlock<Image>(fa_test::formOf(*stored, type), type, true,
                                              [](Image& i, esm_InStream& in) { i.read(in); })) {
        return false;
      }
    }
    return true;
  };
  auto plainByteImage = [](eim_CompressionType compressionA) {
    eim_ByteImage stored(64, 64);
    stored.fill(7);
    // One pixel that differs from the fill, at column 36 of row 1, so the result depends on where
    // pixels land and not only on the fill value.
    stored.data[100] = 200;
    stored.compressionType(compressionA);
    return stored;
  };
  fa_test::expectEachHoldsInChild({
      {"byte image", [&] { return bothForms(eim_CID_ByteImage, static_cast<eim_ByteImage*>(nullptr)); }},
      {"float image", [&] { return bothForms(eim_CID_FloatImage, static_cast<eim_FloatImage*>(nullptr)); }},
      {"int image", [&] { return bothForms(eim_CID_IntImage, static_cast<eim_IntImage*>(nullptr)); }},
      {"short image", [&] { return bothForms(eim_CID_ShortImage, static_cast<eim_ShortImage*>(nullptr)); }},
      {"complex image", [&] { return bothForms(eim_CID_ComplexImage, static_cast<eim_ComplexImage*>(nullptr)); }},
      {"amplitude-phase image",
       [&] { return bothForms(eim_CID_AbsPhaseImage, static_cast<eim_AbsPhaseImage*>(nullptr)); }},
      {"UV image", [&] { return bothForms(eim_CID_UVByteImage, static_cast<eim_UVByteImage*>(nullptr)); }},
      {"colour image", [&] { return bothForms(eim_CID_RGBByteImage, static_cast<eim_RGBByteImage*>(nullptr)); }},
      {"byte image grown from its compressed form",
       [&] {
         // The block is just as long as the compressed form, which is shorter than the 64 * 64 =
         // 4096 pixels it describes, so the image must grow while its old block is still being
         // read.
         return readsItsFormFromItsOwnBlock<eim_ByteImage>(fa_test::formOf(plainByteImage(eim_4x4_PATCH), esm_IO_BINARY),
                                                           esm_IO_BINARY, false,
                                                           [](eim_ByteImage& i, esm_InStream& in) { i.read(in); });
       }},
      {"byte image of raw bytes, fitted",
       [&] {
         // Here the form is longer than the pixels, 4096 bytes plus what precedes them, so fitting
         // the memory gives a smaller block.
         return readsItsFormFromItsOwnBlock<eim_ByteImage>(
             fa_test::formOf(plainByteImage(eim_UNCOMPRESSED), esm_IO_BINARY), esm_IO_BINARY, true,
             [](eim_ByteImage& i, esm_InStream& in) { i.read(in); });
       }},
      {"float zeros in text into a kept block",
       [&] {
         eim_FloatImage stored(200, 1);
         stored.fill(0);
         // The last value is the one read latest, after the 199 zeros. If those pixels were
         // written over the text still to come, this is where it would show.
         stored.data[199] = 1.5f;
         // The minimum of 200 makes the block large enough for all pixels, so the read can keep
         // it. A zero takes fewer characters than the 4 bytes of its pixel, so writing in place
         // would run ahead of reading.
         return readsItsFormFromItsOwnBlock<eim_FloatImage>(fa_test::formOf(stored, esm_IO_ASCII), esm_IO_ASCII, false,
                                                           [](eim_FloatImage& i, esm_InStream& in) { i.read(in); }, 200);
       }},
      {"amplitude-phase pixels into a kept block",
       [&] {
         eim_AbsPhaseImage stored(200, 1);
         for (int32 i = 0; i < 200; ++i) stored.data[i] = ebs_AbsPhase(1.25f * i, ebs_Phase(static_cast<uint16>(i * 1200)));
         // Stored pixels take 6 bytes and those in memory 8, so writing in place gains 2 bytes on
         // the reading with each pixel: after 200 pixels it has covered 1600 bytes, while only
         // 1200 bytes of pixels have been read. Without the minimum the block would be too small
         // and a new one would be taken, which hides the overlap.
         return readsItsFormFromItsOwnBlock<eim_AbsPhaseImage>(fa_test::formOf(stored, esm_IO_BINARY), esm_IO_BINARY, false,
                                                           [](eim_AbsPhaseImage& i, esm_InStream& in) { i.read(in); }, 200);
       }},
      {"refused forms leave the image as it was",
       [&] {
         eim_FloatImage stored(100, 1);
         stored.fill(0.5f);
         std::string text = fa_test::formOf(stored, esm_IO_ASCII);
         text.resize(text.size() - 4);  // the last value cut off
         std::string binary = fa_test::formOf(stored, esm_IO_BINARY);
         binary.resize(binary.size() - 3);  // refused before sizing
         bool held = true;
         for (const auto& [form, type, width] : {std::tuple(text, esm_IO_ASCII, static_cast<int32>(text.size())),
                                                 std::tuple(binary, esm_IO_BINARY, static_cast<int32>(binary.size()))}) {
           eim_FloatImage fromCopy;
           esm_InMemStream copy(form.data(), static_cast<int64>(form.size()), type);
           // The error from a stream over separate memory is the yardstick: the read over the
           // image's own block must fail with the same message.
           const std::string error = errorOf([&] { fromCopy.read(copy); });
           // One float for each byte of the form, four times the room it needs, so the image's
           // width equals the form's length and can be checked afterwards.
           eim_FloatImage image(static_cast<int32>(form.size()), 1);
           memcpy(static_cast<void*>(image.data), form.data(), form.size());
           image.fitMemory(true);
           esm_InMemStream in(image.data, static_cast<int64>(form.size()), type);
           // Order matters: the read runs inside errorOf before the size and bytes are looked at.
           // Only the bytes copied in are compared, since the rest of the block was never set.
           // Once held is false, the remaining form is no longer read into its image.
           held = held && error != "(no error)" && errorOf([&] { image.read(in); }) == error &&
                  image.width() == width && image.height() == 1 && memcmp(image.data, form.data(), form.size()) == 0;
         }
         return held;
       }},
      {"compressed blocks read alone",
       [&] {
         esm_OutMemStream out(esm_IO_BINARY);
         // The blocks are written and read by the compressed pair of methods directly, without
         // write and read round them, so the overlap is checked for readCompressed by itself.
         plainByteImage(eim_4x4_PATCH).writeCompressed(out, eim_4x4_PATCH);
         return readsItsFormFromItsOwnBlock<eim_ByteImage>(
             fa_test::bytesOf(out), esm_IO_BINARY, false, [](eim_ByteImage& i, esm_InStream& in) { i.readCompressed(in); });
       }},
  });
}

// Refused reads of a pixel image in use (its block larger than its pixels):
// the text form cut after its size and three quarters through, the binary
// form cut inside its pixels where the stream cannot tell its length, the
// compressed form of a byte image cut inside its blocks. Each leaves the
// image as it was; read in place, it was left at the stored size with the
// pixels not reached as its block held them.
TEST_F(ImageRoundTripTest, RefusedReadsLeaveThePixelImageAsItWas) {
  auto expectKept = [&](uint32 idA) {
    ebs_ObjectPtr stored;
    stored.create(eim_classIdOf(idA));
    fillers().at(idA)(*stored);
    SCOPED_TRACE(stored->classId().name);
    const std::string text = fa_test::formOf(*stored, esm_IO_ASCII);
    // The first text ends right after the line with the height, so the size is known and no pixel
    // follows; the second ends among the later parts of the form.
    std::vector<std::pair<std::string, esm_IOType>> forms = {
        {text.substr(0, text.find('\n', text.find("height =")) + 1), esm_IO_ASCII},
        {text.substr(0, text.size() * 3 / 4), esm_IO_ASCII},
        {fa_test::formOf(*stored, esm_IO_BINARY), esm_IO_BINARY},
    };
    // Takes the last byte off the binary form. This must happen before the compressed form is
    // appended, as back() would then mean that one.
    forms.back().first.resize(forms.back().first.size() - 1);
    if (idA == eim_CID_ByteImage) {
      eim_ByteImage compressed(static_cast<const eim_ByteImage&>(*stored));
      compressed.compressionType(eim_4x4_PATCH);
      const std::string form = fa_test::formOf(compressed, esm_IO_BINARY);
      forms.emplace_back(form.substr(0, form.size() - 2), esm_IO_BINARY);
    }
    for (const auto& [form, type] : forms) {
      SCOPED_TRACE(type == esm_IO_ASCII ? form : "binary, " + std::to_string(form.size()) + " bytes");
      ebs_ObjectPtr inUse;
      inUse.create(eim_classIdOf(idA));
      fillers().at(idA)(*inUse);
      eim_Image& image = dynamic_cast<eim_Image&>(*inUse);
      // The image in use must differ from the stored one, or pixels taken over from the cut form
      // would look like kept ones.
      image.mirrorX();
      // Leaves 2 pixels in a block made for the full sample, for example 54 in the byte image, so
      // a read could size the image up again within the old block.
      image.size(2, 1);
      // Taken after the mirroring and the sizing, so it records the state that the refused read
      // must leave.
      const std::string before = fa_test::formOf(*inUse, esm_IO_BINARY);
      esm_InStreamRef in;
      // Reading through a stream reference hides the length that a plain memory stream can tell.
      // The cut is then met among the pixels and not refused ahead of them. The reference takes
      // over the new stream.
      in.attachNew(new esm_InMemStream(form.data(), static_cast<int64>(form.size()), type));
      in.ioType(type);
      EXPECT_NE("(no error)", errorOf([&] { inUse->read(in); }));
      // Comparing the written forms covers the size and the other stored fields along with the
      // pixels.
      EXPECT_EQ(before, fa_test::formOf(*inUse, esm_IO_BINARY));
    }
  };
  // The images that hold a single pixel block of their own; those built from several planes or
  // views are not listed.
  for (uint32 id : {eim_CID_ByteImage, eim_CID_FloatImage, eim_CID_IntImage, eim_CID_ShortImage, eim_CID_ComplexImage,
                    eim_CID_AbsPhaseImage, eim_CID_UVByteImage, eim_CID_RGBByteImage}) {
    expectKept(id);
  }
}

TEST_F(ImageRoundTripTest, LuminanceChrominanceImagesThroughPictureFiles) {
  // With ratio 1 the 4x2 luminance has a 2x1 chroma plane, so writing a picture has to spread each
  // chroma cell over several pixels.
  eim_SegmLCByteImage image(4, 2, 1, false);
  image.fill(90, ebs_UV(100, 150));
  eim_RGBByteImage colour(image);
  esm_OutMemStream out(esm_IO_PPM);
  image.write(out);
  std::string bytes = fa_test::bytesOf(out);
  // The picture is written by way of a colour image, so it must equal, byte for byte, what the
  // converted image writes itself.
  EXPECT_EQ(bytes, fa_test::formOf(colour, esm_IO_PPM));
  esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_PPM);
  eim_SegmLCByteImage back;
  back.read(in);
  // Assigning the colour picture resets the layout: the ratio falls from 1 to 0 and the chroma
  // plane becomes as wide as the luminance.
  EXPECT_EQ(back.log2SizeRatio(), 0);
  EXPECT_EQ(back.uvImage().width(), 4);
  // Compared with the converted colour image and not with the original, whose ratio of 1 already
  // makes it a different layout.
  EXPECT_TRUE(back == eim_SegmLCByteImage(static_cast<const eim_Image&>(colour)));
}

TEST_F(ImageRoundTripTest, ByteImagesThroughPictureFiles) {
  eim_ByteImage image(5, 3);
  // The largest value is 14 * 17 = 238, so all fifteen grays differ and none wraps.
  for (int32 i = 0; i < 15; ++i) image.data[i] = static_cast<uint8>(i * 17);
  for (esm_IOType type : {esm_IO_PGM, esm_IO_BMP, esm_IO_TIFF, esm_IO_PPM}) {
    SCOPED_TRACE(type);
    esm_OutMemStream out(type);
    image.write(out);
    std::string bytes = fa_test::bytesOf(out);
    if (type == esm_IO_PPM || type == esm_IO_PGM) {
      // The two letters tell the binary colour form from the binary gray one. For the colour form
      // the gray values also have to survive being spread over three channels and joined again.
      EXPECT_EQ(bytes.substr(0, 2), type == esm_IO_PPM ? "P6" : "P5");
    }
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
    eim_ByteImage back;
    back.read(in);
    EXPECT_TRUE(back == image);
  }
}

// A gray BMP (found by fuzzing) of 0 columns and 0x57040000 rows: rows
// without pixels take no bytes, so nothing in the file bounded their count,
// and turning the picture into an image walked them for minutes. Refused as
// it is read.
TEST_F(ImageRoundTripTest, PictureOfRowsWithoutColumnsIsRefused) {
  static const char kFile[] =
      "\x42\x4d\x4e\x04\x00\x00\x00\x00\x00\x00\x36\x04\x00\x00\x28\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x57\x01\x00"
      "\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x01\x01\x01\x00\x02\x02\x02\x00\x03\x03\x03\x00\x04\x04\x04\x00\x05\x05\x05\x00\x06\x06\x06\x00\x07\x07"
      "\x07\x00\x08\x08\x08\x00\x09\x09\x09\x00\x0a\x0a\x0a\x00\x0b\x0b\x0b\x00\x0c\x0c\x0c\x00\x0d\x0d\x0d\x00\x0e\x0e"
      "\x0e\x00\x0f\x0f\x0f\x00\x10\x10\x10\x00\x11\x11\x11\x00\x12\x12\x12\x00\x13\x13\x13\x00\x14\x14\x14\x00\x15\x15"
      "\x15\x00\x16\x16\x16\x00\x17\x17\x17\x00\x18\x18\x18\x00\x19\x19\x19\x00\x1a\x1a\x1a\x00\x1b\x1b\xac\x3b\x02\x00"
      "\x80\x60\x00\x00\x1d\x00\x1e\x1e\x1e\x00\x1f\x1f\x1f\x00\x20\x20\x20\x00\x21\x21\x21\x00\x22\x22\x22\x00\x23\x23"
      "\x23\x00\x24\x24\x24\x00\x25\x25\x25\x00\x26\x26\x26\x00\x27\x27\x27\x00\x28\x28\x28\x00\x29\x29\x29\x00\x2a\x2a"
      "\x2a\x00\x2b\x2b\x2b\x00\x2c\x2c\x2c\x00\x2d\x2d\x2d\x00\x2e\x2e\x2e\x00\x2f\x2f\x2f\x00\x30\x30\x30\x00\x31\x31"
      "\x31\x00\x32\x32\x32\x00\x33\x33\x33\x00\x34\x01\x00\x00\x00\x00\x00\x00\x26\x34\x34\x00\x35\x35\x35\x00\x36\x36"
      "\x36\x00\x37\x37\x37\x00\x38\x38\x38\x00\x39\x39\x39\x00\x3a\x3a\x3a\x00\x3b\x3b\x3b\x00\x3c\x3c\x3c\x00\x3d\x3d"
      "\x3d\x00\x3e\x3e\x3e\x00\x3f\x3f\x3f\x00\x40\x40\x40\x00\x41\x41\x41\x00\x42\x42\x42\x00\x43\x43\x43\x00\x44\x44"
      "\x44\x00\x45\x45\x45\x00\x46\x46\x46\x00\x47\x47\x47\x00\x48\x48\x48\x00\x49\x49\x49\x00\x4a\x4a\x4a\x00\x4b\x4b"
      "\x4b\x00\x4c\x4c\x4c\x00\x4d\x4d\x4d\x00\x4e\x4e\x4e\x00\x4f\x4f\x4f\x00\x50\x50\x50\x00\x51\x51\x51\x00\x52\x52"
      "\x52\x00\x53\x53\x53\x00\x54\x54\x54\x00\x55\x55\x55\x00\x56\x56\x56\x00\x57\x57\x57\x10\x65\x69\x6d\x5f\x42\x79"
      "\x74\x65\x49\x6a\x61\x67\x65\x20\x65\x69\x6d\x5f\x42\x79\x74\x65\x49\x6d\x61\x67\x65\x20\x76\x65\x72\x73\x69\x6f"
      "\x6e\x20\x3d\x20\x31\x2e\x30\x31\x0a\x63\x6f\x6d\x70\x72\x65\x73\x73\x69\x6f\x6e\x20\x74\x79\x70\x65\x20\x3d\x20"
      "\x65\x69\x6d\x5f\x34\x78\x34\x5f\x50\x41\x54\x43\x48\x0a\x77\x69\x64\x74\x68\x20\x3d\x20\x35\x0a\x68\x65\x69\x67"
      "\x68\x74\x20\x3d\x20\x33\x0a\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x0a"
      "\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x0a\x31\x39\x30\x20\x31\x39\x30"
      "\x20\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x0a\x80\x80\x80\x00\x81\x81\x81\x00\x82\x82\x82\x00\x83\x83"
      "\x83\x00\x84\x84\x84\x00\x85\x85\x85\x00\x86\x86\x86\x00\x87\x87\x87\x00\x88\x88\x88\x00\x89\x89\x89\x00\x8a\x8a"
      "\x8a\x00\x8b\x8b\x8b\x00\x8c\x8c\x8c\x00\x8d\x8d\x8d\x00\x8e\x8e\x8e\x00\x8f\x8f\x8f\x00\x90\x90\x90\x00\x91\x91"
      "\x91\x00\x92\x92\x92\x00\x93\x93\x93\x00\x94\x94\x94\x00\x95\x95\x95\x00\x96\x96\x96\x00\x97\x97\x97\x00\x98\x98"
      "\x98\x00\x99\x99\x99\x00\x9a\x9a\x9a\x00\x9b\x9b\x9b\x00\x9c\x9c\x9c\x00\x9d\x9d\x9d\x00\x9e\x9e\x9e\x00\x9f\x9f"
      "\x9f\x00\xa0\xa0\xa0\x00\xa1\xa1\xa1\x00\xa2\xa2\xa2\x00\xa3\xa3\xa3\x00\xa4\xa4\xa4\x01\x00\x00\x00\x00\x00\x00"
      "\x1e\x00\xa7\xa7\xa7\x00\xa8\xa8\xa8\x00\xa9\xa9\xa9\x00\xaa\xaa\xaa\x00\xab\xab\xab\x00\xac\xac\xac\x00\xad\xad"
      "\xad\x00\xae\xae\xae\x00\xaf\xaf\xaf\x00\xb0\xb0\xb0\x00\xb1\xb1\xb1\x00\xb2\xb2\xb2\x00\xb3\xb3\xb3\x00\xb4\xb4"
      "\xb4\x00\xb5\xb5\xb5\x00\xb6\xb6\xb6\x00\xb7\xb7\xb7\x00\xb8\xb8\xb8\x00\xb9\xb9\xb9\x00\xba\xba\xba\x00\xbb\xbb"
      "\xbb\x00\xbc\xbc\xbc\x00\xbd\xbd\xbd\x00\xbe\xbe\xbe\x00\xbf\xbf\xbf\x00\xc0\xc0\xc0\x00\xc1\xc1\xc1\x00\xc2\xc2"
      "\xc2\x00\xc3\xc3\xc3\x00\xc4\xc4\xc4\x00\xc5\xc5\xc5\x00\xc6\xc6\xc6\x00\xc7\xc7\xc7\x00\xc8\xc8\xc8\x00\xc9\xc9"
      "\xc9\x00\xca\xca\xca\x00\xcb\xcb\xcb\x00\xcc\xcc\xcc\x00\xcd\xcd\xcd\x00\xce\xce\xce\x00\xcf\xcf\xcf\x00\xd0\xd0"
      "\xd0\x00\xd1\xd1\xd1\x00\xd2\xd2\xd2\x00\xd3\xd3\xd3\x00\xd4\xd4\xd4\x00\xd5\xd5\xd5\x00\xd6\xd6\xd6\x00\xd7\xd7"
      "\xd7\x00\xd8\xd8\xd8\x00\xd9\xd9\xd9\x00\xda\xda\xda\x00\xdb\xdb\x6d\x5f\x42\x79\x74\x65\x49\x6d\x61\x67\x65\x20"
      "\x65\x69\x6d\x5f\x42\x79\x74\x65\x49\x6d\x61\x67\x65\x20\x76\x65\x72\x73\x69\x6f\x6e\x20\x3d\x20\x32\x2e\x30\x31"
      "\x0a\x63\x6f\x6d\x70\x72\x65\x73\x8d\x96\x90\x91\xdf\x8b\x86\x99\x65\x20\x3d\x20\x65\x69\x6d\x5f\x34\x78\x34\x5f"
      "\x50\x41\x54\x43\x48\x0a\x77\x69\x64\x68\x65\x69\x67\x68\x74\x20\x3d\x20\x33\x0a\x31\x39\x30\x20\x31\x39\x30\x20"
      "\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\x30\x20\x0a\x31\x39\x30\x20\x31\x39\x30\x20\x31\x16\x00\x00\x00\x39\x30"
      "\x20\x31\x39\x30\x20\x0a\x31\x39\x30\x20\x31\x39\x30\x20\x31\x39\xfe\x00\xff\xff\xff\x00\xbe\xbe\xbe\xbe\xbe\x00"
      "\x00\x00\xbe\xbe\xbe\xbe\xbe\x00\x00\x00\xbe\xbe\xbe\xbe\xbe\x00\x00\x00";
  // The length comes from sizeof, less the literal's closing zero, because the data contains zero
  // bytes at which strlen would stop.
  esm_InMemStream in(kFile, static_cast<int64>(sizeof(kFile) - 1), esm_IO_BMP);
  eim_ByteImage image;
  // The whole message is compared, so a refusal for some other reason, such as missing data, does
  // not pass. Its row count, 1459879936, is 0x57040000 in decimal and lies far above the bound of
  // 65536.
  EXPECT_EQ(errorOf([&] { image.read(in); }),
            "ert_Error void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): a picture of 0 x 1459879936 "
            "pixels has an extent without pixels beyond 65536");
  // The refusal must also leave the fresh image without pixels.
  EXPECT_EQ(0, image.size());
}

}  // namespace
