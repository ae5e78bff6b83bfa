#include "Kernel/common/src/PreImage/jpv.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/PreImage/blocktransform.h"
#include "Kernel/common/src/PreImage/bytecoding.h"
#include "Kernel/common/src/PreImage/preimagelib.h"
#include "Kernel/common/src/PreImage/wrapping.h"

namespace {

const int32 kVersion = 100;

// JPEG's zig-zag sequence over a row-major 8x8 array.
const int32 kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                           12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                           35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                           58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// The step of array index nA as a float before rounding.
float rawStep(const vpi_JpvParamBase& paramA, int32 nA) {
  if (nA == 0) return paramA.base + paramA.floor;
  float frequency = static_cast<float>((nA >> 3) + (nA & 7));
  float scaled = frequency * paramA.factor;
  return scaled + paramA.floor;
}

// Block rows and columns, per-row ellipse test and DC prediction, shared by
// both directions. The ellipse values are 32-bit: encoder and decoder agree
// on them for every size and radius, huge ones included.
class BlockGrid {
 public:
  BlockGrid(int32 widthA, int32 heightA, const vpi_JpvParamBase& paramA)
      : width(widthA), height(heightA), exp(paramA.outDownExp) {
    bw = (widthA >> 3) + ((widthA & 7) != 0 ? 1 : 0);
    bh = (heightA >> 3) + ((heightA & 7) != 0 ? 1 : 0);
    aspect = heightA > 0 ? vpi_wrapMul(widthA, 256) / heightA : 0;
    r2 = vpi_wrapMul(vpi_wrapMul(vpi_wrapMul(paramA.radius, paramA.radius), widthA) / 10000, widthA);
    y8 = vpi_wrapAdd(vpi_wrapMul(vpi_wrapSub(8, heightA), aspect), 128);
    above.assign(static_cast<size_t>(bw), 0);
  }

  // Rows are visited in order: the running y8 grows by 16 * aspect a row.
  void startRow(int32 byA) {
    if (byA > 0) y8 = vpi_wrapAdd(y8, vpi_wrapMul(16, aspect));
    const int32 y = y8 >> 8;
    inner = vpi_wrapSub(r2, vpi_wrapMul(y, y));
    left = 0;
  }
  int32 shift(int32 bxA) const {
    const int32 x = vpi_wrapAdd(vpi_wrapSub(8, width), vpi_wrapMul(16, bxA));
    return inner < vpi_wrapMul(x, x) ? exp : 0;
  }
  // In 32 bits like the rest of the grid: decoded DC values from a stream
  // may be large enough for the sum to wrap.
  int32 predictor(int32 bxA) const {
    return vpi_wrapAdd(vpi_wrapAdd(left, 1), above[static_cast<size_t>(bxA)]) >> 1;
  }
  void done(int32 bxA, int32 dcA) { above[static_cast<size_t>(bxA)] = left = dcA; }

  int32 bw, bh;

 private:
  int32 width, height, exp;
  int32 aspect, r2, y8, inner = 0;
  int32 left = 0;
  std::vector<int32> above;
};

// The single-block operations take the shift and the block position from
// their caller: a shift outside the parameters' range (0 .. 16) shifted past
// 32 bits, and a block outside the plane overflowed 8 * bx or reached pixels
// before the plane.
void checkBlock(int32 shiftA, int32 bxA, int32 byA, int32 widthA, int32 heightA, const char* signatureA) {
  const bool inside = bxA >= 0 && byA >= 0 && 8 * static_cast<int64_t>(bxA) < widthA &&
                      8 * static_cast<int64_t>(byA) < heightA;
  if (shiftA < 0 || shiftA > 16 || !inside) throw ert_Error("%s:\ninvalid parameters", signatureA);
}

}  // namespace

// ---- vpi_JpvParamBase ----

void vpi_JpvParamBase::assignFields(const vpi_JpvParamBase& paramA) {
  if (this == &paramA) return;
  floor = paramA.floor;
  factor = paramA.factor;
  base = paramA.base;
  radius = paramA.radius;
  outDownExp = paramA.outDownExp;
}

const vpi_JpvParamBase& vpi_JpvParamBase::checkedSource(const ebs_Object& objectA, const char* signatureA) const {
  if (objectA.isA(classId())) {
    if (const vpi_JpvParamBase* source = dynamic_cast<const vpi_JpvParamBase*>(&objectA)) return *source;
  }
  throw ert_Error("%s : cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, classId().name);
}

void vpi_JpvParamBase::check(const char* signatureA) const {
  bool valid = outDownExp >= 0 && outDownExp <= 16;
  // Below 1 the reciprocal divides by zero; above 32767 a step shifted by 16
  // leaves int32.
  for (int32 n = 0; n < 64 && valid; ++n) {
    float step = std::nearbyint(rawStep(*this, n));
    valid = step >= 1.0f && step <= 32767.0f;
  }
  if (!valid) throw ert_Error("%s:\ninvalid parameters", signatureA);
}

void vpi_JpvParamBase::quantTable(ebs_IntArr& tableA) const {
  check("void vpi_JpvParamBase::quantTable( ebs_IntArr& tableA ) const");
  tableA.size(64);
  for (int32 n = 0; n < 64; ++n) tableA[n] = static_cast<int32>(std::nearbyint(rawStep(*this, n)));
}

void vpi_JpvParamBase::invQuantTable(ebs_IntArr& tableA) const {
  quantTable(tableA);
  for (int32 n = 0; n < 64; ++n) tableA[n] = 65536 / tableA[n];
}

esm_OutStream& vpi_JpvParamBase::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!isText(outA)) {
    outA.write(floor);
    outA.write(factor);
    outA.write(base);
    outA.write(radius);
    outA.write(outDownExp);
    return outA;
  }
  outA.write("floor =  ");
  outA.write(floor);
  outA.newLine();
  outA.write("factor = ");
  outA.write(factor);
  outA.newLine();
  outA.write("base =   ");
  outA.write(base);
  outA.newLine();
  outA.write("radius = ");
  outA.write(radius);
  outA.newLine();
  outA.write("out down exp = ");
  outA.write(outDownExp);
  outA.newLine();
  return outA;
}

esm_InStream& vpi_JpvParamBase::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = isText(inA);
  vpi_JpvParamOf<vpi_JpvTraits> stored;
  if (text) inA.expect("floor =");
  inA.read(stored.floor);
  if (text) inA.expect("factor =");
  inA.read(stored.factor);
  if (text) inA.expect("base =");
  inA.read(stored.base);
  if (text) inA.expect("radius =");
  inA.read(stored.radius);
  if (text) inA.expect("out down exp =");
  inA.read(stored.outDownExp);
  // Taken as stored: the coding refuses a set it cannot code with, so a set
  // that was written always reads back.
  assignFields(stored);
  return inA;
}

// ---- vpi_JpvParam, vpi_Jpv ----

const ebs_ClassId& vpi_JpvTraits::paramClass() { return vpi_classIdOf(vpi_CID_JpvParam); }
const ebs_ClassId& vpi_JpvTraits::codecClass() { return vpi_classIdOf(vpi_CID_Jpv); }

// ---- vpi_JpvBase ----

esm_OutStream& vpi_JpvBase::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (isText(outA)) outA.write("param = ");
  codingParam().write(outA);
  if (isText(outA)) outA.newLine();
  return outA;
}

esm_InStream& vpi_JpvBase::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (isText(inA)) inA.expect("param =");
  codingParam().read(inA);
  return inA;
}

int32 vpi_JpvBase::encodeBlock(int32 predA, int32 shiftA, const uint8* pixelsA, int32 bxA, int32 byA, int32 widthA,
                               int32 heightA, ebs_ByteArr& recordA) {
  checkBlock(shiftA, bxA, byA, widthA, heightA,
             "int32 vpi_JpvBase::encodeBlock( int32 predA, int32 shiftA, const uint8* pixelsA, int32 bxA, int32 byA, "
             "int32 widthA, int32 heightA, ebs_ByteArr& recordA )");
  scanArr.size(64);
  coeffArr.size(64);
  int32* samples = scanArr.data;
  const int32 cols = widthA - 8 * bxA < 8 ? widthA - 8 * bxA : 8;
  const int32 rows = heightA - 8 * byA < 8 ? heightA - 8 * byA : 8;
  for (int32 r = 0; r < 8; ++r) {
    if (r >= rows) {
      memcpy(samples + 8 * r, samples + 8 * (rows - 1), 8 * sizeof(int32));
      continue;
    }
    const uint8* row = pixelsA + static_cast<int64_t>(8 * byA + r) * widthA + 8 * bxA;
    for (int32 c = 0; c < 8; ++c) samples[8 * r + c] = static_cast<int32>(row[c < cols ? c : cols - 1]) - 128;
  }
  // A block coded before any plane would read an empty table: the tables
  // of the current parameters serve then.
  if (invQuantArr.size() != 64) codingParam().invQuantTable(invQuantArr);
  int32* coeffs = coeffArr.data;
  vpt_dct8x8(samples, coeffs);
  const int32 dc = coeffs[0];
  coeffs[0] = static_cast<int32>(static_cast<uint32>(coeffs[0]) - static_cast<uint32>(predA));
  const int32* inv = invQuantArr.data;
  const uint32 rnd = shiftA > 0 ? 1u << (shiftA - 1) : 0u;
  int32* words = scanArr.data;
  for (int32 k = 0; k < 64; ++k) {
    const int32 n = kZigZag[k];
    const uint32 factor = k == 0 ? static_cast<uint32>(inv[0])
                                 : static_cast<uint32>(static_cast<int32>(static_cast<uint32>(inv[n]) + rnd) >> shiftA);
    const int32 product = static_cast<int32>(factor * static_cast<uint32>(coeffs[n]) + 0x8000u);
    words[k] = static_cast<int32>(static_cast<uint32>(product >> 16) + 0x8080u);
  }
  int32 high = 0, low = 0;
  for (int32 k = 0; k < 64; ++k) {
    if (((words[k] >> 8) & 0xff) != 0x80) high = k + 1;
    if ((words[k] & 0xff) != 0x80) low = k + 1;
  }
  bufferArr.size(256);
  uint8* record = bufferArr.data;
  record[0] = static_cast<uint8>(0x80 + high);
  record[1] = static_cast<uint8>(0x80 - low);
  int32 pos = 2;
  for (int32 k = high - 1; k >= 0; --k) record[pos++] = static_cast<uint8>(words[k] >> 8);
  for (int32 k = low - 1; k >= 0; --k) record[pos++] = static_cast<uint8>(words[k]);
  bufferArr.size(pos);
  recordA = bufferArr;
  return dc;
}

int32 vpi_JpvBase::decodeBlock(int32 predA, int32 shiftA, uint8* pixelsA, int32 bxA, int32 byA, int32 widthA,
                               int32 heightA, const ebs_ByteArr& recordA) {
  static const char* const kSignature =
      "int32 vpi_JpvBase::decodeBlock( int32 predA, int32 shiftA, uint8* pixelsA, int32 bxA, int32 byA, int32 widthA, "
      "int32 heightA, const ebs_ByteArr& recordA )";
  checkBlock(shiftA, bxA, byA, widthA, heightA, kSignature);
  if (recordA.size() < 2) throw ert_Error("%s:\ninvalid stream", kSignature);
  const int32 high = recordA[0] - 0x80;
  const int32 low = 0x80 - recordA[1];
  if (high < 0 || high > 64 || low < 0 || low > 64 || recordA.size() < 2 + high + low) {
    throw ert_Error("%s:\ninvalid stream", kSignature);
  }
  scanArr.size(64);
  coeffArr.size(64);
  if (quantArr.size() != 64) codingParam().quantTable(quantArr);
  int32* coeffs = coeffArr.data;
  const int32* steps = quantArr.data;
  for (int32 k = 0; k < 64; ++k) {
    int32 hi = k < high ? recordA[2 + high - 1 - k] : 0x80;
    int32 lo = k < low ? recordA[2 + high + low - 1 - k] : 0x80;
    coeffs[kZigZag[k]] = ((hi << 8) | lo) - 0x8080;
  }
  coeffs[0] = static_cast<int32>(static_cast<uint32>(coeffs[0]) * static_cast<uint32>(steps[0]) +
                                 static_cast<uint32>(predA));
  for (int32 n = 1; n < 64; ++n) {
    coeffs[n] = static_cast<int32>((static_cast<uint32>(steps[n]) << shiftA) * static_cast<uint32>(coeffs[n]));
  }
  int32* samples = scanArr.data;
  vpt_idct8x8(coeffs, samples);
  const int32 cols = widthA - 8 * bxA < 8 ? widthA - 8 * bxA : 8;
  const int32 rows = heightA - 8 * byA < 8 ? heightA - 8 * byA : 8;
  for (int32 r = 0; r < rows; ++r) {
    uint8* row = pixelsA + static_cast<int64_t>(8 * byA + r) * widthA + 8 * bxA;
    for (int32 c = 0; c < cols; ++c) {
      int64_t v = static_cast<int64_t>(samples[8 * r + c]) + 128;
      row[c] = static_cast<uint8>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  return coeffs[0];
}

void vpi_JpvBase::encodePlane(const eim_ByteImage& imageA, ebs_ByteArr& outA) {
  codingParam().check("void vpi_JpvBase::encodePlane( const eim_ByteImage& imageA, ebs_ByteArr& outA )");
  codingParam().invQuantTable(invQuantArr);
  const int32 width = imageA.width();
  const int32 height = imageA.height();
  BlockGrid grid(width, height, codingParam());
  blockArr.size(0);
  ebs_ByteArr record;
  for (int32 by = 0; by < grid.bh; ++by) {
    grid.startRow(by);
    for (int32 bx = 0; bx < grid.bw; ++bx) {
      grid.done(bx, encodeBlock(grid.predictor(bx), grid.shift(bx), imageA.data, bx, by, width, height, record));
      blockArr.append(record);
    }
  }
  outA.size(8 + blockArr.size());
  for (int32 i = 0; i < 4; ++i) {
    outA[i] = static_cast<uint8>(static_cast<uint32>(width) >> (8 * i));
    outA[4 + i] = static_cast<uint8>(static_cast<uint32>(height) >> (8 * i));
  }
  if (blockArr.size() > 0) memcpy(outA.data + 8, blockArr.data, static_cast<size_t>(blockArr.size()));
}

void vpi_JpvBase::decodePlane(const ebs_ByteArr& inA, eim_ByteImage& imageA) {
  static const char* const kSignature = "void vpi_JpvBase::decodePlane( const ebs_ByteArr& inA, eim_ByteImage& imageA )";
  // A stream laid in the image's own pixel block: sizing the image freed it,
  // or the decoded pixels overwrote bytes still to be read. Decoded from a
  // copy.
  if (imageA.holdsPartOf(inA)) {
    const ebs_ByteArr stream(inA);
    decodePlane(stream, imageA);
    return;
  }
  codingParam().check(kSignature);
  codingParam().quantTable(quantArr);
  if (inA.size() < 8) throw ert_Error("%s:\ninvalid stream", kSignature);
  uint32 width = 0, height = 0;
  for (int32 i = 0; i < 4; ++i) {
    width |= static_cast<uint32>(inA[i]) << (8 * i);
    height |= static_cast<uint32>(inA[4 + i]) << (8 * i);
  }
  // Every block takes at least its two count bytes: sizes whose blocks
  // cannot fit are refused before the image is sized.
  const uint64_t bw = (static_cast<uint64_t>(width) + 7) / 8;
  const uint64_t bh = (static_cast<uint64_t>(height) + 7) / 8;
  if (width > INT32_MAX || height > INT32_MAX || bw * bh * 2 > static_cast<uint64_t>(inA.size() - 8)) {
    throw ert_Error("%s:\ninvalid stream", kSignature);
  }
  imageA.size(static_cast<int32>(width), static_cast<int32>(height));
  BlockGrid grid(static_cast<int32>(width), static_cast<int32>(height), codingParam());
  int32 pos = 8;
  ebs_ByteArr record;
  for (int32 by = 0; by < grid.bh; ++by) {
    grid.startRow(by);
    for (int32 bx = 0; bx < grid.bw; ++bx) {
      if (inA.size() - pos < 2) throw ert_Error("%s:\ninvalid stream", kSignature);
      const int32 length = inA[pos] + 2 - inA[pos + 1];
      if (inA[pos] < 0x80 || inA[pos] > 0xc0 || inA[pos + 1] < 0x40 || inA[pos + 1] > 0x80 ||
          length > inA.size() - pos) {
        throw ert_Error("%s:\ninvalid stream", kSignature);
      }
      record.size(length);
      memcpy(record.data, inA.data + pos, static_cast<size_t>(length));
      pos += length;
      grid.done(bx, decodeBlock(grid.predictor(bx), grid.shift(bx), imageA.data, bx, by, static_cast<int32>(width),
                                static_cast<int32>(height), record));
    }
  }
}

void vpi_JpvBase::encode(const eim_ByteImage& imageA, ebs_ByteArr& outA) {
  encodePlane(imageA, bufferArr);
  vpi_huffmanEncode(bufferArr, outA);
}

void vpi_JpvBase::decode(const ebs_ByteArr& inA, eim_ByteImage& imageA) {
  vpi_huffmanDecode(inA, bufferArr);
  decodePlane(bufferArr, imageA);
}

void vpi_JpvBase::encode(const eim_UVByteImage& imageA, ebs_ByteArr& outA) {
  const int32 width = imageA.width();
  const int32 height = imageA.height();
  const int32 count = width * height;
  eim_ByteImage plane(width, height);
  ebs_ByteArr u, v;
  for (int32 i = 0; i < count; ++i) plane.data[i] = imageA.data[i].u;
  encodePlane(plane, u);
  for (int32 i = 0; i < count; ++i) plane.data[i] = imageA.data[i].v;
  encodePlane(plane, v);
  bufferArr.size(4 + u.size() + v.size());
  vpt_writeWord(u.size(), bufferArr.data, 1);
  if (u.size() > 0) memcpy(bufferArr.data + 4, u.data, static_cast<size_t>(u.size()));
  if (v.size() > 0) memcpy(bufferArr.data + 4 + u.size(), v.data, static_cast<size_t>(v.size()));
  vpi_huffmanEncode(bufferArr, outA);
}

void vpi_JpvBase::decode(const ebs_ByteArr& inA, eim_UVByteImage& imageA) {
  static const char* const kSignature = "void vpi_JpvBase::decode( const ebs_ByteArr& inA, eim_UVByteImage& imageA )";
  vpi_huffmanDecode(inA, bufferArr);
  if (bufferArr.size() < 4) throw ert_Error("%s:\ninvalid stream", kSignature);
  const int32 lu = vpt_readWord(bufferArr.data, 1);
  if (lu < 0 || lu > bufferArr.size() - 4) throw ert_Error("%s:\ninvalid stream", kSignature);
  ebs_ByteArr u(lu), v(bufferArr.size() - 4 - lu);
  if (lu > 0) memcpy(u.data, bufferArr.data + 4, static_cast<size_t>(lu));
  if (v.size() > 0) memcpy(v.data, bufferArr.data + 4 + lu, static_cast<size_t>(v.size()));
  eim_ByteImage plane;
  decodePlane(u, plane);
  const int32 width = plane.width();
  const int32 height = plane.height();
  eim_UVByteImage result(width, height);
  const int32 count = width * height;
  for (int32 i = 0; i < count; ++i) result.data[i].u = plane.data[i];
  decodePlane(v, plane);
  if (plane.width() != width || plane.height() != height) throw ert_Error("%s:\ninvalid stream", kSignature);
  for (int32 i = 0; i < count; ++i) result.data[i].v = plane.data[i];
  imageA.size(width, height);
  if (count > 0) memcpy(static_cast<void*>(imageA.data), result.data, static_cast<size_t>(count) * sizeof(ebs_UV));
}

void vpi_JpvBase::throwCannotConvert(const ebs_Object& objectA, const char* signatureA) const {
  throw ert_Error("%s : cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name, classId().name);
}
