/*
 * Converts the values of seven enumerations to text and back by searching small constant tables.
 * An EnumText joins one table with its two error messages, and EIM_DEFINE_ENUM_TEXT writes the
 * string and stream conversions on top of it, so they all end in nameOf() or valueOf(). Both throw
 * before the caller's target is assigned, which is what keeps the target unchanged on failure. A
 * further enumeration needs a name table, an EnumText and a macro line here, plus the declaring
 * macro line in the header.
 */
#include "Kernel/common/src/Image/imagetypes.h"

#include <cstring>
#include <iterator>

#include "Kernel/common/src/Basic/error.h"

namespace {

// The value is a plain int32 so that tables of different enumerations share one type and one
// search.
struct NamedValue {
  int32 value;
  const char* name;
};

// One enumeration: its names and the two messages its conversions raise.
struct EnumText {
  // Points at a table with static storage; EnumText does not own it.
  const NamedValue* names;
  int32 count;
  // A finished message without arguments, whereas unparsable is a format that needs exactly one %s
  // for the text.
  const char* undefined;
  const char* unparsable;

  // Returns the table's own literal, so there is nothing to free and it stays valid. The value
  // 0x201 gives "StereoByteImage"; 12 matches no entry and throws.
  const char* nameOf(int32 valueA) const {
    for (int32 i = 0; i < count; ++i) {
      if (names[i].value == valueA) return names[i].name;
    }
    // Passed as an argument, not as the format, so a percent sign in the message would be printed
    // as it is.
    throw ert_Error("%s", undefined);
  }

  // The whole text: a zero byte inside it (a token may carry one) is a
  // character like any other, not the end of the comparison.
  int32 valueOf(const ebs_String& textA) const {
    for (int32 i = 0; i < count; ++i) {
      size_t n = strlen(names[i].name);
      // The length is compared first, which keeps memcmp inside the text and rules out prefixes:
      // "ByteImage" (9 characters) does not match "ByteImageSequence" (17). An empty text matches
      // nothing, as no name is empty.
      if (static_cast<size_t>(textA.length) == n && memcmp(names[i].name, textA.cStr(), n) == 0) {
        return names[i].value;
      }
    }
    throw ert_Error(unparsable, textA.cStr());
  }
};

// N is deduced from the array, so the count follows the table when entries are added. The result
// keeps a pointer to the array, which must outlive it.
template <size_t N>
constexpr EnumText makeText(const NamedValue (&namesA)[N], const char* undefinedA, const char* unparsableA) {
  return EnumText{namesA, static_cast<int32>(N), undefinedA, unparsableA};
}

// 0x209 is spelt with a q on purpose: stored files carry that name.
const NamedValue kImageTypeNames[] = {
    {1, "ByteImage"},
    {2, "FloatImage"},
    {3, "ComplexImage"},
    {4, "AbsPhaseImage"},
    {5, "JetImage"},
    {6, "RGBByteImage"},
    {7, "RGBFloatImage"},
    {8, "UVByteImage"},
    {9, "SegmLCByteImage"},
    {10, "IntImage"},
    {11, "ShortImage"},
    {0x100, "PyramidalImage"},
    {0x101, "PyramidalByteImage"},
    {0x200, "StereoImage"},
    {0x201, "StereoByteImage"},
    {0x206, "StereoRGBByteImage"},
    {0x208, "StereoUVByteImage"},
    {0x209, "StereoSeqmLCByteImage"},
    {0x301, "StereoPyramidalByteImage"},
    {0x400, "ImageSequence"},
    {0x401, "ByteImageSequence"},
    {0x402, "FloatImageSequence"},
    {0x406, "RGBByteImageSequence"},
    {0x409, "SegmLCByteImageSequence"},
    {0x40B, "ShortImageSequence"},
    {0x601, "StereoByteImageSequence"},
    {0x606, "StereoRGBByteImageSequence"},
    {0x609, "StereoSegmLCByteImageSequence"},
};
// These names carry the eim_ prefix, unlike those in the other tables, and a text has to include
// it to be recognised.
const NamedValue kCompressionNames[] = {{1, "eim_UNCOMPRESSED"}, {2, "eim_4x4_PATCH"}};
const NamedValue kYuvSampleNames[] = {{1, "UVSampleFast"}, {2, "UVSampleSmooth"}};
// Zero is a real value here and in kPixelAvgNames. The other tables start at 1, so a zeroed
// variable of those types raises the undefined error when written.
const NamedValue kCameraNames[] = {
    {0, "CameraDetect"}, {1, "SingleRobotics"}, {2, "SingleSonySetup1"}, {3, "StereoSonySetup1"}};
const NamedValue kStereoComponentNames[] = {{1, "LeftImage"}, {2, "RightImage"}};
const NamedValue kPixelAvgNames[] = {{0, "PixelAvgBackground"}, {1, "PixelAvgNodes"}};
// With a single entry, every value but 1 is undefined.
const NamedValue kBackgrSupprNames[] = {{1, "ToneDownBckSpp"}};

// makeText is constexpr and its arguments are constants, so these objects are ready before any
// dynamic initialisation; initialisers in other files can use the conversions. The messages quote
// the string operators, and the stream operators raise the same texts because they share the
// EnumText.
const EnumText kImageType = makeText(
    kImageTypeNames, "ebs_String& operator<<( ebs_String& stringA, eim_ImageType imageTypeA ): undefined image type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_ImageType& imageTypeA ): could not parse '%s'");
const EnumText kCompression = makeText(
    kCompressionNames,
    "ebs_String& operator<<( ebs_String& stringA, eim_CompressionType compressionTypeA ): undefined compression type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_CompressionType& compressionTypeA ): could not "
    "parse '%s'");
const EnumText kYuvSample = makeText(
    kYuvSampleNames,
    "ebs_String& operator<<( ebs_String& stringA, eim_YuvSampleType yuvSampleTypeA ): undefined UV sample type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_YuvSampleType& yuvSampleTypeA ): could not "
    "parse '%s'");
const EnumText kCamera = makeText(
    kCameraNames, "ebs_String& operator<<( ebs_String& stringA, eim_CameraType cameraTypeA ): undefined camera type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_CameraType& cameraTypeA ): could not parse '%s'");
const EnumText kStereoComponent = makeText(
    kStereoComponentNames,
    "ebs_String& operator<<( ebs_String& stringA, eim_StereoComponent stereoComponentA ): undefined stereo component",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_StereoComponent& stereoComponentA ): could not "
    "parse '%s'");
const EnumText kPixelAvg = makeText(
    kPixelAvgNames,
    "ebs_String& operator<<( ebs_String& stringA, eim_PixelAvgType pixelAvgTypeA ): undefined pixel average type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_PixelAvgType& pixelAvgTypeA ): could not parse "
    "'%s'");
const EnumText kBackgrSuppr = makeText(
    kBackgrSupprNames,
    "ebs_String& operator<<( ebs_String& stringA, eim_BackgrSupprType backgrSupprTypeA ): undefined background "
    "suppression type",
    "const ebs_String& operator>>( const ebs_String& stringA, eim_BackgrSupprType& backgrSupprTypeA ): could not "
    "parse '%s'");

}  // namespace

// The five conversions of one enumeration, all through its EnumText.
#define EIM_DEFINE_ENUM_TEXT(Type, text)                                      \
  ebs_String& operator<<(ebs_String& stringA, Type valueA) {                  \
    stringA = text.nameOf(valueA);                                            \
    return stringA;                                                           \
  }                                                                           \
  const ebs_String& operator>>(const ebs_String& stringA, Type& valueA) {     \
    valueA = static_cast<Type>(text.valueOf(stringA));                        \
    return stringA;                                                           \
  }                                                                           \
  ebs_String eim_string(Type valueA) {                                        \
    ebs_String result;                                                        \
    result << valueA;                                                         \
    return result;                                                            \
  }                                                                           \
  esm_OutStream& operator<<(esm_OutStream& outA, Type valueA) {               \
    outA.write(text.nameOf(valueA));                                          \
    return outA;                                                              \
  }                                                                           \
  esm_InStream& operator>>(esm_InStream& inA, Type& valueA) {                 \
    ert_String token;                                                         \
    inA >> token;                                                             \
    ebs_String text2(token);                                                  \
    text2 >> valueA;                                                          \
    return inA;                                                               \
  }

// The cast back to the enumeration is sound because valueOf() returns only values from the table.
// Reading from a stream takes the token first and looks it up afterwards, so an unknown name has
// already been consumed when the error is raised. "StereoSeqmLCByteImage" reads as 0x209, while
// the same word spelt with a g is refused.
EIM_DEFINE_ENUM_TEXT(eim_ImageType, kImageType)
EIM_DEFINE_ENUM_TEXT(eim_CompressionType, kCompression)
EIM_DEFINE_ENUM_TEXT(eim_YuvSampleType, kYuvSample)
EIM_DEFINE_ENUM_TEXT(eim_CameraType, kCamera)
EIM_DEFINE_ENUM_TEXT(eim_StereoComponent, kStereoComponent)
EIM_DEFINE_ENUM_TEXT(eim_PixelAvgType, kPixelAvg)
EIM_DEFINE_ENUM_TEXT(eim_BackgrSupprType, kBackgrSuppr)
