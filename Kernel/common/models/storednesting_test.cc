// Nesting, as the writers and the readers count it. Every class whose stored
// form holds objects counts its levels in its writer as its reader counts
// them, so that the deepest form the writer takes reads back and one level
// more is refused when written, not when read back: swept over what the
// fuzz targets seed (every registered class's default object, the seed
// objects, the objects inside the built models, the carried models), in
// text and in binary; and for the classes that nest through their own
// members, nested until the writer refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/src/Basic/library_test_util.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/models/testing/learned_feature_seeds.h"
#include "Kernel/common/models/testing/model_seeds.h"
#include "Kernel/common/src/Basic/testing/nesting_probe.h"
#include "Kernel/common/models/testing/registered_classes.h"

namespace {

std::string written(const ebs_Object& objectA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

ebs_ObjectPtr readFrom(const std::string& bytesA, esm_IOType typeA) {
  const std::string form = typeA == esm_IO_ASCII ? bytesA + '\0' : bytesA;
  esm_InMemStream in(reinterpret_cast<const uint8*>(form.data()), static_cast<int64>(form.size()), typeA);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  return object;
}

using StoredNestingTest = fa_test::InitializedLibraryTest<fuzz_seed::initObjectLibraries>;
using fa_test::errorOf;

// The objects the fuzz targets seed, each distinct form once, as read back
// from it (a form that does not read back is the other tests' finding).
std::vector<ebs_ObjectPtr> SeededObjects() {
  std::vector<ebs_ObjectPtr> objects;
  std::set<std::string> seen;
  const auto take = [&](const ebs_Object& objectA) {
    try {
      const std::string bytes = written(objectA, esm_IO_BINARY);
      if (seen.insert(bytes).second) objects.push_back(readFrom(bytes, esm_IO_BINARY));
    } catch (const ert_Error&) {
      // A class without a stored form of its own, or a default the reader
      // refuses.
    }
  };
  for (const ebs_ObjectPtr& object : fuzz_seed::defaultObjects()) take(*object);
  take(fuzz_seed::finder());
  take(fuzz_seed::channelDetector());
  take(fuzz_seed::mainCascade());
  take(fuzz_seed::preCascade());
  take(fuzz_seed::refGraph());
  fuzz_seed::forEachModelObject({vlf_CID_AdvancedDetector, vlf_CID_ChannelDetector, vlf_CID_LocalTopologyLayerDetector,
                                 vtp_CID_Topology, egp_CID_SpatialGraph},
                                [&](const std::string&, int32, const ebs_Object& objectA) { take(objectA); });
  for (const FaceModelBytes& model : {FaceFinderModel(), LandmarkerModel()}) {
    const std::string bytes(reinterpret_cast<const char*>(model.data), model.size);
    try {
      take(*readFrom(bytes, esm_IO_BINARY));
    } catch (const ert_Error&) {
    }
  }
  return objects;
}

// Level for level: written with the most levels held that its writer takes,
// each object reads back with as many held, and not with one more.
TEST_F(StoredNestingTest, EverySeededObjectIsCountedAlikeByItsWriterAndItsReader) {
  const std::vector<ebs_ObjectPtr> objects = SeededObjects();
  ASSERT_GT(objects.size(), 400u);
  int32 measured = 0;
  for (const ebs_ObjectPtr& object : objects) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      if (fuzz_seed::levelsWritable(*object, type) < 0) continue;
      ++measured;
      EXPECT_EQ("", fuzz_seed::nestingMismatch(*object, type))
          << object->classId().name << (type == esm_IO_ASCII ? " text" : " binary");
    }
  }
  EXPECT_GT(measured, 800);
}

// The classes whose form nests through their own members, each wrapped in
// itself level by level: the default object, then its default text with the
// first empty member of the kind the row names (a reference, an object array,
// an object list) holding the form one level less, through the name of a
// file that holds it. Until the writer refuses (it must, before 300 levels),
// every form it writes reads back, and the deepest one as a stored object
// is read.
struct Nestable {
  const char* name;
  const char* slot;    // the empty member in the default text
  const char* filled;  // the member holding the file named where '@' stands
};

#define EMPTY_REF "ebs_ObjectRef to NULL ", "@ "
#define EMPTY_ARR "ebs_ObjectArr size = 0\n", "ebs_ObjectArr size = 1\n@\n"
#define EMPTY_LIST "ebs_ObjectList \nend_of_list", "ebs_ObjectList \n@\nend_of_list"

class StoredNestingTableTest : public StoredNestingTest, public testing::WithParamInterface<Nestable> {};

TEST_P(StoredNestingTableTest, TheDeepestFormTheWriterTakesReadsBack) {
  const Nestable row = GetParam();
  char folder[] = "/tmp/storednesting_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const struct Removal {
    const char* folder;
    ~Removal() { std::filesystem::remove_all(folder); }
  } removal{folder};
  ebs_ObjectPtr prototype;
  for (const ebs_ClassId* cid : fuzz_seed::registeredClasses()) {
    if (*cid == row.name) prototype.create(*cid);
  }
  ASSERT_FALSE(prototype.isNull());
  const std::string slotted = written(*prototype, esm_IO_ASCII);
  const std::string filled(row.filled);
  const size_t at = slotted.find(row.slot);
  ASSERT_NE(std::string::npos, at) << slotted;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(std::string(row.name) + (type == esm_IO_ASCII ? " text" : " binary"));
    // The default text with its member holding memberA (a quoted file name,
    // or a text form in place).
    const auto wrap = [&](const std::string& memberA) {
      std::string text = slotted;
      return text.replace(at, strlen(row.slot), std::string(filled).replace(filled.find('@'), 1, memberA));
    };
    ebs_ObjectPtr object = prototype->clone();
    int32 levels = 0;
    std::string deepest;
    std::vector<std::string> files;  // the form of d levels in files[d - 1]
    std::string refusal = "(no error)";
    for (int32 depth = 1; depth <= 300; ++depth) {
      std::string bytes;
      refusal = errorOf([&] { bytes = written(*object, type); });
      if (refusal != "(no error)") break;
      levels = depth;
      deepest = bytes;
      files.push_back(std::string(folder) + "/level" + std::to_string(depth));
      std::ofstream(files.back(), std::ios::binary) << bytes;
      // The next level. A file is read through a reference, a level more
      // than a stored object's own load takes, so the deepest form does not
      // read there: the next level wraps the file of one level less twice.
      const std::string next = depth == 1 ? wrap("\"" + files[0] + "\"") : wrap(wrap("\"" + files[depth - 2] + "\""));
      const std::string wrapping = errorOf([&] { object = readFrom(next, esm_IO_ASCII); });
      ASSERT_EQ("(no error)", wrapping) << "the form of " << depth + 1 << " levels does not read";
    }
    EXPECT_NE(std::string::npos, refusal.find("nested deeper than")) << refusal;
    EXPECT_GT(levels, 20);
    EXPECT_EQ("(no error)", errorOf([&] { readFrom(deepest, type); })) << levels << " levels";
  }
}

const Nestable kNestables[] = {
    {"vfr_GroupCue", EMPTY_ARR},
    {"vfr_FusedCue", EMPTY_ARR},
    {"vfr_FusedRelator", EMPTY_ARR},
    {"vfr_GroupRelator", EMPTY_REF},
    {"vfs_CascadeMap", EMPTY_ARR},
    {"vfs_LocalMapArr", EMPTY_ARR},
    {"vfs_BiMap", EMPTY_REF},
    {"vfs_KernelMap", EMPTY_REF},
    {"vfs_SplitMap", EMPTY_REF},
    {"vfs_KernelScalarMap", EMPTY_REF},
    {"vfs_WindowSimNormer", EMPTY_REF},
    {"vfs_SimNormerArr", EMPTY_ARR},
    {"erf_SlantDetector", EMPTY_ARR},
    {"vlf_Branch", EMPTY_REF},
    {"vlf_Sequence", EMPTY_ARR},
    {"vcf_Sequence", EMPTY_ARR},
    {"vfh_TwinCue", EMPTY_REF},
    {"vfh_ClassifierCascade", EMPTY_ARR},
    {"vfh_TwinRelator", EMPTY_REF},
    {"vfh_TwinConverter", EMPTY_REF},
    {"vfh_TwinArrRelator", EMPTY_REF},
    {"vde_LocalDetectorSequence", EMPTY_LIST},
    {"vde_LocalDetectorPrlArr", EMPTY_REF},
    {"vde_LocalPoseDetector", EMPTY_REF},
    {"epi_SharedItem", EMPTY_REF},
    {"vop_VecMapArrChnVecMap", EMPTY_ARR},
    {"vop_VecMapPrlArrVecMap", EMPTY_ARR},
    {"vop_SclMapSclOpChnSclMap", EMPTY_REF},
    {"vfr_FusedConverter", EMPTY_LIST},
    {"vfv_ImageTrafoCueModelFvc", EMPTY_REF},
    {"vde_DetectorModule", EMPTY_REF},
    {"vde_TrackerModule", EMPTY_REF},
};

INSTANTIATE_TEST_SUITE_P(Classes, StoredNestingTableTest, testing::ValuesIn(kNestables),
                         [](const testing::TestParamInfo<Nestable>& infoA) { return std::string(infoA.param.name); });

}  // namespace
