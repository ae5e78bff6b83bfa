// Stored forms cut short. A binary form the library writes, cut anywhere
// before its last byte, must be refused with the library's error: a prefix
// that reads is another object than the one stored (a flag turned false, a
// list emptied, a text shortened), taken without a word. Swept over what the
// fuzz targets seed: the default object of every class the object-stream
// target walks, alone and inside a reference; the finder fixtures; the seed
// objects of the learned-feature targets; the objects of the wanted classes
// inside the built models, and the carried models whole; the carriers'
// blocks. No class's binary form reads from a prefix.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/models/storedforms.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Operator/pairavgvecmap.h"
#include "fuzz/registered_classes.h"

namespace {

using stored_forms::Form;
using stored_forms::Reader;
using stored_forms::Written;

// Whether the first sizeA bytes of the form read without an error.
bool Reads(const Form& formA, size_t sizeA) {
  static const uint8 kNothing = 0;
  const uint8* block = sizeA > 0 ? reinterpret_cast<const uint8*>(formA.bytes.data()) : &kNothing;
  try {
    if (formA.reader == Reader::kCarrier) {
      epi_CommonDCR dcr;
      dcr.readFromMem(block, static_cast<int32>(sizeA));
      return true;
    }
    esm_InMemStream in(block, static_cast<int64>(sizeA), esm_IO_DETECT);
    if (formA.reader == Reader::kReference) {
      ebs_ObjectRef ref;
      ref.read(in);
    } else {
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
    }
    return true;
  } catch (const ert_Error&) {
    return false;
  }
}

// Every proper prefix of a form of up to kEveryCut bytes. A longer one (the
// models' detectors, tens to hundreds of kilobytes, each prefix read whole)
// is cut where its readers meet ends: the byte before each class tag and
// each byte of the tag, and its last 16 bytes; of those, at most kMaxCuts
// spread evenly.
const size_t kEveryCut = 4096;
const size_t kMaxCuts = 256;

std::vector<size_t> Cuts(const std::string& formA) {
  std::vector<size_t> cuts;
  const size_t n = formA.size();
  if (n <= kEveryCut) {
    for (size_t k = 0; k < n; ++k) cuts.push_back(k);
    return cuts;
  }
  std::set<size_t> points;
  for (size_t t = 0; t + 6 <= n; ++t) {
    if (formA[t] != 0 || formA[t + 1] != formA[1]) continue;
    uint32 id;
    memcpy(&id, &formA[t + 2], sizeof id);
    if (!ebs_isValidClassId(id)) continue;
    for (size_t k = t > 0 ? t - 1 : 0; k < t + 6; ++k) points.insert(k);
  }
  std::vector<size_t> all(points.begin(), points.end());
  const size_t step = all.size() > kMaxCuts ? (all.size() + kMaxCuts - 1) / kMaxCuts : 1;
  for (size_t i = 0; i < all.size(); i += step) cuts.push_back(all[i]);
  for (size_t k = n - 16; k < n; ++k) cuts.push_back(k);
  return cuts;
}

struct Group {
  const char* name;
  std::function<std::vector<Form>()> forms;
};

class StoredPrefixTest : public testing::TestWithParam<Group> {
 protected:
  static void SetUpTestSuite() { fuzz_seed::initObjectLibraries(); }
  void SetUp() override { previousE = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previousE); }

 private:
  ert_HookFPtr previousE = nullptr;
};

// Default objects whose whole stored form is refused, so that a cut one
// says nothing: the deprecated relators refuse every form; the others'
// defaults are incomplete (a kernel of size 0, an empty filter matrix, a
// detector without a patch width, a pyramid without its main feature, a
// layer detector without its id association, a relator whose data is no
// object set), which the object reader's set-up after reading refuses; the
// general module writes nothing of its own.
bool WholeFormRefused(const std::string& nameA) {
  static const std::set<std::string> kRefused = {
      "eim_Sep2DConvolution",      "est_KalmanSRIF",
      "epi_GeneralModule",         "vpf_SatDetector",
      "vpf_PyramidSatFeature",     "vpf_PyramidSatDetector",
      "vlf_LocalTopologyLayerDetector", "vqc_Relator",
      "vfr_SowGrowClusterRelator", "vfr_AdvancedSowGrowRelator",
      "vfr_SimMapClusterRelator"};
  return kRefused.count(nameA) > 0;
}

TEST_P(StoredPrefixTest, EveryProperPrefixIsRefused) {
  const std::vector<Form> forms = GetParam().forms();
  ASSERT_FALSE(forms.empty());
  for (const Form& form : forms) {
    if (!Reads(form, form.bytes.size())) {
      EXPECT_TRUE(WholeFormRefused(form.name)) << form.name << ": the whole form does not read";
      continue;
    }
    std::string reading;
    for (size_t k : Cuts(form.bytes)) {
      if (Reads(form, k)) reading += " " + std::to_string(k);
    }
    EXPECT_EQ("", reading) << form.name << " (" << form.bytes.size() << " bytes) reads from the prefixes of";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, StoredPrefixTest,
    testing::Values(Group{"DefaultObjects", [] { return stored_forms::DefaultObjects(Reader::kObject); }},
                    Group{"DefaultObjectsInReferences",
                          [] { return stored_forms::DefaultObjects(Reader::kReference); }},
                    Group{"FinderFixtures", stored_forms::FinderFixtures},
                    Group{"LearnedFeatureSeeds", stored_forms::LearnedFeatureSeeds},
                    Group{"ModelObjects", stored_forms::ModelObjects},
                    Group{"CarriedModels", stored_forms::CarriedModels}, Group{"Carriers", stored_forms::Carriers}),
    [](const testing::TestParamInfo<Group>& infoA) { return std::string(infoA.param.name); });

// The case that showed the fault: a parallel map of a squaring map and a
// pair-averaging map whose "phs avg" is true, 59 bytes, the flag the last.
// Cut to 58, it read as false.
TEST(StoredPrefix, AParallelMapCutBeforeItsPairAveragingFlagIsRefused) {
  fuzz_seed::initObjectLibraries();
  vop_VecMapPrlArrVecMap parallel;
  parallel.readFromString(
      "vop_VecMapPrlArrVecMap 1.00\nvop_SquVecMap 1.00\nvop_PairAvgVecMap 1.01\noffs = -1\nphs avg = true\n"
      "end_of_list\n");
  const Form form = {"parallel map", Written(parallel), Reader::kObject};
  ASSERT_EQ(59u, form.bytes.size());
  ASSERT_EQ(1, form.bytes.back());
  esm_InMemStream whole(form.bytes.data(), 59, esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(whole, object);
  const auto& read = static_cast<const vop_VecMapPrlArrVecMap&>(*object);
  EXPECT_TRUE(static_cast<const vop_PairAvgVecMap&>(read.arr().object(1)).phsAvg());
  esm_InMemStream cut(form.bytes.data(), 58, esm_IO_DETECT);
  try {
    ebs_readObject(cut, object);
    ADD_FAILURE() << "58 of 59 bytes read";
  } catch (const ert_Error& error) {
    EXPECT_STREQ(
        "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( bool& boolA ): could not read binary value\n",
        error.message);
  }
}

}  // namespace
