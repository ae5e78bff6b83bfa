// vtk_init in a process of its own: the order and sizes of the class tables
// it registers, nothing more on a second call, the same tables when the
// detection library was initialised first, and every registered class found
// by name and by id.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/registryhook.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

typedef std::pair<int32, int32> LibEntry;  // library number, table entries

// The full chain's registrations, in order.
const LibEntry kChain[32] = {
    {0, 43},      {0x400, 1},   {1, 52},      {2, 11},      {4, 33},      {3, 15},      {7, 26},      {0x15, 27},
    {0xd, 14},    {0x16, 35},   {0x1f, 14},   {0xb, 38},    {0xc, 20},    {0x413, 27},  {0x41f, 23},  {0x416, 40},
    {0x41c, 23},  {0x42e, 7},   {0x401, 58},  {0x415, 31},  {0x42d, 8},   {0x42b, 7},   {0x42c, 20},  {0x423, 16},
    {0x424, 6},   {0x42a, 8},   {0x42f, 9},   {0x425, 30},  {0x426, 3},   {0x427, 18},  {0x428, 15},  {0x429, 16},
};

// Libraries whose code has not landed yet: their places in the chain are
// placeholders (none at present).
const std::set<int32> kNotLanded = {};

std::vector<LibEntry>* g_seen = nullptr;
std::vector<const ebs_LibId*>* g_libs = nullptr;

void record(const ebs_LibId& libA) {
  if (g_seen != nullptr) g_seen->push_back(LibEntry(libA.type, libA.size));
  if (g_libs != nullptr) g_libs->push_back(&libA);
}

std::vector<LibEntry> expectedChain() {
  std::vector<LibEntry> want;
  for (const LibEntry& entry : kChain) {
    if (kNotLanded.count(entry.first) == 0) want.push_back(entry);
  }
  return want;
}

TEST(SdkInitTest, ChainRegistersTheTablesInOrder) {
  // A child that initialises the detection library first: the same tables,
  // in another order. Forked before this process initialises anything.
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    std::vector<LibEntry> seen;
    g_seen = &seen;
    ebs_setRegisterHook(record);
    vde_init();
    vtk_init();
    std::vector<LibEntry> want = expectedChain();
    bool same = std::multiset<LibEntry>(seen.begin(), seen.end()) == std::multiset<LibEntry>(want.begin(), want.end());
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "vde_init before vtk_init registers other tables";

  std::vector<LibEntry> seen;
  std::vector<const ebs_LibId*> libs;
  g_seen = &seen;
  g_libs = &libs;
  ebs_setRegisterHook(record);
  vtk_init();
  g_libs = nullptr;
  EXPECT_EQ(expectedChain(), seen);

  seen.clear();
  vtk_init();
  vde_init();
  EXPECT_TRUE(seen.empty());
  g_seen = nullptr;
  ebs_setRegisterHook(nullptr);

  // Every registered class is found by id, and by name where its table
  // names it once (tables keep placeholder rows such as "removed" or a
  // repeated no-class name for numbers no longer used).
  int32 classes = 0;
  for (const ebs_LibId* lib : libs) {
    std::multiset<std::string> names;
    for (int32 i = 0; i < lib->size; ++i) names.insert(lib->classes[i].name);
    for (int32 i = 0; i < lib->size; ++i) {
      const ebs_ClassId& cid = lib->classes[i];
      ++classes;
      EXPECT_EQ(&cid, &ebs_classIdByNumber(cid.number)) << cid.name;
      if (names.count(cid.name) != 1 || std::string(cid.name) == "removed") continue;
      try {
        EXPECT_EQ(cid.number, ebs_classId(cid.name).number) << cid.name;
      } catch (const ert_Error& errorA) {
        ADD_FAILURE() << cid.name << ": " << errorA.message;
      }
    }
  }
  int32 want = 0;
  for (const LibEntry& entry : expectedChain()) want += entry.second;
  EXPECT_EQ(want, classes);

  // The top objects of both face models can be created.
  for (uint32 id : {0x41f00eu, 0x41f014u}) {
    ebs_ObjectPtr made;
    made.create(ebs_classIdByNumber(id));
    EXPECT_EQ(id, made->classId().number);
  }
}

}  // namespace
