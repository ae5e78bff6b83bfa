// Counted and typed pointers, object references and file references: counts
// and identity, checked access, stream forms, and file references resolved in
// a scratch ORN_PATH tree (folder-relative names, empty files, cycles, FIFOs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;

std::string textOf(const ebs_ObjectRef& refA, esm_IOType typeA = esm_IO_ASCII) {
  esm_OutMemStream out(typeA);
  refA.write(out);
  return bytesOf(out);
}

ebs_ObjectRef refFrom(const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  ebs_ObjectRef ref;
  ref.read(in);
  return ref;
}

class References : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_F(References, CountsFollowSharingAndCreation) {
  ebs_IntObj member(3);
  {
    ebs_ObjectPtr p(&member);  // a member keeps its creator's count
    EXPECT_EQ(2, member.refCount);
    p = &member;
    EXPECT_EQ(2, member.refCount);
  }
  EXPECT_EQ(1, member.refCount);

  ebs_ObjectPtr a;
  a.create(ebs_basicClassId(ebs_CID_IntObj));
  EXPECT_EQ(1, a->refCount);
  ebs_ObjectPtr b(a);
  EXPECT_EQ(2, a->refCount);
  b.release();
  EXPECT_EQ(1, a->refCount);
  EXPECT_EQ("ert_Error ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): 'ebs_ObjectRef' is not "
            "derived from ebs_Object",
            errorOf([&] { a.create(ebs_basicClassId(ebs_CID_ObjectRef)); }));
  EXPECT_EQ(ebs_CID_IntObj, static_cast<int32>(a->classId().number));  // unchanged

  // A failed load keeps the old object; a good one replaces it.
  std::string bad("\0\0\x1a\0\0\0\x01", 7);  // a tag and a short value
  esm_InMemStream badIn(bad.data(), static_cast<int64>(bad.size()), esm_IO_BINARY);
  ebs_Object* before = a.get();
  EXPECT_NE("(no error)", errorOf([&] { a.load(badIn); }));
  EXPECT_EQ(before, a.get());
  std::string good = "ebs_IntObj 42";
  esm_InMemStream goodIn(good.data(), static_cast<int64>(good.size()), esm_IO_ASCII);
  a.load(goodIn);
  EXPECT_EQ(42, static_cast<ebs_IntObj*>(a.get())->value);
  EXPECT_EQ(1, a->refCount);
}

TEST_F(References, CopiesCloneAndEqualityComparesObjects) {
  ebs_ObjectRef empty, other;
  EXPECT_TRUE(empty == other);
  ebs_ObjectRef full{ebs_IntObj(7)};
  EXPECT_FALSE(empty == full);
  EXPECT_FALSE(empty.operator==(static_cast<const ebs_Object&>(ebs_IntObj(7))));
  ebs_ObjectRef copy(full);
  EXPECT_NE(copy.get(), full.get());
  EXPECT_EQ(1, copy.get()->refCount);
  EXPECT_EQ(1, full.get()->refCount);
  EXPECT_TRUE(copy == full);
  full = full;  // a fresh copy of itself
  EXPECT_TRUE(copy == full);
  copy = empty;
  EXPECT_TRUE(copy.isNull());

  ebs_ObjectPtr shared;
  shared.create(ebs_basicClassId(ebs_CID_IntObj));
  ebs_ObjectRef sharing;
  sharing = shared;
  EXPECT_EQ(shared.get(), sharing.get());
  EXPECT_EQ(2, shared->refCount);

  const ebs_ObjectRef& constFull = full;
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cidA = ebs_FloatObj no object is "
            "referenced",
            errorOf([&] { empty.object(ebs_basicClassId(ebs_CID_FloatObj)); }));
  EXPECT_EQ("ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cannot cast "
            "'ebs_IntObj&' to 'ebs_FloatObj&'",
            errorOf([&] { constFull.object(ebs_basicClassId(ebs_CID_FloatObj)); }));
  EXPECT_EQ(full.get(), &full.object(ebs_basicClassId(ebs_CID_Object)));
}

TEST_F(References, StreamForms) {
  ebs_ObjectRef empty;
  EXPECT_EQ("ebs_ObjectRef to NULL ", textOf(empty));
  EXPECT_TRUE(refFrom(textOf(empty)).isNull());
  std::string binary = textOf(empty, esm_IO_BINARY);
  EXPECT_EQ(std::string("\0\0\x17\0\0\0\0", 7), binary);
  EXPECT_TRUE(refFrom(binary, esm_IO_BINARY).isNull());

  ebs_ObjectRef full{ebs_IntObj(-5)};
  EXPECT_EQ("ebs_ObjectRef to ebs_IntObj -5 ", textOf(full));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ebs_ObjectRef back = refFrom(textOf(full, type), type);
    EXPECT_TRUE(back == full);
  }
  // Bare objects and a lone NULL read too; a full reference read as NULL
  // empties.
  EXPECT_EQ(-9, static_cast<ebs_IntObj*>(refFrom("  ebs_IntObj -9").get())->value);
  EXPECT_TRUE(refFrom("# note\nNULL").isNull());

  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"nonsense\x01 here", "ebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA ):\nCould not detect class ID.\n"
                            "Unknown data format.\n...reading:\nnonsense\\x01 here"},
      {"ebs_ObjectRef from NULL", "expected 'to'"},
      {"ebs_ObjectRef to ebs_ObjectRef to ebs_ObjectRef", "ebs_ObjectRef"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error = errorOf([&] { refFrom(row.text); });
    EXPECT_NE(std::string::npos, error.find(row.error)) << error;
  }

  // A reference form read over the bytes of the object held before, by a
  // reference and by a file reference.
  ebs_StringObj form;
  form.value = ebs_String(textOf(ebs_ObjectRef{ebs_IntObj(4)}).c_str());
  ebs_ObjectRef own{form};
  const ebs_String& bytes = static_cast<ebs_StringObj*>(own.get())->value;
  esm_InMemStream in(bytes.cStr(), bytes.length, esm_IO_ASCII);
  own.read(in);
  EXPECT_EQ(4, static_cast<ebs_IntObj*>(own.get())->value);
  ebs_ObjectFRef file;
  file = ebs_ObjectRef{ebs_IntObj(5)};
  esm_OutMemStream fileForm(esm_IO_ASCII);
  file.write(fileForm);
  file = ebs_ObjectRef{ebs_StringObj(ebs_String(fa_test::bytesOf(fileForm).c_str()))};
  const ebs_String& fileBytes = static_cast<ebs_StringObj*>(file.ptr().object())->value;
  esm_InMemStream fileIn(fileBytes.cStr(), fileBytes.length, esm_IO_ASCII);
  file.read(fileIn);
  EXPECT_EQ(5, static_cast<ebs_IntObj*>(file.ptr().object())->value);
}

// A reference in use keeps its object through a refused form: the
// reference's own tag read, then a cut or a wrong word. Emptied first, such
// a form lost the object held; only a form read whole replaces it ("NULL"
// empties).
TEST_F(References, ARefusedFormKeepsTheObjectHeld) {
  const ebs_ObjectRef full{ebs_IntObj(-5)};
  const std::string binary = textOf(ebs_ObjectRef{ebs_IntObj(12345)}, esm_IO_BINARY);
  struct Row {
    std::string form;
    esm_IOType type;
  } rows[] = {{"ebs_ObjectRef from NULL", esm_IO_ASCII},
              {"ebs_ObjectRef to", esm_IO_ASCII},
              {"ebs_ObjectRef to ebs_IntObj", esm_IO_ASCII},
              {"ebs_ObjectRef to ebs_Nothing 3", esm_IO_ASCII},
              {binary.substr(0, 6), esm_IO_BINARY},
              {binary.substr(0, binary.size() - 2), esm_IO_BINARY}};
  for (const Row& row : rows) {
    ebs_ObjectRef ref(full);
    EXPECT_NE("", errorOf([&] {
      esm_InMemStream in(row.form.data(), static_cast<int64>(row.form.size()), row.type);
      ref.read(in);
    })) << row.form;
    EXPECT_EQ(textOf(full), textOf(ref)) << row.form;
  }
  ebs_ObjectRef ref(full);
  esm_InMemStream in("ebs_ObjectRef to NULL", 21, esm_IO_ASCII);
  ref.read(in);
  EXPECT_TRUE(ref.isNull());
}

class FileReferences : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
  void SetUp() override {
    fa_test::ScratchDir::SetUp();
    const char* old = getenv("ORN_PATH");
    oldPath = old != nullptr ? old : "";
    hadPath = old != nullptr;
    mkdir((dir + "sub").c_str(), 0700);
    setenv("ORN_PATH", (dir + "sub").c_str(), 1);
  }
  void TearDown() override {
    if (hadPath) {
      setenv("ORN_PATH", oldPath.c_str(), 1);
    } else {
      unsetenv("ORN_PATH");
    }
    fa_test::ScratchDir::TearDown();
  }
  ebs_ObjectRef readFile(const std::string& nameA) {
    ebs_ObjectRef ref;
    ref.load((dir + nameA).c_str());
    return ref;
  }
  std::string oldPath;
  bool hadPath = false;
};

TEST_F(FileReferences, QuotedNamesResolveAgainstFolderOrSearchPath) {
  writeFile("sub/seven.txt", "ebs_IntObj 7");
  writeFile("local.txt", "ebs_IntObj 8");
  writeFile("top.txt", "\"seven.txt\"");            // along ORN_PATH
  writeFile("rel.txt", "\"./local.txt\"");          // beside the file read
  writeFile("nested.txt", "\"./top.txt\"");
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(readFile("top.txt").get())->value);
  EXPECT_EQ(8, static_cast<ebs_IntObj*>(readFile("rel.txt").get())->value);
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(readFile("nested.txt").get())->value);
  // From memory "./" has no folder: the search path, then the name itself.
  EXPECT_NE(std::string::npos, errorOf([] { refFrom("\"./local.txt\""); }).find("File not found"));

  ebs_ObjectFRPtr byPath("seven.txt");
  EXPECT_TRUE(byPath.exists());
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(byPath.object())->value);
  ebs_ObjectFRPtr slashes((dir + "sub\\seven.txt").c_str());
  EXPECT_EQ(dir + "sub/seven.txt", slashes.fileName().cStr());
  EXPECT_FALSE(ebs_ObjectFRPtr("absent.txt").exists());
}

TEST_F(FileReferences, EmptyFilesCyclesAndSpecialFiles) {
  writeFile("empty.txt", "");
  writeFile("to_empty.txt", "\"./empty.txt\"");
  // A quoted name reads its file as load does: an empty one holds no form.
  const std::string noClass = "Could not detect class ID.\nUnknown data format.\n...reading:\n";
  EXPECT_NE(std::string::npos, errorOf([&] { readFile("empty.txt"); }).find(noClass));
  EXPECT_NE(std::string::npos, errorOf([&] { readFile("to_empty.txt"); }).find(noClass));
  ebs_ObjectPtr p;
  p.create(ebs_basicClassId(ebs_CID_IntObj));
  p.load((dir + "empty.txt").c_str());
  EXPECT_TRUE(p.isNull());
  ebs_ObjectFRPtr nothing;
  nothing.load();  // no name, no object: nothing opened
  EXPECT_EQ(nullptr, nothing.object());

  writeFile("a.txt", "\"./b.txt\"");
  writeFile("b.txt", "\"./a.txt\"");
  EXPECT_NE(std::string::npos, errorOf([&] { readFile("a.txt"); }).find("refers back to a file that is being read"));
  for (int i = 0; i < 20; ++i) {
    writeFile("chain" + std::to_string(i) + ".txt", "\"./chain" + std::to_string(i + 1) + ".txt\"");
  }
  writeFile("chain20.txt", "ebs_IntObj 1");
  EXPECT_NE(std::string::npos, errorOf([&] { readFile("chain0.txt"); }).find("lies more than 16 files deep"));

  ASSERT_EQ(0, mkfifo((dir + "fifo.txt").c_str(), 0600));
  writeFile("to_fifo.txt", "\"./fifo.txt\"");
  EXPECT_NE(std::string::npos, errorOf([&] { readFile("to_fifo.txt"); }).find("does not name a regular file"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { ebs_ObjectFRPtr((dir + "fifo.txt").c_str()).classId(); }).find("regular file"));
}

// Collectivating a file pointer, comparing two whose objects are file lists,
// or copying such a list, loaded each file the object names, and those files' names, with
// nothing to stop a cycle: a list file naming itself, or two naming each
// other, recursed until the stack ran out. The rows run in a child, where
// the overflow ends it.
TEST_F(FileReferences, FollowingNamesThatLeadBackIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  writeFile("self.lst", dir + "self.lst\n");
  writeFile("self2.lst", dir + "self2.lst\n");
  writeFile("one.lst", dir + "two.lst\n");
  writeFile("two.lst", dir + "one.lst\n");
  writeFile("x.txt", "ebs_IntObj 1");
  writeFile("a.lst", dir + "x.txt\n");
  writeFile("b.lst", dir + "a.lst\n");
  writeFile("first.lst", dir + "a.lst\n");
  writeFile("second.lst", dir + "b.lst\n");
  auto refused = [](const std::function<void()>& followA) {
    return errorOf(followA).find("refers back to a file that is being") != std::string::npos;
  };
  auto pointer = [this](const char* nameA) { return ebs_ObjectFRPtr((dir + nameA).c_str()); };
  // Each child writes its own copy of the files, and exits before its
  // tear-down: it removes them itself.
  auto cleaned = [this](bool heldA) {
    TearDown();
    return heldA;
  };
  fa_test::expectEachHoldsInChild(
      {{"collectivate, a list naming itself",
        [&] { return cleaned(refused([&] { pointer("self.lst").collectivate(); })); }},
       {"collectivate, two lists naming each other",
        [&] { return cleaned(refused([&] { pointer("one.lst").collectivate(); })); }},
       {"equality, lists naming themselves",
        [&] { return cleaned(refused([&] { (void)(pointer("self.lst") == pointer("self2.lst")); })); }},
       {"copy, a list naming itself",
        [&] { return cleaned(refused([&] { ebs_ObjectFList().copy(*pointer("self.lst").object()); })); }},
       // Not a cycle: a list of one file compared with a list of another that
       // names the first.
       {"equality, a list naming another's file",
        [&] { return cleaned(!(pointer("first.lst") == pointer("second.lst"))); }}});
}

// Two rings of lists, of 223 and 227 files, each naming the next: compared,
// the pair of files met first comes back only after 223 * 227 levels, so
// the comparison ran on (checking each pair against all before it) until
// the stack ran out; now it is refused past the chain's 16 files.
TEST_F(FileReferences, FollowingPairsOfNamesIsBoundedInDepth) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto ring = [this](const std::string& stemA, int nA) {
    for (int i = 0; i < nA; ++i) {
      writeFile(stemA + std::to_string(i) + ".lst", dir + stemA + std::to_string((i + 1) % nA) + ".lst\n");
    }
  };
  ring("a", 223);
  ring("b", 227);
  auto pointer = [this](const char* nameA) { return ebs_ObjectFRPtr((dir + nameA).c_str()); };
  // The child writes its own copy of the 450 files, and exits before its
  // tear-down: it removes them itself.
  fa_test::expectEachHoldsInChild({{"equality, rings of 223 and 227 lists", [&] {
                                      const bool held = errorOf([&] { (void)(pointer("a0.lst") == pointer("b0.lst")); })
                                                            .find("lies more than 16 files deep") != std::string::npos;
                                      TearDown();
                                      return held;
                                    }}});
}

// One file named many times in one read is read once and copied for every
// later name: up to 262,144 copies, whatever the file's length. The copies
// of one read are bounded at 256 MiB, each counted at the length of the
// files its first read took (copies made inside it included). The files are
// padded past their object, so the rows build no 256 MiB.
TEST_F(FileReferences, CopiesOfOneReadAreBoundedInBytes) {
  const off_t kQuarter = off_t(1) << 26;  // a quarter of the bound
  writeFile("big.txt", "ebs_IntObj 7\n");
  ASSERT_EQ(0, truncate((dir + "big.txt").c_str(), kQuarter + 1));
  auto naming = [](int nA, const char* fileA) {
    std::string text = "ebs_ObjectList\n";
    for (int i = 0; i < nA; ++i) text += std::string("\"./") + fileA + "\"\n";
    return text + "end_of_list\n";
  };
  writeFile("four.txt", naming(4, "big.txt"));
  writeFile("five.txt", naming(5, "big.txt"));
  // Named twice: its own read copies big.txt once, so each copy of it
  // counts two quarters and more.
  writeFile("pair.txt", naming(2, "big.txt"));
  writeFile("pairs.txt", naming(3, "pair.txt"));
  const std::string refused = "takes the read past 268435456 bytes of copies";
  struct Row {
    const char* file;
    bool refused;
  } rows[] = {{"four.txt", false}, {"five.txt", true}, {"pairs.txt", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string error = errorOf([&] { readFile(row.file); });
    if (row.refused) {
      EXPECT_NE(std::string::npos, error.find(refused)) << error;
    } else {
      EXPECT_EQ("(no error)", error);
    }
  }
  ebs_ObjectRef four = readFile("four.txt");
  ASSERT_FALSE(four.isNull());
  EXPECT_EQ(4, static_cast<const ebs_ObjectList&>(*four.get()).size());
}

TEST_F(FileReferences, ClassWithoutLoadingSearchesThePathOnly) {
  // Loading resolves "./" against the directory; the class is peeked from the
  // name found along ORN_PATH.
  writeFile("there.dat", "ebs_FloatObj 1");
  writeFile("sub/there.dat", "ebs_IntObj 2");
  ebs_ObjectFRPtr dotted("./there.dat");
  dotted.directory(dir.substr(0, dir.size() - 1).c_str());
  EXPECT_STREQ("ebs_IntObj", dotted.classId().name);
  ASSERT_NE(nullptr, dotted.object());
  EXPECT_STREQ("ebs_FloatObj", dotted.object()->classId().name);
}

TEST_F(FileReferences, UnknownTextFormatQuotesTheLineAsItStands) {
  writeFile("odd.dat", "odd\x01 line\r\nnext");
  EXPECT_EQ("ert_Error esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: Could not detect format of ascii "
            "file '" + dir + "odd.dat'\nCurrent line read:\nodd\x01 line\r",
            errorOf([&] { ebs_ObjectFRPtr((dir + "odd.dat").c_str()).load(); }));
}

TEST_F(FileReferences, ClassWithoutLoadingAndEquality) {
  // Table extensions answer without opening (these files do not exist).
  EXPECT_STREQ("eim_ByteImage", ebs_ObjectFRPtr("x.PGM").classId().name);
  EXPECT_STREQ("ebs_ObjectFList", ebs_ObjectFRPtr("x.lst").classId().name);
  writeFile("sub/obj.dat", "ebs_FloatObj 0.5");
  EXPECT_EQ(static_cast<uint32>(ebs_CID_FloatObj), ebs_ObjectFRPtr("obj.dat").classId().number);
  mkdir((dir + "sub/dotted.dir").c_str(), 0700);
  writeFile("sub/dotted.dir/noext", "ebs_FloatObj 1");
  ebs_ObjectFRPtr dotted("dotted.dir/noext");  // the folder's dot gives no table extension
  ASSERT_NE(nullptr, dotted.object());
  EXPECT_EQ(static_cast<uint32>(ebs_CID_FloatObj), dotted.object()->classId().number);
  EXPECT_NE("(no error)", errorOf([&] { ebs_ObjectFRPtr("x.png").load(); }));            // images not registered

  EXPECT_TRUE(ebs_ObjectFRPtr("same.dat") == ebs_ObjectFRPtr("same.dat"));  // nothing loaded
  EXPECT_TRUE(ebs_ObjectFRPtr() == ebs_ObjectFRPtr());
  ebs_IntObj one(1);
  EXPECT_FALSE(ebs_ObjectFRPtr(&one, nullptr) == ebs_ObjectFRPtr());
  writeFile("sub/copy.dat", "ebs_FloatObj 0.5");
  EXPECT_TRUE(ebs_ObjectFRPtr("obj.dat") == ebs_ObjectFRPtr("copy.dat"));
}

TEST_F(FileReferences, FileReferenceForms) {
  ebs_ObjectFRef empty;
  esm_OutMemStream text(esm_IO_ASCII);
  empty.write(text);
  EXPECT_EQ("ebs_ObjectFRef to NULL ", bytesOf(text));
  esm_OutMemStream binary(esm_IO_BINARY);
  empty.write(binary);
  EXPECT_EQ(std::string("\0\0\x18\0\0\0\0", 7), bytesOf(binary));

  writeFile("sub/n.txt", "ebs_IntObj 11");
  ebs_ObjectFRef named("n.txt");
  EXPECT_EQ(11, static_cast<const ebs_IntObj&>(named.object(ebs_basicClassId(ebs_CID_Object))).value);
  esm_OutMemStream namedText(esm_IO_ASCII);
  named.write(namedText);
  EXPECT_EQ("ebs_ObjectFRef to \"n.txt\"", bytesOf(namedText));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ObjectFRef::object( const ebs_ClassId& cidA ): cannot cast 'ebs_IntObj&' to "
            "'ebs_FloatObj&'",
            errorOf([&] { named.object(ebs_basicClassId(ebs_CID_FloatObj)); }));

  ebs_ObjectFRef held{ebs_IntObj(4)};
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    for (ebs_ObjectFRef* ref : {&held, &named, &empty}) {
      esm_OutMemStream out(type);
      ref->write(out);
      std::string bytes = bytesOf(out);
      esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), type);
      ebs_ObjectFRef back;
      back.read(in);
      EXPECT_TRUE(back.ptr() == ref->ptr());
      // Read through a reference too: a written file reference gives its object.
      esm_InMemStream again(bytes.data(), static_cast<int64>(bytes.size()), type);
      ebs_ObjectRef asRef;
      asRef.read(again);
      EXPECT_EQ(ref == &empty, asRef.isNull());
    }
  }

  writeFile("rel.txt", "\"./x.txt\"");
  ebs_ObjectFRef relative;
  relative.load((dir + "rel.txt").c_str());
  EXPECT_EQ("./x.txt", std::string(relative.ptr().fileName().cStr()));
  EXPECT_EQ(dir.substr(0, dir.size() - 1), relative.ptr().directory().cStr());
  EXPECT_NE(std::string::npos, errorOf([] {
                                 std::string bytes = "\x7f\x01 junk";
                                 esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
                                 ebs_ObjectFRef r;
                                 r.read(in);
                               }).find("unknown file format\n...reading:\n\\x7F\\x01 junk"));
}

// Every way of naming a file stores '/' for '\\' and reads nothing (the file
// does not exist, so a load would raise); only fileName( const char* ) loads.
TEST_F(FileReferences, NameSettersStoreSlashesWithoutLoading) {
  struct Row {
    const char* how;
    std::function<void(ebs_ObjectFRPtr&)> name;
  } rows[] = {
      {"string setter", [](ebs_ObjectFRPtr& pA) { pA.fileName(ert_String("models\\a.dat")); }},
      {"library string", [](ebs_ObjectFRPtr& pA) { pA.fileName(ebs_String("models\\a.dat")); }},
      {"name only", [](ebs_ObjectFRPtr& pA) { pA.setFileName("models\\a.dat"); }},
      {"construction", [](ebs_ObjectFRPtr& pA) { pA = ebs_ObjectFRPtr("models\\a.dat"); }},
      {"file reference", [](ebs_ObjectFRPtr& pA) { pA = ebs_ObjectFRef("models\\a.dat").ptr(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    ebs_ObjectFRPtr ptr;
    EXPECT_EQ("(no error)", errorOf([&] { row.name(ptr); }));
    EXPECT_STREQ("models/a.dat", ptr.fileName().cStr());
    EXPECT_FALSE(ptr.loaded());
  }
  ebs_ObjectFRPtr loading;
  EXPECT_NE(std::string::npos, errorOf([&] { loading.fileName("models\\a.dat"); }).find("models/a.dat"));
  EXPECT_STREQ("models/a.dat", loading.fileName().cStr());
}

TEST_F(FileReferences, PointerReadForms) {
  struct Row {
    std::string bytes;
    esm_IOType type;
    const char* name;
    int32 value;
  } rows[] = {
      {"file =   models\\x.txt\r\nrest", esm_IO_ASCII, "models/x.txt", 0},
      {"\n# comment\n data: ebs_IntObj 3", esm_IO_ASCII, "", 3},
      {"ebs_IntObj 4", esm_IO_ASCII, "", 4},
      {std::string("\0a.b\n", 5), esm_IO_BINARY, "a.b", 0},
      {std::string("\x02\0\0\x1a\0\0\0\x05\0\0\0", 11), esm_IO_BINARY, "", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    ebs_ObjectFRPtr ptr(in);
    EXPECT_STREQ(row.name, ptr.fileName().cStr());
    EXPECT_EQ(row.value != 0, ptr.loaded());
    if (row.value != 0) {
      EXPECT_EQ(row.value, static_cast<ebs_IntObj*>(ptr.get())->value);
    }
  }
  // A name read over the bytes of the object it drops.
  esm_OutMemStream held(esm_IO_ASCII);
  ebs_StringObj(ebs_String("x.dat")).write(held);
  const std::string heldForm = bytesOf(held);
  esm_InMemStream heldIn(heldForm.data(), static_cast<int64>(heldForm.size()), esm_IO_ASCII);
  ebs_ObjectFRPtr dropped(heldIn);
  ASSERT_TRUE(dropped.loaded());
  const ebs_String& heldName = static_cast<ebs_StringObj*>(dropped.get())->value;
  esm_InMemStream nameIn(heldName.cStr(), heldName.length, esm_IO_ASCII);
  dropped.readFileName(nameIn);
  EXPECT_STREQ("x.dat", dropped.fileName().cStr());
  ebs_ObjectFRPtr named("a.dat");
  esm_OutMemStream out(esm_IO_ASCII);
  named.writeFileName(out);
  EXPECT_EQ("a.dat\n", bytesOf(out));
  ebs_ObjectFRPtr bad("a\nb");
  EXPECT_NE("(no error)", errorOf([&] { bad.writeFileName(out); }));
  // The text reader skips the blanks and tabs before a name: a name that
  // begins with one was written, and read back as another file.
  for (const char* name : {" a.dat", "\ta.dat"}) {
    SCOPED_TRACE(name);
    ebs_ObjectFRPtr blank(name);
    esm_OutMemStream text(esm_IO_ASCII);
    EXPECT_TRUE(fa_test::contains(errorOf([&] { blank.writeFileName(text); }), "begins with a blank"));
    esm_OutMemStream binary(esm_IO_BINARY);
    blank.writeFileName(binary);
    const std::string bytes = bytesOf(binary);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
    ebs_ObjectFRPtr back;
    back.read(in);
    EXPECT_STREQ(name, back.fileName().cStr());
  }
}

// Naming a file loads it at once; a load that failed kept the new name with
// the object of the file named before, which the next need then served as
// the new file's object. Now the name is kept without an object, and the
// next need tries the file again.
TEST_F(FileReferences, ANameWhoseLoadFailsHoldsNoObject) {
  writeFile("seven.txt", "ebs_IntObj 7");
  writeFile("bad.txt", "ebs_IntObj x");
  auto byName = [](ebs_ObjectFRPtr& pA, const std::string& nameA) { pA.fileName(nameA.c_str()); };
  auto byLoad = [](ebs_ObjectFRPtr& pA, const std::string& nameA) { pA.load(nameA.c_str()); };
  struct Row {
    const char* how;
    const char* file;
    std::function<void(ebs_ObjectFRPtr&, const std::string&)> name;
  } rows[] = {
      {"fileName, a missing file", "missing.txt", byName},
      {"fileName, a damaged file", "bad.txt", byName},
      {"load, a missing file", "missing.txt", byLoad},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.how);
    ebs_ObjectFRPtr ptr((dir + "seven.txt").c_str());
    ASSERT_NE(nullptr, ptr.object());
    EXPECT_NE("(no error)", errorOf([&] { row.name(ptr, dir + row.file); }));
    EXPECT_EQ(dir + row.file, ptr.fileName().cStr());
    EXPECT_FALSE(ptr.loaded());
    EXPECT_NE("(no error)", errorOf([&] { ptr.object(); }));
  }
  // Named again after the file it holds, a failed reload keeps the object.
  ebs_ObjectFRPtr same((dir + "seven.txt").c_str());
  ASSERT_NE(nullptr, same.object());
  writeFile("seven.txt", "ebs_IntObj x");
  EXPECT_NE("(no error)", errorOf([&] { same.fileName((dir + "seven.txt").c_str()); }));
  ASSERT_TRUE(same.loaded());
  EXPECT_EQ(7, static_cast<ebs_IntObj*>(same.get())->value);
}

// File names read from a stream that cannot be the names they were written
// as: a binary pointer name cut before its line feed, and any read name that
// holds a zero byte (opened, it was cut there). Each was read without an
// error as another file; each is now the stream's parse error.
TEST_F(FileReferences, NamesCutOrHoldingAZeroAreRefused) {
  using namespace std::string_literals;
  auto pointer = [](esm_InStream& inA) { ebs_ObjectFRPtr ptr(inA); };
  auto reference = [](esm_InStream& inA) { ebs_ObjectFRef().read(inA); };
  auto fileList = [](esm_InStream& inA) { ebs_ObjectFList().read(inA); };
  auto objectRef = [](esm_InStream& inA) { ebs_ObjectRef().read(inA); };
  struct Row {
    const char* name;
    std::string bytes;
    esm_IOType type;
    std::function<void(esm_InStream&)> read;
    const char* error;
  } rows[] = {
      {"binary pointer name cut", "\0a.b"s, esm_IO_BINARY, pointer, "expected '\n'"},
      {"binary pointer name", "\0a\0b\n"s, esm_IO_BINARY, pointer, "holds a zero byte"},
      {"text pointer name", "file = a\0b\n"s, esm_IO_ASCII, pointer, "holds a zero byte"},
      {"bare quoted name", "\"a\0b\""s, esm_IO_ASCII, reference, "holds a zero byte"},
      {"reference name", "ebs_ObjectFRef to \"a\0b\""s, esm_IO_ASCII, reference, "holds a zero byte"},
      {"list load name", "ebs_ObjectFList load \"a\0b\""s, esm_IO_ASCII, fileList,
       "holds a zero byte"},
      {"plain list of names", "a.dat\nb\0c\n"s, esm_IO_ASCII, fileList, "holds a zero byte"},
      {"object reference's quoted name", "\"a\0b\""s, esm_IO_ASCII, objectRef, "holds a zero byte"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    esm_InMemStream in(row.bytes.data(), static_cast<int64>(row.bytes.size()), row.type);
    const std::string error = errorOf([&] { row.read(in); });
    EXPECT_TRUE(fa_test::contains(error, row.error)) << error;
  }
}

}  // namespace
