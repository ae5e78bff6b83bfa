// Creates whose new arrays cannot be allocated: the array's allocation error,
// and the feature as it was (a feature of the new width over an emptied
// array, or over its previous, shorter words, was read past by activity).
// This binary's global operator new and new[] (testing/refused_new.h) refuse
// requests of an armed range of sizes; each row refuses the one size of the
// array it names, which no other allocation of its create has.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/BitFeature/w16features.h"
#include "testing/refused_new.h"

namespace {

using vbf_test::formOf;

class CreateAllocTest : public vbf_test::BitFeatureTest {};

// Builds an array of sizeA equal elements. The type of arr[0] + 0 is a plain value type, int for
// byte and short elements, even where operator[] returns a reference, so it can name the cast.
template <class Arr>
Arr filled(int32 sizeA, int32 valueA) {
  Arr arr;
  arr.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) arr[i] = static_cast<decltype(arr[0] + 0)>(valueA);
  return arr;
}
ebs_ByteArr bytes(int32 sizeA, int32 valueA = 0) { return filled<ebs_ByteArr>(sizeA, valueA); }
ebs_ShortArr shorts(int32 sizeA, int32 valueA = 0) { return filled<ebs_ShortArr>(sizeA, valueA); }
// The default is 1 where bytes and shorts have 0, so that an array passed as L01 weights has every
// cell weighted.
ebs_IntArr ints(int32 sizeA, int32 valueA = 1) { return filled<ebs_IntArr>(sizeA, valueA); }
ebs_FloatArr floats(int32 sizeA) {
  ebs_FloatArr arr;
  arr.size(sizeA);
  // Runs through 1 to 7 and round again, so floats(3) holds 1, 2, 3. The values stay finite and
  // above 0, as NaN weights and, in several families, negative ones are refused.
  for (int32 i = 0; i < sizeA; ++i) arr[i] = static_cast<float>(i % 7 + 1);
  return arr;
}
// One position in row 0 of column xA. The patch width given with it must exceed xA, hence
// positions(7) with width 8 and positions(0) with width 1.
ets_Int2DVecArr positions(int32 xA) {
  ets_Int2DVecArr arr;
  arr.size(1);
  arr[0] = ets_Int2DVec(xA, 0);
  return arr;
}

// What the create raised while requests of bytesA bytes were refused, kept
// in a fixed buffer (a string built there could itself be refused).
std::string raisedRefusing(std::size_t bytesA, const std::function<void()>& createA) {
  // This text is left when createA returns normally, and then fails the comparison with the
  // expected allocation error.
  char text[512] = "(no error)";
  {
    // The range takes in its lower bound only: bytesA = 80 refuses requests of 80 bytes and lets
    // 79 and 81 through.
    refused_new::RefusedAllocations refused(bytesA, bytesA + 1);
    try {
      createA();
    } catch (const ert_Error& errorA) {
      std::snprintf(text, sizeof text, "%s", errorA.message);
    } catch (const std::bad_alloc&) {
      // A bare bad_alloc is told apart from the array's own ert_Error, so a row that ends here
      // fails with a text that says so.
      std::snprintf(text, sizeof text, "std::bad_alloc");
    }
  }
  // Converting to std::string allocates for texts of this length, so it waits until the inner
  // block has ended the refusal.
  return text;
}

// A create passes when it obtains its blocks before it changes a field, as vbf_CoverFeature does
// by building patterns, votes and pairs first. One that set the width earlier would leave a
// different stored form.
TEST_F(CreateAllocTest, ACreateWhoseArraysCannotBeHadLeavesTheFeatureAsItWas) {
  struct Case {
    const char* name;
    int32 units;  // of the refused array
    // units x unitBytes has to equal the byte count passed as row's last argument, as 20 x 4 = 80
    // in the first row: that count selects the request to refuse, these two only build the
    // expected message.
    int32 unitBytes;
    // Makes a feature, then the create that is refused on it; returns the
    // error, and whether the feature kept its binary form.
    std::function<std::string(bool&)> run;
  };
  // The feature made by makeA, then createA on it while the array is refused
  // (createA's arrays are made with the row, before that).
  auto row = [](auto featureA, auto makeA, auto createA, std::size_t bytesA) {
    // Each closure holds its own copy of the feature, so rows share no state; it is mutable
    // because makeA and createA change that copy.
    return [=](bool& keptA) mutable {
      makeA(featureA);
      // The binary form is compared since the text form prints the factor to six significant
      // digits and could hide a small change.
      const std::string before = formOf(featureA, esm_IO_BINARY);
      const std::string error = raisedRefusing(bytesA, [&] { createA(featureA); });
      keptA = formOf(featureA, esm_IO_BINARY) == before;
      return error;
    };
  };
  // Worked sizes: compact 4 x 4 levels over 64 columns have 4 groups of 16 columns at 5 words, 20
  // words or 80 bytes, and 16 x 8 = 128 weights, 512 bytes. W16 3 x 3 at width 6 has 4 window
  // columns: 120 weights of 2 bytes, 16 threshold words and 36 pattern words, so 240, 64 and 144
  // bytes. The two creates of a row differ in width, so a half-made change shows. Changing a width
  // or length means working out the sizes again.
  const Case kCases[] = {
      {"L04 compact 4 x 4, its words", 20, 4,
       row(vbf_L04Cpt4x4Ftr(), [](auto& f) { f.create(16, 32, 0, 0, bytes(32), floats(32)); },
           [a4 = bytes(128, 1), a5 = floats(128)](auto& f) { f.create(64, 32, 0, 0, a4, a5); }, 80)},
      {"L04 compact 4 x 4, the copy of its weights", 128, 4,
       row(vbf_L04Cpt4x4Ftr(), [](auto& f) { f.create(16, 32, 0, 0, bytes(32), floats(32)); },
           [a4 = bytes(128, 1), a5 = floats(128)](auto& f) { f.create(64, 32, 0, 0, a4, a5); }, 512)},
      {"L04 tiles", 64, 4,
       row(vbf_L04Tld2x4Ftr(), [](auto& f) { f.create(8, 32, bytes(32), bytes(32), floats(32), nullptr); },
           [a2 = bytes(128, 5), a3 = bytes(128, 1), a4 = floats(128)](auto& f) { f.create(32, 32, a2, a3, a4, nullptr); }, 256)},
      {"L04 dense 2 x 2", 32, 4,
       row(vbf_L04Dns2x2Ftr(), [](auto& f) { f.create(2, 32, bytes(31), floats(31)); },
           [a2 = bytes(124, 3), a3 = floats(124)](auto& f) { f.create(5, 32, a2, a3); }, 128)},
      {"L04 dense 2 x 4", 64, 4,
       row(vbf_L04Dns2x4Ftr(), [](auto& f) { f.create(2, 32, bytes(29), bytes(29), floats(29), nullptr); },
           [a2 = bytes(116, 3), a3 = bytes(116, 1), a4 = floats(116)](auto& f) { f.create(5, 32, a2, a3, a4, nullptr); }, 256)},
      {"L04 dense 3 x 3", 68, 4,
       row(vbf_L04Dns3x3Ftr(), [](auto& f) { f.create(3, 32, shorts(30), bytes(30), floats(30)); },
           [a2 = shorts(120, 3), a3 = bytes(120, 1), a4 = floats(120)](auto& f) { f.create(6, 32, a2, a3, a4); }, 272)},
      {"L06 dense 3 x 3", 76, 4,
       row(vbf_L06Dns3x3Ftr(), [](auto& f) { f.create(3, 32, shorts(30), shorts(30), floats(30), nullptr); },
           [a2 = shorts(120, 3), a3 = shorts(120, 1), a4 = floats(120)](auto& f) { f.create(6, 32, a2, a3, a4, nullptr); }, 304)},
      {"L06 dense 4 x 4", 104, 4,
       row(vbf_L06Dns4x4Ftr(), [](auto& f) { f.create(4, 32, shorts(29), shorts(29), floats(29), nullptr); },
           [a2 = shorts(116, 3), a3 = shorts(116, 1), a4 = floats(116)](auto& f) { f.create(7, 32, a2, a3, a4, nullptr); }, 416)},
      {"L06 layered 4 x 4", 104, 4,
       row(vbf_L06DnsNx4x4Ftr(), [](auto& f) { f.create(4, 32, shorts(29), shorts(29), floats(29), nullptr); },
           [a2 = shorts(116, 3), a3 = shorts(116, 1), a4 = floats(116)](auto& f) { f.create(5, 32, a2, a3, a4, nullptr); }, 416)},
      {"W16 3 x 3, its weights", 120, 2,
       row(vbf_W16Dns3x3Ftr(), [](auto& f) { f.create(3, 32, shorts(30), bytes(30), floats(30)); },
           [a2 = shorts(120, 3), a3 = bytes(120, 1), a4 = floats(120)](auto& f) { f.create(6, 32, a2, a3, a4); }, 240)},
      {"W16 3 x 3, its threshold words", 16, 4,
       row(vbf_W16Dns3x3Ftr(), [](auto& f) { f.create(3, 32, shorts(30), bytes(30), floats(30)); },
           [a2 = shorts(120, 3), a3 = bytes(120, 1), a4 = floats(120)](auto& f) { f.create(6, 32, a2, a3, a4); }, 64)},
      {"W16 3 x 3, its pattern words", 36, 4,
       row(vbf_W16Dns3x3Ftr(), [](auto& f) { f.create(3, 32, shorts(30), bytes(30), floats(30)); },
           [a2 = shorts(120, 3), a3 = bytes(120, 1), a4 = floats(120)](auto& f) { f.create(6, 32, a2, a3, a4); }, 144)},
      {"W16 4 x 4, its pattern words", 64, 4,
       row(vbf_W16Dns4x4Ftr(), [](auto& f) { f.create(4, 32, shorts(29), bytes(29), floats(29)); },
           [a2 = shorts(116, 3), a3 = bytes(116, 1), a4 = floats(116)](auto& f) { f.create(7, 32, a2, a3, a4); }, 256)},
      // An element at column 7 of a width of 8, created again at width 1.
      {"loose 1 x 8, the copy of its weights", 1, 4,
       row(vbf_Loose1x8Feature(), [](auto& f) { f.create(8, 32, positions(7), bytes(1), bytes(1), floats(1)); },
           [a2 = positions(0), a3 = bytes(1), a4 = bytes(1), a5 = floats(1)](auto& f) { f.create(1, 32, a2, a3, a4, a5); }, 4)},
      {"L01 2 x 2 cells", 8, 4,
       row(vbf_L01Raa2x2Ftr(), [](auto& f) { f.create(4, 32, bytes(32), ints(32)); },
           [a2 = bytes(128, 1), a3 = ints(128)](auto& f) { f.create(16, 32, a2, a3); }, 32)},
      {"L01 compact 4 x 4", 8, 4,
       row(vbf_L01Cpt4x4Ftr(), [](auto& f) { f.create(16, 32, 0, 0, bytes(32), ints(32)); },
           [a4 = bytes(128, 1), a5 = ints(128)](auto& f) { f.create(64, 32, 0, 0, a4, a5); }, 32)},
      {"L01 dense 2 x 4", 52, 4,
       row(vbf_L01Dns2x4Ftr(), [](auto& f) { f.create(2, 32, bytes(29), bytes(29), ints(29)); },
           [a2 = bytes(116, 3), a3 = bytes(116, 1), a4 = ints(116)](auto& f) { f.create(5, 32, a2, a3, a4); }, 208)},
      {"L01 tiles 1 x 1", 16, 4,
       row(vbf_L01Tld1x1Ftr(), [](auto& f) { f.create(4, 32, bytes(128), ints(128)); },
           [a2 = bytes(256, 1), a3 = ints(256)](auto& f) { f.create(8, 32, a2, a3); }, 64)},
      {"L01 tiles 2 x 4", 52, 4,
       row(vbf_L01Tld2x4Ftr(), [](auto& f) { f.create(8, 32, bytes(32), bytes(32), ints(32)); },
           [a2 = bytes(128, 5), a3 = bytes(128, 1), a4 = ints(128)](auto& f) { f.create(32, 32, a2, a3, a4); }, 208)},
      {"pattern table 2 x 2, its table", 128, 2,
       row(vbf_I04Dns2x2Ftr(), [](auto& f) { f.create(2, 4, bytes(3), floats(3)); },
           [a2 = bytes(28, 3), a3 = floats(28)](auto& f) { f.create(5, 8, a2, a3); }, 256)},
      {"pattern table 2 x 2, its words", 16, 4,
       row(vbf_I04Dns2x2Ftr(), [](auto& f) { f.create(2, 4, bytes(3), floats(3)); },
           [a2 = bytes(28, 3), a3 = floats(28)](auto& f) { f.create(5, 8, a2, a3); }, 64)},
      {"pattern table 2 x 4, its table", 384, 2,
       row(vbf_I04Dns2x4Ftr(), [](auto& f) { f.create(2, 32, bytes(29), bytes(29), floats(29)); },
           [a2 = bytes(87, 3), a3 = bytes(87, 1), a4 = floats(87)](auto& f) { f.create(4, 32, a2, a3, a4); }, 768)},
      {"pattern table 2 x 4, its words", 36, 4,
       row(vbf_I04Dns2x4Ftr(), [](auto& f) { f.create(2, 32, bytes(29), bytes(29), floats(29)); },
           [a2 = bytes(87, 3), a3 = bytes(87, 1), a4 = floats(87)](auto& f) { f.create(4, 32, a2, a3, a4); }, 144)},
      {"pattern table tiles, its table", 256, 2,
       row(vbf_I04Tld2x4Ftr(), [](auto& f) { f.create(8, 32, bytes(32), bytes(32), floats(32)); },
           [a2 = bytes(64, 3), a3 = bytes(64, 1), a4 = floats(64)](auto& f) { f.create(16, 32, a2, a3, a4); }, 512)},
      {"pattern table tiles, its words", 24, 4,
       row(vbf_I04Tld2x4Ftr(), [](auto& f) { f.create(8, 32, bytes(32), bytes(32), floats(32)); },
           [a2 = bytes(64, 3), a3 = bytes(64, 1), a4 = floats(64)](auto& f) { f.create(16, 32, a2, a3, a4); }, 96)},
      {"cover, its patterns", 12, 4,
       row(vbf_CoverFeature(), [](auto& f) { f.create(2, 32, ints(2), shorts(1, 20), floats(1)); },
           [a2 = ints(12), a3 = shorts(3, 20), a4 = floats(3)](auto& f) { f.create(4, 32, a2, a3, a4); }, 48)},
      {"cover, the copy of its votes", 3, 4,
       row(vbf_CoverFeature(), [](auto& f) { f.create(2, 32, ints(2), shorts(1, 20), floats(1)); },
           [a2 = ints(12), a3 = shorts(3, 20), a4 = floats(3)](auto& f) { f.create(4, 32, a2, a3, a4); }, 12)},
      {"L00 tiles 1 x 1", 16, 4,
       row(vbf_L00Tld1x1Ftr(), [](auto& f) { f.create(4, 32, bytes(128), bytes(128)); },
           [a2 = bytes(512, 1), a3 = bytes(512)](auto& f) { f.create(16, 32, a2, a3); }, 64)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    bool kept = false;
    const std::string error = c.run(kept);
    // The count and unit size tell apart requests of equal total. With 3 cover patterns the votes
    // take 3 x 4 = 12 bytes and the pairs 6 x 2 = 12 as well, but create copies the votes first,
    // so the error names 3 units of 4. "<Type>" stands in the message literally, whatever the
    // element.
    EXPECT_EQ("ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate " + std::to_string(c.units) +
                  " units of " + std::to_string(c.unitBytes) + " bytes\n",
              error);
    // Checked apart from the error, as a create could raise the right message after it had already
    // changed a field.
    EXPECT_TRUE(kept);
  }
}

// Loose elements hold three values each: from 715,827,883 elements on 3 m
// left int32 (a signed overflow, and at INT32_MAX a wrapped count of a few
// values written past). The four arrays are views of mA elements over one
// element's room, which nothing may read: refused before they are.
bool looseCreateRefused(int32 mA) {
  // These locals are the room behind the four views, so they are declared before the arrays and
  // outlive them.
  ets_Int2DVec position(0, 0);
  uint8 byte = 0;
  float weight = 1.0f;
  ets_Int2DVecArr posArr;
  ebs_ByteArr ptnArr;
  ebs_ByteArr thrArr;
  ebs_FloatArr ffcArr;
  // Points an array at one local while it reports mA elements. ownData is false because the array
  // did not allocate that block and must not free it.
  auto view = [mA](auto& arrA, auto* elementA) {
    arrA.data = elementA;
    arrA.sizeE = arrA.allocatedSize = mA;
    arrA.ownData = false;
  };
  view(posArr, &position);
  view(ptnArr, &byte);
  view(thrArr, &byte);
  view(ffcArr, &weight);
  vbf_Loose1x8Feature f;
  // Gives the feature one element at column 7, so that the later comparison is not merely between
  // two empty features.
  f.create(8, 32, positions(7), bytes(1), bytes(1), floats(1));
  const std::string before = formOf(f, esm_IO_BINARY);
  const std::string error = vbf_test::errorOf([&] { f.create(8, 32, posArr, ptnArr, thrArr, ffcArr); });
  // The product is taken in 64 bits: 3 x 715827883 = 2147483649 is 2 above INT32_MAX and would
  // overflow an int. The error has to state that full count, at 2 bytes for each int16 value.
  return error == "ert_Error void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate " +
                      std::to_string(3 * static_cast<long long>(mA)) + " units of 2 bytes\n" &&
         formOf(f, esm_IO_BINARY) == before;
}

TEST_F(CreateAllocTest, LooseElementsWhoseValuesLeaveInt32AreRefused) {
  // 715827883 is the smallest count whose triple leaves int32, as 3 x 715827882 = 2147483646 still
  // fits; INT32_MAX is the largest an int32 count can be.
  for (int32 m : {715827883, INT32_MAX}) {
    SCOPED_TRACE(m);
    // Each count runs in a child process, so a crash on an overflow or a stray read ends only the
    // child and the test reports it and goes on. The result comes back as the exit status, 0 for a
    // pass.
    EXPECT_EXIT(exit(looseCreateRefused(m) ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
