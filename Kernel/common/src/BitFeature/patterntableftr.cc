/*
 * Rates a bit-packed patch, one 32-bit word per column with row y in bit y, by testing small pixel
 * blocks against stored patterns and looking their weights up four blocks at a time. create checks
 * its arguments, has buildTable turn the weights into 16 quantised sums per group, then stores
 * pattern words and table. activity forms one match bit per block, uses each nibble of them as a
 * table index and scales the integer sum. The classes differ in block layout; copying and
 * streaming are shared through the base, which calls back into them through a Form. activity
 * checks no bounds, so create and checkRead must guarantee array lengths that suit the stored
 * width.
 */
#include "Kernel/common/src/BitFeature/patterntableftr.h"

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

// Passed to vbf_internal::refuse to name the refusing method. These are plain text, so a changed
// create signature has to be changed here too.
const char kDns2x2Sig[] =
    "float vbf_I04Dns2x2Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_FloatArr& ffcArrA )";
const char kDns2x4Sig[] =
    "void vbf_I04Dns2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";
const char kTld2x4Sig[] =
    "void vbf_I04Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
    "ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";

// Rows 0 to 28: the positions where a 2x4 block fits a 32-row column.
const uint32 kRows2x4 = (1u << 29) - 1;

// Weights per table group, in the form buildTable calls. A column pair has H - 1 rows for a 2x2
// block, so its last group is one short: H = 32 gives 7 groups of 4 and one of 3, 31 in all.
int32 dns2x2GroupSize(int32 groupA, int32 heightA) { return groupA % (heightA / 4) == heightA / 4 - 1 ? 3 : 4; }
// 29 rows a pair make 7 groups of 4 and a last one of 1.
int32 dns2x4GroupSize(int32 groupA, int32) { return groupA % 8 == 7 ? 1 : 4; }
int32 tld2x4GroupSize(int32, int32) { return 4; }

}  // namespace

// The five fields belong together: the width and height say how far activity walks both arrays,
// and the factor fits only the table it was computed with.
void vbf_PatternTableFtr::copyFields(const vbf_PatternTableFtr& featureA) {
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  dataArrE = featureA.dataArrE;
  tableE = featureA.tableE;
  activityFactorE = featureA.activityFactorE;
}

// Entry e of a group is the sum of its weights, with +w[j] where bit j of e is set (block j
// matched) and -w[j] where it is clear. Weights 0.5, 0.25, 0.125, 0.125 give entry 5 (bits 0 and
// 2) the value 0.5 - 0.25 + 0.125 - 0.125 = 0.25. Weights are used up in sequence, so the caller
// must pass them group by group.
void vbf_PatternTableFtr::buildTable(const ebs_FloatArr& weightsA, int32 groupsA, int32 heightA,
                                     int32 (*groupSizeA)(int32 groupA, int32 heightA), Table& tableA) {
  ebs_FloatArr weights(weightsA);
  // Works on a copy, so the caller's weights stay as passed. The result is kept for the 2x2
  // create, which returns its reciprocal.
  tableA.scale = weights.normalizeL1();
  ebs_FloatArr values;
  values.size(16 * groupsA);
  int32 next = 0;
  for (int32 k = 0; k < groupsA; ++k) {
    // Slots past the group's count stay 0, so their index bits have no effect: in a group of 3,
    // entries 0 and 8 hold the same sum.
    float w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32 count = groupSizeA(k, heightA);
    for (int32 j = 0; j < count && next < weights.size(); ++j) w[j] = weights[next++];
    for (int32 e = 0; e < 16; ++e) {
      float v = ((e & 1) ? w[0] : -w[0]) + ((e & 2) ? w[1] : -w[1]);
      v = v + ((e & 4) ? w[2] : -w[2]);
      values[16 * k + e] = v + ((e & 8) ? w[3] : -w[3]);
    }
  }
  // Scaled by the largest sum, not the largest weight, because an entry can reach all four
  // magnitudes together: four weights of 0.25 give 1.0. One factor serves all groups, which lets
  // activity add entries as integers and multiply once at the end.
  tableA.factor = vbf_internal::levelFactor(vbf_internal::largestMagnitude(values), 32767.0);
  tableA.values.size(values.size());
  for (int32 i = 0; i < values.size(); ++i) tableA.values[i] = vbf_internal::quantise(values[i], tableA.factor);
}

// Stores the values with the factor they were quantised by; neither is of use without the other.
// tableA.scale is left alone, and the 2x2 create reads it afterwards.
void vbf_PatternTableFtr::takeTable(Table& tableA) {
  vbf_internal::take(tableE, tableA.values);
  activityFactorE = tableA.factor;
}

// Field order and keys must stay in step with readTable, which asks for the same fields in the
// same sequence. Only the version and the key of the word array vary by class.
esm_OutStream& vbf_PatternTableFtr::writeTable(esm_OutStream& outA, const Form& formA) const {
  vbf_internal::writeHead(*this, outA, formA.version);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 18, patchWidthE);
  fields.value("patch height =", 18, patchHeightE);
  fields.object(formA.dataKey, 18, dataArrE);
  fields.object("table =", 18, tableE);
  fields.value("activity factor =", 18, activityFactorE);
  return outA;
}

// Reads everything into locals, has the class check it, and only then touches the feature, so
// refused data leaves the present fields as they were.
esm_InStream& vbf_PatternTableFtr::readTable(esm_InStream& inA, const Form& formA) {
  // The version found in the stream, which can differ from formA.version; readWords chooses the
  // layout by it.
  int32 stored = vbf_internal::readHead(*this, inA, formA.version);
  vbf_internal::FieldReader fields(inA);
  int32 width = 0;
  int32 height = 0;
  ebs_IntArr data;
  ebs_ShortArr table;
  float factor = 0.0f;
  fields.value("patch width =", width);
  fields.value("patch height =", height);
  // A class whose word layout depends on the version supplies readWords; with a null pointer the
  // words are one array under dataKey.
  if (formA.readWords != nullptr) {
    formA.readWords(*this, inA, stored, data);
  } else {
    fields.object(formA.dataKey, data);
  }
  fields.object("table =", table);
  fields.activityFactor(classId(), factor);
  // Arrays longer than activity reads are kept as stored; checkRead refuses
  // fewer words or table values (activity would read past them).
  formA.checkRead(*this, width, height, data, table);
  patchWidthE = width;
  patchHeightE = height;
  dataArrE = data;
  tableE = table;
  activityFactorE = factor;
  return inA;
}

// ---- vbf_I04Dns2x2Ftr

ebs_Object& vbf_I04Dns2x2Ftr::operator=(const ebs_Object& objectA) {
  // Must come before the cast, which itself checks nothing about the object's real class.
  vbf_internal::checkAssignable(objectA, vbf_CID_I04Dns2x2Ftr);
  return operator=(static_cast<const vbf_I04Dns2x2Ftr&>(objectA));
}

vbf_I04Dns2x2Ftr& vbf_I04Dns2x2Ftr::operator=(const vbf_I04Dns2x2Ftr& featureA) {
  if (&featureA != this) copyFields(featureA);
  return *this;
}

const ebs_ClassId& vbf_I04Dns2x2Ftr::classId() const { return vbf_classIdOf(vbf_CID_I04Dns2x2Ftr); }

// The lambdas receive the base and cast it down to this class. That holds because read and write
// pass this kForm along with an object of this very class; another class's Form would make the
// cast invalid.
const vbf_PatternTableFtr::Form vbf_I04Dns2x2Ftr::kForm = {
    100, "ptn arr =",
    nullptr,
    [](const vbf_PatternTableFtr& featureA, int32 widthA, int32 heightA, const ebs_IntArr& dataA,
       const ebs_ShortArr& tableA) { static_cast<const vbf_I04Dns2x2Ftr&>(featureA).checkRead(widthA, heightA, dataA, tableA); }};

esm_OutStream& vbf_I04Dns2x2Ftr::write(esm_OutStream& outA) const { return writeTable(outA, kForm); }

esm_InStream& vbf_I04Dns2x2Ftr::read(esm_InStream& inA) { return readTable(inA, kForm); }

// The table is walked in step with the loops: 16 entries a group, patchHeightE / 4 groups a column
// pair, pairs from left to right. buildTable lays it out in that same order. A patch of width 1
// has no pair and rates 0.
float vbf_I04Dns2x2Ftr::activity(const uint32* patchA) const {
  const int32 groups = patchHeightE / 4;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  const int16* table = tableE.data;
  // Summed wide: a stored feature whose patch reaches more than 65536
  // table entries of 32767 wrapped an int32 sum and rated with the wrong sign.
  int64 sum = 0;
  for (int32 x = 1; x < patchWidthE; ++x, words += 4) {
    const uint32 prev = patchA[x - 1];
    const uint32 cur = patchA[x];
    // The stored words are complemented: a bit survives all four XORs only
    // where every pixel of its block equals the pattern.
    uint32 match = ((cur >> 1) ^ words[3]) & (cur ^ words[2]) & (prev ^ words[0]) & ((prev >> 1) ^ words[1]) &
                   ((1u << (patchHeightE - 1)) - 1);
    // Nibble g holds the match bits of rows 4g to 4g + 3. The mask above keeps the bit of row H -
    // 1 at 0, as no 2x2 block starts there.
    for (int32 g = 0; g < groups; ++g, table += 16) sum += table[(match >> (4 * g)) & 15];
  }
  return ebs_timesFactor(static_cast<float>(sum), activityFactorE);
}

// Takes one pattern and one weight per block, all rows of a column pair before the next pair.
// Pattern bits 0 and 1 are the left column at rows y and y + 1, bits 2 and 3 the right column.
float vbf_I04Dns2x2Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                               const ebs_FloatArr& ffcArrA) {
  if (patchWidthA < 1) vbf_internal::refuse(kDns2x2Sig, "patchWidthA must be at least 1");
  // Checked before the width enters the int32 products below.
  vbf_internal::refuseWide(kDns2x2Sig, patchWidthA);
  if (patchHeightA < 4 || patchHeightA > 32 || patchHeightA % 4 != 0) {
    vbf_internal::refuse(kDns2x2Sig, "patchHeightA must be a multiple of 4 from 4 to 32");
  }
  const int32 pairs = patchWidthA - 1;
  const int32 positions = patchHeightA - 1;
  if (ptnArrA.size() != pairs * positions || ffcArrA.size() != pairs * positions) {
    vbf_internal::refuse(kDns2x2Sig, "ptnArrA (%i) and ffcArrA (%i) must hold %i entries", ptnArrA.size(),
                         ffcArrA.size(), pairs * positions);
  }
  vbf_internal::refuseNonFinite(kDns2x2Sig, ffcArrA, "ffcArrA");
  // The words and the table are had first: see vbf_internal::take.
  ebs_IntArr newWords;
  vbf_internal::sizeZeros(newWords, 4 * pairs);
  Table table;
  buildTable(ffcArrA, pairs * (patchHeightA / 4), patchHeightA, dns2x2GroupSize, table);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  // From here dataArrE holds zeros, which the |= below depends on.
  vbf_internal::take(dataArrE, newWords);
  for (int32 x = 0; x < pairs; ++x) {
    for (int32 y = 0; y < positions; ++y) {
      // Spreads the pattern over the pair's four words, one per pixel, with row y in bit y:
      // pattern 5 at pair 0, row 2 sets bit 2 of words 0 and 2. Bits above the low four are
      // ignored.
      uint8 pattern = ptnArrA[x * positions + y];
      for (int32 k = 0; k < 4; ++k) {
        if ((pattern >> k) & 1) dataArrE[4 * x + k] |= static_cast<int32>(1u << y);
      }
    }
  }
  // Done only once all bits are set, since |= needs words that start at 0. It also sets the bits
  // of rows from H - 1 up, which activity masks off.
  for (int32 i = 0; i < dataArrE.size(); ++i) dataArrE[i] = ~dataArrE[i];
  takeTable(table);
  const float scale = table.scale;
  // A scale of 0 has no reciprocal, so 1 is returned for it.
  return scale == 0.0f ? 1.0f : static_cast<float>(1.0 / static_cast<double>(scale));
}

void vbf_I04Dns2x2Ftr::checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA,
                                 const ebs_ShortArr& tableA) const {
  // Width 1 or less leaves no pair; the loop in activity, which starts at x = 1, then never runs,
  // so any height is let through.
  const int32 pairs = widthA > 0 ? widthA - 1 : 0;
  // activity shifts by the height (its mask 2^(H - 1) - 1, the nibble of
  // group g by 4g for floor(H / 4) groups): outside 1 to 32 the shifts
  // would leave the 32-bit word.
  if (pairs > 0 && (heightA < 1 || heightA > 32)) {
    vbf_internal::refuseRead(classId(), "patch height %i outside 1 to 32", heightA);
  }
  // The needed counts are formed in 64 bits because the width comes from the stream and could
  // overflow an int32 product. A 24 x 24 patch needs 4 * 23 = 92 words and 16 * 23 * 6 = 2208
  // table values.
  if (!vbf_internal::sizeCovers(dataA.size(), 4 * static_cast<int64>(pairs)) ||
      !vbf_internal::sizeCovers(tableA.size(), 16 * static_cast<int64>(pairs) * (heightA > 0 ? heightA / 4 : 0))) {
    vbf_internal::refuseRead(classId(), "ptn arr (%i) or table (%i) does not fit %i x %i", dataA.size(),
                             tableA.size(), widthA, heightA);
  }
}

// ---- vbf_I04Dns2x4Ftr

ebs_Object& vbf_I04Dns2x4Ftr::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_I04Dns2x4Ftr);
  return operator=(static_cast<const vbf_I04Dns2x4Ftr&>(objectA));
}

vbf_I04Dns2x4Ftr& vbf_I04Dns2x4Ftr::operator=(const vbf_I04Dns2x4Ftr& featureA) {
  if (&featureA != this) copyFields(featureA);
  return *this;
}

const ebs_ClassId& vbf_I04Dns2x4Ftr::classId() const { return vbf_classIdOf(vbf_CID_I04Dns2x4Ftr); }

// Twelve words a column pair: eight hold pattern bits, one word per pixel of the block, and four
// hold the threshold nibbles.
const vbf_PatternTableFtr::Form vbf_I04Dns2x4Ftr::kForm = {
    100, "data arr =",
    nullptr,
    [](const vbf_PatternTableFtr& featureA, int32 widthA, int32 heightA, const ebs_IntArr& dataA,
       const ebs_ShortArr& tableA) { static_cast<const vbf_I04Dns2x4Ftr&>(featureA).checkRead(widthA, heightA, dataA, tableA); }};

esm_OutStream& vbf_I04Dns2x4Ftr::write(esm_OutStream& outA) const { return writeTable(outA, kForm); }

esm_InStream& vbf_I04Dns2x4Ftr::read(esm_InStream& inA) { return readTable(inA, kForm); }

// A block matches when at most its threshold of 8 pixels differ, unlike the 2x2 class, where every
// pixel must agree.
float vbf_I04Dns2x4Ftr::activity(const uint32* patchA) const {
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  const int16* table = tableE.data;
  int64 sum = 0;  // wide, as in the 2x2 class
  for (int32 x = 1; x < patchWidthE; ++x, words += 12) {
    const uint32 prev = patchA[x - 1];
    const uint32 cur = patchA[x];
    uint32 d[8];
    // Shifting by k brings row y + k down to bit y, so bit y of d[0] to d[7] tells which pixels of
    // the block starting at row y differ: four down the left column, then four down the right.
    for (int32 k = 0; k < 4; ++k) {
      d[k] = ((prev >> k) ^ words[k]) & kRows2x4;
      d[4 + k] = ((cur >> k) ^ words[4 + k]) & kRows2x4;
    }
    // The complement can set bits 29 to 31, where no block starts. With them masked off, group 7
    // uses only entries 0 and 1.
    const uint32 match = ~vbf_internal::failsOf8(d, words + 8) & kRows2x4;
    for (int32 g = 0; g < 8; ++g, table += 16) sum += table[(match >> (4 * g)) & 15];
  }
  return ebs_timesFactor(static_cast<float>(sum), activityFactorE);
}

void vbf_I04Dns2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  // The layout is fixed to this height: 29 rows and 8 groups a pair are constants here and in
  // activity.
  if (patchHeightA != 32) vbf_internal::refuse(kDns2x4Sig, "patchHeightA must be 32");
  // Without a column there is no pair: 12 x (W - 1) words would be a
  // negative size.
  if (patchWidthA < 1) vbf_internal::refuse(kDns2x4Sig, "patchWidthA must be at least 1");
  vbf_internal::refuseWide(kDns2x4Sig, patchWidthA);
  // Blocks run down the 29 rows of one column pair before the next, so block 42 is pair 1, row 13.
  const int32 blocks = (patchWidthA - 1) * 29;
  if (ptnArrA.size() != blocks || thrArrA.size() != blocks || ffcArrA.size() != blocks) {
    vbf_internal::refuse(kDns2x4Sig, "ptnArrA (%i), thrArrA (%i) and ffcArrA (%i) must hold %i entries",
                         ptnArrA.size(), thrArrA.size(), ffcArrA.size(), blocks);
  }
  // Before anything changes: refused once the new width was stored, the
  // feature kept the table of the feature before (none on a default one),
  // shorter than its rating reads.
  for (int32 i = 0; i < blocks; ++i) {
    // A threshold of 8 would make 7 - threshold negative, and as a uint32 its set high bits would
    // spill into all the nibbles above its own.
    if (thrArrA[i] > 7) vbf_internal::refuse(kDns2x4Sig, "threshold >= 8 found");
  }
  vbf_internal::refuseNonFinite(kDns2x4Sig, ffcArrA, "ffcArrA");
  // The words and the table are had first: see vbf_internal::take.
  ebs_IntArr newWords;
  vbf_internal::sizeZeros(newWords, 12 * (patchWidthA - 1));
  Table table;
  buildTable(ffcArrA, 8 * (patchWidthA - 1), 32, dns2x4GroupSize, table);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  for (int32 i = 0; i < blocks; ++i) {
    const int32 base = 12 * (i / 29);
    const int32 y = i % 29;
    for (int32 k = 0; k < 8; ++k) {
      if ((ptnArrA[i] >> k) & 1) dataArrE[base + k] |= static_cast<int32>(1u << y);
    }
  }
  for (int32 i = 0; i < blocks; ++i) {
    const int32 y = i % 29;
    // Stores 7 - t, as a count of differing pixels plus 7 - t reaches 8, the nibble's top bit,
    // exactly when the count exceeds t. With t = 2, two differing give 7 and three give 8; the
    // extreme, 8 + 7 = 15, still fits four bits. Adjacent rows go to different words to give each
    // sum its own nibble: row 13 uses word 8 + 1 at shift 12.
    dataArrE[12 * (i / 29) + 8 + y % 4] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (y / 4)));
  }
  takeTable(table);
}

void vbf_I04Dns2x4Ftr::checkRead(int32 widthA, int32 heightA, const ebs_IntArr& dataA,
                                 const ebs_ShortArr& tableA) const {
  const int32 pairs = widthA > 0 ? widthA - 1 : 0;
  // create makes only height 32, and activity rates 29 rows in 8 groups
  // whatever is stored. A group count taken from another stored height, as
  // floor(H / 4), would from H = 36 on shift the match word's nibble 8 out of
  // the word and read past the pair's 128 table values; how the form treats
  // other heights is open, and it takes only the one activity rates.
  if (pairs > 0 && heightA != 32) vbf_internal::refuseRead(classId(), "patch height %i is not 32", heightA);
  // Each pair needs 12 words and 8 groups of 16 table values, so width 24 needs 276 and 2944.
  if (!vbf_internal::sizeCovers(dataA.size(), 12 * static_cast<int64>(pairs)) ||
      !vbf_internal::sizeCovers(tableA.size(), 128 * static_cast<int64>(pairs))) {
    vbf_internal::refuseRead(classId(), "data arr (%i) or table (%i) does not fit patch width %i", dataA.size(),
                             tableA.size(), widthA);
  }
}

// ---- vbf_I04Tld2x4Ftr

ebs_Object& vbf_I04Tld2x4Ftr::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_I04Tld2x4Ftr);
  return operator=(static_cast<const vbf_I04Tld2x4Ftr&>(objectA));
}

vbf_I04Tld2x4Ftr& vbf_I04Tld2x4Ftr::operator=(const vbf_I04Tld2x4Ftr& featureA) {
  if (&featureA != this) copyFields(featureA);
  return *this;
}

const ebs_ClassId& vbf_I04Tld2x4Ftr::classId() const { return vbf_classIdOf(vbf_CID_I04Tld2x4Ftr); }

// Version 101 keeps patterns and thresholds in one array. readWords is supplied because version
// 100 streams hold them in two.
const vbf_PatternTableFtr::Form vbf_I04Tld2x4Ftr::kForm = {
    101, "data arr =",
    [](const vbf_PatternTableFtr& featureA, esm_InStream& inA, int32 versionA, ebs_IntArr& dataA) {
      static_cast<const vbf_I04Tld2x4Ftr&>(featureA).readWords(inA, versionA, dataA);
    },
    [](const vbf_PatternTableFtr& featureA, int32 widthA, int32 heightA, const ebs_IntArr& dataA,
       const ebs_ShortArr& tableA) { static_cast<const vbf_I04Tld2x4Ftr&>(featureA).checkRead(widthA, heightA, dataA, tableA); }};

esm_OutStream& vbf_I04Tld2x4Ftr::write(esm_OutStream& outA) const { return writeTable(outA, kForm); }

esm_InStream& vbf_I04Tld2x4Ftr::read(esm_InStream& inA) { return readTable(inA, kForm); }

// Tiles of 8 columns do not overlap, and each has 32 blocks: 4 column pairs by 8 row quads. All 32
// match bits are thus in use and no mask is needed. Columns beyond the last whole tile are not
// rated.
float vbf_I04Tld2x4Ftr::activity(const uint32* patchA) const {
  const int32 tiles = patchWidthE >> 3;
  const uint32* words = reinterpret_cast<const uint32*>(dataArrE.data);
  const int16* table = tableE.data;
  int64 sum = 0;  // wide, as in the 2x2 class
  for (int32 t = 0; t < tiles; ++t, words += 12, patchA += 8) {
    // Bit 4n + q stands for row quad n and column pair q, so a nibble gathers the four blocks side
    // by side in one row quad; create orders the weights to suit.
    const uint32 match = ~vbf_internal::tileFails(patchA, words);
    for (int32 n = 0; n < 8; ++n, table += 16) sum += table[(match >> (4 * n)) & 15];
  }
  return ebs_timesFactor(static_cast<float>(sum), activityFactorE);
}

void vbf_I04Tld2x4Ftr::create(int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA,
                              const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA) {
  if (patchWidthA % 8 != 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must be a multiple of 8");
  if (patchHeightA != 32) vbf_internal::refuse(kTld2x4Sig, "patchHeightA must be 32");
  // A negative multiple of 8 would size the words and the table negatively.
  if (patchWidthA < 0) vbf_internal::refuse(kTld2x4Sig, "patchWidthA must not be negative");
  vbf_internal::refuseWide(kTld2x4Sig, patchWidthA);
  // 32 blocks for every 8 columns. Width 0 passes the checks and calls for empty arrays.
  const int32 blocks = 4 * patchWidthA;
  if (ptnArrA.size() != blocks || thrArrA.size() != blocks || ffcArrA.size() != blocks) {
    vbf_internal::refuse(kTld2x4Sig, "ptnArrA (%i), thrArrA (%i) and ffcArrA (%i) must hold %i entries",
                         ptnArrA.size(), thrArrA.size(), ffcArrA.size(), blocks);
  }
  // Before anything changes, as in the 2x4 class.
  for (int32 i = 0; i < blocks; ++i) {
    if (thrArrA[i] > 7) vbf_internal::refuse(kTld2x4Sig, "threshold >= 8 found");
  }
  vbf_internal::refuseNonFinite(kTld2x4Sig, ffcArrA, "ffcArrA");
  const int32 tiles = patchWidthA / 8;
  // The four weights of a group (one row quad, pairs 0 to 3) side by side.
  ebs_FloatArr grouped;
  grouped.size(blocks);
  for (int32 i = 0; i < blocks; ++i) {
    const int32 t = i / 32;
    const int32 q = (i / 8) % 4;
    const int32 n = i % 8;
    // The input runs through the row quads fastest, while buildTable wants the four weights of a
    // group in succession. Block 45 is t = 1, q = 1, n = 5 and moves to 32 + 20 + 1 = 53, which is
    // weight 1 of group 13, the sixth group of tile 1.
    grouped[32 * t + 4 * n + q] = ffcArrA[i];
  }
  // The words and the table are had first: see vbf_internal::take.
  ebs_IntArr newWords;
  vbf_internal::sizeZeros(newWords, 12 * tiles);
  Table table;
  buildTable(grouped, 8 * tiles, 32, tld2x4GroupSize, table);
  patchWidthE = patchWidthA;
  patchHeightE = 32;
  vbf_internal::take(dataArrE, newWords);
  // Block i = 32t + 8q + n: column pair q, row quad n of tile t.
  for (int32 i = 0; i < blocks; ++i) {
    // Each column pair has three words: low pattern halves, high pattern halves, thresholds, with
    // row quad n in nibble n. Block 45 lands in words 15, 16 and 17 at shift 20.
    const int32 base = 12 * (i / 32) + 3 * ((i / 8) % 4);
    const int32 shift = 4 * (i % 8);
    dataArrE[base] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] & 15) << shift);
    dataArrE[base + 1] |= static_cast<int32>(static_cast<uint32>(ptnArrA[i] >> 4) << shift);
  }
  for (int32 i = 0; i < blocks; ++i) {
    const int32 base = 12 * (i / 32) + 3 * ((i / 8) % 4);
    // 7 - threshold, as in the 2x4 class; the check above keeps it within 0 to 7 and so inside its
    // nibble.
    dataArrE[base + 2] |= static_cast<int32>(static_cast<uint32>(7 - thrArrA[i]) << (4 * (i % 8)));
  }
  takeTable(table);
}

// Yields the layout activity expects from either stored form. Before version 101 the patterns came
// as two words per column pair and the thresholds as one, in separate arrays.
void vbf_I04Tld2x4Ftr::readWords(esm_InStream& inA, int32 versionA, ebs_IntArr& dataA) const {
  vbf_internal::FieldReader fields(inA);
  if (versionA >= 101) {
    fields.object("data arr =", dataA);
    return;
  }
  ebs_IntArr patterns;
  ebs_IntArr biases;
  fields.object("ptn arr =", patterns);
  fields.object("thr arr =", biases);
  // Checked before merging, since the loop takes two pattern words for each threshold word. The
  // doubled size is formed in 64 bits so that it cannot overflow.
  if (!vbf_internal::sizeIs(patterns.size(), 2 * static_cast<int64>(biases.size()))) {
    vbf_internal::refuseRead(classId(), "ptn arr (%i) is not twice thr arr (%i)", patterns.size(), biases.size());
  }
  dataA.size(patterns.size() + biases.size());
  for (int32 i = 0; i < biases.size(); ++i) {
    // Patterns p0 p1 p2 p3 with thresholds b0 b1 become p0 p1 b0 p2 p3 b1; the words themselves
    // are unchanged.
    dataA[3 * i] = patterns[2 * i];
    dataA[3 * i + 1] = patterns[2 * i + 1];
    dataA[3 * i + 2] = biases[i];
  }
}

// The height is not used because activity never consults it: a tile takes 12 words and 8 * 16 =
// 128 table values whatever height is stored.
void vbf_I04Tld2x4Ftr::checkRead(int32 widthA, int32 /*heightA*/, const ebs_IntArr& dataA,
                                 const ebs_ShortArr& tableA) const {
  // A width below 8 (negative ones too) holds no tile.
  const int64 tiles = widthA > 0 ? widthA / 8 : 0;
  if (!vbf_internal::sizeCovers(dataA.size(), 12 * tiles) || !vbf_internal::sizeCovers(tableA.size(), 128 * tiles)) {
    vbf_internal::refuseRead(classId(), "data arr (%i) or table (%i) does not fit patch width %i", dataA.size(),
                             tableA.size(), widthA);
  }
}
