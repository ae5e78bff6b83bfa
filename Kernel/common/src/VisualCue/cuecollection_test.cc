/*
 * Checks how collections average over their members, which objects a collection pointer accepts,
 * and how cue arrays pack into nested words and read back. The averaging tests use members with
 * fixed answers, so the expected means can be worked out by hand; the packing tests use real
 * compact cues, because import creates members from their stored class ids. Refusal tests look at
 * the state after the exception as well as its text, since an import can fail before or after the
 * array has been resized.
 */
#include "Kernel/common/src/VisualCue/cuecollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::cueArr;
using evc_test::err;
using evc_test::errorOf;
using evc_test::Words;

class CueCollections : public evc_test::VisualCueTest {};

// A member whose similarity and displacement are fixed, counting its calls.
class FixedCue : public evc_Cue {
 public:
  FixedCue(float simA, float dxA, float dyA) : simValue(simA), dx(dxA), dy(dyA) {}
  using evc_Cue::sim;
  float sim(const evc_Cue&) const override {
    ++calls;
    return simValue;
  }
  float disp(const evc_Cue&, ets_Float2DVec& vecA) const override {
    ++calls;
    vecA = ets_Float2DVec(dx, dy);
    return simValue;
  }
  float simValue, dx, dy;
  // Mutable because sim and disp are const. The count is copied with the cue, so a test must read
  // it from the member inside the collection, not from the cue it was built from.
  mutable int calls = 0;
};

class FixedCollection : public evc_CueCollection {
 public:
  explicit FixedCollection(std::vector<FixedCue> cuesA) : cues(std::move(cuesA)) {}
  ebs_Object& operator=(const ebs_Object&) override { return *this; }
  int32 size() const override { return static_cast<int32>(cues.size()); }
  // There is no range check here: callers must stay below size(), which the base class does by
  // looping over the common length. The reference is valid as long as the vector is not changed.
  const evc_Cue& cue(int32 indexA) const override { return cues[static_cast<size_t>(indexA)]; }
  std::vector<FixedCue> cues;
};

TEST_F(CueCollections, MeansOverTheCommonLength) {
  FixedCollection three({{0.2f, 1, 2}, {0.6f, 3, 4}, {0.4f, 0, 0}});
  FixedCollection five({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  FixedCollection empty({});
  FixedCue single(0.5f, 0, 0);
  // Only the first three members of the longer partner take part: (0.2 + 0.6 + 0.4) / 3 = 0.4.
  EXPECT_FLOAT_EQ(three.sim(five), 0.4f);
  // A single cue is the partner of each member in turn, so the divisor is still 3.
  EXPECT_FLOAT_EQ(three.sim(single), 0.4f);
  // With no common member the result is 0, without a division by zero.
  EXPECT_EQ(three.sim(empty), 0.0f);
  EXPECT_EQ(empty.sim(three), 0.0f);
  FixedCollection two({{0.2f, 1, 2}, {0.6f, 3, 4}});
  // The start value 9, 9 shows that disp overwrites the vector instead of adding to it: x becomes
  // (1 + 3) / 2 = 2 and y (2 + 4) / 2 = 3.
  ets_Float2DVec vec(9, 9);
  EXPECT_FLOAT_EQ(two.disp(five, vec), 0.4f);
  EXPECT_EQ(vec.x, 2.0f);
  EXPECT_EQ(vec.y, 3.0f);
  vec = ets_Float2DVec(9, 9);
  // Even without members the vector is reset to zero, so no stale displacement is left for the
  // caller.
  EXPECT_EQ(empty.disp(five, vec), 0.0f);
  EXPECT_EQ(vec.x, 0.0f);
  EXPECT_TRUE(empty.trafo(1).isNull());
  ets_Float2DVecArr disps;
  ebs_FloatArr sims;
  // The output arrays take the size of the collection called, here 2; the longer partner's other
  // members are ignored.
  two.dispArr(five, disps, sims);
  ASSERT_EQ(sims.size(), 2);
  EXPECT_EQ(sims[1], 0.6f);
  EXPECT_EQ(disps[1].y, 4.0f);
  // A partner shorter than this collection is refused before any member.
  int before = two.cues[0].calls;
  EXPECT_NE(errorOf([&] { five.dispArr(two, disps, sims); }), "(no error)");
  EXPECT_EQ(two.cues[0].calls, before);
}

TEST_F(CueCollections, PointerRefusesOtherClasses) {
  evc_CueCollectionPtr ptr;
  ptr.create(evc_classIdOf(evc_CID_CueArr));
  ASSERT_FALSE(ptr.isNull());
  EXPECT_EQ(ptr->size(), 0);
  evc_CueCollection* held = ptr.get();
  // A float cue is a cue but no collection, so the narrower family check refuses it before
  // anything is created.
  EXPECT_EQ(errorOf([&] { ptr.create(evc_classIdOf(evc_CID_FloatCue)); }),
            err("evc_CueCollectionPtr& evc_CueCollectionPtr::create( const ebs_ClassId& classIdA ): classIdA "
                "'evc_FloatCue' is not a cue collection"));
  ebs_ObjectPtr floatCue;
  floatCue.create(evc_classIdOf(evc_CID_FloatCue));
  EXPECT_EQ(errorOf([&] { ptr = floatCue; }),
            err("evc_CueCollectionPtr& evc_CueCollectionPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
                "assign pointer to 'evc_FloatCue'"));
  EXPECT_EQ(ptr.get(), held);
  // A stored object is checked as an assigned one.
  const std::string stored = evc_test::formOf(evc_FloatCue());
  esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_ASCII);
  // load reads into a separate pointer and then assigns, which is why the text names operator= and
  // the held collection survives.
  EXPECT_EQ(errorOf([&] { ptr.load(in); }),
            err("evc_CueCollectionPtr& evc_CueCollectionPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
                "assign pointer to 'evc_FloatCue'"));
  EXPECT_EQ(ptr.get(), held);
  const std::string arr = evc_test::formOf(evc_CueArr());
  esm_InMemStream arrIn(arr.data(), static_cast<int64>(arr.size()), esm_IO_ASCII);
  ptr.load(arrIn);
  EXPECT_EQ(ptr->classId().number, static_cast<uint32>(evc_CID_CueArr));
  ptr = ebs_ObjectPtr();
  EXPECT_TRUE(ptr.isNull());
}

// Builds a compact cue from countA evenly spaced values; 4 gives -1.5, -0.5, 0.5, 1.5. With 0 the
// loop is skipped and the cue is empty, yet it still packs its fixed words.
evc_CompactCue compact(int32 countA) {
  evc_FloatCue f;
  f.vecE.size(countA);
  for (int32 i = 0; i < countA; ++i) f.vecE[i] = static_cast<float>(i) - 1.5f;
  evc_CompactCue c;
  c.create(f, 16);
  return c;
}

TEST_F(CueCollections, CueArrPacksAndUnpacks) {
  evc_CueArr empty;
  Words words(4);
  EXPECT_EQ(empty.exportArr(words.data(), 4), 4);
  // Word 0 is 4 words * 4 bytes = 16, word 2 the member count. Word 3 is the complement of 16 +
  // 0x15007 = 0x15017, which makes the four words sum to 0xFFFFFFFF.
  EXPECT_EQ(words, (Words{16, 0x15007, 0, 0xFFFEAFE8u}));
  evc_CueArr arr;
  arr.cueArrE.pushBack(compact(0));   // 11 words
  arr.cueArrE.pushBack(compact(4));   // 13 words
  // 4 header words + 11 + 13 = 28.
  ASSERT_EQ(arr.exportArrSize(), 28);
  Words packed(28);
  EXPECT_EQ(errorOf([&] { arr.exportArr(packed.data(), 27); }),
            err("int32 evc_CueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small"));
  // The size is tested before the first write, so a refused buffer is untouched.
  EXPECT_EQ(packed[0], 0u);
  EXPECT_EQ(arr.exportArr(packed.data(), 28), 28);
  EXPECT_TRUE(evc_checksumOk(packed.data(), 28));
  EXPECT_EQ(evc_cueCount(packed.data(), 28), 2);
  evc_CueArr back;
  back.create(evc_classIdOf(evc_CID_CompactCue));
  // Five elements are present beforehand, so the import has to replace them and shrink the array
  // to the stored count of 2.
  back.cueArrE.size(5);
  back.create(evc_classIdOf(evc_CID_CompactCue));
  EXPECT_EQ(back.importArr(packed.data(), 28), 28);
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(static_cast<const evc_CompactCue&>(back.cue(1)).sizeE, 4);
  // Nested arrays round-trip too.
  evc_CueArr outer;
  outer.cueArrE.pushBack(arr);
  Words nested(static_cast<size_t>(outer.exportArrSize()));
  outer.exportArr(nested.data(), static_cast<int32>(nested.size()));
  // The outer array has one member, yet the count is 2: evc_cueCount counts the cues inside nested
  // arrays.
  EXPECT_EQ(evc_cueCount(nested.data(), static_cast<int32>(nested.size())), 2);
  evc_CueArr outerBack;
  outerBack.importArr(nested.data(), static_cast<int32>(nested.size()));
  EXPECT_EQ(static_cast<const evc_CueArr&>(outerBack.cue(0)).size(), 2);
  // Nesting at the readers' bound is written and reads back; one level
  // more is refused by the writer rather than written and then refused.
  evc_CueArr deep;
  deep.cueArrE.pushBack(compact(0));
  // The array around the compact cue is level 1 and the loop adds 15 more, which gives 16 levels
  // and 16 * 4 + 11 = 75 words.
  for (int i = 1; i < 16; ++i) {
    evc_CueArr wrap;
    wrap.cueArrE.pushBack(deep);
    deep = wrap;
  }
  Words deepWords(static_cast<size_t>(deep.exportArrSize()));
  ASSERT_EQ(deep.exportArr(deepWords.data(), static_cast<int32>(deepWords.size())), 75);
  EXPECT_EQ(evc_cueCount(deepWords.data(), 75), 1);
  evc_CueArr deepBack;
  EXPECT_EQ(deepBack.importArr(deepWords.data(), 75), 75);
  evc_CueArr deeper;
  deeper.cueArrE.pushBack(deep);
  // 75 + 4 = 79 words would be enough for the seventeenth level, so only the nesting bound can
  // cause the refusal.
  Words deeperWords(79, 0);
  EXPECT_EQ(errorOf([&] { deeper.exportArr(deeperWords.data(), 79); }),
            err("int32 evc_CueArr::exportArrSize() const:\ncue arrays nested deeper than 16 levels"));
  EXPECT_EQ(deeperWords[0], 0u);
}

// Word 0 holds a template's length in bytes: one of 2^30 words or more is
// refused by its writer rather than written with a length that wrapped.
TEST_F(CueCollections, WritersRefuseTemplatesWhoseLengthWordWraps) {
  evc_CompactCue huge;
  // Only the count is set; no data of that size exists. The length comes to 11 + 2147483647 / 2 =
  // 1073741834 words, and the array around it adds its 4 header words.
  huge.sizeE = 2147483647;
  evc_CueArr arr;
  arr.cueArrE.pushBack(huge);
  struct Row {
    const char* what;
    std::function<void()> write;
    std::string error;
  };
  const Row kRows[] = {
      {"compact", [&] { huge.exportArr(nullptr, 0); },
       err("int32 evc_CompactCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\ntemplate of 1073741834 words too "
           "large")},
      {"cue array", [&] { arr.exportArrSize(); },
       err("int32 evc_CueArr::exportArrSize() const:\ntemplate of 1073741838 words too large")},
  };
  for (const Row& row : kRows) EXPECT_EQ(errorOf(row.write), row.error) << row.what;
}

// A member with a layout of its own whose words, like the Gabor arrays',
// do not sum to 0xFFFFFFFF.
class OwnLayoutCue : public evc_Cue {
 public:
  // Must equal the words exportArr writes and returns: the enclosing array sizes itself by this
  // value but advances by the returned one.
  int32 exportArrSize() const override { return 5; }
  int32 exportArr(uint32* arrA, int32) const override {
    // These words sum to 0x1602B, so the enclosing array cannot rely on its members' sums when it
    // forms its own word 3.
    const uint32 words[] = {5, 0x16020, 1, 2, 3};
    std::copy(std::begin(words), std::end(words), arrA);
    return 5;
  }
};

TEST_F(CueCollections, CueArrSumsToTheChecksumWhateverItsMembersSum) {
  evc_CueArr arr;
  arr.cueArrE.size(2);
  arr.cueArrE[0].ptr().adopt(new OwnLayoutCue());
  arr.cueArrE[1].ptr().adopt(new evc_CompactCue(compact(4)));
  Words packed(static_cast<size_t>(arr.exportArrSize()));
  // 4 header words + 5 + 13 = 22.
  ASSERT_EQ(arr.exportArr(packed.data(), static_cast<int32>(packed.size())), 22);
  EXPECT_TRUE(evc_checksumOk(packed.data(), 22));
}

TEST_F(CueCollections, CueArrImportRefusals) {
  const std::string kSig = "int32 evc_CueArr::importArr( const uint32* arrA, int32 arrSizeA ):\n";
  Words member = evc_test::packed(0x15010, {0, 0, 0, 0, 0, 0, 2, 0, 0}, 9);
  Words good = cueArr({member});
  // This member is only a header of 8 bytes. Its layout is valid and its class registered, so the
  // refusal must come from the cue test made when its turn comes.
  Words relator = cueArr({Words{8, 0x15004}});
  // The bad member stands between two good ones, to show that the first stays imported and the
  // third is never reached.
  Words relatorSecond = cueArr({member, Words{8, 0x15004}, member});
  Words unknown = cueArr({Words{8, 0x3FF0001}});
  Words hugeCount = good;
  // The largest positive int32, so the count is refused for exceeding the words and not for its
  // sign.
  hugeCount[2] = 0x7FFFFFFF;
  Words deep = member;
  // Seventeen arrays around one member: the innermost import finds a depth of 16 and raises.
  // Unwinding lowers the depth again at each level, so later imports on this thread start from 0.
  for (int i = 0; i < 17; ++i) deep = cueArr({deep});
  // imported: the members that hold a cue afterwards (the too deep member
  // is partly read), -1 when the array keeps its one member unchanged.
  struct Case {
    const char* name;
    Words words;
    int32 size;
    std::string text;
    int32 sizeAfter;
    int32 imported;
  };
  const Case cases[] = {
      {"buffer shorter than the length", good, 14, "Buffer too small\n", 1, -1},
      {"other class", Words{16, 0x15010, 0, 0}, 4, "Object id mismatch (detected id is of object evc_CompactCue)\n", 1,
       -1},
      {"unregistered class", Words{16, 0x3FF0001, 0, 0}, 4,
       "Object id mismatch (detected id is of object ebs_NoClass)\n", 1, -1},
      {"member not a cue", relator, static_cast<int32>(relator.size()), "Data Corrupt\n", 1, 0},
      {"second member not a cue", relatorSecond, static_cast<int32>(relatorSecond.size()), "Data Corrupt\n", 3, 1},
      {"member of no class", unknown, static_cast<int32>(unknown.size()), "Data Corrupt\n", 1, 0},
      {"count beyond the words", hugeCount, 15, "Data Corrupt\n", 1, -1},
      {"nesting of 17 levels", deep, static_cast<int32>(deep.size()), "Data Corrupt\n", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evc_CueArr arr;
    arr.cueArrE.pushBack(compact(2));
    // Kept to tell an untouched member from one that was replaced by an equal copy.
    const ebs_Object* before = arr.cueArrE[0].get();
    EXPECT_EQ(errorOf([&] { arr.importArr(c.words.data(), c.size); }), err(kSig + c.text));
    ASSERT_EQ(arr.size(), c.sizeAfter);
    if (c.imported < 0) {
      EXPECT_EQ(arr.cueArrE[0].get(), before);
      continue;
    }
    // Resized by the stored count: the members before the failing one are
    // imported, the failing one and those after it are empty.
    for (int32 i = 0; i < arr.size(); ++i) {
      EXPECT_EQ(!arr.cueArrE[i].isNull(), i < c.imported) << i;
    }
  }
  evc_CueArr arr;
  // The array is empty, so index 0 is out of range. After the resize below the index is valid, but
  // the element holds no object and the second check refuses it.
  EXPECT_NE(errorOf([&] { arr.cue(0); }), "(no error)");
  arr.cueArrE.size(1);
  EXPECT_NE(errorOf([&] { arr.cue(0); }), "(no error)");
}

}  // namespace
