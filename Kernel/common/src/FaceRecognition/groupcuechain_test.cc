// Group cues whose members name further files: one read of the first file
// opens every file of the chain once, however many members name it, and each
// member holds its own copy. The binary is linked with the platform's open
// wrapped (-Wl,--wrap=open) so that the test counts the opens of each file.
#include <fcntl.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/groupcue.h"

namespace {

// Opens of names under the counted folder, by the name's last part.
std::string countedDir;
std::map<std::string, int> opens;

}  // namespace

extern "C" {
int __real_open(const char* pathA, int flagsA, ...);

int __wrap_open(const char* pathA, int flagsA, ...) {
  mode_t mode = 0;
  if ((flagsA & O_CREAT) != 0 || (flagsA & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flagsA);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (!countedDir.empty() && strncmp(pathA, countedDir.c_str(), countedDir.size()) == 0) {
    const char* base = strrchr(pathA, '/');
    ++opens[base != nullptr ? base + 1 : pathA];
  }
  return __real_open(pathA, flagsA, mode);
}
}

namespace {

using fa_test::errorOf;

class GroupCueChain : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
  void TearDown() override {
    countedDir.clear();
    fa_test::ScratchDir::TearDown();
  }
  // Files f1 .. fN: each a group cue whose four members name the next file
  // ("./" names, taken in the naming file's folder); the last one's group
  // has no members.
  void writeChain(int filesA) {
    vfr_GroupCue last;
    std::string empty = fa_test::formOf(last);
    for (int i = 1; i <= filesA; ++i) {
      std::string form = empty;
      if (i < filesA) {
        std::string next = "\"./f" + std::to_string(i + 1) + ".txt\"\n";
        std::string members = "{\n" + next + next + next + next + "}";
        size_t at = form.find("size = 0");
        EXPECT_NE(std::string::npos, at) << form;
        if (at == std::string::npos) return;
        form.replace(at, strlen("size = 0"), members);
      }
      writeFile("f" + std::to_string(i) + ".txt", form);
    }
  }
};

// Groups in the tree, the group itself included; members must be groups.
int groupsIn(const vfr_GroupCue& groupA) {
  int n = 1;
  for (int32 i = 0; i < groupA.cueArrE.size(); ++i) {
    ebs_ObjectPtr member = groupA.cueArrE.objectPtr(i);
    if (member.isNull() || !member->isA(vfr_classIdOf(vfr_CID_GroupCue))) {
      ADD_FAILURE() << "member " << i << " is no group";
      continue;
    }
    n += groupsIn(static_cast<const vfr_GroupCue&>(*member));
  }
  return n;
}

// Eight files make 21,845 groups (1 + 4 + ... + 4^7): before, the last file
// was opened 16,384 times and the others 4^(i-1) times.
TEST_F(GroupCueChain, EachFileIsReadOncePerRead) {
  writeChain(8);
  struct Way {
    const char* name;
    std::function<ebs_ObjectPtr(const std::string&)> read;
  } ways[] = {
      {"ebs_Object::load",
       [](const std::string& f) {
         ebs_ObjectPtr group;
         group.adopt(new vfr_GroupCue());
         group->load(f.c_str());
         return group;
       }},
      {"file reference loaded on first use",
       [](const std::string& f) {
         ebs_ObjectFRPtr reference(f.c_str());
         return ebs_ObjectPtr(reference.object());
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    opens.clear();
    countedDir = dir;
    ebs_ObjectPtr group;
    EXPECT_EQ("(no error)", errorOf([&] { group = way.read(dir + "f1.txt"); }));
    countedDir.clear();
    std::map<std::string, int> once;
    for (int i = 1; i <= 8; ++i) once["f" + std::to_string(i) + ".txt"] = 1;
    EXPECT_EQ(once, opens);
    ASSERT_FALSE(group.isNull());
    ASSERT_TRUE(group->isA(vfr_classIdOf(vfr_CID_GroupCue)));
    const vfr_GroupCue& top = static_cast<const vfr_GroupCue&>(*group);
    EXPECT_EQ(21845, groupsIn(top));
    // Every member its own object, alike.
    ASSERT_EQ(4, top.cueArrE.size());
    for (int32 i = 1; i < 4; ++i) {
      EXPECT_NE(top.cueArrE.objectPtr(0).get(), top.cueArrE.objectPtr(i).get());
      EXPECT_TRUE(*top.cueArrE.objectPtr(0) == *top.cueArrE.objectPtr(i));
    }
  }
}

// The sixteen files a chain allows would make about 1.4 * 10^9 groups: the
// read is refused as a parse error before it builds them.
TEST_F(GroupCueChain, ChainTooLargeIsRefused) {
  writeChain(16);
  vfr_GroupCue group;
  std::string message = errorOf([&] { group.load((dir + "f1.txt").c_str()); });
  EXPECT_NE(std::string::npos, message.find("takes the read past 262144 file references")) << message;
}

}  // namespace
