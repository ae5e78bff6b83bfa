// The containers' bulk copies that fail part way: a copy whose block cannot
// be had, or whose object raises as it is cloned, leaves its target as it
// was. This binary's global operator new and new[] (testing/refused_new.h)
// refuse requests from an armed size up; they allocate as usual while
// disarmed, which every other test sees.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "testing/refused_new.h"

namespace {

using refused_new::RefusedAllocations;

// A number whose clone raises.
class Unclonable : public ebs_IntObj {
 public:
  explicit Unclonable(int32 valueA) : ebs_IntObj(valueA) {}
  ebs_ObjectPtr clone() const override { throw ert_Error("cannot be cloned"); }
};

// A name (or key) longer than every other block of a row: the only request
// of kLong bytes or more.
const int32 kLong = 5000;
const std::string kLongName(kLong, 'n');

class ContainerFailures : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

// Each row's copy must raise and leave the target's stored form as it was;
// allocates from kLong bytes up are refused while it runs.
struct FailedCopy {
  const char* name;
  std::function<std::string()> form;  // the target's form
  std::function<void()> copy;
};

void expectEachLeavesItsTarget(const std::vector<FailedCopy>& rowsA) {
  for (const FailedCopy& row : rowsA) {
    SCOPED_TRACE(row.name);
    const std::string before = row.form();
    std::string error;
    {
      RefusedAllocations refused(kLong);
      error = fa_test::errorOf(row.copy);
    }
    EXPECT_NE("", error);
    EXPECT_EQ(before, row.form());
  }
}

TEST_F(ContainerFailures, FailedCopiesLeaveTheirTargetAsItWas) {
  ebs_ObjectList numbers;
  for (int32 v : {1, 2, 3}) numbers.pushBack(ebs_IntObj(v));
  // the source's second element raises (its clone, or its name's block)
  ebs_ObjectList unclonable;
  unclonable.pushBack(ebs_IntObj(7));
  unclonable.append().ptr().adopt(new Unclonable(8));
  unclonable.pushBack(ebs_IntObj(9));
  ebs_ObjectFList unclonableFiles;
  unclonableFiles.copyFrom(unclonable);
  ebs_StringList names;
  for (const std::string& name : {std::string("a"), kLongName, std::string("c")}) names.append(ebs_String(name.c_str()));
  ebs_ObjectFList longNamed;
  longNamed = names;

  ebs_ObjectFList fileList(numbers);
  ebs_ObjectSet idSet;
  ebs_ObjectISet byId;
  ebs_ObjectSSet byName;
  for (int32 v : {1, 2, 3}) {
    idSet.add(v, ebs_IntObj(v));
    byId.set(v, ebs_IntObj(v));
    byName.set(ebs_String(std::string(1, static_cast<char>('a' + v)).c_str()), ebs_IntObj(v));
  }
  byId.mergeBlocks();  // as add merges first
  ebs_ObjectSet unclonableIds;
  ebs_ObjectISet unclonableById;
  ebs_ObjectSSet unclonableByName;
  ebs_ObjectSSet longKeyed;
  for (int32 i = 0; i < 3; ++i) {
    unclonableIds.add(i) = unclonable.ref(i).ptr();
    unclonableById.set(i) = unclonable.ref(i).ptr();
    unclonableByName.set(ebs_String(std::string(1, static_cast<char>('a' + i)).c_str())) = unclonable.ref(i).ptr();
    longKeyed.set(names.element(i)) = numbers.ref(i).ptr();
  }
  auto form = [](const auto& targetA) { return [&targetA] { return fa_test::formOf(targetA); }; };
  const std::vector<FailedCopy> rows = {
      {"file list = a file list naming a long file", form(fileList), [&] { fileList = longNamed; }},
      {"file list = a file list whose object raises", form(fileList),
       [&] { fileList = unclonableFiles; }},
      {"file list = a list whose object raises", form(fileList), [&] { fileList = unclonable; }},
      {"file list = names", form(fileList), [&] { fileList = names; }},
      {"file list copyFrom a file list naming a long file", form(fileList), [&] { fileList.copyFrom(longNamed); }},
      {"id set = an id set whose object raises", form(idSet), [&] { idSet = unclonableIds; }},
      {"id-keyed = an id-keyed set whose object raises", form(byId), [&] { byId = unclonableById; }},
      {"id-keyed add, an object raising", form(byId), [&] { byId.add(unclonableById); }},
      {"name-keyed = a set whose object raises", form(byName), [&] { byName = unclonableByName; }},
      {"name-keyed = a set with a long key", form(byName), [&] { byName = longKeyed; }},
      {"name-keyed shared from a set with a long key", form(byName), [&] { byName.assignShared(longKeyed); }},
      {"name-keyed select of a long key", form(byName), [&] { byName.select(longKeyed, names); }},
  };
  expectEachLeavesItsTarget(rows);
}

}  // namespace
