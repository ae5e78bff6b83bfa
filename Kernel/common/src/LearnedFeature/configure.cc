/*
 * Turns a command text into calls on a feature, and supplies the byte arithmetic that moves an
 * element when its patch is mirrored or turned. vlf_configure() strips blanks, insists on a final
 * ';', then parses and applies one command at a time, so nothing is rolled back when a later one
 * throws. Most keywords are searched for anywhere in a command while the value is read at a fixed
 * position, which makes the order of the branches significant.
 */
#include "Kernel/common/src/LearnedFeature/configure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace {

// In unsigned arithmetic, so that no size read from a model can overflow.
inline uint8 mirrored(uint8 posA, int32 extentA, int32 sizeA) {
  // With size 24 and extent 6, position 4 becomes 14, and 14 becomes 4 again. An element that
  // sticks out wraps: position 20 gives -2, stored as 254.
  return static_cast<uint8>(static_cast<uint32>(sizeA) - posA - static_cast<uint32>(extentA));
}

}  // namespace

void vlf_mirrorOffset(uint8& posA, int32 extentA, int32 sizeA) { posA = mirrored(posA, extentA, sizeA); }

void vlf_rotateOffsetsLeft(uint8& xA, uint8& yA, int32 extentA, int32 sizeA) {
  // Computed before xA is overwritten. With extent 4 and size 24, (2, 5) becomes (5, 18).
  const uint8 y = mirrored(xA, extentA, sizeA);
  xA = yA;
  yA = y;
}

void vlf_rotateOffsetsRight(uint8& xA, uint8& yA, int32 extentA, int32 sizeA) {
  // Undoes the left turn when given the matching extent and size: (5, 18) with 4 and 24 returns to
  // (2, 5).
  const uint8 x = mirrored(yA, extentA, sizeA);
  yA = xA;
  xA = x;
}

namespace {

const char kConfigureSig[] = "void vlf_configure( vlf_Feature& featureA, const ebs_String& commandA )";

// The leading decimal integer of textA (optional sign), 0 without digits,
// saturated to int32.
int32 leadingInt(const std::string& textA, size_t positionA) {
  // A bare keyword ends right where its value would start, and so reads as 0.
  if (positionA >= textA.size()) return 0;
  const char* begin = textA.c_str() + positionA;
  // strtoll itself saturates at the long long range, so even longer digit strings reach the int32
  // clamps below with the right sign.
  const long long v = std::strtoll(begin, nullptr, 10);
  if (v < INT32_MIN) return INT32_MIN;
  if (v > INT32_MAX) return INT32_MAX;
  return static_cast<int32>(v);
}

// The leading decimal number of textA, 0 without one.
double leadingNumber(const std::string& textA, size_t positionA) {
  if (positionA >= textA.size()) return 0.0;
  return std::strtod(textA.c_str() + positionA, nullptr);
}

bool contains(const std::string& textA, const char* keyA) { return textA.find(keyA) != std::string::npos; }

void setSpecsAngle(vlf_Feature& featureA, float vlf_Specs::*fieldA, int32 valueA) {
  // The specs are copied, changed in one field and stored back whole, so the other fields keep
  // their values.
  vlf_Specs specs(featureA.specs());
  specs.*fieldA = static_cast<float>(valueA);
  featureA.specs(specs);
}

}  // namespace

void vlf_configure(vlf_Feature& featureA, const ebs_String& commandA) {
  if (commandA.length == 0 || commandA.data[0] == 0) return;
  std::string text;
  text.reserve(static_cast<size_t>(commandA.length));
  for (int32 i = 0; i < commandA.length && commandA.data[i] != 0; ++i) {
    // Only blanks and tabs go. A line break stays in the text, and one after the last ';' makes
    // the command count as unterminated.
    if (commandA.data[i] != ' ' && commandA.data[i] != '\t') text.push_back(commandA.data[i]);
  }
  if (text.empty() || text.back() != ';') {
    throw ert_Error("%s:\ncommand '%s' must terminate with ';'", kConfigureSig, text.c_str());
  }
  size_t position = 0;
  while (position < text.size()) {
    // Finds a ';' each time, because the text is known to end in one; end is therefore a valid
    // index.
    const size_t end = text.find(';', position);
    const std::string command = text.substr(position, end - position);
    position = end + 1;
    if (command == "mirrorhor") {
      featureA.mirror(0.0f);
    } else if (command == "mirrorver") {
      featureA.mirror(90.0f);
    } else if (contains(command, "specsroll=")) {
      // Must come before the plain "roll" test, which this keyword would also satisfy.
      setSpecsAngle(featureA, &vlf_Specs::rollE, leadingInt(command, 10));
    } else if (contains(command, "roll")) {
      // Passed on whatever it is: each feature decides which angles it
      // takes (the compact ones refuse all but multiples of 90).
      featureA.roll(static_cast<float>(leadingNumber(command, 4)));
    } else if (contains(command, "activestages=all")) {
      // Must precede the numeric form, which would match as well and read "all" as 0.
      featureA.resetActiveStages();
    } else if (contains(command, "activestages=")) {
      featureA.activeStages(leadingInt(command, 13));
    } else if (contains(command, "clipstages=")) {
      // Counts from stages(), not from the active number, so clipping 1 of 10 stages twice still
      // leaves 9.
      const int64 stages = static_cast<int64>(featureA.stages()) - leadingInt(command, 11);
      featureA.activeStages(static_cast<int32>(std::clamp<int64>(stages, INT32_MIN, INT32_MAX)));
    } else if (contains(command, "specspan=")) {
      setSpecsAngle(featureA, &vlf_Specs::panE, leadingInt(command, 9));
    } else if (contains(command, "specstilt=")) {
      setSpecsAngle(featureA, &vlf_Specs::tiltE, leadingInt(command, 10));
    } else {
      throw ert_Error(
          "%s:\nCould not parse \"%s\"\nValid commads are:\nmirror [hor|vert]\nroll <angle(deg)>\nactive stages = "
          "[all|<number>]\nclip stages = <number>\nspecs [pan|tilt|roll] = <angle(deg)>\n",
          kConfigureSig, text.c_str());
    }
  }
}
