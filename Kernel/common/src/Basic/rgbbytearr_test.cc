// The RGB byte array: the sizing rule through assignment, fill, both stream
// forms with their exact text, tolerant text input, hostile counts, and the
// file forms of both kinds.
#include "Kernel/common/src/Basic/rgbbytearr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

ebs_RGBByteArr arrOf(std::initializer_list<ebs_RGB> valuesA) {
  ebs_RGBByteArr arr(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (const ebs_RGB& v : valuesA) arr[i++] = v;
  return arr;
}

std::string triples(const ebs_RGBByteArr& arrA) {
  std::string s;
  for (int32 i = 0; i < arrA.size(); ++i) {
    s += std::to_string(arrA[i].r) + "," + std::to_string(arrA[i].g) + "," + std::to_string(arrA[i].b) + ";";
  }
  return s;
}

void readInto(ebs_RGBByteArr& arrA, const std::string& bytesA, esm_IOType typeA) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  arrA.read(in);
}

TEST(RGBByteArr, AssignmentFollowsTheSizingRule) {
  ebs_RGBByteArr five(5);
  five.fill(ebs_RGB(9, 9, 9));
  ebs_RGB* block = five.data;
  five = arrOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_EQ(five.data, block);
  EXPECT_EQ(five.size(), 3);
  EXPECT_EQ(five.allocatedSize, 5);
  EXPECT_EQ(triples(five), "1,2,3;4,5,6;7,8,9;");

  ebs_RGBByteArr fitted(5);
  fitted.fitMemory = true;
  fitted = arrOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  EXPECT_EQ(fitted.allocatedSize, 3);
  ebs_RGBByteArr copy(fitted);
  EXPECT_FALSE(copy.fitMemory);
  EXPECT_EQ(triples(copy), triples(fitted));
  ebs_RGB* own = copy.data;
  const ebs_RGBByteArr& alias = copy;
  copy = alias;
  EXPECT_EQ(copy.data, own);
  EXPECT_EQ(triples(copy), "1,2,3;4,5,6;7,8,9;");

  // Filling from one of its own elements.
  copy.fill(copy[1]);
  EXPECT_EQ(triples(copy), "4,5,6;4,5,6;4,5,6;");
  ebs_RGBByteArr empty;
  empty.fill(ebs_RGB(1, 1, 1));
  EXPECT_EQ(empty.size(), 0);
}

// A negative size is the class's own: taken from the constructor and from
// both stream forms, it writes, reads back and copies as it is.
TEST(RGBByteArr, NegativeSizesAreTaken) {
  const int32 minusTwo = -2;
  const std::string binaryForm(reinterpret_cast<const char*>(&minusTwo), 4);
  struct Row {
    const char* name;
    esm_IOType read;  // the form read into a one-triple array; esm_IO_DETECT: the size constructor
    bool fitMemory;
    int32 allocated;
    bool block;
  };
  const Row rows[] = {
      {"size constructor", esm_IO_DETECT, false, 0, false},
      {"text keeps the block", esm_IO_ASCII, false, 1, true},
      {"binary, fit memory releases the block", esm_IO_BINARY, true, -2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ebs_RGBByteArr arr;
    const std::string error = errorOf([&] {
      if (row.read == esm_IO_DETECT) {
        ebs_RGBByteArr constructed(-2);
        arr = constructed;
        return;
      }
      arr = arrOf({{5, 5, 5}});
      arr.fitMemory = row.fitMemory;
      readInto(arr, row.read == esm_IO_ASCII ? "size = -2 (  )" : binaryForm, row.read);
    });
    EXPECT_EQ("(no error)", error);
    if (error != "(no error)") continue;
    EXPECT_EQ(arr.size(), -2);
    EXPECT_EQ(arr.allocatedSize, row.allocated);
    EXPECT_EQ(arr.data != nullptr, row.block);
    EXPECT_EQ(formOf(arr), "size = -2 (  )");
    EXPECT_EQ(formOf(arr, esm_IO_BINARY), binaryForm);
    ebs_RGBByteArr copied(arr);
    EXPECT_EQ(copied.size(), -2);
    ebs_RGBByteArr assigned = arrOf({{1, 2, 3}, {4, 5, 6}});
    assigned = copied;
    EXPECT_EQ(assigned.size(), -2);
    EXPECT_EQ(assigned.allocatedSize, 2);
  }
}

TEST(RGBByteArr, StreamFormsAndTheirText) {
  EXPECT_EQ(formOf(ebs_RGBByteArr()), "size = 0 (  )");
  EXPECT_EQ(formOf(arrOf({{1, 2, 3}})), "size = 1 ( [r = 1, g = 2, b = 3] )");
  ebs_RGBByteArr two = arrOf({{255, 0, 0}, {0, 128, 255}});
  EXPECT_EQ(formOf(two), "size = 2 ( [r = 255, g = 0, b = 0], [r = 0, g = 128, b = 255] )");
  EXPECT_EQ(formOf(two, esm_IO_BINARY), std::string("\x02\0\0\0\xff\0\0\0\x80\xff", 10));
  EXPECT_EQ(formOf(ebs_RGBByteArr(), esm_IO_BINARY), std::string(4, '\0'));
  for (esm_IOType kind : {esm_IO_ASCII, esm_IO_BINARY}) {
    for (int32 n : {0, 1, 2, 7}) {
      ebs_RGBByteArr arr(n);
      for (int32 i = 0; i < n; ++i) arr[i] = ebs_RGB(static_cast<uint8>(i), static_cast<uint8>(40 * i), 250);
      ebs_RGBByteArr back(3);
      readInto(back, formOf(arr, kind), kind);
      EXPECT_EQ(triples(back), triples(arr)) << n;
    }
  }
  EXPECT_EQ(ebs_RGBByteArr().classId().number, 12u);
  EXPECT_STREQ(ebs_RGBByteArr().classId().name, "ebs_RGBByteArr");
}

TEST(RGBByteArr, TextInputIsTolerantButChecked) {
  ebs_RGBByteArr arr;
  readInto(arr, "# colours\nsize =\n2 (\n[r = 256, g = -1, b = 7],  # first\n[r = 1, g = 2, b = 3] )", esm_IO_ASCII);
  EXPECT_EQ(triples(arr), "0,255,7;1,2,3;");

  ebs_RGBByteArr kept = arrOf({{5, 5, 5}});
  struct Case {
    const char* text;
    const char* expected;  // part of the error
  } cases[] = {
      {"size= 1 ( [r = 1, g = 2, b = 3] )", "size ="},
      {"size = 2 ( [r = 1, g = 2, b = 3] [r = 1, g = 2, b = 3] )", "','"},
      {"size = 2147483647 ( [r = 1, g = 2, b = 3]", "','"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error = errorOf([&] { readInto(kept, c.text, esm_IO_ASCII); });
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(triples(kept), "5,5,5;");  // nothing taken from a failed read
  }
}

TEST(RGBByteArr, BinaryCountsAreCheckedBeforeSizing) {
  ebs_RGBByteArr kept = arrOf({{5, 5, 5}});
  int32 huge = 0x7fffffff;
  for (int32 count : {huge, 2}) {
    SCOPED_TRACE(count);
    std::string bytes(reinterpret_cast<const char*>(&count), 4);
    bytes += std::string("\1\2\3", 3);  // one triple only
    EXPECT_NE(errorOf([&] { readInto(kept, bytes, esm_IO_BINARY); }), "(no error)");
    EXPECT_EQ(triples(kept), "5,5,5;");
  }
  EXPECT_NE(errorOf([&] { readInto(kept, std::string("\1\0", 2), esm_IO_BINARY); }), "(no error)");
  // Reading a count equal to the block reuses it.
  ebs_RGBByteArr reuse(4);
  ebs_RGB* block = reuse.data;
  readInto(reuse, formOf(arrOf({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}), esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(reuse.data, block);
  EXPECT_EQ(reuse.size(), 3);
}

// An array assigned a view that borrows a part of its own block (fitted,
// so the size rule replaces the block) copied the view from the block it
// had just freed; a binary count from a stream of unknown length sized the
// block before a single triple was there (2^31 - 1 asked for 6 GB).
TEST(RGBByteArr, ViewsOfItsOwnBlockAndStreamsOfUnknownLength) {
  fa_test::expectEachHoldsInChild({
      {"fitted array assigned a view of its own block",
       [] {
         ebs_RGBByteArr arr = arrOf({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}});
         arr.fitMemory = true;
         ebs_RGBByteArr view;
         view.data = arr.data + 1;
         view.sizeE = view.allocatedSize = 3;
         view.ownData = false;
         arr = view;
         return triples(arr) == "2,2,2;3,3,3;4,4,4;" && arr.allocatedSize == 3;
       }},
      {"binary count beyond a stream of unknown length",
       [] {
         const int32 huge = INT32_MAX;
         std::string bytes(reinterpret_cast<const char*>(&huge), 4);
         bytes += std::string("\1\2\3", 3);
         esm_InStreamRef unknownLength;
         unknownLength.attachNew(new esm_InMemStream(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY));
         unknownLength.ioType(esm_IO_BINARY);
         if (unknownLength.remaining() >= 0) return false;
         ebs_RGBByteArr kept = arrOf({{5, 5, 5}});
         const std::string error = errorOf([&] { kept.read(unknownLength); });
         // A whole form still reads back through such a stream.
         const std::string two = formOf(arrOf({{1, 2, 3}, {4, 5, 6}}), esm_IO_BINARY);
         esm_InStreamRef whole;
         whole.attachNew(new esm_InMemStream(two.data(), static_cast<int64>(two.size()), esm_IO_BINARY));
         whole.ioType(esm_IO_BINARY);
         ebs_RGBByteArr back;
         back.read(whole);
         return error != "(no error)" && kept.allocatedSize < 1000 && triples(back) == "1,2,3;4,5,6;";
       }},
  });
}

class RGBByteArrFiles : public fa_test::ScratchDir {};

TEST_F(RGBByteArrFiles, SaveAndLoadBothKinds) {
  ebs_RGBByteArr two = arrOf({{255, 0, 0}, {0, 128, 255}});
  two.save((dir + "text.rgb").c_str(), esm_IO_ASCII);
  EXPECT_EQ(readFile("text.rgb"), formOf(two));
  ebs_RGBByteArr back;
  back.load((dir + "text.rgb").c_str());
  EXPECT_EQ(triples(back), triples(two));

  // The binary form carries no tag: it loads with its kind named.
  two.save((dir + "bin.rgb").c_str(), esm_IO_BINARY);
  EXPECT_EQ(readFile("bin.rgb").size(), 10u);
  ebs_RGBByteArr binary;
  binary.load((dir + "bin.rgb").c_str(), esm_IO_BINARY);
  EXPECT_EQ(triples(binary), triples(two));

  ebs_RGBByteArr kept = arrOf({{5, 5, 5}});
  EXPECT_NE(errorOf([&] { kept.load((dir + "missing.rgb").c_str()); }), "(no error)");
  EXPECT_EQ(triples(kept), "5,5,5;");
}

}  // namespace
