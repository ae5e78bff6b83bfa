// Every feature family against a naive reference written from its cell
// definition: cells are read pixel by pixel from the unpacked patch, matched
// one by one, and their weights or table values added in the family's own
// integer (or float) order, so the word-parallel activity must agree to the
// bit. Patches are random, or planted: stamped with the feature's own
// patterns (and a few flipped bits) so that matches and near misses occur.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::arrOf;
using vbf_test::pixel;

typedef std::vector<uint32> Patch;

void setPixel(Patch& patchA, int32 xA, int32 yA, bool onA) {
  if (yA >= 32) return;
  if (onA) {
    patchA[static_cast<size_t>(xA)] |= 1u << yA;
  } else {
    patchA[static_cast<size_t>(xA)] &= ~(1u << yA);
  }
}

// One created feature, its reference and a way to stamp its patterns.
struct Trial {
  std::shared_ptr<vbf_Feature> feature;
  std::function<float(const uint32*)> naive;
  std::function<void(std::mt19937&, Patch&)> plant;
};

struct Family {
  const char* name;
  std::function<Trial(std::mt19937&)> make;
};

int32 uniform(std::mt19937& rngA, int32 lowA, int32 highA) {
  return std::uniform_int_distribution<int32>(lowA, highA)(rngA);
}

std::vector<uint8> bytes(std::mt19937& rngA, int32 countA, int32 limitA) {
  std::vector<uint8> out(static_cast<size_t>(countA));
  for (uint8& b : out) b = static_cast<uint8>(uniform(rngA, 0, limitA - 1));
  return out;
}

std::vector<float> weights(std::mt19937& rngA, int32 countA, float lowA) {
  std::vector<float> out(static_cast<size_t>(countA));
  std::uniform_real_distribution<float> w(lowA, 1.0f);
  for (float& v : out) v = w(rngA);
  return out;
}

// Bit k of a pattern byte stands for the pixel (column x + k / rowsA, row
// y + k % rowsA): all rows of the left column first.
bool blockMatches(const uint32* patchA, int32 xA, int32 yA, int32 rowsA, int32 bitsA, uint32 patternA,
                  int32 toleranceA) {
  int32 differing = 0;
  for (int32 k = 0; k < bitsA; ++k) {
    if (pixel(patchA, xA + k / rowsA, yA + k % rowsA) != (((patternA >> k) & 1) != 0)) ++differing;
  }
  return differing <= toleranceA;
}

void stampBlock(Patch& patchA, int32 xA, int32 yA, int32 rowsA, int32 bitsA, uint32 patternA) {
  for (int32 k = 0; k < bitsA; ++k) setPixel(patchA, xA + k / rowsA, yA + k % rowsA, ((patternA >> k) & 1) != 0);
}

Trial coverTrial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 4);
  const int32 count = uniform(rngA, 1, 5);
  std::vector<int32> patterns(static_cast<size_t>(width * count));
  for (int32& word : patterns) word = static_cast<int32>(rngA());
  std::vector<int16> thresholds(static_cast<size_t>(count));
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
      int32 vote = feature->tfcArrE[2 * i + 1];
      sum += differing > feature->tfcArrE[2 * i] ? -vote : vote;
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, count, patterns](std::mt19937& rngA, Patch& patchA) {
    int32 i = uniform(rngA, 0, count - 1);
    for (int32 x = 0; x < width; ++x) patchA[static_cast<size_t>(x)] = static_cast<uint32>(patterns[static_cast<size_t>(i * width + x)]);
  };
  return trial;
}

Trial fullTrial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 3);
  const int32 count = uniform(rngA, 1, 4);
  auto feature = std::make_shared<vbf_FullFeature>();
  feature->patchWidthE = width;
  feature->patchHeightE = 32;
  feature->mpArrE.size(2 * width * count);
  for (int32 i = 0; i < feature->mpArrE.size(); ++i) feature->mpArrE[i] = static_cast<int32>(rngA());
  feature->thrArrE.size(count);
  feature->ffcArrE.size(count);
  for (int32 i = 0; i < count; ++i) {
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
          if (((mask >> y) & 1) && pixel(patchA, x, y) != (((pattern >> y) & 1) != 0)) ++differing;
        }
      }
      sum = differing > feature->thrArrE[i] ? sum - feature->ffcArrE[i] : sum + feature->ffcArrE[i];
    }
    return sum;
  };
  trial.plant = [feature, width, count](std::mt19937& rngA, Patch& patchA) {
    int32 i = uniform(rngA, 0, count - 1);
    for (int32 x = 0; x < width; ++x) patchA[static_cast<size_t>(x)] = static_cast<uint32>(feature->mpArrE[2 * (i * width + x) + 1]);
  };
  return trial;
}

Trial l00Trial(std::mt19937& rngA) {
  const int32 width = 4 * uniform(rngA, 0, 3);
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
  trial.plant = [width, pattern](std::mt19937&, Patch& patchA) {
    for (int32 x = 0; x < width; ++x) {
      for (int32 y = 0; y < 32; ++y) setPixel(patchA, x, y, pattern[static_cast<size_t>(32 * x + y)] != 0);
    }
  };
  return trial;
}

// The pattern-table families: every block's match bit goes to its group's
// index, and the group's table value at that index is added.
Trial i04Dns2x2Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 5);
  const int32 height = 4 * uniform(rngA, 1, 8);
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
      std::vector<int32> index(static_cast<size_t>(groups), 0);
      for (int32 y = 0; y < positions; ++y) {
        if (blockMatches(patchA, x - 1, y, 2, 4, pattern[static_cast<size_t>((x - 1) * positions + y)], 0)) {
          index[static_cast<size_t>(y / 4)] |= 1 << (y % 4);
        }
      }
      for (int32 g = 0; g < groups; ++g) sum += feature->tableE[16 * ((x - 1) * groups + g) + index[static_cast<size_t>(g)]];
    }
    return static_cast<float>(sum) * feature->activityFactorE;
  };
  trial.plant = [width, positions, pattern](std::mt19937& rngA, Patch& patchA) {
    if (width < 2) return;
    for (int32 n = 0; n < 12; ++n) {
      int32 x = uniform(rngA, 1, width - 1);
      int32 y = uniform(rngA, 0, positions - 1);
      stampBlock(patchA, x - 1, y, 2, 4, pattern[static_cast<size_t>((x - 1) * positions + y)]);
    }
  };
  return trial;
}

Trial i04Dns2x4Trial(std::mt19937& rngA) {
  const int32 width = uniform(rngA, 1, 4);
  const int32 blocks = (width - 1) * 29;
  std::vector<uint8> pattern = bytes(rngA, blocks, 256);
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

Trial i04Tld2x4Trial(std::mt19937& rngA) {
  const int32 width = 8 * uniform(rngA, 0, 2);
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
    for (int32 i = 0; i < 4 * width; i += uniform(rngA, 1, 3)) {
      stampBlock(patchA, 8 * (i / 32) + 2 * ((i / 8) % 4), 4 * (i % 8), 4, 8, pattern[static_cast<size_t>(i)]);
    }
  };
  return trial;
}

const std::vector<Family>& families() {
  static const std::vector<Family> table = {
      {"vbf_CoverFeature", coverTrial},     {"vbf_FullFeature", fullTrial},
      {"vbf_L00Tld1x1Ftr", l00Trial},       {"vbf_I04Dns2x2Ftr", i04Dns2x2Trial},
      {"vbf_I04Dns2x4Ftr", i04Dns2x4Trial}, {"vbf_I04Tld2x4Ftr", i04Tld2x4Trial},
  };
  return table;
}

class ReferenceTest : public vbf_test::BitFeatureTest {};

TEST_F(ReferenceTest, WordParallelActivityEqualsTheCellByCellReference) {
  for (const Family& family : families()) {
    SCOPED_TRACE(family.name);
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 6; ++trial) {
      Trial t = family.make(rng);
      const int32 width = t.feature->patchWidth();
      for (int round = 0; round < 16; ++round) {
        Patch patch = vbf_test::randomPatch(rng, width + 1);
        if (round % 2 == 1) {
          t.plant(rng, patch);
          // A few flipped bits turn matches into near misses.
          for (int flips = uniform(rng, 0, 3); flips > 0 && width > 0; --flips) {
            patch[static_cast<size_t>(uniform(rng, 0, width - 1))] ^= 1u << uniform(rng, 0, 31);
          }
        }
        ASSERT_EQ(t.naive(patch.data()), t.feature->activity(patch.data())) << "trial " << trial << " round " << round;
      }
    }
  }
}

}  // namespace
