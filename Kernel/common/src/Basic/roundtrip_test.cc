// Every class that the Basic library creates by class id: created, filled,
// written and read back in text and binary form; then hostile variations of
// those streams through the generic reader, which must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolarr.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/codeversion.h"
#include "Kernel/common/src/Basic/command.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarrarr.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectfref.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;

// Gives a created object non-default contents; classes that join the Basic
// library's create function add their filler here.
void fill(ebs_Object& objectA) {
  switch (objectA.classId().number) {
    case ebs_CID_IntObj:
      static_cast<ebs_IntObj&>(objectA).value = -123456;
      break;
    case ebs_CID_FloatObj:
      static_cast<ebs_FloatObj&>(objectA).value = 0.25f;
      break;
    case ebs_CID_DoubleObj:
      static_cast<ebs_DoubleObj&>(objectA).value = -1.5;  // the text reader sums fraction digits inexactly
      break;
    case ebs_CID_Int64Obj:
      static_cast<ebs_Int64Obj&>(objectA).value = -(int64(1) << 50);
      break;
    case ebs_CID_CodeVersion:
      static_cast<ebs_CodeVersion&>(objectA).set(3, 1, 4, 1592, ert_String("pi day"));
      break;
    case ebs_CID_ByteArr: {
      ebs_ByteArr& arr = static_cast<ebs_ByteArr&>(objectA);
      for (int v : {0, 1, 128, 255}) arr.append(static_cast<uint8>(v));
      break;
    }
    case ebs_CID_StringArr:
      for (const char* text : {"size = 1", "", "\xe9t\xe9", "# kept"}) static_cast<ebs_StringArr&>(objectA).append(ebs_String(text));
      break;
    case ebs_CID_StringObj:
      static_cast<ebs_StringObj&>(objectA).value = "face model 'v2' # not a comment";
      break;
    case ebs_CID_StringListObj: {
      ebs_StringList& list = static_cast<ebs_StringListObj&>(objectA).list;
      for (const char* text : {"end_of_list", "", "size = 3", "tab\there"}) list.append(ebs_String(text));
      break;
    }
    case ebs_CID_BoolArr:
      for (bool v : {true, false, false, true, true}) static_cast<ebs_BoolArr&>(objectA).append(v);
      break;
    case ebs_CID_BoolObj:
      static_cast<ebs_BoolObj&>(objectA).value = true;
      break;
    case ebs_CID_AbsPhaseArr: {
      // Text keeps six digits of abs: values that survive it exactly.
      ebs_AbsPhaseArr& arr = static_cast<ebs_AbsPhaseArr&>(objectA);
      arr.size(3);
      arr[0] = ebs_AbsPhase(1.5f, ebs_Phase(16384));
      arr[1] = ebs_AbsPhase(0.0f, ebs_Phase(0x8000));
      arr[2] = ebs_AbsPhase(1234.5f, ebs_Phase(7));
      break;
    }
    case ebs_CID_IntArr:
      for (int32 v : {7, -2147483647 - 1, 0, 65536}) static_cast<ebs_IntArr&>(objectA).append(v);
      break;
    case ebs_CID_FloatArr:
      // Values the six-digit text form carries exactly.
      for (float v : {1.5f, -0.25f, 1e-3f, 12345.6f}) static_cast<ebs_FloatArr&>(objectA).append(v);
      break;
    case ebs_CID_DoubleArr:
      for (double v : {-2.5, 0.125, 1e+30}) static_cast<ebs_DoubleArr&>(objectA).append(v);
      break;
    case ebs_CID_ComplexArr:
      static_cast<ebs_ComplexArr&>(objectA).size(2);
      static_cast<ebs_ComplexArr&>(objectA)[0] = ebs_Complex(1.5f, -2.0f);
      static_cast<ebs_ComplexArr&>(objectA)[1] = ebs_Complex(0.0f, 1e-3f);
      break;
    case ebs_CID_FloatArrArr: {
      ebs_FloatArrArr& arr = static_cast<ebs_FloatArrArr&>(objectA);
      arr.size(3);
      arr[0].append(1.0f).append(2.5f);
      arr[2].append(-3.0f);
      break;
    }
    case ebs_CID_FloatArrArrArr: {
      ebs_FloatArrArrArr& arr = static_cast<ebs_FloatArrArrArr&>(objectA);
      arr.size(2);
      arr[1].size(2);
      arr[1][1].append(5.0f);
      break;
    }
    case ebs_CID_IntAssoc:
      static_cast<ebs_IntAssoc&>(objectA).add(ebs_String("left eye"), 7);
      static_cast<ebs_IntAssoc&>(objectA).add(ebs_String("Mouth"), -3);
      break;
    case ebs_CID_ShortArr:
      for (int16 v : {7, -2, 30000, -32768}) static_cast<ebs_ShortArr&>(objectA).append(v);
      break;
    case ebs_CID_Int64Arr:
      for (int64 v : {int64(1) << 40, int64(INT64_MIN), int64(INT64_MAX), int64(-3)}) static_cast<ebs_Int64Arr&>(objectA).append(v);
      break;
    case ebs_CID_ObjectArr: {
      // An object, an empty element and a nested container.
      ebs_ObjectArr& arr = static_cast<ebs_ObjectArr&>(objectA);
      arr.pushBack(ebs_IntObj(5));
      arr.grow();
      ebs_ObjectList inner;
      inner.pushBack(ebs_FloatObj(0.5f));
      arr.pushBack(inner);
      break;
    }
    case ebs_CID_ObjectISet: {
      // An empty element and a negative key; merged, as every read leaves it.
      ebs_ObjectISet& set = static_cast<ebs_ObjectISet&>(objectA);
      set.set(7, ebs_IntObj(1));
      set.set(-3);
      set.set(5, ebs_DoubleObj(0.5));
      set.mergeBlocks();
      break;
    }
    case ebs_CID_ObjectSSet: {
      // An empty element, the empty key and a key whose first byte sorts
      // before ASCII; merged, as every read leaves it.
      ebs_ObjectSSet& set = static_cast<ebs_ObjectSSet&>(objectA);
      set.set(ebs_String("light-x"), ebs_FloatObj(0.25f));
      set.set(ebs_String(""));
      set.set(ebs_String("\xc3\xa9t\xc3\xa9"), ebs_StringObj(ebs_String("map")));
      set.mergeBlocks();
      break;
    }
    case ebs_CID_ObjectFList: {
      // Objects in memory (named elements need files: containers_test.cc).
      ebs_ObjectFList& list = static_cast<ebs_ObjectFList&>(objectA);
      ebs_ObjectList source;
      source.pushBack(ebs_IntObj(4));
      source.append();
      ebs_ObjectArr inner;
      inner.pushBack(ebs_FloatObj(1.5f));
      source.pushBack(inner);
      list = source;
      break;
    }
    case ebs_CID_ObjectSet: {
      ebs_ObjectSet& set = static_cast<ebs_ObjectSet&>(objectA);
      set.add(9, ebs_IntObj(3));
      set.add(-4);
      set.add(0, ebs_FloatObj(0.5f));
      break;
    }
    case ebs_CID_ObjectList: {
      ebs_ObjectList& list = static_cast<ebs_ObjectList&>(objectA);
      list.pushBack(ebs_DoubleObj(2.5));
      list.append();
      ebs_ObjectArr inner;
      inner.pushBack(ebs_IntObj(-1));
      list.pushBack(inner);
      break;
    }
    default:
      FAIL() << "no filler for " << objectA.classId().name;
  }
}

std::vector<int32> creatableClasses() {
  ebs_init();
  std::vector<int32> numbers;
  for (int32 i = 0; i < ebs_basicClassCount(); ++i) {
    try {
      delete ebs_create(static_cast<uint32>(i));
      numbers.push_back(i);
    } catch (const ert_Error&) {
    }
  }
  return numbers;
}

std::vector<uint8> streamOf(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> arr;
  objectA.writeToByteArr(arr, typeA);
  return std::vector<uint8>(arr.data, arr.data + arr.size());
}

class BasicRoundTrip : public testing::TestWithParam<int32> {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
};

TEST_P(BasicRoundTrip, TextAndBinary) {
  ebs_ObjectPtr original;
  try {
    original.create(ebs_basicClassId(GetParam()));
  } catch (const ert_Error& errorA) {
    GTEST_SKIP() << errorA.message;
  }
  fill(*original);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY, esm_IO_OLD_BINARY1}) {
    SCOPED_TRACE(static_cast<int>(type));
    std::vector<uint8> bytes = streamOf(*original, type);
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
    EXPECT_EQ(type == esm_IO_OLD_BINARY1 ? esm_IO_OLD_BINARY1 : type, in.ioType());
    ebs_ObjectPtr back;
    ebs_readObject(in, back);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(1, back->refCount);
    EXPECT_TRUE(back->operator==(*original));
    EXPECT_EQ(bytes, streamOf(*back, type));
    ebs_ObjectPtr cloned = original->clone();
    EXPECT_TRUE(cloned->operator==(*original));
  }
}

// Every position of the table; the ones the library refuses to create skip.
// (The list must not need the library's init: death tests re-run this
// program and expect a fresh, uninitialised library.)
INSTANTIATE_TEST_SUITE_P(EveryBasicClass, BasicRoundTrip, testing::Range(0, 43),
                         [](const testing::TestParamInfo<int32>& infoA) {
                           return std::string(ebs_basicClassId(infoA.param).name);
                         });

// What a writer writes its reader takes back. A NaN or an infinity in text
// is printed as printf does ("nan", "-inf"), which the reader read as 0 with
// the word left in the stream: each row's text now reads back and writes the
// same text again. A string array's string or a code version's tag holding
// a double quote, which ended it early on reading, is refused when written.
TEST(StoredForms, WhatTheWriterWritesReadsBack) {
  ebs_init();
  ebs_FloatArr arr;
  arr.size(3);
  arr.data[0] = 1.0f;
  arr.data[1] = std::nanf("");
  arr.data[2] = -HUGE_VALF;
  const ebs_FloatObj nan(std::nanf("")), minusInf(-HUGE_VALF);
  const ebs_DoubleObj inf(HUGE_VAL), minusNan(-std::nan(""));
  const ebs_Object* rows[] = {&nan, &minusInf, &inf, &minusNan, &arr};
  for (const ebs_Object* row : rows) {
    ebs_String text;
    row->writeToString(text);
    SCOPED_TRACE(text.cStr());
    ebs_ObjectPtr back;
    EXPECT_EQ("(no error)", errorOf([&] {
      back.create(row->classId());
      back->readFromString(text);
    }));
    ebs_String again;
    back->writeToString(again);
    EXPECT_STREQ(text.cStr(), again.cStr());
  }
  ebs_StringArr quoted;
  quoted.size(2);
  quoted.data[0] = "plain";
  quoted.data[1] = "a\"b";
  ebs_String text;
  EXPECT_NE(std::string::npos, errorOf([&] { quoted.writeToString(text); }).find("holds a double quote"));
  ebs_CodeVersion version(1, 2, 3, 4, ert_String("say \"x\""));
  EXPECT_NE(std::string::npos, errorOf([&] { version.writeToString(text); }).find("holds a double quote"));
}

// A bounded mutation loop over valid streams: flips, truncations and inserted
// bytes must end in an ert_Error or a clean read, never in a crash (ASan and
// UBSan watch) or an endless loop.
TEST(ObjectStreamMutation, HostileStreamsFailCleanly) {
  ebs_init();
  std::vector<std::vector<uint8>> seeds;
  for (int32 number : creatableClasses()) {
    ebs_ObjectPtr object;
    object.create(ebs_basicClassId(number));
    fill(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) seeds.push_back(streamOf(*object, type));
  }
  const char* oldTag = "\x01\0\0\0\0\0\0\x1a\0\x05\0\0\0";
  seeds.push_back(std::vector<uint8>(oldTag, oldTag + 13));
  int parsed = fa_test::readMutatedStreams(seeds, 12345, 3000);
  EXPECT_GT(parsed, 0);
}

// Values stored without class tag, and the references, saved to a file of
// their own in text and binary and loaded back: equal, or refused with an
// ert_Error, never different.
class FileRoundTrip : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ebs_init(); }

  template <class Value, class Same>
  void saveAndLoad(const char* nameA, const Value& valueA, Same sameA, bool textMustLoadA) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(std::string(nameA) + (type == esm_IO_ASCII ? " text" : " binary"));
      std::string path = dir + nameA;
      valueA.save(path.c_str(), type);
      Value back;
      std::string error = fa_test::errorOf([&] { back.load(path.c_str()); });
      if (error == "(no error)") {
        EXPECT_TRUE(sameA(valueA, back));
      } else {
        EXPECT_FALSE(type == esm_IO_ASCII && textMustLoadA) << error;
      }
    }
  }
};

TEST_F(FileRoundTrip, TaglessValuesAndReferences) {
  ebs_Complex complex(1.5f, -2.0f);
  saveAndLoad("complex", complex, [](const ebs_Complex& a, const ebs_Complex& b) { return a.re == b.re && a.im == b.im; },
              true);
  ebs_RGB rgb;
  rgb.r = 255;
  rgb.g = 0;
  rgb.b = 12;
  saveAndLoad("rgb", rgb, [](const ebs_RGB& a, const ebs_RGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }, true);
  ebs_FloatBGR bgr;
  bgr.b = 10.0f;
  bgr.g = 0.5f;
  bgr.r = -3.0f;
  saveAndLoad("bgr", bgr, [](const ebs_FloatBGR& a, const ebs_FloatBGR& b) { return a.b == b.b && a.g == b.g && a.r == b.r; },
              true);
  ebs_UV uv;
  uv.u = 3;
  uv.v = 200;
  saveAndLoad("uv", uv, [](const ebs_UV& a, const ebs_UV& b) { return a == b; }, true);
  ebs_Command command;
  command.text = "copy a to b";
  command.index = 5;
  saveAndLoad("command", command, [](const ebs_Command& a, const ebs_Command& b) { return a == b; }, true);

  auto sameRef = [](const ebs_ObjectRef& a, const ebs_ObjectRef& b) { return a == b; };
  ebs_ObjectRef empty, held;
  held.assign(ebs_IntObj(7));
  saveAndLoad("empty_ref", empty, sameRef, true);
  saveAndLoad("held_ref", held, sameRef, true);
  ebs_ObjectList inner;
  inner.pushBack(ebs_FloatObj(0.5f));
  ebs_ObjectRef nested;
  nested.assign(inner);
  saveAndLoad("nested_ref", nested, sameRef, true);

  auto sameFRef = [](const ebs_ObjectFRef& a, const ebs_ObjectFRef& b) { return a == b; };
  writeFile("target.txt", "ebs_IntObj 9");
  ebs_ObjectFRef named((dir + "target.txt").c_str());
  ebs_ObjectFRef inMemory(ebs_IntObj(4));
  saveAndLoad("named_fref", named, sameFRef, true);
  saveAndLoad("memory_fref", inMemory, sameFRef, true);
}

}  // namespace
