// Arrays of plain values: bytes, polar values and flags. Stream forms,
// statistics, growth, conversions and the hostile counts and blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boolarr.h"
#include "Kernel/common/src/Basic/boolobj.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Basic/tmpllist.h"

namespace {

using fa_test::bytesOf;
using fa_test::errorOf;
using fa_test::formOf;

// Runs the object's own read over an in-memory copy of the form. The stream is given the exact
// byte count, so embedded zero bytes in binary forms survive.
void readForm(ebs_Object& objectA, const std::string& bytesA, esm_IOType typeA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// Builds the 6-byte head of a binary form: two zero bytes, then the class number in 4 bytes, low
// byte first. binaryTag(29) gives 00 00 1d 00 00 00.
std::string binaryTag(int32 numberA) {
  // The explicit length 2 is needed: taken as a C string, the literal would end at its first zero
  // byte and give an empty string.
  std::string tag("\0\0", 2);
  for (int i = 0; i < 4; ++i) tag.push_back(static_cast<char>((numberA >> (8 * i)) & 0xff));
  return tag;
}

// Low byte first, like the tag. The cast to uint32 keeps the shifts on an unsigned value, so
// negative counts can be written too: -5 becomes fb ff ff ff.
std::string int32Bytes(int32 valueA) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32>(valueA) >> (8 * i)) & 0xff));
  return bytes;
}

// Appends one value at a time, so the capacity follows append's doubling: two values leave a full
// block of 2, three leave a block of 4. The tests that append an array to itself rely on the full
// block.
ebs_ByteArr bytes(std::initializer_list<int> valuesA) {
  ebs_ByteArr arr;
  for (int v : valuesA) arr.append(static_cast<uint8>(v));
  return arr;
}

// Widens the bytes to int, so that they compare with plain integer lists and a failed check prints
// numbers instead of characters.
std::vector<int> valuesOf(const ert_TmplArr<uint8>& arrA) { return std::vector<int>(arrA.data, arrA.data + arrA.size()); }

// The warning hook is a lambda without captures, so what it records has to live in globals. Only
// the count is reset before each test; the text stays until the next warning.
int g_warningCount = 0;
std::string g_lastWarning;

// Runs the library's initialisation once for the suite and records warnings during each test.
// TearDown puts back the hook that SetUp replaced, so nothing outside the suite keeps writing to
// the globals.
class ValueArrays : public testing::Test {
 protected:
  static void SetUpTestSuite() { ebs_init(); }
  void SetUp() override {
    g_warningCount = 0;
    old_ = ert_setWarningHook([](const char* textA) {
      ++g_warningCount;
      g_lastWarning = textA;
    });
  }
  void TearDown() override { ert_setWarningHook(old_); }
  ert_HookFPtr old_ = nullptr;
};

// Statistics of an empty array warn and return 0, whereas a variance of too few values is an
// error. The rest checks values, then sums too large for int32.
TEST_F(ValueArrays, ByteStatistics) {
  ebs_ByteArr empty;
  struct Row {
    const char* warning;
    // Returning double lets one table hold calls whose results are int32, uint8 and float.
    std::function<double()> call;
  } rows[] = {
      {"int32 ebs_ByteArr::sum() const: array is empty", [&] { return empty.sum(); }},
      {"int32 ebs_ByteArr::sqrSum() const: array is empty", [&] { return empty.sqrSum(); }},
      {"uint8 ebs_ByteArr::min() const: array is empty", [&] { return empty.min(); }},
      {"uint8 ebs_ByteArr::max() const: array is empty", [&] { return empty.max(); }},
      {"float ebs_ByteArr::mean() const: array is empty", [&] { return empty.mean(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.warning);
    g_warningCount = 0;
    EXPECT_EQ(0.0, row.call());
    // Exactly one warning, under the name of the method called: mean must not also pass on a
    // warning from sum.
    EXPECT_EQ(1, g_warningCount);
    EXPECT_EQ(row.warning, g_lastWarning);
  }
  EXPECT_EQ("ert_Error float ebs_ByteArr::variance() const: cannot compute variance from 1 value(s) in array",
            errorOf([] { bytes({7}).variance(); }));
  // 16 * 16 + 255 * 255 = 256 + 65025 = 65281.
  EXPECT_EQ(65281, bytes({16, 255}).sqrSum());
  // The divisor is n - 1: the mean is 2.5, the squared deviations add up to 5, and 5 / 3 = 1.6667.
  // Dividing by n would give 1.25. This is also why one value is not enough.
  EXPECT_FLOAT_EQ(1.6666666f, bytes({1, 2, 3, 4}).variance());
  EXPECT_EQ(3, bytes({9, 3, 5}).min());
  EXPECT_EQ(9, bytes({9, 3, 5}).max());

  // Past the int32 range the sums wrap modulo 2^32; the mean divided the
  // wrapped sum (a negative mean of bytes): it takes the sum in 64 bits.
  ebs_ByteArr big(8421505);
  // 8421505 is the smallest count of 255s whose sum leaves int32: the sum is 2147483775, which
  // wraps to -2147483521. One element fewer gives 2147483520, which still fits.
  big.fill(255);
  // The expected value is multiplied in uint32, where wrapping is defined; the same product in
  // int32 would be undefined behaviour.
  EXPECT_EQ(static_cast<int32>(uint32(8421505) * 255u), big.sum());
  EXPECT_FLOAT_EQ(255.0f, big.mean());
  EXPECT_NEAR(0.0f, big.variance(), 1e-6f);
  ebs_ByteArr squares(33026);
  // Again the smallest count that overflows: 33026 * 65025 = 2147515650, while 33025 squares add
  // up to 2147450625 and fit.
  squares.fill(255);
  EXPECT_EQ(static_cast<int32>(uint32(33026) * 65025u), squares.sqrSum());
}

TEST_F(ValueArrays, ByteGrowth) {
  ebs_ByteArr arr;
  std::vector<int> capacities;
  for (int i = 0; i < 9; ++i) {
    arr.append(static_cast<uint8>(i));
    capacities.push_back(arr.allocatedSize);
  }
  // The capacity doubles only when the block is full: the fifth append moves it from 4 to 8 and
  // the ninth from 8 to 16.
  EXPECT_EQ((std::vector<int>{1, 2, 4, 4, 8, 8, 8, 8, 16}), capacities);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), valuesOf(arr));

  ebs_ByteArr fitted;
  // With fitMemory set, append allocates exactly what is used, so size and capacity stay equal
  // after every step.
  fitted.fitMemory = true;
  for (int i = 0; i < 5; ++i) {
    fitted.append(static_cast<uint8>(10 + i));
    EXPECT_EQ(fitted.size(), fitted.allocatedSize);
  }
  EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14}), valuesOf(fitted));

  // pushBack doubles even under fitMemory and keeps every element.
  ebs_ByteArr pushed;
  pushed.fitMemory = true;
  capacities.clear();
  for (int i = 0; i < 4; ++i) {
    pushed.pushBack(static_cast<uint8>(i + 1));
    capacities.push_back(pushed.allocatedSize);
  }
  EXPECT_EQ((std::vector<int>{1, 2, 4, 4}), capacities);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), valuesOf(pushed));

  ebs_ByteArr twice = bytes({1, 2});
  // The source is also the target, and its block of 2 is full. Growing must not lose the elements
  // still to be copied, and the number to copy is the size before the growth, 2.
  twice.append(twice);
  EXPECT_EQ((std::vector<int>{1, 2, 1, 2}), valuesOf(twice));
  // Self-assignment must not release or empty the block it is about to copy from.
  twice = twice;
  EXPECT_EQ(4, twice.size());
}

TEST_F(ValueArrays, ByteDestructionFreesOnlyOwnedBlocks) {
  uint8 borrowed[3] = {1, 2, 3};
  {
    // The fields are set by hand to point the array at a stack block. The inner scope makes the
    // destructor run while that block still exists, so it can be read afterwards.
    ebs_ByteArr arr;
    arr.data = borrowed;
    arr.sizeE = arr.allocatedSize = 3;
    arr.ownData = false;
  }  // ASan would report a delete of the stack block
  EXPECT_EQ(3, borrowed[2]);
}

// A list whose count says 2^31 - 1 (its ring holds one element) refuses one
// more: unchecked, the count overflowed.
bool listRefusesOneMore(const std::function<void(ert_TmplList<int32>&)>& growA) {
  ert_TmplList<int32> list;
  // One real element comes first, so that the list has a valid ring when its count is forged.
  list.append();
  list.count = INT32_MAX;
  const std::string error = errorOf([&] { growA(list); });
  // A refusal has to leave the count as it was, besides raising the error.
  const bool refused = error.find("the most its count takes") != std::string::npos && list.count == INT32_MAX;
  // The true count goes back before the list is destroyed, so that clean-up sees a count that
  // matches its single element.
  list.count = 1;
  return refused;
}

// An id set whose id array holds 2^31 - 1 ids (borrowed address space, as
// above) refuses one more id like an allocation: the array's growth by 64
// entries overflowed.
bool idSetRefusesOneMore() {
  // Maps almost 8 GiB of address space. With MAP_NORESERVE and no access to the pages, hardly any
  // real memory is used. If the mapping fails the function returns false, so the row fails and is
  // not skipped.
  void* block = mmap(nullptr, static_cast<size_t>(INT32_MAX) * sizeof(int32), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return false;
  ebs_ObjectSet set;
  // The set hands out its id array as const only; the cast lets the test put the mapped block in
  // its place.
  ebs_IntArr& ids = const_cast<ebs_IntArr&>(set.idArr());
  ids.data = static_cast<int32*>(block);
  ids.sizeE = ids.allocatedSize = INT32_MAX;
  // The block came from mmap, so the array must not free it as its own.
  ids.ownData = false;
  const std::string error = errorOf([&] { set.add(1); });
  // The requested size is capped at 2147483647 units, where the growth by 64 would have passed
  // int32. After the refusal the array still has its block and size, and the set has gained no id.
  const bool refused = error.find("Failed to allocate 2147483647 units") != std::string::npos &&
                       ids.size() == INT32_MAX && ids.data == block && set.size() == 0;
  // Takes the mapped block out again before the set is destroyed, leaving an empty array behind.
  ids.data = nullptr;
  ids.sizeE = ids.allocatedSize = 0;
  return refused;
}

TEST_F(ValueArrays, FullArraysRefuseOneMore) {
  // In this style the child process starts the test program afresh and runs up to the death test,
  // instead of continuing from a bare fork, which is unreliable once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  fa_test::expectEachHoldsInChild({
      {"byte pushBack", [] { return fa_test::refusesOneMore<ebs_ByteArr>([](ebs_ByteArr& a) { a.pushBack(1); }); }},
      {"byte append", [] { return fa_test::refusesOneMore<ebs_ByteArr>([](ebs_ByteArr& a) { a.append(uint8(1)); }); }},
      {"bool append", [] { return fa_test::refusesOneMore<ebs_BoolArr>([](ebs_BoolArr& a) { a.append(true); }); }},
      {"string append",
       [] { return fa_test::refusesOneMore<ebs_StringArr>([](ebs_StringArr& a) { a.append(ebs_String("s")); }); }},
      {"list append", [] { return listRefusesOneMore([](ert_TmplList<int32>& l) { l.append(); }); }},
      {"list insert", [] { return listRefusesOneMore([](ert_TmplList<int32>& l) { l.insert(0); }); }},
      {"list append value", [] { return listRefusesOneMore([](ert_TmplList<int32>& l) { l.append(7); }); }},
      {"id set add", idSetRefusesOneMore},
  });
}

TEST_F(ValueArrays, ByteForms) {
  ebs_ByteArr arr = bytes({1, 20, 255});
  EXPECT_EQ("ebs_ByteArr size = 3 ( 1, 20, 255 )", formOf(arr, esm_IO_ASCII));
  EXPECT_EQ("ebs_ByteArr size = 0 (  )", formOf(ebs_ByteArr(), esm_IO_ASCII));
  // After the tag come the count in 4 bytes and then one raw byte per element: 6 + 4 + 3 = 13
  // bytes.
  EXPECT_EQ(binaryTag(3) + int32Bytes(3) + "\x01\x14\xff", formOf(arr, esm_IO_BINARY));

  ebs_ByteArr back;
  // Text elements are read as integers and cut to their low byte: 300 - 256 = 44, and -1 gives
  // 255. They are not rejected or clamped.
  readForm(back, "ebs_ByteArr size = 2 ( 300, -1 )", esm_IO_ASCII);
  EXPECT_EQ((std::vector<int>{44, 255}), valuesOf(back));
  // The array holds two elements here, so this also shows that reading an empty form clears the
  // old content.
  readForm(back, "ebs_ByteArr size = 0 (  )", esm_IO_ASCII);
  EXPECT_EQ(0, back.size());

  // Forms that must end in a parse error. The huge count claims 2147483647 elements with two bytes
  // left in the stream, so it must be refused instead of being believed.
  struct Bad {
    const char* name;
    std::string bytes;
    esm_IOType type;
  } bad[] = {
      {"negative text count", "ebs_ByteArr size = -1 ( )", esm_IO_ASCII},
      {"missing comma", "ebs_ByteArr size = 2 ( 1 2 )", esm_IO_ASCII},
      {"huge binary count", binaryTag(3) + int32Bytes(0x7fffffff) + "ab", esm_IO_BINARY},
      {"negative binary count", binaryTag(3) + int32Bytes(-5), esm_IO_BINARY},
      {"short block", binaryTag(3) + int32Bytes(3) + "ab", esm_IO_BINARY},
  };
  for (const Bad& row : bad) {
    SCOPED_TRACE(row.name);
    ebs_ByteArr target;
    std::string error = errorOf([&] { readForm(target, row.bytes, row.type); });
    EXPECT_NE(std::string::npos, error.find("parse error")) << error;
  }
}

TEST_F(ValueArrays, ByteConversionsAndAssignment) {
  ebs_AbsPhaseArr polar(5);
  // The conversion uses abs alone, cut to an integer and then to its low byte: 1.9 gives 1, 300.5
  // gives 300 and so 44, -1.5 gives -1 and so 255. The equal phases play no part.
  float abs[5] = {1.9f, 300.5f, -1.5f, NAN, 3e9f};
  for (int i = 0; i < 5; ++i) polar[i] = ebs_AbsPhase(abs[i], ebs_Phase(1234));
  // NaN gives 0; beyond int32 saturates (0x7fffffff has low byte 255).
  EXPECT_EQ((std::vector<int>{1, 44, 255, 0, 255}), valuesOf(ebs_ByteArr(polar)));

  ebs_ByteArr a = bytes({1, 2}), b = bytes({3, 4});
  // Through the base class, equality asks only whether both objects are of the same class, so
  // different contents still compare equal. The element comparison needs both operands to have the
  // array type.
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == b);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == bytes({1, 2}));
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == polar);
  EXPECT_EQ("ert_Error ebs_Object& ebs_ByteArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_AbsPhaseArr&' into 'ebs_ByteArr&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = polar; }));
  // The refused assignment left the old elements in place.
  EXPECT_EQ((std::vector<int>{1, 2}), valuesOf(a));
  // Assignment through the base class does copy the elements when the classes match, unlike the
  // comparison above, which ignores them.
  static_cast<ebs_Object&>(a) = static_cast<const ebs_Object&>(b);
  EXPECT_TRUE(a == b);
}

// Phase codes are passed as signed ints for readability and stored modulo 65536: -32768 becomes
// 0x8000 and -16384 becomes 0xC000.
ebs_AbsPhaseArr polar(std::initializer_list<std::pair<float, int>> valuesA) {
  ebs_AbsPhaseArr arr(static_cast<int32>(valuesA.size()));
  int i = 0;
  for (auto [abs, code] : valuesA) arr[i++] = ebs_AbsPhase(abs, ebs_Phase(static_cast<uint16>(code)));
  return arr;
}

TEST_F(ValueArrays, AbsPhaseForms) {
  ebs_AbsPhaseArr arr = polar({{1.5f, 16384}, {2.0f, -32768}});
  // The text gives the code as a signed fraction of PI, code / 32768: 16384 is 0.5PI and -32768 is
  // -1PI.
  const std::string text = "ebs_AbsPhaseArr size = 2 ( 1.5 exp( 0.5PI i ) , 2 exp( -1PI i )  )";
  EXPECT_EQ(text, formOf(arr, esm_IO_ASCII));
  EXPECT_EQ("ebs_AbsPhaseArr size = 0 (  )", formOf(ebs_AbsPhaseArr(), esm_IO_ASCII));
  std::string binary = formOf(arr, esm_IO_BINARY);
  // Tag, count and two elements of 6 bytes each: a 4-byte abs and a 2-byte phase code, with no
  // padding.
  EXPECT_EQ(6u + 4u + 12u, binary.size());

  for (const std::string& form : {text, binary}) {
    ebs_AbsPhaseArr back;
    readForm(back, form, form == text ? esm_IO_ASCII : esm_IO_BINARY);
    // An ASSERT, because the checks below index both elements.
    ASSERT_EQ(2, back.size());
    EXPECT_EQ(1.5f, back[0].abs);
    EXPECT_EQ(16384, back[0].phase.code);
    EXPECT_EQ(0x8000, back[1].phase.code);
  }
  ebs_AbsPhaseArr wrapped;
  // A phase of 1PI or more wraps into the 16-bit code: 1PI is 32768, or 0x8000, the same code as
  // -1PI; 1.5PI is 49152, or 0xC000, the same as -0.5PI.
  readForm(wrapped, "ebs_AbsPhaseArr size = 2 ( 1 exp( 1PI i ), 1.2345678 exp( 1.5PI i ) )", esm_IO_ASCII);
  EXPECT_EQ(0x8000, wrapped[0].phase.code);
  EXPECT_EQ(0xC000, wrapped[1].phase.code);
  ebs_AbsPhaseArr sixDigits;
  readForm(sixDigits, formOf(wrapped, esm_IO_ASCII), esm_IO_ASCII);
  EXPECT_FLOAT_EQ(1.23457f, sixDigits[1].abs);  // the text keeps six significant digits

  // The first form lacks the "i" after PI, the second has a negative count.
  for (const std::string& bad : {std::string("ebs_AbsPhaseArr size = 1 ( 1 exp( 0PI ) )"),
                                 std::string("ebs_AbsPhaseArr size = -3 ( )")}) {
    SCOPED_TRACE(bad);
    ebs_AbsPhaseArr target;
    EXPECT_NE("(no error)", errorOf([&] { readForm(target, bad, esm_IO_ASCII); }));
  }
  ebs_AbsPhaseArr target;
  // Two elements need 12 bytes, but only 8 follow the count.
  std::string shortBinary = binaryTag(1) + int32Bytes(2) + std::string(8, '\0');
  EXPECT_NE("(no error)", errorOf([&] { readForm(target, shortBinary, esm_IO_BINARY); }));
  // 1000 elements would need 6000 bytes where 12 are left; the message has to name the count.
  std::string hugeBinary = binaryTag(1) + int32Bytes(1000) + std::string(12, '\0');
  EXPECT_NE(std::string::npos, errorOf([&] { readForm(target, hugeBinary, esm_IO_BINARY); }).find("count"));
}

// The tolerance applies to abs and phase separately. The abs part is relative, which is why 0 and
// 1e-30 differ, and the phase part is measured around the circle.
TEST_F(ValueArrays, AbsPhaseToleranceEquality) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Row {
    const char* name;
    float a;
    int pa;
    float b;
    int pb;
    bool equal;
  } rows[] = {
      {"within tolerance", 1.0f, 0, 1.00005f, 9, true},
      {"phase ten steps apart", 1.0f, 0, 1.0f, 10, false},
      {"across the seam", 1.0f, 32767, 1.0f, -32766, true},
      {"abs beyond tolerance", 1.0f, 0, 1.0002f, 0, false},
      {"zero and tiny", 0.0f, 0, 1e-30f, 0, false},
      {"both zero", 0.0f, 0, -0.0f, 0, true},
      {"infinity and itself", inf, 0, inf, 0, true},
      {"infinity and a number", inf, 0, 5.0f, 0, true},
      {"opposite infinities", inf, 0, -inf, 0, true},
      {"NaN and a number", NAN, 0, 1.0f, 0, true},
      {"NaN and NaN", NAN, 0, NAN, 0, true},
      {"NaN, phases apart", NAN, 0, 1.0f, 10, false},
  };
  // In the rows with an infinite or NaN abs, the abs never makes the elements differ; the phase
  // still can, as the last row shows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.equal, polar({{row.a, row.pa}}) == polar({{row.b, row.pb}}));
  }
  EXPECT_FALSE(polar({{1, 0}}) == polar({{1, 0}, {1, 0}}));
  EXPECT_TRUE(ebs_AbsPhaseArr() == ebs_AbsPhaseArr());
  // Equal through the base class although both size and elements differ, because only the class
  // counts there.
  EXPECT_TRUE(static_cast<const ebs_Object&>(polar({{1, 0}})) == polar({{7, 99}, {1, 1}}));
  ebs_AbsPhaseArr arr;
  EXPECT_EQ("ert_Error ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ByteArr&' into 'ebs_AbsPhaseArr&'",
            errorOf([&] { static_cast<ebs_Object&>(arr) = ebs_ByteArr(); }));
}

ebs_BoolArr flags(std::initializer_list<bool> valuesA) {
  ebs_BoolArr arr;
  for (bool v : valuesA) arr.append(v);
  return arr;
}

TEST_F(ValueArrays, BoolArrayForms) {
  EXPECT_EQ("ebs_BoolArr size = 3 ( true, false, true )", formOf(flags({true, false, true}), esm_IO_ASCII));
  EXPECT_EQ("ebs_BoolArr size = 0 (  )", formOf(ebs_BoolArr(), esm_IO_ASCII));
  EXPECT_EQ(binaryTag(2) + int32Bytes(2) + std::string("\x01\x00", 2), formOf(flags({true, false}), esm_IO_BINARY));

  ebs_BoolArr back;
  // The reader accepts true and false in lower or upper case as well as 0 and 1, with loose
  // spacing and line breaks. Writing the array back gives the one standard spelling.
  readForm(back, "ebs_BoolArr size = 4 (\n TRUE, 0 ,1, false )", esm_IO_ASCII);
  EXPECT_TRUE(back == flags({true, false, true, false}));
  EXPECT_EQ("ebs_BoolArr size = 4 ( true, false, true, false )", formOf(back, esm_IO_ASCII));
  readForm(back, "ebs_BoolArr size = 0 ( )", esm_IO_ASCII);
  EXPECT_EQ(0, back.size());

  // Bytes other than 0 and 1 are set flags, stored as 1.
  readForm(back, binaryTag(2) + int32Bytes(3) + std::string("\x02\x00\xff", 3), esm_IO_BINARY);
  EXPECT_TRUE(back == flags({true, false, true}));
  EXPECT_EQ(binaryTag(2) + int32Bytes(3) + std::string("\x01\x00\x01", 3), formOf(back, esm_IO_BINARY));

  // Mixed case is refused, although TRUE is accepted above.
  EXPECT_EQ("esm_Error bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream",
            errorOf([&] { readForm(back, "ebs_BoolArr size = 1 ( True )", esm_IO_ASCII); }));
  for (const std::string& bad : {binaryTag(2) + int32Bytes(3) + "\x01", binaryTag(2) + int32Bytes(-1)}) {
    EXPECT_NE(std::string::npos, errorOf([&] { readForm(back, bad, esm_IO_BINARY); }).find("parse error"));
  }
}

// A read that fails part way keeps the flags read before and leaves every
// flag 0 or 1: the new block's bytes were left undefined (text) or raw (a
// binary block cut short in a stream that cannot tell its length), and the
// next use of the array read a bool that was neither.
TEST_F(ValueArrays, BoolArrayFailedReadLeavesFlags) {
  struct Row {
    const char* name;
    std::string form;
    esm_IOType type;
    int first;  // the flag read before the failure, 0 when none was
  } rows[] = {
      {"text cut after an element", "ebs_BoolArr size = 3 ( true, ", esm_IO_ASCII, 1},
      {"text with a bad element", "ebs_BoolArr size = 3 ( true, True, false )", esm_IO_ASCII, 1},
      {"text cut before its elements", "ebs_BoolArr size = 3 ", esm_IO_ASCII, 0},
      {"binary block cut", binaryTag(2) + int32Bytes(3) + "\x02", esm_IO_BINARY, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ebs_BoolArr back;
    // The stream is read through a reference object, the kind that cannot tell its length. The
    // count can then not be checked against the bytes left, so the binary row really fails in the
    // middle of its block.
    esm_InStreamRef in;
    in.attachNew(new esm_InMemStream(row.form.data(), static_cast<int64>(row.form.size()), row.type));
    in.ioType(row.type);
    EXPECT_NE("(no error)", errorOf([&] { back.read(in); }));
    // The array already has the announced size although the read failed, so every one of its flags
    // must hold a proper value.
    ASSERT_EQ(3, back.size());
    // Looks at the raw bytes, since reading a bool whose byte is neither 0 nor 1 would itself be
    // undefined.
    const uint8* bytes = reinterpret_cast<const uint8*>(back.data);
    // In the binary row the byte 2 arrived before the cut and must already be stored as 1.
    EXPECT_EQ(row.first, bytes[0]);
    for (int32 i = 1; i < back.size(); ++i) EXPECT_LE(bytes[i], 1) << i;
  }
}

TEST_F(ValueArrays, BoolArrayOperations) {
  ebs_BoolArr arr;
  std::vector<int> capacities;
  for (int i = 0; i < 5; ++i) {
    arr.append(i % 2 == 0);
    capacities.push_back(arr.allocatedSize);
  }
  EXPECT_EQ((std::vector<int>{1, 2, 4, 4, 8}), capacities);
  EXPECT_EQ(3, arr.count(true));
  EXPECT_EQ(0, ebs_BoolArr().count(true));

  ebs_BoolArr twice = flags({true, false});
  // As with bytes, the block of 2 is full, so the array grows while it is its own source.
  twice.append(twice);
  EXPECT_TRUE(twice == flags({true, false, true, false}));

  ebs_BoolArr a = flags({true, false}), b = flags({false, false});
  EXPECT_TRUE(static_cast<const ebs_Object&>(a) == b);
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(static_cast<const ebs_Object&>(a) == ebs_ByteArr());
  EXPECT_EQ("ert_Error ebs_Object& ebs_BoolArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ByteArr&' into 'ebs_BoolArr&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = ebs_ByteArr(); }));
  EXPECT_TRUE(a == flags({true, false}));
  b.fill(true);
  EXPECT_EQ(2, b.count(true));
}

TEST_F(ValueArrays, BoxedBool) {
  EXPECT_EQ("ebs_BoolObj true", formOf(ebs_BoolObj(true), esm_IO_ASCII));
  EXPECT_EQ(binaryTag(29) + "\x01", formOf(ebs_BoolObj(true), esm_IO_BINARY));
  EXPECT_TRUE(ebs_BoolObj(true) == ebs_BoolObj(true));
  EXPECT_FALSE(ebs_BoolObj(true) == ebs_BoolObj(false));
  // A false flag and an integer 0 are unequal because their classes differ; no value is converted.
  EXPECT_FALSE(ebs_BoolObj(false) == static_cast<const ebs_Object&>(ebs_IntObj(0)));
  ebs_BoolObj boxed;
  EXPECT_EQ("ert_Error ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntObj&' into 'ebs_BoolObj&'",
            errorOf([&] { boxed = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));

  // load puts the new object in the pointer before reading it: a failed read
  // leaves it holding the new object (false, as made); a file that does not
  // open leaves the pointer as it was.
  ebs_ObjectPtr ptr;
  // Starts with an object of another class, to show that load replaces the object instead of
  // reading into it.
  ptr.adopt(new ebs_IntObj(5));
  // Any nonzero byte reads as true, as in the arrays.
  std::string good = binaryTag(29) + "\x07";
  esm_InMemStream in(good.data(), static_cast<int64>(good.size()), esm_IO_BINARY);
  ebs_BoolObj::load(ptr, in);
  EXPECT_TRUE(static_cast<ebs_BoolObj&>(*ptr).value);
  // The pointer is the only owner of the loaded object; a higher count would mean that load kept a
  // reference.
  EXPECT_EQ(1, ptr->refCount);
  std::string bad = "ebs_BoolObj maybe";
  esm_InMemStream badIn(bad.data(), static_cast<int64>(bad.size()), esm_IO_ASCII);
  // Kept only to compare addresses. The object may be gone after the next load, so it must not be
  // dereferenced.
  const ebs_Object* loaded = ptr.get();
  EXPECT_NE("(no error)", errorOf([&] { ebs_BoolObj::load(ptr, badIn); }));
  EXPECT_NE(loaded, ptr.get());
  EXPECT_FALSE(static_cast<ebs_BoolObj&>(*ptr).value);
  // Set to true so that the last check can tell this object from a newly made one, which would
  // hold false.
  static_cast<ebs_BoolObj&>(*ptr).value = true;
  const ebs_Object* kept = ptr.get();
  EXPECT_NE("(no error)", errorOf([&] { ebs_BoolObj::load(ptr, "/nonexistent/flag"); }));
  EXPECT_EQ(kept, ptr.get());
  EXPECT_TRUE(static_cast<ebs_BoolObj&>(*ptr).value);
}

// Sizes the array once and then assigns by index. Arr must be named by the caller because no
// argument mentions it, and Value because literals such as 300 or {3, 4} would not give int16 or
// ebs_Complex.
template <class Arr, class Value>
Arr arrayOf(std::initializer_list<Value> valuesA) {
  Arr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (const Value& v : valuesA) arr[i++] = v;
  return arr;
}

TEST_F(ValueArrays, BytePercentile) {
  ebs_ByteArr arr = bytes({9, 1, 5, 3, 7});
  struct Row {
    float percent;
    // The values fit position percent * (n - 1) in the sorted array, rounded up. Sorted, the
    // elements are 1, 3, 5, 7, 9: 0.3 * 4 = 1.2 goes up to index 2, value 5, while 0.25 * 4 = 1 is
    // exact and gives 3.
    int value;
  } rows[] = {{0.5f, 5}, {0.3f, 5}, {0.25f, 3}, {1.0f, 9}, {0.0f, 1}};
  for (const Row& row : rows) EXPECT_EQ(row.value, arr.percentile(row.percent)) << row.percent;
  // The percentile needs sorted order, but the array itself must keep its own.
  EXPECT_EQ((std::vector<int>{9, 1, 5, 3, 7}), valuesOf(arr));
  for (float p : {0.0f, 0.4f, 1.0f}) EXPECT_EQ(42, bytes({42}).percentile(p));
  // The first value is just above 1 in single precision. NaN must be refused as well, though it is
  // neither below 0 nor above 1.
  for (float bad : {1.0000001f, -0.0001f, NAN}) {
    EXPECT_NE(std::string::npos, errorOf([&] { arr.percentile(bad); }).find("ert_RangeError uint8 ebs_ByteArr::percentile"))
        << bad;
  }
  // An empty array given NaN breaks both rules; the message shows that the size is checked first.
  EXPECT_EQ("ert_Error uint8 ebs_ByteArr::percentile( float percentA ) const: size 0 is too small",
            errorOf([] { ebs_ByteArr().percentile(NAN); }));
  // Past 2^24 elements the single-precision position rounds up beyond the
  // last (2^24 + 3 elements) or down to the one before it (2^24 + 2: the
  // position 2^24 + 1 has no float): it is formed in double there.
  for (int32 n : {16777219, 16777218}) {
    SCOPED_TRACE(n);
    ebs_ByteArr big(n);
    big.fill(1);
    // A single 200 at the very end shows whether the position hits the last element exactly.
    big[n - 1] = 200;
    EXPECT_EQ(200, big.percentile(1.0f));
    // 0.99999 lands about 168 elements before the end, so it must still find a 1.
    EXPECT_EQ(1, big.percentile(0.99999f));
  }
}

TEST_F(ValueArrays, ByteConversions) {
  // Integers keep their low byte: 300 gives 44, -1 gives 255, 256 gives 0 and -128 gives 128.
  EXPECT_EQ((std::vector<int>{44, 255, 0, 128}), valuesOf(ebs_ByteArr(arrayOf<ebs_IntArr, int32>({300, -1, 256, -128}))));
  EXPECT_EQ((std::vector<int>{44, 255}), valuesOf(ebs_ByteArr(arrayOf<ebs_ShortArr, int16>({300, -1}))));
  // Floats are cut toward zero, limited to int32, then reduced to the low byte: 511.7 gives 511
  // and so 255, 3e9 gives 0x7fffffff and so 255, and -3e9 gives 0x80000000 and so 0.
  EXPECT_EQ((std::vector<int>{1, 255, 0, 255, 0, 255, 0}),
            valuesOf(ebs_ByteArr(arrayOf<ebs_FloatArr, float>({1.9f, -1.5f, 256.0f, 511.7f, NAN, 3e9f, -3e9f}))));
  // Doubles keep their precision: 16777217 is not first rounded to a float.
  EXPECT_EQ((std::vector<int>{1, 0, 255, 0, 0}),
            valuesOf(ebs_ByteArr(arrayOf<ebs_DoubleArr, double>({16777217.0, NAN, 1e300, -1e300, -2147483648.5}))));
  // A complex value converts by its magnitude: 3 + 4i gives 5, and 1 + 1i gives 1.414, cut to 1.
  EXPECT_EQ((std::vector<int>{5, 0, 1}),
            valuesOf(ebs_ByteArr(arrayOf<ebs_ComplexArr, ebs_Complex>({{3, 4}, {0, 0}, {1, 1}}))));
  ebs_ByteArr target = bytes({7, 7, 7});
  // Importing an empty array empties the target; none of the old elements stay.
  target.import(ebs_FloatArr());
  EXPECT_EQ(0, target.size());
}

TEST_F(ValueArrays, AbsPhaseFromComplexAndSorts) {
  ebs_AbsPhaseArr polarArr(arrayOf<ebs_ComplexArr, ebs_Complex>({{3, 4}, {0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
  std::vector<float> abs;
  std::vector<int> codes;
  for (int32 i = 0; i < polarArr.size(); ++i) {
    abs.push_back(polarArr[i].abs);
    codes.push_back(static_cast<int16>(polarArr[i].phase.code));
  }
  EXPECT_EQ((std::vector<float>{5, 0, 1, 1, 1, 1}), abs);
  // The code is angle / PI * 32768: for 3 + 4i the angle is 0.9273, which gives 9672. Zero has no
  // angle and gets code 0. The angle PI would be 32768, which as a signed 16-bit value is -32768.
  EXPECT_EQ((std::vector<int>{9672, 0, 0, 16384, -32768, -16384}), codes);
  // Complex values convert through the constructor only; assignment through the base class still
  // demands the same class.
  EXPECT_EQ("ert_Error ebs_Object& ebs_AbsPhaseArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ComplexArr&' into 'ebs_AbsPhaseArr&'",
            errorOf([&] { static_cast<ebs_Object&>(polarArr) = ebs_ComplexArr(); }));

  // Each phase is tied to its abs, so the checks notice an abs that moves without its phase: codes
  // ten apart are already beyond the tolerance of the comparison.
  ebs_AbsPhaseArr sorted = polar({{3, 30}, {1, 10}, {2, 20}});
  // Both bounds are inclusive: 0 and 2 cover all three elements, and an upper bound of 3 is out of
  // range below.
  ebs_heapSortAscend(sorted, 0, 2);
  EXPECT_TRUE(sorted == polar({{1, 10}, {2, 20}, {3, 30}}));
  ebs_heapSortDescend(sorted, 2, 1);  // an empty range: nothing moves, nothing checked
  EXPECT_TRUE(sorted == polar({{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_NE(std::string::npos, errorOf([&] { ebs_heapSortDescend(sorted, 0, 3); }).find("ert_RangeError"));
  ebs_heapSortDescend(sorted, 0, 2);
  EXPECT_TRUE(sorted == polar({{3, 30}, {2, 20}, {1, 10}}));
}

}  // namespace
