// Every bit-feature family with a naive reference written from its cell
// definition: a Trial creates a feature from random training arrays and
// keeps a reference that reads the unpacked patch pixel by pixel, matches
// cells one by one and adds their weights (or table values) in the family's
// own integer or float order, so it must agree with activity to the bit;
// plant stamps the feature's own patterns into a patch. Shared by the
// reference test and the benchmark, which times both.
#ifndef KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_FAMILIES_H_
#define KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_FAMILIES_H_

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/w16features.h"

namespace vbf_test {

// Sizes the array once and then assigns by index, so each value is converted to the element type
// on assignment. An empty list leaves an array of size 0.
template <class Arr, class Value>
Arr arrOf(std::initializer_list<Value> valuesA) {
  Arr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (Value v : valuesA) arr[i++] = v;
  return arr;
}

// Same filling from a vector, which lets the trials keep their training data in plain vectors for
// the reference and hand create a copy in the library's array type.
template <class Arr, class Value>
Arr arrOf(const std::vector<Value>& valuesA) {
  Arr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) arr[static_cast<int32>(i)] = valuesA[i];
  return arr;
}

// One word per column, with bit y standing for row y. All 32 bits are random even when a feature
// is lower than 32 rows, so the rows below its patch hold noise that must not change its activity.
inline std::vector<uint32> randomPatch(std::mt19937& rngA, int32 widthA) {
  std::vector<uint32> patch(static_cast<size_t>(widthA));
  for (uint32& word : patch) word = static_cast<uint32>(rngA());
  return patch;
}

// Rows from 32 on read as clear, which the cells hanging over the bottom edge depend on. The row
// test has to come first, because shifting a 32-bit word by 32 or more is undefined. Columns are
// not checked: callers keep xA inside the patch and yA at 0 or more.
inline bool pixel(const uint32* patchA, int32 xA, int32 yA) { return yA < 32 && ((patchA[xA] >> yA) & 1) != 0; }


typedef std::vector<uint32> Patch;

// Counterpart of pixel: a write to row 32 or beyond is dropped, so a cell stamped over the bottom
// edge leaves only its visible rows.
inline void setPixel(Patch& patchA, int32 xA, int32 yA, bool onA) {
  if (yA >= 32) return;
  if (onA) {
    patchA[static_cast<size_t>(xA)] |= 1u << yA;
  } else {
    patchA[static_cast<size_t>(xA)] &= ~(1u << yA);
  }
}

// One created feature, its reference and a way to stamp its patterns.
struct Trial {
  // Shared because most naive closures hold the same pointer to read the quantised values; the
  // feature lives as long as any of them does.
  std::shared_ptr<vbf_Feature> feature;
  // Takes one word per feature column, like activity, and reads no column at or beyond the patch
  // width.
  std::function<float(const uint32*)> naive;
  // Changes the patch in place, which must have at least the feature's width in columns. The
  // generator picks which patterns go in, where a family plants only some of them.
  std::function<void(std::mt19937&, Patch&)> plant;
};

// A name with a maker. Each call of make draws fresh sizes, patterns and weights from the
// generator, so the same generator state gives the same trial again.
struct Family {
  const char* name;
  std::function<Trial(std::mt19937&)> make;
};

// Both ends are included, and lowA must not exceed highA. Callers with a possibly empty range
// therefore test for it first, or they would ask for a number between 0 and -1.
inline int32 uniform(std::mt19937& rngA, int32 lowA, int32 highA) {
  return std::uniform_int_distribution<int32>(lowA, highA)(rngA);
}

// The limit is excluded: 256 gives every byte value, 3 gives 0 to 2. The draw is made as int32
// because the standard distribution is not defined for 8-bit types.
inline std::vector<uint8> bytes(std::mt19937& rngA, int32 countA, int32 limitA) {
  std::vector<uint8> out(static_cast<size_t>(countA));
  for (uint8& b : out) b = static_cast<uint8>(uniform(rngA, 0, limitA - 1));
  return out;
}

// Real weights from lowA up to 1; the callers pass -1 to get both signs. They are not whole
// levels, so references using them read the feature's quantised values instead.
inline std::vector<float> weights(std::mt19937& rngA, int32 countA, float lowA) {
  std::vector<float> out(static_cast<size_t>(countA));
  std::uniform_real_distribution<float> w(lowA, 1.0f);
  for (float& v : out) v = w(rngA);
  return out;
}

// Bit k of a pattern byte stands for the pixel (column x + k / rowsA, row
// y + k % rowsA): all rows of the left column first.
inline bool blockMatches(const uint32* patchA, int32 xA, int32 yA, int32 rowsA, int32 bitsA, uint32 patternA,
                  int32 toleranceA) {
  // Counts the pixels that disagree with the pattern, set or clear alike. With rowsA 4, bit 5 is
  // column xA + 1, row yA + 1. A tolerance of 0 asks for an exact match, and a tolerance of bitsA
  // or more accepts anything.
  int32 differing = 0;
  for (int32 k = 0; k < bitsA; ++k) {
    if (pixel(patchA, xA + k / rowsA, yA + k % rowsA) != (((patternA >> k) & 1) != 0)) ++differing;
  }
  return differing <= toleranceA;
}

// Uses the bit order of blockMatches and writes clear bits as well as set ones, so a block lying
// wholly inside the 32 rows matches even at tolerance 0 until something overwrites it.
inline void stampBlock(Patch& patchA, int32 xA, int32 yA, int32 rowsA, int32 bitsA, uint32 patternA) {
  for (int32 k = 0; k < bitsA; ++k) setPixel(patchA, xA + k / rowsA, yA + k % rowsA, ((patternA >> k) & 1) != 0);
}

inline Trial coverTrial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 4);
  const int32 count = uniform(rngA, 1, 5);
  std::vector<int32> patterns(static_cast<size_t>(width * count));
  // Pattern i occupies the words i * width to i * width + width - 1, one per column, and all 32
  // bits of each word are compared.
  for (int32& word : patterns) word = static_cast<int32>(rngA());
  std::vector<int16> thresholds(static_cast<size_t>(count));
  // The range covers every possible difference count. At 32 * width the count can't exceed the
  // threshold, so that pattern votes with its plain sign on any patch.
  for (int16& t : thresholds) t = static_cast<int16>(uniform(rngA, 0, 32 * width));
  auto feature = std::make_shared<vbf_CoverFeature>();
  feature->create(width, 32, arrOf<ebs_IntArr>(patterns), arrOf<ebs_ShortArr>(thresholds),
                  arrOf<ebs_FloatArr>(weights(rngA, count, -1.0f)));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, count, patterns](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < count; ++i) {
      int32 differing = 0;
      for (int32 x = 0; x < width; ++x) {
        for (int32 y = 0; y < 32; ++y) {
          if (pixel(patchA, x, y) != (((static_cast<uint32>(patterns[static_cast<size_t>(i * width + x)]) >> y) & 1) != 0)) {
            ++differing;
          }
        }
      }
      // Entry 2i is the threshold and 2i + 1 the integer vote, both read back after create. The
      // reference thus shares the feature's rounding and checks the matching and the adding on top
      // of it.
      int32 vote = feature->tfcArrE[2 * i + 1];
      sum += differing > feature->tfcArrE[2 * i] ? -vote : vote;
    }
    // The votes are summed as integers and scaled once, so the order of adding can't alter the
    // float result.
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  // Copies all columns of one pattern, which brings its difference count to 0 and, with thresholds
  // of 0 or more, makes it vote with its plain sign.
  trial.plant = [width, count, patterns](std::mt19937& rngA, Patch& patchA) {
    int32 i = uniform(rngA, 0, count - 1);
    for (int32 x = 0; x < width; ++x) patchA[static_cast<size_t>(x)] = static_cast<uint32>(patterns[static_cast<size_t>(i * width + x)]);
  };
  return trial;
}

inline Trial fullTrial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 3);
  const int32 count = uniform(rngA, 1, 4);
  auto feature = std::make_shared<vbf_FullFeature>();
  // This family is set up through its fields rather than a create call, so the sizes of the three
  // arrays must agree here: two words per column and pattern, one threshold and one weight per
  // pattern.
  feature->patchWidthE = width;
  feature->patchHeightE = 32;
  feature->mpArrE.size(2 * width * count);
  for (int32 i = 0; i < feature->mpArrE.size(); ++i) feature->mpArrE[i] = static_cast<int32>(rngA());
  feature->thrArrE.size(count);
  feature->ffcArrE.size(count);
  for (int32 i = 0; i < count; ++i) {
    // A threshold of -1 is included on purpose as an edge: even a perfect match has 0 differing
    // pixels, which is above -1, so the weight is subtracted for every patch.
    feature->thrArrE[i] = static_cast<int16>(uniform(rngA, -1, 16 * width));
    feature->ffcArrE[i] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rngA);
  }
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, count](const uint32* patchA) {
    float sum = 0.0f;
    for (int32 i = 0; i < count; ++i) {
      int32 differing = 0;
      for (int32 x = 0; x < width; ++x) {
        uint32 mask = static_cast<uint32>(feature->mpArrE[2 * (i * width + x)]);
        uint32 pattern = static_cast<uint32>(feature->mpArrE[2 * (i * width + x) + 1]);
        for (int32 y = 0; y < 32; ++y) {
          // Words come in pairs, mask first and pattern second. A pattern bit outside the mask is
          // ignored whatever its value, so random patterns need no cleaning against their masks.
          if (((mask >> y) & 1) && pixel(patchA, x, y) != (((pattern >> y) & 1) != 0)) ++differing;
        }
      }
      // The weights are floats here, and float addition rounds at each step. Adding or subtracting
      // pattern by pattern in index order is what makes the result comparable to the bit; another
      // order could differ in the last place.
      sum = differing > feature->thrArrE[i] ? sum - feature->ffcArrE[i] : sum + feature->ffcArrE[i];
    }
    return sum;
  };
  // Copies pattern words only. Since every masked pixel then agrees, the chosen pattern adds its
  // weight unless its threshold is -1.
  trial.plant = [feature, width, count](std::mt19937& rngA, Patch& patchA) {
    int32 i = uniform(rngA, 0, count - 1);
    for (int32 x = 0; x < width; ++x) patchA[static_cast<size_t>(x)] = static_cast<uint32>(feature->mpArrE[2 * (i * width + x) + 1]);
  };
  return trial;
}

inline Trial l00Trial(std::mt19937& rngA) {
  // Widths are 0, 4, 8 or 12. Width 0 gives an empty pattern and a difference count of 0, so the
  // empty feature is exercised too.
  const int32 width = 4 * uniform(rngA, 0, 3);
  // Bytes run from 0 to 2, because any nonzero byte means a set pixel: a 2 has to behave exactly
  // like a 1.
  std::vector<uint8> pattern = bytes(rngA, 32 * width, 3);
  auto feature = std::make_shared<vbf_L00Tld1x1Ftr>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), ebs_ByteArr());
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, pattern](const uint32* patchA) {
    int32 differing = 0;
    for (int32 x = 0; x < width; ++x) {
      for (int32 y = 0; y < 32; ++y) differing += pixel(patchA, x, y) != (pattern[static_cast<size_t>(32 * x + y)] != 0);
    }
    return static_cast<float>(differing) * feature->activityFactorE;
  };
  // Writes the complete pattern, so the difference count of the planted patch is 0 and so is its
  // activity, the lowest count possible.
  trial.plant = [width, pattern](std::mt19937&, Patch& patchA) {
    for (int32 x = 0; x < width; ++x) {
      for (int32 y = 0; y < 32; ++y) setPixel(patchA, x, y, pattern[static_cast<size_t>(32 * x + y)] != 0);
    }
  };
  return trial;
}

// The pattern-table families: every block's match bit goes to its group's
// index, and the group's table value at that index is added.
inline Trial i04Dns2x2Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 5);
  const int32 height = 4 * uniform(rngA, 1, 8);
  // A block of two rows can start at every row but the last. For height 8 that is 7 positions in 2
  // groups of four, so the second group has three positions and bit 3 of its index stays 0.
  const int32 positions = height - 1;
  std::vector<uint8> pattern = bytes(rngA, (width - 1) * positions, 16);
  auto feature = std::make_shared<vbf_I04Dns2x2Ftr>();
  feature->create(width, height, arrOf<ebs_ByteArr>(pattern),
                  arrOf<ebs_FloatArr>(weights(rngA, (width - 1) * positions, -1.0f)));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, height, positions, pattern](const uint32* patchA) {
    const int32 groups = height / 4;
    int32 sum = 0;
    for (int32 x = 1; x < width; ++x) {
      // One index per group of four rows, started afresh for every column pair so that matches of
      // one pair don't reach the next.
      std::vector<int32> index(static_cast<size_t>(groups), 0);
      for (int32 y = 0; y < positions; ++y) {
        if (blockMatches(patchA, x - 1, y, 2, 4, pattern[static_cast<size_t>((x - 1) * positions + y)], 0)) {
          index[static_cast<size_t>(y / 4)] |= 1 << (y % 4);
        }
      }
      // Each group owns 16 table values, one for each combination of its four match bits. With 2
      // groups, x = 2, g = 1 and index 5, the value is at 16 * (1 * 2 + 1) + 5 = 53.
      for (int32 g = 0; g < groups; ++g) sum += feature->tableE[16 * ((x - 1) * groups + g) + index[static_cast<size_t>(g)]];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, positions, pattern](std::mt19937& rngA, Patch& patchA) {
    // A single column holds no two-column block, and the draw of x below would have an empty
    // range.
    if (width < 2) return;
    for (int32 n = 0; n < 12; ++n) {
      int32 x = uniform(rngA, 1, width - 1);
      int32 y = uniform(rngA, 0, positions - 1);
      stampBlock(patchA, x - 1, y, 2, 4, pattern[static_cast<size_t>((x - 1) * positions + y)]);
    }
  };
  return trial;
}

inline Trial i04Dns2x4Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 4);
  // A block of four rows has 32 - 4 + 1 = 29 start rows, counted for each pair of neighbouring
  // columns; width 1 gives no blocks at all.
  const int32 blocks = (width - 1) * 29;
  std::vector<uint8> pattern = bytes(rngA, blocks, 256);
  // At most 7 of the 8 pixels may differ, so the exact complement of a pattern is still a mismatch
  // at any tolerance drawn.
  std::vector<uint8> tolerance = bytes(rngA, blocks, 8);
  auto feature = std::make_shared<vbf_I04Dns2x4Ftr>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(tolerance),
                  arrOf<ebs_FloatArr>(weights(rngA, blocks, -1.0f)));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, pattern, tolerance](const uint32* patchA) {
    int32 sum = 0;
    for (int32 x = 1; x < width; ++x) {
      int32 index[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int32 y = 0; y < 29; ++y) {
        size_t i = static_cast<size_t>((x - 1) * 29 + y);
        // Rows 0 to 28 fill eight groups. The last one gets only row 28, so its index is 0 or 1
        // and the rest of its 16 table values are not reached.
        if (blockMatches(patchA, x - 1, y, 4, 8, pattern[i], tolerance[i])) index[y / 4] |= 1 << (y % 4);
      }
      for (int32 g = 0; g < 8; ++g) sum += feature->tableE[16 * ((x - 1) * 8 + g) + index[g]];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, pattern](std::mt19937& rngA, Patch& patchA) {
    if (width < 2) return;
    for (int32 n = 0; n < 8; ++n) {
      int32 x = uniform(rngA, 1, width - 1);
      int32 y = uniform(rngA, 0, 28);
      stampBlock(patchA, x - 1, y, 4, 8, pattern[static_cast<size_t>((x - 1) * 29 + y)]);
    }
  };
  return trial;
}

inline Trial i04Tld2x4Trial(std::mt19937& rngA) {
  const int32 width = 8 * uniform(rngA, 0, 2);
  // Each 8-column tile group has 4 column pairs times 8 tile rows, hence 32 blocks, which is 4 per
  // column.
  const int32 blocks = 4 * width;
  std::vector<uint8> pattern = bytes(rngA, blocks, 256);
  std::vector<uint8> tolerance = bytes(rngA, blocks, 8);
  auto feature = std::make_shared<vbf_I04Tld2x4Ftr>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(tolerance),
                  arrOf<ebs_FloatArr>(weights(rngA, blocks, -1.0f)));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, pattern, tolerance](const uint32* patchA) {
    int32 sum = 0;
    for (int32 t = 0; t < width / 8; ++t) {
      for (int32 n = 0; n < 8; ++n) {
        // Here the four match bits come from the four column pairs of one tile row, not from
        // neighbouring rows. Entry 45 is t = 1, q = 1, n = 5: its tile starts at column 10, row
        // 20, and its match sets bit 1 of the index for table group 13.
        int32 index = 0;
        for (int32 q = 0; q < 4; ++q) {
          size_t i = static_cast<size_t>(32 * t + 8 * q + n);
          if (blockMatches(patchA, 8 * t + 2 * q, 4 * n, 4, 8, pattern[i], tolerance[i])) index |= 1 << q;
        }
        sum += feature->tableE[16 * (8 * t + n) + index];
      }
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, pattern](std::mt19937& rngA, Patch& patchA) {
    // The random step of 1 to 3 leaves some tiles as they were. Tiles don't overlap, so each
    // stamped one remains an exact match.
    for (int32 i = 0; i < 4 * width; i += uniform(rngA, 1, 3)) {
      stampBlock(patchA, 8 * (i / 32) + 2 * ((i / 8) % 4), 4 * (i % 8), 4, 8, pattern[static_cast<size_t>(i)]);
    }
  };
  return trial;
}

// ---- the L01, L04, L06, Loose and W16 families

// Integer weights that quantise to themselves: levels 0 to topA with topA
// present, so the reference can add levels instead of rounding weights.
inline std::vector<int32> levels(std::mt19937& rngA, int32 countA, int32 topA) {
  std::vector<int32> out(static_cast<size_t>(countA));
  for (int32& v : out) v = uniform(rngA, 0, topA);
  // The top level is written last at a random place, so it is present however the other draws
  // fell. An empty list is skipped, as there is no place to draw.
  if (countA > 0) out[static_cast<size_t>(uniform(rngA, 0, countA - 1))] = topA;
  return out;
}

// Whole numbers this small are exact in a float. The shift moves all levels alike: with -5, the
// levels 0 to 15 become weights -5 to 10.
inline std::vector<float> asFloats(const std::vector<int32>& valuesA, int32 shiftA = 0) {
  std::vector<float> out;
  for (int32 v : valuesA) out.push_back(static_cast<float>(v + shiftA));
  return out;
}

inline std::vector<int32> oneBitWeights(std::mt19937& rngA, int32 countA) {
  std::vector<int32> out(static_cast<size_t>(countA));
  // Only zero or nonzero matters for these weights. 256 has an all-zero low byte and -1 is
  // negative, so code testing the low byte or the sign instead of the whole value would disagree
  // with the reference.
  const int32 kValues[] = {0, 0, 1, 1, 256, -1};
  for (int32& v : out) v = kValues[uniform(rngA, 0, 5)];
  return out;
}

// The patterns of random dense cells stamped into the patch (later stamps
// overwrite earlier ones, so some cells match and some nearly do).
inline void stampRandomCells(std::mt19937& rngA, Patch& patchA, int32 columnsA, int32 rowsA, int32 cellRowsA,
                      int32 cellBitsA, const std::function<uint32(int32)>& patternA) {
  // With no cell columns, as in patches narrower than one cell, the draws below would have an
  // empty range and patternA would have no entry to return.
  if (columnsA <= 0) return;
  for (int32 n = 0; n < 10; ++n) {
    int32 c = uniform(rngA, 0, columnsA - 1);
    int32 y = uniform(rngA, 0, rowsA - 1);
    // The index passed on is column * rowsA + row, so the caller's patterns must be stored column
    // by column. The caller also makes sure that columnsA columns of cells fit the patch.
    stampBlock(patchA, c, y, cellRowsA, cellBitsA, patternA(c * rowsA + y));
  }
}

// Rule 0 needs all four pixels, 1 a full upper or lower row, 2 any pixel, and the default at least
// two. With only the upper left and lower right set, rules 0 and 1 say off while rule 2 and the
// default say on.
inline bool cell2x2(int32 ruleA, bool ulA, bool urA, bool llA, bool lrA) {
  switch (ruleA) {
    case 0:
      return ulA && urA && llA && lrA;
    case 1:
      return (ulA && urA) || (llA && lrA);
    case 2:
      return ulA || urA || llA || lrA;
    default:
      return ulA + urA + llA + lrA >= 2;
  }
}

// ruleA has to be the rule that Feature implements; the table in families pairs them. The four
// features share this trial because they differ only in how four pixels become one cell bit.
template <class Feature>
inline Trial l01Cell2x2Trial(std::mt19937& rngA, int32 ruleA) {
  const int32 width = 4 * uniform(rngA, 0, 3);
  std::vector<uint8> pattern = bytes(rngA, 8 * width, 2);
  std::vector<int32> weight = oneBitWeights(rngA, 8 * width);
  auto feature = std::make_shared<Feature>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_IntArr>(weight));
  // Entry i: cell column 2 (i / 32) + i % 2, cell row (i % 32) / 2.
  auto cellOf = [](int32 iA, int32& colA, int32& rowA) {
    // The entries run through two cell columns at a time, alternating between them row by row.
    // Entry 37 is cell column 3, cell row 2, that is pixel columns 6 and 7, rows 4 and 5.
    colA = 2 * (iA / 32) + iA % 2;
    rowA = (iA % 32) / 2;
  };
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, pattern, weight, ruleA, cellOf](const uint32* patchA) {
    int32 differing = 0;
    for (int32 i = 0; i < 8 * width; ++i) {
      int32 col, row;
      cellOf(i, col, row);
      bool on = cell2x2(ruleA, pixel(patchA, 2 * col, 2 * row), pixel(patchA, 2 * col + 1, 2 * row),
                        pixel(patchA, 2 * col, 2 * row + 1), pixel(patchA, 2 * col + 1, 2 * row + 1));
      // A weight of 0 takes the cell out of the comparison; any other value counts it once,
      // whatever its size.
      if (weight[static_cast<size_t>(i)] != 0 && on != (pattern[static_cast<size_t>(i)] != 0)) ++differing;
    }
    return static_cast<float>(differing) * feature->activityFactorE;
  };
  trial.plant = [width, pattern, cellOf](std::mt19937&, Patch& patchA) {
    for (int32 i = 0; i < 8 * width; ++i) {
      int32 col, row;
      cellOf(i, col, row);
      // All four pixels get the same value, because a full cell is on and an empty cell is off
      // under each of the four rules. One plant therefore serves them all and leaves no differing
      // cell.
      for (int32 k = 0; k < 4; ++k) setPixel(patchA, 2 * col + k / 2, 2 * row + k % 2, pattern[static_cast<size_t>(i)] != 0);
    }
  };
  return trial;
}

// The compact grids: cell (column m, row j) of size sizeA from column
// xOff + sizeA * m (wrapping at the width) and row yOff + sizeA * j.
inline int32 cellCount(const uint32* patchA, int32 widthA, int32 xOffA, int32 yOffA, int32 sizeA, int32 mA, int32 jA) {
  // Columns wrap but rows do not: at width 10 and xOffA 7, the first 4-wide cell reads columns 7,
  // 8, 9 and 0, while rows past 31 add nothing. The remainder needs a width above 0, and the
  // callers reach no cell when the width is 0.
  int32 count = 0;
  for (int32 dc = 0; dc < sizeA; ++dc) {
    for (int32 dr = 0; dr < sizeA; ++dr) count += pixel(patchA, (xOffA + sizeA * mA + dc) % widthA, yOffA + sizeA * jA + dr);
  }
  return count;
}

// Fills the whole cell with the wrapping of cellCount. A cell over the bottom edge can remain off
// even when stamped on: at row offset 3, the 4x4 cell of row 7 covers rows 31 to 34 and keeps only
// 4 set pixels.
inline void stampCell(Patch& patchA, int32 widthA, int32 xOffA, int32 yOffA, int32 sizeA, int32 mA, int32 jA, bool onA) {
  for (int32 dc = 0; dc < sizeA; ++dc) {
    for (int32 dr = 0; dr < sizeA; ++dr) setPixel(patchA, (xOffA + sizeA * mA + dc) % widthA, yOffA + sizeA * jA + dr, onA);
  }
}

// vbf_L01Cpt4x4Ftr (one-bit weights) and vbf_L04Cpt4x4Ftr (levels): entry
// i is cell column 4 (i / 32) + 3 - i % 4, cell row (i % 32) / 4; only
// complete groups of four cell columns count.
template <class Feature, bool kLevels>
inline Trial cpt4x4Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 0, 40);
  // Width 0 has no column to start from, so the draw is avoided and the offset is 0.
  const int32 xOff = width > 0 ? uniform(rngA, 0, width - 1) : 0;
  // Half of the trials use an offset below the cell size, where nearly all cells are visible; the
  // others use any row, so that many cells fall partly or wholly past the bottom.
  const int32 yOff = uniform(rngA, 0, 1) ? uniform(rngA, 0, 3) : uniform(rngA, 0, 31);
  // The arrays are sized for started groups of 16 pixel columns, while the comparison covers
  // complete ones. Width 20 gives 64 entries here but only 32 compared ones, and the surplus
  // entries must not affect the score.
  const int32 entries = 32 * ((width + 15) / 16);
  std::vector<uint8> pattern = bytes(rngA, entries, 2);
  std::vector<int32> weight = kLevels ? levels(rngA, entries, 15) : oneBitWeights(rngA, entries);
  auto feature = std::make_shared<Feature>();
  if constexpr (kLevels) {
    feature->create(width, 32, xOff, yOff, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_FloatArr>(asFloats(weight)));
  } else {
    feature->create(width, 32, xOff, yOff, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_IntArr>(weight));
  }
  const int32 compared = 32 * ((width / 4) / 4);
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, xOff, yOff, pattern, weight, compared](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < compared; ++i) {
      // A cell is on when at least half of its 16 pixels are set. Within a row the entries run
      // from right to left: entry 34 is cell column 4 + 3 - 2 = 5, cell row 0.
      bool on = cellCount(patchA, width, xOff, yOff, 4, 4 * (i / 32) + 3 - i % 4, (i % 32) / 4) >= 8;
      if (on == (pattern[static_cast<size_t>(i)] != 0)) continue;
      int32 w = weight[static_cast<size_t>(i)];
      // The sum is over differing cells: a level counts with its value, a one-bit weight counts 1
      // when it is nonzero, so -1 and 256 both add 1.
      sum += kLevels ? w : (w != 0);
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, xOff, yOff, pattern, compared](std::mt19937& rngA, Patch& patchA) {
    // Every second cell may be skipped and keep its old pixels. The compared cells span no more
    // columns than the width, so wrapping doesn't make them overwrite each other.
    for (int32 i = 0; i < compared; i += uniform(rngA, 1, 2)) {
      stampCell(patchA, width, xOff, yOff, 4, 4 * (i / 32) + 3 - i % 4, (i % 32) / 4, pattern[static_cast<size_t>(i)] != 0);
    }
  };
  return trial;
}

inline Trial l04Cpt6x6Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 0, 32);
  const int32 xOff = width > 0 ? uniform(rngA, 0, width - 1) : 0;
  const int32 yOff = uniform(rngA, 0, 1) ? uniform(rngA, 0, 2) : uniform(rngA, 0, 31);
  // Always 32 entries, one for each bit of a word, however few cells the width allows.
  std::vector<uint8> pattern = bytes(rngA, 32, 2);
  std::vector<int32> weight = levels(rngA, 32, 15);
  auto feature = std::make_shared<vbf_L04Cpt6x6Ftr>();
  feature->create(width, 32, xOff, yOff, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_FloatArr>(asFloats(weight)));
  const int32 columns = width / 6;
  // Bit i is cell row i / 6, cell column 5 - i % 6; other bits are off cells.
  auto cellOn = [width, xOff, yOff, columns](const uint32* patchA, int32 iA) {
    int32 row = iA / 6;
    int32 column = 5 - iA % 6;
    // At most five cell columns fit into 32 pixel columns, and only cell rows 0 to 4 are used. The
    // column test also comes before any cell is counted, so width 0 returns here without taking a
    // remainder by 0.
    if (row > 4 || column >= columns) return false;
    // Even cell rows need more than half of the 36 pixels, odd rows just half. A cell with exactly
    // 18 set pixels is thus off in row 0 and on in row 1.
    return cellCount(patchA, width, xOff, yOff, 6, column, row) >= (row % 2 == 0 ? 19 : 18);
  };
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, pattern, weight, cellOn](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < 32; ++i) {
      // Off cells take part as well: a set pattern entry without a cell behind it differs on every
      // patch and adds its level as a constant.
      if (cellOn(patchA, i) != (pattern[static_cast<size_t>(i)] != 0)) sum += weight[static_cast<size_t>(i)];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, xOff, yOff, columns, pattern](std::mt19937& rngA, Patch& patchA) {
    for (int32 i = 0; i < 30; ++i) {
      // Entries with no cell are left out, since stamping them would wrap onto the columns of
      // other cells. About a third of the real cells are skipped at random and keep their pixels.
      if (i % 6 == 0 || 5 - i % 6 >= columns || uniform(rngA, 0, 2) == 0) continue;
      stampCell(patchA, width, xOff, yOff, 6, 5 - i % 6, i / 6, pattern[static_cast<size_t>(i)] != 0);
    }
  };
  return trial;
}

inline Trial l01Dns2x4Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 6);
  const int32 cells = 29 * (width - 1);
  std::vector<uint8> pattern = bytes(rngA, cells, 256);
  std::vector<uint8> tolerance = bytes(rngA, cells, 8);
  std::vector<int32> weight = oneBitWeights(rngA, cells);
  auto feature = std::make_shared<vbf_L01Dns2x4Ftr>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(tolerance), arrOf<ebs_IntArr>(weight));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, cells, pattern, tolerance, weight](const uint32* patchA) {
    int32 agreeing = 0;
    for (int32 i = 0; i < cells; ++i) {
      size_t e = static_cast<size_t>(i);
      // This family counts agreeing cells, where the 1x1 and 2x2 one-bit families count differing
      // ones. The cell must have a nonzero weight and be within its tolerance.
      agreeing += weight[e] != 0 && blockMatches(patchA, i / 29, i % 29, 4, 8, pattern[e], tolerance[e]);
    }
    return static_cast<float>(agreeing) * feature->activityFactorE;
  };
  trial.plant = [width, pattern](std::mt19937& rngA, Patch& patchA) {
    stampRandomCells(rngA, patchA, width - 1, 29, 4, 8, [&](int32 iA) { return pattern[static_cast<size_t>(iA)]; });
  };
  return trial;
}

inline Trial l01Tld1x1Trial(std::mt19937& rngA) {
  const int32 width = 4 * uniform(rngA, 0, 3);
  std::vector<uint8> pattern = bytes(rngA, 32 * width, 2);
  std::vector<int32> weight = oneBitWeights(rngA, 32 * width);
  auto feature = std::make_shared<vbf_L01Tld1x1Ftr>();
  feature->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_IntArr>(weight));
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, width, pattern, weight](const uint32* patchA) {
    int32 differing = 0;
    for (int32 i = 0; i < 32 * width; ++i) {
      size_t e = static_cast<size_t>(i);
      // Entry i is column i / 32, row i % 32. The activity grows with disagreement, and pixels of
      // weight 0 are left out of it.
      differing += weight[e] != 0 && pixel(patchA, i / 32, i % 32) != (pattern[e] != 0);
    }
    return static_cast<float>(differing) * feature->activityFactorE;
  };
  trial.plant = [width, pattern](std::mt19937&, Patch& patchA) {
    // Stamps every pixel, including those of weight 0, so no pixel differs and the planted patch
    // scores 0.
    for (int32 i = 0; i < 32 * width; ++i) setPixel(patchA, i / 32, i % 32, pattern[static_cast<size_t>(i)] != 0);
  };
  return trial;
}

// The 2x4 tiles of 8-column groups: entry 32g + 8p + k is column pair p,
// tile row k of group g, once as agreeing tiles (L01), once as levels (L04).
template <bool kLevels>
inline Trial tiled2x4Trial(std::mt19937& rngA) {
  const int32 width = 8 * uniform(rngA, 0, 2);
  const int32 tiles = 4 * width;
  std::vector<uint8> pattern = bytes(rngA, tiles, 256);
  std::vector<uint8> tolerance = bytes(rngA, tiles, 8);
  std::vector<int32> weight = kLevels ? levels(rngA, tiles, 15) : oneBitWeights(rngA, tiles);
  // Held by the common base, which is enough for the activity and its factor. The create calls
  // take different arguments, so each branch makes them on the concrete type before handing the
  // pointer over.
  std::shared_ptr<vbf_WordFeature> feature;
  if constexpr (kLevels) {
    auto f = std::make_shared<vbf_L04Tld2x4Ftr>();
    f->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(tolerance),
              arrOf<ebs_FloatArr>(asFloats(weight)), nullptr);
    feature = f;
  } else {
    auto f = std::make_shared<vbf_L01Tld2x4Ftr>();
    f->create(width, 32, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(tolerance), arrOf<ebs_IntArr>(weight));
    feature = f;
  }
  auto origin = [](int32 iA, int32& xA, int32& yA) {
    // Entry 63 lies in group 1, column pair 3, tile row 7, so its tile starts at column 8 + 6 =
    // 14, row 28, the last tile of a 16-column patch.
    xA = 8 * (iA / 32) + 2 * ((iA / 8) % 4);
    yA = 4 * (iA % 8);
  };
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, tiles, pattern, tolerance, weight, origin](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < tiles; ++i) {
      size_t e = static_cast<size_t>(i);
      int32 x, y;
      origin(i, x, y);
      if (!blockMatches(patchA, x, y, 4, 8, pattern[e], tolerance[e])) continue;
      // Only matching tiles get this far. The L04 form adds the level, the L01 form adds 1 for any
      // nonzero weight.
      sum += kLevels ? weight[e] : weight[e] != 0;
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [tiles, pattern, origin](std::mt19937& rngA, Patch& patchA) {
    for (int32 i = 0; i < tiles; i += uniform(rngA, 1, 3)) {
      int32 x, y;
      origin(i, x, y);
      stampBlock(patchA, x, y, 4, 8, pattern[static_cast<size_t>(i)]);
    }
  };
  return trial;
}

inline Trial l04Dns2x2Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 5);
  // Any height from 2 to 32 is drawn, not just multiples of four, so most trials have unused rows
  // filled with noise below the patch.
  const int32 height = uniform(rngA, 2, 32);
  const int32 rows = height - 1;
  const int32 cells = (width - 1) * rows;
  std::vector<uint8> pattern = bytes(rngA, cells, 256);
  std::vector<int32> level = levels(rngA, cells, 15);
  // Fixes both ends of the range, so that the shifted weights run from exactly -5 to 10 and map
  // back to the levels 0 to 15 without rounding. One cell alone can't hold both ends.
  if (cells > 1) {
    level.front() = 0;
    level.back() = 15;
  }
  // Weights of either sign: the smallest becomes level 0 and the w shift
  // (a single weight is all of them: every level 0).
  auto feature = std::make_shared<vbf_L04Dns2x2Ftr>();
  feature->create(width, height, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_FloatArr>(asFloats(level, -5)));
  // With more than one cell the first level is 0, so the minimum is not 15 and only the case of at
  // most one cell remains. The count is tested first because an empty list has no minimum to read.
  const bool allEqual = cells <= 1 || *std::min_element(level.begin(), level.end()) == 15;
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, cells, rows, pattern, level, allEqual](const uint32* patchA) {
    int32 sum = 0;
    int32 matches = 0;
    for (int32 i = 0; i < cells; ++i) {
      size_t e = static_cast<size_t>(i);
      // The pattern bytes are drawn from the full range, but a 2x2 cell has four pixels; the upper
      // four bits are noise that must be ignored.
      if (!blockMatches(patchA, i / rows, i % rows, 2, 4, pattern[e] & 15, 0)) continue;
      sum += allEqual ? 0 : level[e];
      ++matches;
    }
    float result = static_cast<float>(sum) * feature->activityFactorE;
    // Each match also brings back the shift taken from its weight. For the weights -5 to 10, a
    // matching cell of level 3 adds 3 and then -5, which gives its training weight of -2.
    return result + static_cast<float>(matches) * feature->wShiftE;
  };
  trial.plant = [width, rows, pattern](std::mt19937& rngA, Patch& patchA) {
    stampRandomCells(rngA, patchA, width - 1, rows, 2, 4, [&](int32 iA) { return pattern[static_cast<size_t>(iA)]; });
  };
  return trial;
}

// The dense families with tolerances: sizeA x sizeA cells (or 2x4), entry
// c * rows + y; kPlanes 4 (L04) or 6 (L06) level planes.
template <class Feature, int32 kColumns, int32 kRows, int32 kTop>
inline Trial denseTrial(std::mt19937& rngA) {
  // Number of start rows for a cell of kRows rows: 29 for four rows, 30 for three.
  const int32 rows = 33 - kRows;
  // The smallest width is one column too narrow for a cell and yields zero cells; the largest
  // yields four cell columns.
  const int32 width = uniform(rngA, kColumns - 1, kColumns + 3);
  const int32 cells = (width - kColumns + 1) * rows;
  const int32 bits = kColumns * kRows;
  // Patterns are drawn with 16 bits for all shapes. A 3x3 cell uses the low 9 and a 2x4 cell the
  // low 8, so the bits above them test that extra pattern bits are ignored.
  std::vector<uint16> pattern(static_cast<size_t>(cells));
  for (uint16& p : pattern) p = static_cast<uint16>(rngA());
  // For 3x3 cells the tolerance may reach 15, and from 9 on the cell matches any patch.
  std::vector<uint8> tolerance = bytes(rngA, cells, bits == 8 ? 8 : 16);
  std::vector<int32> level = levels(rngA, cells, kTop);
  auto feature = std::make_shared<Feature>();
  // kTop and the cell size select the argument types of create: the 63-level features take
  // thresholds as shorts, the others as bytes, and only 2x4 cells take byte patterns. The
  // conversions keep the low bits, which are all that is compared.
  if constexpr (kTop == 63) {
    std::vector<int16> thresholds(tolerance.begin(), tolerance.end());
    std::vector<int16> patterns(pattern.begin(), pattern.end());
    feature->create(width, 32, arrOf<ebs_ShortArr>(patterns), arrOf<ebs_ShortArr>(thresholds),
                    arrOf<ebs_FloatArr>(asFloats(level)), nullptr);
  } else if constexpr (bits == 8) {
    std::vector<uint8> patterns(pattern.begin(), pattern.end());
    feature->create(width, 32, arrOf<ebs_ByteArr>(patterns), arrOf<ebs_ByteArr>(tolerance),
                    arrOf<ebs_FloatArr>(asFloats(level)), nullptr);
  } else {
    std::vector<int16> patterns(pattern.begin(), pattern.end());
    feature->create(width, 32, arrOf<ebs_ShortArr>(patterns), arrOf<ebs_ByteArr>(tolerance),
                    arrOf<ebs_FloatArr>(asFloats(level)));
  }
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, cells, rows, bits, pattern, tolerance, level](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < cells; ++i) {
      size_t e = static_cast<size_t>(i);
      // Overlapping cells are judged independently, each with its own tolerance, and every match
      // adds its whole level.
      if (blockMatches(patchA, i / rows, i % rows, kRows, bits, pattern[e], tolerance[e])) sum += level[e];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, rows, bits, pattern](std::mt19937& rngA, Patch& patchA) {
    stampRandomCells(rngA, patchA, width - kColumns + 1, rows, kRows, bits,
                     [&](int32 iA) { return static_cast<uint32>(pattern[static_cast<size_t>(iA)]); });
  };
  return trial;
}

inline Trial l06Nx4x4Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 4, 6);
  const int32 perLayer = (width - 3) * 29;
  const int32 layers = uniform(rngA, 0, 3);
  // Up to five entries are left over after the last complete layer. A layer has at least 29, so
  // they can't complete another one and must not count.
  const int32 entries = layers * perLayer + uniform(rngA, 0, 5);
  std::vector<int16> pattern(static_cast<size_t>(entries));
  for (int16& p : pattern) p = static_cast<int16>(rngA());
  std::vector<uint8> tolerance = bytes(rngA, entries, 16);
  std::vector<int16> thresholds(tolerance.begin(), tolerance.end());
  std::vector<int32> level = levels(rngA, entries, 63);
  auto feature = std::make_shared<vbf_L06DnsNx4x4Ftr>();
  feature->create(width, 32, arrOf<ebs_ShortArr>(pattern), arrOf<ebs_ShortArr>(thresholds),
                  arrOf<ebs_FloatArr>(asFloats(level)), nullptr);
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, layers, perLayer, pattern, tolerance, level](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < layers * perLayer; ++i) {
      size_t e = static_cast<size_t>(i);
      // Each layer goes over the same cells with patterns of its own, so one cell can add up to
      // three levels. At width 5 a layer has 58 entries, and entry 130 is cell 14 of layer 2:
      // column 0, row 14.
      int32 cell = i % perLayer;
      if (blockMatches(patchA, cell / 29, cell % 29, 4, 16, static_cast<uint16>(pattern[e]), tolerance[e])) {
        sum += level[e];
      }
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, pattern, layers](std::mt19937& rngA, Patch& patchA) {
    // Without a complete layer the pattern list may hold fewer entries than there are cells, and
    // the stamping below would index past its end.
    if (layers == 0) return;
    // The indices passed stay below one layer's size, so the patterns planted are those of the
    // first layer.
    stampRandomCells(rngA, patchA, width - 3, 29, 4, 16,
                     [&](int32 iA) { return static_cast<uint16>(pattern[static_cast<size_t>(iA)]); });
  };
  return trial;
}

template <class Feature, bool kTwoColumns>
inline Trial looseTrial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 2, 8);
  const int32 count = uniform(rngA, 0, 12);
  ets_Int2DVecArr positions;
  positions.size(count);
  std::vector<uint8> pattern = bytes(rngA, count, 256);
  // Thresholds go up to 9 although a cell has 8 pixels; at 8 and 9 the cell agrees with any patch.
  std::vector<uint8> threshold = bytes(rngA, count, 10);
  std::vector<int32> weight(static_cast<size_t>(count));
  for (int32 i = 0; i < count; ++i) {
    // The flag is subtracted as 0 or 1, keeping the second column of a 2x4 cell inside the patch.
    // Rows run to 31, so a cell may hang over the bottom, where its pixels read as clear.
    positions[i] = ets_Int2DVec(uniform(rngA, 0, width - 1 - kTwoColumns), uniform(rngA, 0, 31));
    weight[static_cast<size_t>(i)] = uniform(rngA, -32767, 32767);
  }
  // One weight gets the largest magnitude, in either sign, so the scale is fixed at 32767 and the
  // whole-number weights remain unchanged by quantising.
  if (count > 0) weight[static_cast<size_t>(uniform(rngA, 0, count - 1))] = uniform(rngA, 0, 1) ? 32767 : -32767;
  auto feature = std::make_shared<Feature>();
  feature->create(width, 32, positions, arrOf<ebs_ByteArr>(pattern), arrOf<ebs_ByteArr>(threshold),
                  arrOf<ebs_FloatArr>(asFloats(weight)));
  auto cellBit = [](const uint32* patchA, int32 xA, int32 yA, int32 jA) {
    // The same pattern byte is laid out as two columns of four rows or as one column of eight: bit
    // 5 is one column right and one row down in the first, five rows down in the second.
    return kTwoColumns ? pixel(patchA, xA + jA / 4, yA + jA % 4) : pixel(patchA, xA, yA + jA);
  };
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, count, positions, pattern, threshold, weight, cellBit](const uint32* patchA) {
    int32 sum = 0;
    for (int32 i = 0; i < count; ++i) {
      size_t e = static_cast<size_t>(i);
      int32 differing = 0;
      for (int32 j = 0; j < 8; ++j) differing += cellBit(patchA, positions[i].x, positions[i].y, j) != (((pattern[e] >> j) & 1) != 0);
      // Every cell votes, for or against. Twelve cells of at most 32767 stay below 400000, far
      // inside an int32.
      sum += differing <= threshold[e] ? weight[e] : -weight[e];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  // All cells are stamped in order, so where two overlap the later one wins and the earlier may
  // differ in the shared pixels.
  trial.plant = [count, positions, pattern](std::mt19937&, Patch& patchA) {
    for (int32 i = 0; i < count; ++i) {
      for (int32 j = 0; j < 8; ++j) {
        int32 x = kTwoColumns ? positions[i].x + j / 4 : positions[i].x;
        int32 y = kTwoColumns ? positions[i].y + j % 4 : positions[i].y + j;
        setPixel(patchA, x, y, ((pattern[static_cast<size_t>(i)] >> j) & 1) != 0);
      }
    }
  };
  return trial;
}

// The W16 windows fire where more bits differ than the threshold allows;
// the stored weight of a firing position is the negated training weight.
template <class Feature, int32 kSize>
inline Trial w16Trial(std::mt19937& rngA) {
  const int32 rows = 33 - kSize;
  const int32 width = uniform(rngA, kSize - 1, kSize + 3);
  const int32 positions = (width - kSize + 1) * rows;
  std::vector<int16> pattern(static_cast<size_t>(positions));
  for (int16& p : pattern) p = static_cast<int16>(rngA());
  // For 3x3 windows the thresholds 9 and 10 can't be exceeded, so those positions do not fire. For
  // 4x4 the largest is 15, so a complete mismatch still fires.
  std::vector<uint8> threshold = bytes(rngA, positions, kSize == 3 ? 11 : 16);
  std::vector<int32> weight(static_cast<size_t>(positions));
  for (int32& w : weight) w = uniform(rngA, -32767, 32767);
  // Puts the largest magnitude in at a random position, as a negative weight that is stored as
  // +32767, so that the other whole numbers keep their values.
  if (positions > 0) weight[static_cast<size_t>(uniform(rngA, 0, positions - 1))] = -32767;
  auto feature = std::make_shared<Feature>();
  feature->create(width, 32, arrOf<ebs_ShortArr>(pattern), arrOf<ebs_ByteArr>(threshold),
                  arrOf<ebs_FloatArr>(asFloats(weight)));
  int32 total = 0;
  for (int32 w : weight) total -= w;
  // Only the 3x3 form is centred by half the total of the stored weights. With stored weights 10
  // and 4 the offset is 7, and if just the first fires the result is 10 - 7 = 3, half of 10 - 4.
  // The shift rounds down, so -7 gives -4 where a division would give -3.
  const int32 offset = kSize == 3 ? total >> 1 : 0;
  Trial trial;
  trial.feature = feature;
  trial.naive = [feature, positions, rows, pattern, threshold, weight, offset](const uint32* patchA) {
    int32 sum = 0;
    for (int32 p = 0; p < positions; ++p) {
      size_t e = static_cast<size_t>(p);
      if (!blockMatches(patchA, p / rows, p % rows, kSize, kSize * kSize, static_cast<uint16>(pattern[e]), threshold[e])) {
        sum -= weight[e];
      }
    }
    // The offset is taken off while the sum is still an integer. At most 120 positions of 32767
    // remain below 2 to the power 24, so the conversion to float is exact and the factor causes
    // the only rounding.
    return static_cast<float>(sum - offset) * feature->activityFactorE;
  };
  trial.plant = [width, rows, pattern](std::mt19937& rngA, Patch& patchA) {
    stampRandomCells(rngA, patchA, width - kSize + 1, rows, kSize, kSize * kSize,
                     [&](int32 iA) { return static_cast<uint16>(pattern[static_cast<size_t>(iA)]); });
  };
  return trial;
}

// The table is built on the first call and kept until the program ends, so the reference and the
// name pointers stay valid for callers.
inline const std::vector<Family>& families() {
  // Entries with a lambda bind the rule number that belongs to their feature type; the two must be
  // changed together. The template arguments of the dense entries are cell columns, cell rows and
  // top level, which also decide the create call used.
  static const std::vector<Family> table = {
      {"vbf_CoverFeature", coverTrial},     {"vbf_FullFeature", fullTrial},
      {"vbf_L00Tld1x1Ftr", l00Trial},       {"vbf_I04Dns2x2Ftr", i04Dns2x2Trial},
      {"vbf_I04Dns2x4Ftr", i04Dns2x4Trial}, {"vbf_I04Tld2x4Ftr", i04Tld2x4Trial},
      {"vbf_L01Raa2x2Ftr", [](std::mt19937& r) { return l01Cell2x2Trial<vbf_L01Raa2x2Ftr>(r, 0); }},
      {"vbf_L01Rao2x2Ftr", [](std::mt19937& r) { return l01Cell2x2Trial<vbf_L01Rao2x2Ftr>(r, 1); }},
      {"vbf_L01Roo2x2Ftr", [](std::mt19937& r) { return l01Cell2x2Trial<vbf_L01Roo2x2Ftr>(r, 2); }},
      {"vbf_L01Sum2x2Ftr", [](std::mt19937& r) { return l01Cell2x2Trial<vbf_L01Sum2x2Ftr>(r, 3); }},
      {"vbf_L01Cpt4x4Ftr", cpt4x4Trial<vbf_L01Cpt4x4Ftr, false>},
      {"vbf_L01Dns2x4Ftr", l01Dns2x4Trial},
      {"vbf_L01Tld1x1Ftr", l01Tld1x1Trial},
      {"vbf_L01Tld2x4Ftr", tiled2x4Trial<false>},
      {"vbf_L04Cpt4x4Ftr", cpt4x4Trial<vbf_L04Cpt4x4Ftr, true>},
      {"vbf_L04Cpt6x6Ftr", l04Cpt6x6Trial},
      {"vbf_L04Tld2x4Ftr", tiled2x4Trial<true>},
      {"vbf_L04Dns2x2Ftr", l04Dns2x2Trial},
      {"vbf_L04Dns2x4Ftr", denseTrial<vbf_L04Dns2x4Ftr, 2, 4, 15>},
      {"vbf_L04Dns3x3Ftr", denseTrial<vbf_L04Dns3x3Ftr, 3, 3, 15>},
      {"vbf_L06Dns3x3Ftr", denseTrial<vbf_L06Dns3x3Ftr, 3, 3, 63>},
      {"vbf_L06Dns4x4Ftr", denseTrial<vbf_L06Dns4x4Ftr, 4, 4, 63>},
      {"vbf_L06DnsNx4x4Ftr", l06Nx4x4Trial},
      {"vbf_Loose1x8Feature", looseTrial<vbf_Loose1x8Feature, false>},
      {"vbf_Loose2x4Feature", looseTrial<vbf_Loose2x4Feature, true>},
      {"vbf_W16Dns3x3Ftr", w16Trial<vbf_W16Dns3x3Ftr, 3>},
      {"vbf_W16Dns4x4Ftr", w16Trial<vbf_W16Dns4x4Ftr, 4>},
  };
  return table;
}

}  // namespace vbf_test

#endif  // KERNEL_COMMON_SRC_BITFEATURE_TESTING_BF_FAMILIES_H_
