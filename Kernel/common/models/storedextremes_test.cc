// Stored numbers at their extremes. Over the forms the prefix sweep cuts
// (storedforms.h: the default objects, the built objects of the classes
// whose default does not read, the pose-detector and quantized-template
// seeds, objects with stages and weights, the finder fixtures, the
// learned-feature seeds, the models' objects), every number of an object's
// text form (each number after a key, each element of a numeric array, a
// boxed value's value) is replaced in turn by each value of kExtremes, and
// the same in the binary form at the bytes that number is written to (found
// by writing the object with that one number changed), in the field's own
// width; the fields with no such bytes are listed with why
// (storedextremes_unplaced.inc). A form that reads must write in both forms and read
// back, copy and assign, and run through what its class does (the drive
// table below, one entry per base interface) without a non-finite score,
// position or size; the sanitizers watch every read and allocation, and each
// shard of classes runs as a test of its own under a time limit, so a run
// that does not end fails by name.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Kernel/common/models/storedforms.h"
#include "Kernel/common/models/testing/case_budget.h"
#include "Kernel/common/models/testing/carrier_seed.h"
#include "Kernel/common/models/testing/registered_classes.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/localdetector.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/RectangleFeature/feature.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/poseestimator.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"
#include "Kernel/common/src/Graph/graphmetric.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/Graph/rigidfit.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tracker/interfaces.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/VisualCue/relators.h"
#include "Kernel/common/src/Classifier/classifiers.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/DetectionFramework/lightestimator.h"
#include "Kernel/common/src/Image/imagevecmap.h"
#include "Kernel/common/src/Image/preimage.h"
#include "Kernel/common/src/NeuralNet/net.h"
#include "Kernel/common/src/VisualCue/clustering.h"
#include "Kernel/common/src/VisualCue/cueimage.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/trafo.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Statistics/kalman.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/Image/boundaryextractor.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/sep2dconvolution.h"
#include "Kernel/common/src/BitFeature/bitdetector.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/VisualCue/searcher.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/FeatureSpace/imageprojector.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/QuantizedCue/cue.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/VisualCue/integrator.h"
#include "Kernel/common/src/ColorCascade/feature.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/DetectionFramework/refdistance.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Image/camera.h"
#include "Kernel/common/src/Tensor/triangle.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using stored_forms::Form;
using stored_forms::Reader;

const char* const kExtremes[] = {"nan",         "inf",          "-inf",       "1e20",       "-1e20",
                                 "1e-30",       "-1e-30",       "0",          "-1",         "1",
                                 "1.0000001",   "0.9999999",    "2147483647", "-2147483648", "2147483646",
                                 "65535",       "32767",        "-32768",     "16777217",   "4294967296"};

// The case running now, printed when a sanitizer ends the process (and, with
// STORED_EXTREMES_TRACE set, before each case, for a shard that does not end).
std::string g_case;
const bool g_trace = getenv("STORED_EXTREMES_TRACE") != nullptr;

void enterCase(const std::string& caseA) {
  g_case = caseA;
  if (g_trace) fprintf(stderr, "case %s\n", caseA.c_str());
}

// ---------------------------------------------------------------------------
// Fields of the text form.

struct Field {
  size_t at;
  size_t length;
  std::string key;  // the key of its line, with the element number in an array
};

bool isNumber(const std::string& tokenA) {
  if (tokenA.empty()) return false;
  const char c = tokenA[0];
  if (!(isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return false;
  char* end = nullptr;
  strtod(tokenA.c_str(), &end);
  return end != nullptr && *end == '\0';
}

const std::set<std::string>& classNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> n;
    for (const ebs_ClassId* cid : fuzz_seed::registeredClasses()) n.insert(cid->name);
    return n;
  }();
  return names;
}

std::string trimmed(const std::string& sA) {
  size_t a = sA.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = sA.find_last_not_of(" \t");
  return sA.substr(a, b - a + 1);
}

// The boxed values write no version: the number after their class name is
// their value.
bool boxedValue(const std::string& classA) {
  static const std::set<std::string> kBoxed = {"ebs_IntObj", "ebs_FloatObj", "ebs_DoubleObj", "ebs_Int64Obj",
                                               "ebs_BoolObj"};
  return kBoxed.count(classA) > 0;
}

// Calls lineA(lineStart, line, valueFrom, key, element) for every line of
// the text, with the key it is under (its own, where it has a " = " before
// any quote, or the last such line's), where its value starts (after that
// " = ", or at 0) and the count of the key's elements so far, which the
// call advances.
template <typename LineF>
void forEachKeyedLine(const std::string& textA, LineF lineA) {
  std::string key;
  int32 element = 0;
  size_t lineStart = 0;
  while (lineStart < textA.size()) {
    size_t lineEnd = textA.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = textA.size();
    const std::string line = textA.substr(lineStart, lineEnd - lineStart);
    size_t valueFrom = 0;
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos && line.find('"') > eq) {
      key = trimmed(line.substr(0, eq));
      element = 0;
      valueFrom = eq + 3;
    }
    lineA(lineStart, line, valueFrom, key, element);
    lineStart = lineEnd + 1;
  }
}

// Every number of the text: tokens outside quotes that parse whole as a
// number, but for the version after a class name (a boxed value's number
// is its value).
std::vector<Field> numberFields(const std::string& textA) {
  std::vector<Field> fields;
  forEachKeyedLine(textA, [&](size_t lineStartA, const std::string& lineA, size_t valueFromA, const std::string& keyA,
                              int32& elementA) {
    std::string previous;
    size_t i = valueFromA;
    while (i < lineA.size()) {
      if (lineA[i] == ' ' || lineA[i] == '\t' || lineA[i] == '\r') {
        ++i;
        continue;
      }
      if (lineA[i] == '"') {
        const size_t close = lineA.find('"', i + 1);
        i = close == std::string::npos ? lineA.size() : close + 1;
        previous = "\"";
        continue;
      }
      size_t j = i;
      while (j < lineA.size() && lineA[j] != ' ' && lineA[j] != '\t' && lineA[j] != '\r') ++j;
      const std::string token = lineA.substr(i, j - i);
      if (isNumber(token) && (classNames().count(previous) == 0 || boxedValue(previous))) {
        fields.push_back({lineStartA + i, j - i, keyA + "[" + std::to_string(elementA) + "]"});
        ++elementA;
      }
      previous = token;
      i = j;
    }
  });
  return fields;
}

// Every quoted text of the text form (a string member, list element or
// table text), at its first character, with the key of its line.
std::vector<Field> stringFields(const std::string& textA) {
  std::vector<Field> fields;
  forEachKeyedLine(textA, [&](size_t lineStartA, const std::string& lineA, size_t, const std::string& keyA,
                              int32& elementA) {
    for (size_t open = lineA.find('"'); open != std::string::npos;) {
      const size_t close = lineA.find('"', open + 1);
      if (close == std::string::npos) break;
      fields.push_back({lineStartA + open + 1, close - open - 1, keyA + "[" + std::to_string(elementA) + "]"});
      ++elementA;
      open = lineA.find('"', close + 1);
    }
  });
  return fields;
}

// The texts every string field is set to.
const std::vector<std::pair<const char*, std::string>>& storedTexts() {
  static const std::vector<std::pair<const char*, std::string>> texts = [] {
    std::string large;
    while (large.size() < (size_t{64} << 10)) large += "a stored text of 64 KiB ";
    large.resize(size_t{64} << 10);
    return std::vector<std::pair<const char*, std::string>>{
        {"empty", ""},          {"a backslash", "\\"},         {"a lone CR", "\r"},
        {"a lone LF", "\n"},     {"CR LF", "\r\n"},               {"a zero byte", std::string(1, '\0')},
        {"a quote", "\""},       {"64 KiB", large}};
  }();
  return texts;
}

// ---------------------------------------------------------------------------
// Reading.

bool readObject(const std::string& bytesA, esm_IOType typeA, ebs_ObjectPtr& objectA) {
  static const uint8 kNothing = 0;
  try {
    // A text form is read as written, terminating zero included.
    esm_InMemStream in(bytesA.empty() ? static_cast<const void*>(&kNothing) : bytesA.data(),
                       static_cast<int64>(bytesA.size()) + (typeA == esm_IO_ASCII ? 1 : 0), typeA);
    ebs_readObject(in, objectA);
    return !objectA.isNull();
  } catch (const ert_Error&) {
    return false;
  }
}

std::string textOf(const ebs_Object& objectA) {
  ebs_String text;
  objectA.writeToString(text);
  return std::string(text.cStr(), static_cast<size_t>(text.length));
}

// ---------------------------------------------------------------------------
// The binary width of a field: where the form's bytes change when the field
// does, read as the type that holds the text's value before and after.

enum class Width { kNone, kFloat, kDouble, kInt8, kInt16, kInt32, kInt64 };

struct Place {
  size_t at = 0;
  Width width = Width::kNone;
  // The binary form the place is in, where it is not the object's own: the
  // form with every size that must match the field's one element longer.
  std::string base;
};

size_t bytesOf(Width wA) {
  switch (wA) {
    case Width::kFloat: return 4;
    case Width::kDouble: return 8;
    case Width::kInt8: return 1;
    case Width::kInt16: return 2;
    case Width::kInt32: return 4;
    case Width::kInt64: return 8;
    case Width::kNone: break;
  }
  return 0;
}

bool decodesAs(const std::string& bytesA, size_t atA, Width wA, double valueA) {
  const size_t n = bytesOf(wA);
  if (atA + n > bytesA.size()) return false;
  const char* p = bytesA.data() + atA;
  switch (wA) {
    case Width::kFloat: {
      float f;
      memcpy(&f, p, 4);
      return f == static_cast<float>(valueA);
    }
    case Width::kDouble: {
      double d;
      memcpy(&d, p, 8);
      return d == valueA;
    }
    case Width::kInt8: return static_cast<uint8>(*p) == valueA || static_cast<int8_t>(*p) == valueA;
    case Width::kInt16: {
      int16_t v;
      memcpy(&v, p, 2);
      return v == valueA || static_cast<uint16_t>(v) == valueA;
    }
    case Width::kInt32: {
      int32_t v;
      memcpy(&v, p, 4);
      return v == valueA || static_cast<uint32_t>(v) == valueA;
    }
    case Width::kInt64: {
      int64_t v;
      memcpy(&v, p, 8);
      return static_cast<double>(v) == valueA;
    }
    case Width::kNone: break;
  }
  return false;
}

// Where a count one larger shows in a binary form: the first byte at which
// `afterA` differs from `beforeA` lies inside it, and there the first holds
// valueA and the second valueA + 1, in the first integer width that does.
// No place (width kNone) when there is none.
Place grownCountAt(const std::string& beforeA, const std::string& afterA, double valueA) {
  if (afterA.size() <= beforeA.size()) return {};
  size_t first = 0;
  while (first < beforeA.size() && afterA[first] == beforeA[first]) ++first;
  for (Width w : {Width::kInt32, Width::kInt16, Width::kInt64, Width::kInt8}) {
    const size_t n = bytesOf(w);
    for (size_t at = first + 1 >= n ? first + 1 - n : 0; at <= first; ++at) {
      if (decodesAs(beforeA, at, w, valueA) && decodesAs(afterA, at, w, valueA + 1)) return {at, w, {}};
    }
  }
  return {};
}

// The places of the counts that grow by one from each binary form to the
// next of three (sizes that must match each other, all grown together
// twice), in the order of the form: at `at` the first holds valueA, the
// second valueA + 1 at at + d and the third valueA + 2 at at + 2d, for one
// d >= 0 (what the elements grown before the count take). At each place the
// first integer width that does, as grownCountAt takes it.
std::vector<Place> countsGrownTwice(const std::string& b0A, const std::string& b1A, const std::string& b2A,
                                    double valueA) {
  std::vector<Place> places;
  if (b1A.size() < b0A.size() || b2A.size() < b1A.size()) return places;
  const size_t most = b1A.size() - b0A.size();
  for (size_t at = 0; at < b0A.size(); ++at) {
    if (!places.empty() && at < places.back().at + bytesOf(places.back().width)) continue;
    for (Width w : {Width::kInt32, Width::kInt16, Width::kInt64, Width::kInt8}) {
      if (!decodesAs(b0A, at, w, valueA)) continue;
      bool found = false;
      for (size_t d = 0; d <= most && !found; ++d) {
        found = decodesAs(b1A, at + d, w, valueA + 1) && decodesAs(b2A, at + 2 * d, w, valueA + 2);
      }
      if (found) {
        places.push_back({at, w, {}});
        break;
      }
    }
  }
  return places;
}

std::string withField(const std::string& textA, const Field& fieldA, const char* valueA) {
  std::string text = textA;
  text.replace(fieldA.at, fieldA.length, valueA);
  return text;
}

// The binary form of the text with the field set to valueA, or "" when that
// does not read or write.
std::string binaryWith(const std::string& textA, const Field& fieldA, const char* valueA) {
  ebs_ObjectPtr object;
  if (!readObject(withField(textA, fieldA, valueA), esm_IO_ASCII, object)) return "";
  try {
    return stored_forms::Written(*object);
  } catch (const ert_Error&) {
    return "";
  }
}

Place placeOf(const std::string& textA, const std::string& binaryA, const Field& fieldA) {
  const double original = strtod(textA.substr(fieldA.at, fieldA.length).c_str(), nullptr);
  for (const char* probe : {"77", "3", "1", "2", "0"}) {
    const std::string changed = binaryWith(textA, fieldA, probe);
    if (changed.size() != binaryA.size() || changed == binaryA) continue;
    size_t first = 0;
    while (changed[first] == binaryA[first]) ++first;
    size_t last = binaryA.size() - 1;
    while (changed[last] == binaryA[last]) --last;
    const double value = strtod(probe, nullptr);
    std::vector<Place> found;
    for (Width w : {Width::kFloat, Width::kDouble, Width::kInt32, Width::kInt16, Width::kInt64, Width::kInt8}) {
      const size_t n = bytesOf(w);
      if (last - first >= n) continue;
      for (size_t at = last + 1 >= n ? last + 1 - n : 0; at <= first; ++at) {
        if (decodesAs(binaryA, at, w, original) && decodesAs(changed, at, w, value)) {
          found.push_back({at, w, {}});
          break;
        }
      }
    }
    if (found.empty()) continue;
    if (found.size() > 1) {
      // Integers of several widths fit a small value: -2 tells them apart.
      const std::string negative = binaryWith(textA, fieldA, "-2");
      if (negative.size() == binaryA.size()) {
        for (const Place& p : found) {
          if (decodesAs(negative, p.at, p.width, -2.0)) return p;
        }
      }
    }
    return found[0];
  }
  // A field whose change changes more of the form than its own bytes (what
  // the reader derives from it and the writer stores beside it, or what the
  // text form gives back otherwise than the binary one): its bytes are the
  // first that change from the form the text gives back as it is, holding
  // the text's value before and after, for two probe values at one place.
  const std::string base = binaryWith(textA, fieldA, textA.substr(fieldA.at, fieldA.length).c_str());
  if (base.size() != binaryA.size()) return {};
  std::vector<std::pair<double, std::string>> probes;
  for (const char* probe : {"77", "3", "2"}) {
    std::string changed = binaryWith(textA, fieldA, probe);
    if (changed.size() == base.size() && changed != base) probes.emplace_back(strtod(probe, nullptr), changed);
  }
  if (probes.size() < 2) return {};
  size_t first = 0;
  while (probes[0].second[first] == base[first]) ++first;
  for (Width w : {Width::kFloat, Width::kDouble, Width::kInt32, Width::kInt16, Width::kInt64, Width::kInt8}) {
    const size_t n = bytesOf(w);
    for (size_t at = first + 1 >= n ? first + 1 - n : 0; at <= first; ++at) {
      if (!decodesAs(binaryA, at, w, original)) continue;
      bool all = true;
      for (const auto& [value, changed] : probes) all = all && decodesAs(changed, at, w, value);
      if (all) return {at, w, {}};
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// The binary place of a field whose every probe value the text reader
// refuses (a size its elements must match, a version). The binary reader
// sizes its allocation from the same field, so such a field gets its binary
// case all the same: an array's size is placed by the form with one element
// more (the size and the elements changed together, which reads), and
// another such field where its value is written once in the binary form, in
// one width (a version of 1.00 as the integer 100).

// The forms an element of an empty array is tried in, after the one its
// class names (a number, a vector, a phase): the elements of the arrays in
// use (complex numbers, whole arrays and vectors as elements, references,
// texts), each empty or zero.
const char* const kElementForms[] = {
    "0",          "0 exp( 0PI i )",        "( 0, 0 )",     "( 0, 0, 0 )",     "( 0 + i0 )",
    "ebs_FloatArr size = 0 (  )", "ebs_FloatArrArr size = 0 (  )", "ets_FloatVec size = 0 (  )",
    "ebs_ObjectRef to NULL", "\"\""};

// The text with the array whose size fieldA is one element longer (its last
// element once more, or in an empty one an element of its class, or with
// guessA > 0 the form kElementForms[guessA - 1]), or "" where the field is
// no array's size, its elements nest without one to repeat, or guessA is
// past the forms. An empty array's elements are in brackets after its size,
// or on the lines after it where nothing follows the size on its line.
std::string withOneElementMore(const std::string& textA, const Field& fieldA, size_t guessA = 0) {
  if (guessA > std::size(kElementForms)) return "";
  const std::string token = textA.substr(fieldA.at, fieldA.length);
  char* end = nullptr;
  const long long size = strtoll(token.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || size < 0 || size >= INT32_MAX) return "";
  size_t open = fieldA.at + fieldA.length;
  while (open < textA.size() && textA[open] == ' ') ++open;
  if (size == 0 && (open == textA.size() || textA[open] == '\n' || textA[open] == '\r') &&
      textA.rfind("size = ", fieldA.at) == fieldA.at - 7) {
    const size_t next = textA.find('\n', open);
    if (next == std::string::npos || guessA == 0) return "";
    std::string text = textA;
    text.insert(next + 1, std::string(kElementForms[guessA - 1]) + " \n");
    text.replace(fieldA.at, fieldA.length, "1");
    return text;
  }
  if (open >= textA.size() || textA[open] != '(') return "";
  int32 depth = 0;
  size_t close = open;
  size_t lastStart = std::string::npos;  // the last element, from after its separator
  for (; close < textA.size(); ++close) {
    const char c = textA[close];
    if (c == '(') {
      if (depth == 1 && lastStart == std::string::npos) lastStart = close;
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (depth == 1 && c == ',') {
      lastStart = close + 1;
    } else if (depth == 1 && lastStart == std::string::npos && c != ' ') {
      lastStart = close;
    }
  }
  if (close >= textA.size()) return "";
  std::string inner = textA.substr(open + 1, close - open - 1);
  if (size == 0) {
    // The brackets of an empty array of arrays hold a line break.
    if (inner.find_first_not_of(" \t\r\n") != std::string::npos) return "";
    // An element of the array's class: a number, or a vector of 2 or 3.
    const size_t lineStart = textA.rfind('\n', fieldA.at) == std::string::npos ? 0 : textA.rfind('\n', fieldA.at);
    const std::string before = textA.substr(lineStart, fieldA.at - lineStart);
    inner = guessA > 0                                     ? " " + std::string(kElementForms[guessA - 1]) + " "
            : before.find("2DVec") != std::string::npos    ? " ( 0, 0 ) "
            : before.find("3DVec") != std::string::npos    ? " ( 0, 0, 0 ) "
            : before.find("AbsPhase") != std::string::npos ? " 0 exp( 0PI i ) "
                                                           : " 0 ";
  } else {
    if (lastStart == std::string::npos) return "";
    const std::string last = trimmed(textA.substr(lastStart, close - lastStart));
    if (last.empty()) return "";
    inner = " " + trimmed(inner) + ", " + last + " ";
  }
  std::string text = textA;
  text.replace(open + 1, close - open - 1, inner);
  text.replace(fieldA.at, fieldA.length, std::to_string(size + 1));
  return text;
}

// The class whose version a field is ("<class> version = 1.00" before it
// on its line), or "".
std::string versionClassOf(const std::string& textA, const Field& fieldA) {
  const size_t lineStart = textA.rfind('\n', fieldA.at) == std::string::npos ? 0 : textA.rfind('\n', fieldA.at) + 1;
  const std::string before = textA.substr(lineStart, fieldA.at - lineStart);
  const size_t tag = before.rfind(" version = ");
  if (tag == std::string::npos || trimmed(before.substr(tag + 11)) != "") return "";
  const size_t nameStart = before.find_last_of(" \t=", tag - 1);
  const std::string name = before.substr(nameStart == std::string::npos ? 0 : nameStart + 1,
                                         tag - (nameStart == std::string::npos ? 0 : nameStart + 1));
  return classNames().count(name) > 0 ? name : "";
}

// A version written as the same number in several places of the binary
// form (the versions of the members, 1.00 each): the places where a
// version one newer makes the binary reader refuse the data as newer than
// the field's class, in the order of the form, are the places of that
// class's versions in the order of the text. (Up to 32 places of the value,
// in a form of up to 64 KiB: each is one read.)
Place placeOfVersion(const std::string& textA, const std::string& binaryA, const Field& fieldA, double valueA) {
  const std::string cls = versionClassOf(textA, fieldA);
  if (cls.empty() || binaryA.size() > (size_t{1} << 16)) return {};
  std::vector<Place> candidates;
  for (size_t at = 0; at + 4 <= binaryA.size(); ++at) {
    if (decodesAs(binaryA, at, Width::kInt32, valueA)) candidates.push_back({at, Width::kInt32, {}});
  }
  if (candidates.size() > 32) return {};
  const long long newerValue = static_cast<long long>(valueA) + 1;
  const std::string newer = std::to_string(newerValue);
  const std::string newerText = std::to_string(newerValue / 100) + "." + (newerValue % 100 < 10 ? "0" : "") +
                                std::to_string(newerValue % 100);
  std::vector<Place> refused;
  for (const Place& p : candidates) {
    std::string bytes = binaryA;
    const int32_t v = static_cast<int32_t>(valueA) + 1;
    memcpy(&bytes[p.at], &v, 4);
    try {
      esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY);
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
    } catch (const ert_Error& e) {
      const std::string message = e.message;
      if (message.find("'" + cls + "'") != std::string::npos && (message.find("'" + newer + "'") != std::string::npos ||
                                                             message.find("'" + newerText + "'") != std::string::npos)) {
        refused.push_back(p);
      }
    }
  }
  size_t index = 0, count = 0;
  for (const Field& f : numberFields(textA)) {
    if (versionClassOf(textA, f) != cls) continue;
    if (f.at < fieldA.at) ++index;
    ++count;
  }
  return refused.size() == count ? refused[index] : Place{};
}

Place placeOfRefused(const std::string& textA, const std::string& binaryA, const Field& fieldA) {
  const double original = strtod(textA.substr(fieldA.at, fieldA.length).c_str(), nullptr);
  for (const char* probe : {"77", "3", "1", "2", "0", "-2"}) {
    // A value that reads: not refused at every one.
    if (strtod(probe, nullptr) != original && !binaryWith(textA, fieldA, probe).empty()) return {};
  }
  // An empty array's element in the form its class names, or else in each
  // form of kElementForms in turn.
  for (size_t guess = 0; guess <= (original == 0 ? std::size(kElementForms) : 0); ++guess) {
    const std::string longer = withOneElementMore(textA, fieldA, guess);
    ebs_ObjectPtr object;
    if (!longer.empty() && readObject(longer, esm_IO_ASCII, object)) {
      std::string changed;
      try {
        changed = stored_forms::Written(*object);
      } catch (const ert_Error&) {
      }
      const Place grown = grownCountAt(binaryA, changed, original);
      if (grown.width != Width::kNone) return grown;
    }
  }
  // Sizes that must match each other (an array's and a count's): all those
  // of the field's value one longer (a count one more), and then the
  // field's once more; the two forms first differ at its place in the
  // first, which is its binary case's form.
  // (In a form of up to 64 KiB: it probes every field of the value.)
  if (original >= 0 && original == std::floor(original) && original < 1e6 && textA.size() <= (size_t{1} << 16)) {
    const auto together = [&](const std::string& textB, const std::set<std::string>& keysA, long long valueA) {
      std::string text = textB;
      const std::vector<Field> all = numberFields(text);
      for (size_t i = all.size(); i-- > 0;) {
        const Field& f = all[i];
        if (keysA.count(f.key) == 0) continue;
        const std::string longer = withOneElementMore(text, f);
        if (!longer.empty()) {
          text = longer;
        } else {
          text.replace(f.at, f.length, std::to_string(valueA + 1));
        }
      }
      return text;
    };
    std::set<std::string> keys;
    for (const Field& f : numberFields(textA)) {
      if (strtod(textA.substr(f.at, f.length).c_str(), nullptr) != original) continue;
      bool refused = true;
      for (const char* probe : {"77", "3", "1"}) {
        if (strtod(probe, nullptr) != original && !binaryWith(textA, f, probe).empty()) refused = false;
      }
      if (refused) keys.insert(f.key);
    }
    const std::string all = together(textA, keys, static_cast<long long>(original));
    ebs_ObjectPtr first;
    if (keys.size() > 1 && readObject(all, esm_IO_ASCII, first)) {
      std::string allBinary;
      try {
        allBinary = stored_forms::Written(*first);
      } catch (const ert_Error&) {
      }
      Field moved;
      bool found = false;
      for (const Field& f : numberFields(all)) {
        if (f.key == fieldA.key) {
          moved = f;
          found = true;
        }
      }
      const std::string more = found ? withOneElementMore(all, moved) : "";
      ebs_ObjectPtr second;
      if (!allBinary.empty() && !more.empty() && readObject(more, esm_IO_ASCII, second)) {
        std::string moreBinary;
        try {
          moreBinary = stored_forms::Written(*second);
        } catch (const ert_Error&) {
        }
        Place grown = grownCountAt(allBinary, moreBinary, original + 1);
        if (grown.width != Width::kNone) {
          grown.base = allBinary;
          return grown;
        }
      }
      // Sizes that must all match (arrays of one element each, side by
      // side): grown together once more, the field is the one of them that
      // grows in both, counted in the order of the form.
      const std::string again = together(all, keys, static_cast<long long>(original) + 1);
      ebs_ObjectPtr third;
      std::string againBinary;
      if (!allBinary.empty() && readObject(again, esm_IO_ASCII, third)) {
        try {
          againBinary = stored_forms::Written(*third);
        } catch (const ert_Error&) {
        }
      }
      if (!againBinary.empty()) {
        const std::vector<Place> places = countsGrownTwice(binaryA, allBinary, againBinary, original);
        size_t index = 0, count = 0;
        for (const Field& f : numberFields(textA)) {
          if (keys.count(f.key) == 0) continue;
          if (f.at < fieldA.at) ++index;
          ++count;
        }
        if (places.size() == count) return places[index];
      }
    }
  }
  // Written once: the one place and width that hold the value (a version in
  // hundredths).
  const bool version = textA.substr(fieldA.at, fieldA.length).find('.') != std::string::npos;
  const double value = version ? std::round(original * 100) : original;
  if (value == 0 || value != std::floor(value)) return {};
  std::vector<Place> found;
  for (Width w : {Width::kInt32, Width::kInt16}) {
    for (size_t at = 0; at + bytesOf(w) <= binaryA.size(); ++at) {
      if (decodesAs(binaryA, at, w, value)) found.push_back({at, w, {}});
    }
  }
  // A version is a 16-bit integer: its int32 reading takes the next bytes.
  if (found.size() == 2 && found[0].at == found[1].at) return found[0].width == Width::kInt16 ? found[0] : found[1];
  if (found.size() == 1 && !version) return found[0];
  if (found.size() == 1 && found[0].width == Width::kInt16) return found[0];
  return version ? placeOfVersion(textA, binaryA, fieldA, value) : Place{};
}

// Where a field's bytes are in the binary form: placeOf, or for a field
// every probe value of which the text refuses, placeOfRefused.
Place placeOfField(const std::string& textA, const std::string& binaryA, const Field& fieldA) {
  const Place place = placeOf(textA, binaryA, fieldA);
  return place.width != Width::kNone ? place : placeOfRefused(textA, binaryA, fieldA);
}

// Why a field has no binary place, from what its probe values do to the
// binary form.
std::string noPlaceReason(const std::string& textA, const std::string& binaryA, const Field& fieldA) {
  const double original = strtod(textA.substr(fieldA.at, fieldA.length).c_str(), nullptr);
  bool read = false, resized = false, changed = false;
  for (const char* probe : {"77", "3", "1", "2", "0", "-2"}) {
    if (strtod(probe, nullptr) == original) continue;
    const std::string bytes = binaryWith(textA, fieldA, probe);
    if (bytes.empty()) continue;
    read = true;
    if (bytes.size() != binaryA.size()) resized = true;
    if (bytes != binaryA) changed = true;
  }
  if (!read) {
    return "refused at every probe value, and no form with its elements one longer reads (a count whose elements "
           "follow elsewhere in the form, a bound)";
  }
  if (resized) return "sets the length of the binary form";
  if (!changed) return "not in the binary form";
  return "stored in the binary form in another encoding";
}

// The extreme in the field's width, or "" where the width cannot hold it (a
// fraction or a non-finite value in an integer); integers keep their low bytes.
std::string encoded(const char* extremeA, Width wA) {
  const double v = strtod(extremeA, nullptr);
  std::string bytes(bytesOf(wA), '\0');
  if (wA == Width::kFloat) {
    const float f = static_cast<float>(v);
    memcpy(&bytes[0], &f, 4);
    return bytes;
  }
  if (wA == Width::kDouble) {
    memcpy(&bytes[0], &v, 8);
    return bytes;
  }
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 9e18) return "";
  const int64_t i = static_cast<int64_t>(v);
  memcpy(&bytes[0], &i, bytes.size());
  return bytes;
}

// ---------------------------------------------------------------------------
// What a form that read must do.

// Findings are grouped by form, field and what happened, with the values
// that did it.
struct Findings {
  std::map<std::string, std::vector<std::string>> byWhat;
  std::string where;  // the form and field of the case
  std::string value;  // its value, with the form it was set in
  void add(const std::string& whatA) {
    std::vector<std::string>& values = byWhat[where + ": " + whatA];
    if (values.empty() || values.back() != value) values.push_back(value);
  }
  std::string report() const {
    std::string text;
    for (const auto& [what, values] : byWhat) {
      text += what + " [";
      for (size_t i = 0; i < values.size(); ++i) text += (i > 0 ? ", " : "") + values[i];
      text += "]\n";
    }
    return text;
  }
};

// The one similarity the library's own stored forms make non-finite, so
// that it is no finding: two bit cues of which one holds no bits compare as
// 0 / 0.
bool similarityOfNoBits(const evc_Cue& cueA, const evc_Cue& otherA) {
  if (!cueA.isA(vfh_classIdOf(vfh_CID_BitCue)) || !otherA.isA(vfh_classIdOf(vfh_CID_BitCue))) return false;
  return std::min(static_cast<const vfh_BitCue&>(cueA).sizeE, static_cast<const vfh_BitCue&>(otherA).sizeE) == 0;
}

bool finite(float vA) { return std::isfinite(vA); }

// A pose feature's score keeps the bits of its stored factors' products: a
// NaN stored as a factor (a logistic feature's slope, sum, threshold or
// post factor, a cascade's act adjust) gives a NaN score, which is that
// value's, not a finding. An infinite factor times 0 is 0 all the same.
bool storesNaN(const ebs_Object& objectA) { return textOf(objectA).find("nan") != std::string::npos; }
bool scoreFinite(float vA, const ebs_Object& objectA) {
  return std::isfinite(vA) || (std::isnan(vA) && storesNaN(objectA));
}

eim_ByteImage picture(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < widthA * heightA; ++i) image.data[i] = static_cast<uint8>((i * 37) ^ (i >> 3));
  return image;
}

// A patch larger than this is not made for a feature here: the feature's
// work does not depend on it, only the allocation does (a detector's scan
// allocates what its own sizes ask, and is run).
const int32 kLargestPatch = 1 << 12;

void checkGraph(const egp_SpatialGraph& graphA, const char* whatA, Findings& findingsA) {
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    const ets_Float3DVec& p = graphA.node(i).position;
    if (!finite(p.x) || !finite(p.y) || !finite(p.z)) {
      findingsA.add(std::string(whatA) + ": node " + std::to_string(i) + " at a non-finite position");
      return;
    }
  }
}

// A detector scans a 48 x 36 picture (then one pixel, a picture of no
// columns and one of one row): more than one scale of a 24 x 20
// patch and, where a stored distance asks for it, every scale down to a
// fifth (a 240 x 180 work image). The scan is nearly all of the sweep's
// time, most of it at the cases that upscale; the scanners' 64 x 48
// picture doubled it.
void driveDetector(const ebs_Object& objectA, Findings& findingsA) {
  const auto& detector = static_cast<const vde_Detector&>(objectA);
  for (const eim_ByteImage& image : {picture(48, 36), picture(1, 1), picture(0, 36)}) {
    vde_DetInfoArr info;
    try {
      detector.process(image, info);
    } catch (const ert_Error&) {
      continue;
    }
    for (int32 i = 0; i < info.size(); ++i) {
      const vde_DetInfo& d = info[i];
      if (!finite(d.act) || !finite(d.uls.x) || !finite(d.uls.y) || !finite(d.uls.z)) {
        findingsA.add("process on " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                      " gives a non-finite find");
        break;
      }
    }
    if (info.size() > 0 && info[0].act >= 0) {
      egp_SpatialGraph graph;
      try {
        if (detector.createGraph(info[0], graph)) checkGraph(graph, "its graph of the first find", findingsA);
      } catch (const ert_Error&) {
      }
    }
  }
}

egp_SpatialGraph smallGraph() {
  egp_SpatialGraph graph;
  for (int32 i = 0; i < 6; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    node.id = i;
    node.position =
        ets_Float3DVec(12.0f + 9.0f * static_cast<float>(i % 4), 10.0f + 8.0f * static_cast<float>(i / 4), 0);
  }
  return graph;
}

void driveLocalDetector(const ebs_Object& objectA, Findings& findingsA) {
  const auto& detector = static_cast<const vde_LocalDetector&>(objectA);
  for (const eim_ByteImage& image : {picture(64, 48), picture(1, 1), picture(0, 48), picture(64, 1)}) {
    const egp_SpatialGraph in = smallGraph();
    egp_SpatialGraph out;
    try {
      const float confidence = detector.process(image, in, out);
      if (!finite(confidence)) findingsA.add("process gives a non-finite confidence");
      checkGraph(out, "process", findingsA);
    } catch (const ert_Error&) {
    }
  }
}

void driveBitFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const vbf_Feature&>(objectA);
  const int32 width = feature.patchWidth();
  if (width < 0 || width > kLargestPatch) return;
  for (uint32 seed : {0u, 0x9e3779b9u}) {
    std::vector<uint32> patch(static_cast<size_t>(width) + 1);
    for (size_t i = 0; i < patch.size(); ++i) patch[i] = seed * static_cast<uint32>(i + 1);
    try {
      if (!finite(feature.activity(patch.data()))) findingsA.add("activity is not finite");
    } catch (const ert_Error&) {
    }
  }
}

void drivePoseFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const vpf_Feature&>(objectA);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w < 0 || h < 0 || w > kLargestPatch || h > kLargestPatch) return;
  const eim_ByteImage patch = picture(w + 1, h + 1);
  try {
    if (!scoreFinite(feature.activity(patch.data, patch.width()), objectA)) {
      findingsA.add("activity is not finite");
    }
  } catch (const ert_Error&) {
  }
}

// A compact cascade scores summed-area tables, not byte patches: the table
// of a (w + 1) x (h + 1) picture, exactly that large, one row of it per
// table row, as it is and prepared for that row width.
void driveCompactRectFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const vpf_CompactRectFeature&>(objectA);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w <= 0 || h <= 0 || w > 64 || h > 64) return;
  const int32 row = w + 1;
  std::vector<uint32> table(static_cast<size_t>(row) * static_cast<size_t>(h + 1), 0u);
  const eim_ByteImage image = picture(w, h);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y + 1) * static_cast<size_t>(row) + static_cast<size_t>(x + 1);
      table[at] = image.data[y * w + x] + table[at - 1] + table[at - static_cast<size_t>(row)] -
                  table[at - static_cast<size_t>(row) - 1];
    }
  }
  try {
    if (!scoreFinite(feature.activity(table.data(), row, 1.0f), objectA)) findingsA.add("activity is not finite");
    const vpf_CompactRectFeature::Prepared prepared(feature, row);
    if (!scoreFinite(prepared.activity(table.data(), 1.0f), objectA)) {
      findingsA.add("its prepared activity is not finite");
    }
  } catch (const ert_Error&) {
  }
}

// A pyramid feature is evaluated only by a scan: prepared, over a 12 x 10
// level of a summed-area-table scanner of its patch size. A find's rating
// times its pose's weight keeps the product's bits, so a stored infinite
// weight or activity may rate infinite and a stored NaN NaN: a find is a
// finding where the form holds no such value (an infinite weight times a
// rating of 0 is 0, not NaN).
void drivePyramidFeature(const ebs_Object& objectA, Findings& findingsA) {
  drivePoseFeature(objectA, findingsA);
  ebs_ObjectPtr copy = objectA.clone();
  const auto& feature = static_cast<const vpf_PyramidSatFeature&>(*copy);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w <= 0 || h <= 0 || w > 12 || h > 10) return;
  vpf_SatScanner scanner;
  scanner.patchWidthE = w;
  scanner.patchHeightE = h;
  vde_DetInfoArr finds;
  vde_DetInfo best;
  best.act = -FLT_MAX;
  try {
    scanner.assign(picture(12, 10), ets_IntRect());
    feature.init();
    feature.scan(scanner, finds, best, -1.0f);
  } catch (const ert_Error&) {
    return;
  }
  const std::string text = textOf(objectA);
  const bool storedNaN = storesNaN(objectA);
  const bool storedInf = text.find("inf") != std::string::npos;
  for (int32 i = 0; i < finds.size(); ++i) {
    const float act = finds[i].act;
    const bool byDesign = (std::isnan(act) && storedNaN) || (std::isinf(act) && storedInf);
    if ((!finite(act) && !byDesign) || !finite(finds[i].uls.x) || !finite(finds[i].uls.y)) {
      findingsA.add("scan gives a non-finite find");
      return;
    }
  }
}

void driveLearnedFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const vlf_Feature&>(objectA);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w < 0 || h < 0 || w > 48 || h > 40) return;
  ebs_IntArr sums, squares;
  vlf_Patch patch;
  patch.integralImages(picture(48, 40), sums, squares);
  patch.widthE = w;
  patch.heightE = h;
  patch.moveTo(0, 0);
  try {
    if (!finite(feature.activity(patch))) findingsA.add("activity is not finite");
    feature.evaluate(patch);
  } catch (const ert_Error&) {
  }
}

void driveRectFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const erf_Feature&>(objectA);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w < 0 || h < 0 || w > kLargestPatch || h > kLargestPatch) return;
  eim_IntImage sums;
  erf_integralImage(picture(w + 2, h + 2), sums);
  try {
    if (!finite(feature.activity(sums, 0, 0, 1.0f))) findingsA.add("activity is not finite");
  } catch (const ert_Error&) {
  }
}

void driveCue(const ebs_Object& objectA, Findings& findingsA) {
  const auto& cue = static_cast<const evc_Cue&>(objectA);
  ebs_ObjectPtr plain;
  plain.create(objectA.classId());
  for (const evc_Cue* other : {&cue, static_cast<const evc_Cue*>(plain.get())}) {
    try {
      if (!finite(cue.sim(*other)) && !similarityOfNoBits(cue, *other)) {
        findingsA.add(other == &cue ? "its similarity with itself is not finite"
                                    : "its similarity with a default one is not finite");
      }
    } catch (const ert_Error&) {
    }
  }
}

void driveVectorMap(const ebs_Object& objectA, Findings&) {
  const auto& map = static_cast<const ets_VectorMap&>(objectA);
  for (int32 dim : {1, 2, 3, 8}) {
    ets_FloatVec in, out;
    in.size(dim);
    for (int32 i = 0; i < dim; ++i) in[i] = 0.25f * static_cast<float>(i + 1);
    try {
      map.map(in, out);
    } catch (const ert_Error&) {
    }
  }
}

// The inputs of a scalar map (vectors of each dimension a stored map may
// take) and of a scalar operator: all positive, inside the domain of every
// function an operator's script may apply (its log or root of them is a
// number).
std::vector<ets_FloatVec> scalarInputs(const ets_ScalarMap*) {
  std::vector<ets_FloatVec> inputs;
  for (int32 dim : {1, 2, 3, 8}) {
    ets_FloatVec in;
    in.size(dim);
    for (int32 i = 0; i < dim; ++i) in[i] = 0.25f * static_cast<float>(i + 1);
    inputs.push_back(in);
  }
  return inputs;
}
std::vector<float> scalarInputs(const ets_ScalarOperator*) { return {0.25f, 0.5f, 3.0f}; }

// A scalar map's or operator's result is a score.
template <class Map>
void driveScalar(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const Map&>(objectA);
  for (const auto& in : scalarInputs(&map)) {
    try {
      if (!finite(map.map(in))) {
        findingsA.add("map gives a non-finite result");
        break;
      }
    } catch (const ert_Error&) {
    }
  }
}

// An image of no pixels, of any width, through the amplitude transform of
// one kernel of a narrow envelope: the transform sets its frequency kernels
// up for the image's width, and such an envelope clamps a kernel's block to
// twice that width (a stored empty image 2^30 or more wide made a block side
// that int32 does not hold). An image with pixels costs its size and is
// left out.
void transformIfEmpty(const eim_Image& imageA) {
  if (static_cast<int64>(imageA.width()) * imageA.height() != 0) return;
  static const egc_GaborParam kNarrow = [] {
    egc_GaborParam family;
    family.init(1, 1, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
    family.kernel(0, ets_Float2DVec(3, 0), 0.5f, 4);
    return family;
  }();
  egc_AbsHomTrf trafo;
  trafo.gaborParamE = kNarrow;
  egc_AbsHomCueImg cues;
  try {
    trafo.transform(imageA, cues);
  } catch (const ert_Error&) {
  }
}

void driveImage(const ebs_Object& objectA, Findings&) {
  const auto& image = static_cast<const eim_Image&>(objectA);
  transformIfEmpty(image);
  ebs_ObjectPtr target;
  target.create(objectA.classId());
  auto& into = static_cast<eim_Image&>(*target);
  try {
    into.size(32, 32);
    into.copy(0, 0, image);
  } catch (const ert_Error&) {
  }
  try {
    into.rescale(image, 32, 32);
  } catch (const ert_Error&) {
  }
}

// A module's input, then its outputs while it approves (at most eight): what
// a pipeline does with it. Its errors are its answer.
void driveModule(const ebs_Object& objectA, Findings&) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& module = static_cast<epi_Module&>(*copy);
  module.in(fuzz_seed::pipelineCarrier());
  for (int i = 0; i < 8 && module.out().approved(); ++i) {
  }
}

// A scanner assigned the 64 x 48 picture, stepped through every scale.
// Then the same on a picture of no columns and one of one row.
template <class Scanner, class... Place>
void driveScanner(const ebs_Object& objectA, Findings&) {
  const auto& scanner = static_cast<const Scanner&>(objectA);
  for (const eim_ByteImage& image : {picture(64, 48), picture(0, 48), picture(64, 1)}) {
    try {
      scanner.assign(image, Place()...);
      while (scanner.nextScale()) {
      }
    } catch (const ert_Error&) {
    }
  }
}

// ---------------------------------------------------------------------------
// Drives of the families the first table left undriven: each a few calls on
// small inputs, so that the drive costs little at every case.

bool finite3(const ets_Float3DVec& vA) { return finite(vA.x) && finite(vA.y) && finite(vA.z); }

// What a stored value that is not finite, or one whose products may
// overflow (1e20 and up), makes of a result is that value's: a relator's
// factor of inf, a map's entry of 1e20. So a non-finite result counts only
// where the form holds no such value.
bool storesHuge(const ebs_Object& objectA) {
  const std::string text = textOf(objectA);
  return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos ||
         text.find("e+2") != std::string::npos || text.find("e+3") != std::string::npos;
}

// A cue of each registered cue class twice: as created, and built from a
// float array by its own assignment where it takes one (a bit cue converts
// by sign, a float cue keeps the values), from two arrays, so that two
// built cues differ.
struct CuePair {
  ebs_ObjectPtr plain, built1, built2;  // built1 and built2 null where the class takes no float array
};
const std::vector<CuePair>& cuePairs() {
  static const std::vector<CuePair> pairs = [] {
    std::vector<CuePair> all;
    ebs_FloatArr values[2];
    for (int32 k = 0; k < 2; ++k) {
      values[k].size(8);
      for (int32 i = 0; i < 8; ++i) values[k][i] = 0.25f * static_cast<float>(((i * (3 + k)) % 7) - 3) + 0.125f;
    }
    for (const ebs_ObjectPtr& object : fuzz_seed::defaultObjects()) {
      if (!object->isA(evc_classIdOf(evc_CID_Cue))) continue;
      CuePair pair;
      pair.plain = object;
      try {
        ebs_ObjectPtr b1 = object->clone(), b2 = object->clone();
        *b1 = values[0];
        *b2 = values[1];
        pair.built1 = b1;
        pair.built2 = b2;
      } catch (const ert_Error&) {
      }
      all.push_back(pair);
    }
    return all;
  }();
  return pairs;
}

// The cue pairs a relator takes (both sides of its class), at most four
// classes: two default cues, two built ones, and one of each.
void driveRelator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& relator = static_cast<const evc_Relator&>(objectA);
  int32 classes = 0;
  for (const CuePair& pair : cuePairs()) {
    if (classes == 4) break;
    const ebs_ClassId& cid = pair.plain->classId();
    if (!relator.isCompatibleCue1(cid) || !relator.isCompatibleCue2(cid)) continue;
    ++classes;
    std::vector<std::pair<const ebs_ObjectPtr*, const ebs_ObjectPtr*>> pairs = {{&pair.plain, &pair.plain}};
    if (!pair.built1.isNull()) {
      pairs.push_back({&pair.built1, &pair.built2});
      pairs.push_back({&pair.built1, &pair.built1});
      pairs.push_back({&pair.plain, &pair.built1});
    }
    for (const auto& [a, b] : pairs) {
      const auto& cue1 = static_cast<const evc_Cue&>(**a);
      const auto& cue2 = static_cast<const evc_Cue&>(**b);
      try {
        if (!finite(relator.sim(cue1, cue2)) && !similarityOfNoBits(cue1, cue2) && !storesHuge(objectA)) {
          findingsA.add(std::string("its similarity of two ") + (a == &pair.plain ? "default " : "built ") + cid.name +
                        " is not finite");
        }
      } catch (const ert_Error&) {
      }
    }
  }
}

// An array relator relates a built cue to an array of two built cues (and a
// default cue to the same), at most two classes.
void driveArrRelator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& relator = static_cast<const evc_ArrRelator&>(objectA);
  int32 classes = 0;
  for (const CuePair& pair : cuePairs()) {
    if (classes == 2) break;
    if (pair.built1.isNull()) continue;
    ++classes;
    ebs_ObjectArr cues;
    cues.pushBack(*pair.built1);
    cues.pushBack(*pair.built2);
    for (const ebs_ObjectPtr* probe : {&pair.built1, &pair.plain}) {
      ebs_FloatArr sims;
      try {
        relator.sim(static_cast<const evc_Cue&>(**probe), cues, sims);
      } catch (const ert_Error&) {
        continue;
      }
      for (int32 i = 0; i < sims.size(); ++i) {
        if (!finite(sims[i]) && !storesHuge(objectA) &&
            !similarityOfNoBits(static_cast<const evc_Cue&>(**probe), static_cast<const evc_Cue&>(cues.object(i)))) {
          findingsA.add(std::string("its similarities to an array of ") + pair.plain->classId().name +
                        " are not finite");
          break;
        }
      }
    }
  }
}

// A normer normalises similarities in (0, 1]: several, one, two equal ones,
// none. Finite similarities normalise to finite ones.
void driveNormer(const ebs_Object& objectA, Findings& findingsA) {
  const auto& normer = static_cast<const vfs_SimNormer&>(objectA);
  const std::vector<std::vector<float>> inputs = {{0.25f, 0.5f, 0.75f, 1.0f, 0.125f}, {0.5f}, {0.5f, 0.5f}, {}};
  for (const std::vector<float>& in : inputs) {
    ebs_FloatArr sims;
    sims.size(static_cast<int32>(in.size()));
    for (size_t i = 0; i < in.size(); ++i) sims[static_cast<int32>(i)] = in[i];
    try {
      normer.normalize(sims);
    } catch (const ert_Error&) {
      continue;
    }
    if (sims.size() != static_cast<int32>(in.size())) {
      findingsA.add("normalize changes the count of " + std::to_string(in.size()) + " similarities");
      continue;
    }
    for (int32 i = 0; i < sims.size(); ++i) {
      if (!finite(sims[i]) && !storesHuge(objectA)) {
        findingsA.add("normalize of " + std::to_string(in.size()) + " similarities gives a non-finite one");
        break;
      }
    }
  }
}

// A scalar filter steps on a few values a tenth of a second apart, then
// predicts; after a reset it steps again.
void driveScalarFilter(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& filter = static_cast<vtr_ScalarFilter&>(*copy);
  for (int32 round = 0; round < 2; ++round) {
    const float values[] = {1.0f, 2.0f, 2.5f, 2.25f};
    for (int32 i = 0; i < 4; ++i) {
      try {
        if (!finite(filter.process(0.1 * i, values[i]))) {
          findingsA.add("process of value " + std::to_string(i) + " is not finite");
          return;
        }
      } catch (const ert_Error&) {
      }
    }
    try {
      if (!finite(filter.predict(0.5))) findingsA.add("its prediction is not finite");
    } catch (const ert_Error&) {
    }
    filter.reset();
  }
}

// A graph filter steps on a small graph moving a pixel a frame, then
// predicts.
void driveGraphFilter(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& filter = static_cast<vtr_Filter&>(*copy);
  egp_SpatialGraph in = smallGraph();
  for (int32 i = 0; i < 3; ++i) {
    egp_SpatialGraph out;
    try {
      if (!finite(filter.process(0.75f, 0.1 * i, in, out))) findingsA.add("process gives a non-finite confidence");
      checkGraph(out, "process", findingsA);
    } catch (const ert_Error&) {
    }
    for (int32 n = 0; n < in.numberOfNodes(); ++n) in.node(n).position.x += 1.0f;
  }
  egp_SpatialGraph out;
  try {
    filter.predict(0.4, out);
    checkGraph(out, "predict", findingsA);
  } catch (const ert_Error&) {
  }
}

// A point map maps a few points; a finite point maps to a finite one.
void drivePointMap2D(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const ets_VectorMap2D&>(objectA);
  for (const ets_Float2DVec& in : {ets_Float2DVec(0, 0), ets_Float2DVec(0.25f, -0.5f), ets_Float2DVec(12, 9)}) {
    ets_Float2DVec out;
    try {
      map.map(in, out);
    } catch (const ert_Error&) {
      continue;
    }
    if ((!finite(out.x) || !finite(out.y)) && !storesHuge(objectA)) {
      findingsA.add("map gives a non-finite point");
      return;
    }
  }
}
void drivePointMap3D(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const ets_VectorMap3D&>(objectA);
  for (const ets_Float3DVec& in : {ets_Float3DVec(0, 0, 0), ets_Float3DVec(0.25f, -0.5f, 1), ets_Float3DVec(12, 9, 0)}) {
    ets_Float3DVec out;
    try {
      map.map(in, out);
    } catch (const ert_Error&) {
      continue;
    }
    if (!finite3(out) && !storesHuge(objectA)) {
      findingsA.add("map gives a non-finite point");
      return;
    }
  }
}

// A graph map maps a small graph.
void driveSpatialMap(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const egp_SpatialMap&>(objectA);
  egp_SpatialGraph out;
  try {
    map.map(smallGraph(), out);
  } catch (const ert_Error&) {
    return;
  }
  if (!storesHuge(objectA)) checkGraph(out, "map", findingsA);
}

// A kernel relates two small vectors, and one with itself.
void driveScalarRelation(const ebs_Object& objectA, Findings& findingsA) {
  const auto& relation = static_cast<const ets_ScalarRelation&>(objectA);
  ets_FloatVec a, b;
  a.size(4);
  b.size(4);
  for (int32 i = 0; i < 4; ++i) {
    a[i] = 0.25f * static_cast<float>(i + 1);
    b[i] = 0.5f - 0.125f * static_cast<float>(i);
  }
  try {
    if (!finite(relation.relation(a, b)) || !finite(relation.relation(a))) {
      if (!storesHuge(objectA)) findingsA.add("relation gives a non-finite result");
    }
  } catch (const ert_Error&) {
  }
}

// Two small graphs, the second moved and scaled: a metric compares them, a
// fit maps one onto the other, a merger merges them, a pose estimator takes
// the first.
egp_SpatialGraph movedGraph() {
  egp_SpatialGraph graph = smallGraph();
  for (int32 n = 0; n < graph.numberOfNodes(); ++n) {
    ets_Float3DVec& p = graph.node(n).position;
    p = ets_Float3DVec(1.25f * p.x + 3.0f, 1.25f * p.y - 2.0f, 0);
  }
  return graph;
}
void driveGraphMetric(const ebs_Object& objectA, Findings& findingsA) {
  const auto& metric = static_cast<const egp_GraphMetric&>(objectA);
  try {
    if (!finite(metric.sim(smallGraph(), movedGraph())) && !storesHuge(objectA)) {
      findingsA.add("sim gives a non-finite result");
    }
  } catch (const ert_Error&) {
  }
}
void driveRigidFit(const ebs_Object& objectA, Findings& findingsA) {
  const auto& fit = static_cast<const egp_RigidFit&>(objectA);
  try {
    const ets_Float3DAlt alt = fit.alt(smallGraph(), movedGraph());
    if (!finite3(alt.map(ets_Float3DVec(1, 2, 0))) && !storesHuge(objectA)) {
      findingsA.add("its fit maps a point to a non-finite one");
    }
  } catch (const ert_Error&) {
  }
}
void driveGraphMerger(const ebs_Object& objectA, Findings& findingsA) {
  const auto& merger = static_cast<const egp_GraphMerger&>(objectA);
  egp_SpatialGraph out;
  try {
    merger.merge(smallGraph(), movedGraph(), out);
  } catch (const ert_Error&) {
    return;
  }
  if (!storesHuge(objectA)) checkGraph(out, "merge", findingsA);
}
void drivePoseEstimator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& estimator = static_cast<const vde_PoseEstimator&>(objectA);
  ets_Float3DMat pose;
  try {
    estimator.process(smallGraph(), pose);
  } catch (const ert_Error&) {
    return;
  }
  const float m[] = {pose.xx, pose.xy, pose.xz, pose.yx, pose.yy, pose.yz, pose.zx, pose.zy, pose.zz};
  for (float v : m) {
    if (!finite(v) && !storesHuge(objectA)) {
      findingsA.add("process gives a non-finite pose");
      return;
    }
  }
}

// The 32 x 32 picture and the small graph inside it that the converters,
// creators and classifiers run on.
const eim_ByteImage& smallPicture() {
  static const eim_ByteImage image = picture(32, 32);
  return image;
}
egp_SpatialGraph graphInPicture() {
  egp_SpatialGraph graph = smallGraph();
  for (int32 n = 0; n < graph.numberOfNodes(); ++n) {
    ets_Float3DVec& p = graph.node(n).position;
    p = ets_Float3DVec(0.5f * p.x, 0.5f * p.y + 4.0f, 0);
  }
  return graph;
}

bool allFinite(const ebs_FloatArr& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) {
    if (!finite(arrA[i])) return false;
  }
  return true;
}

// A feature-vector creator turns the picture at the graph into a vector.
void driveVectorCreator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& creator = static_cast<const vcv_FeatureVectorCreator&>(objectA);
  ets_FloatVec vec;
  try {
    const float confidence = creator.process(smallPicture(), graphInPicture(), vec);
    if ((!finite(confidence) || !allFinite(vec)) && !storesHuge(objectA)) {
      findingsA.add("process gives a non-finite vector or confidence");
    }
  } catch (const ert_Error&) {
  }
}

// A cue creator makes a cue of the picture at the graph.
void driveCueCreator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& creator = static_cast<const vcv_CueCreator&>(objectA);
  try {
    const ebs_ObjectRef cue = creator.createCue(smallPicture(), graphInPicture(), 1.0f);
    (void)cue;
  } catch (const ert_Error&) {
  }
  (void)findingsA;
}

// A pre-cue creator and a pre-image creator make theirs of the picture.
void drivePreCueCreator(const ebs_Object& objectA, Findings&) {
  const auto& creator = static_cast<const evc_PreCueCreator&>(objectA);
  try {
    const ebs_ObjectRef preCue = creator.createPreCue(smallPicture(), graphInPicture(), 1);
    (void)preCue;
  } catch (const ert_Error&) {
  }
}
void drivePreImageCreator(const ebs_Object& objectA, Findings&) {
  const auto& creator = static_cast<const eim_PreImageCreator&>(objectA);
  try {
    const ebs_ObjectRef preImage = creator.createPreImage(smallPicture());
    (void)preImage;
  } catch (const ert_Error&) {
  }
}

// An image map maps the picture to a vector.
void driveImageVecMap(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const eim_ImageVecMap&>(objectA);
  ets_FloatVec vec;
  try {
    map.map(smallPicture(), vec);
  } catch (const ert_Error&) {
    return;
  }
  if (!allFinite(vec) && !storesHuge(objectA)) findingsA.add("map gives a non-finite vector");
}

// A classifier rates the picture at the graph.
void driveBinClassifier(const ebs_Object& objectA, Findings& findingsA) {
  const auto& classifier = static_cast<const vcl_BinClassifier&>(objectA);
  eim_ByteImage image = smallPicture();
  try {
    if (!finite(classifier.process(image, graphInPicture())) && !storesHuge(objectA)) {
      findingsA.add("process gives a non-finite rating");
    }
  } catch (const ert_Error&) {
  }
}
void driveMultiClassifier(const ebs_Object& objectA, Findings& findingsA) {
  const auto& classifier = static_cast<const vcl_MultiClassifier&>(objectA);
  ebs_FloatArr scores;
  int32 best = -1;
  float score = 0;
  try {
    const float rating = classifier.process(smallPicture(), graphInPicture(), scores, &best, &score);
    if ((!finite(rating) || !allFinite(scores)) && !storesHuge(objectA)) {
      findingsA.add("process gives a non-finite rating");
    }
  } catch (const ert_Error&) {
  }
}

// An image transform (a pre-processing step of a detector) transforms the
// picture at the graph into an image of the picture's class.
void driveImageTrafo(const ebs_Object& objectA, Findings&) {
  const auto& trafo = static_cast<const vde_ImageTrafo&>(objectA);
  eim_ByteImage out;
  try {
    trafo.process(smallPicture(), graphInPicture(), out);
  } catch (const ert_Error&) {
  }
}

// A light estimator estimates the light of the picture at the graph.
void driveLightEstimator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& estimator = static_cast<const vde_LightEstimator&>(objectA);
  try {
    const ets_FloatVec light = estimator.process(smallPicture(), graphInPicture());
    if (!allFinite(light) && !storesHuge(objectA)) findingsA.add("process gives a non-finite light");
  } catch (const ert_Error&) {
  }
}

// A cue transform transforms the picture into a cue image of its class.
void driveCueTrafo(const ebs_Object& objectA, Findings&) {
  const auto& trafo = static_cast<const evc_Trafo&>(objectA);
  try {
    ebs_ObjectPtr out;
    out.create(trafo.cueImageClassId());
    if (!out->isA(evc_classIdOf(evc_CID_CueImage))) return;
    trafo.transform(smallPicture(), static_cast<evc_CueImage&>(*out));
  } catch (const ert_Error&) {
  }
}

// A flow is set up on the picture at the graph, then follows it into the
// picture moved by a pixel.
void driveFlow(const ebs_Object& objectA, Findings& findingsA) {
  const auto& flow = static_cast<const vtr_Flow&>(objectA);
  static const eim_ByteImage moved = [] {
    eim_ByteImage image = picture(32, 32);
    for (int32 y = 0; y < 32; ++y) {
      for (int32 x = 31; x > 0; --x) image.data[y * 32 + x] = image.data[y * 32 + x - 1];
    }
    return image;
  }();
  try {
    flow.init(smallPicture(), graphInPicture());
    egp_SpatialGraph out = graphInPicture();
    if (!finite(flow.process(moved, out))) findingsA.add("process gives a non-finite confidence");
    checkGraph(out, "process", findingsA);
  } catch (const ert_Error&) {
  }
}

// A neural net recalls an input of its size (up to 64 inputs).
void driveNet(const ebs_Object& objectA, Findings& findingsA) {
  const auto& net = static_cast<const enn_Net&>(objectA);
  const int32 n = net.inNodes();
  if (n < 0 || n > 64) return;
  ets_FloatVec in;
  in.size(n);
  for (int32 i = 0; i < n; ++i) in[i] = 0.125f * static_cast<float>(i % 5);
  try {
    if (!allFinite(net.recall(in)) && !storesHuge(objectA)) findingsA.add("recall gives a non-finite output");
  } catch (const ert_Error&) {
  }
}

// A clusterer clusters two built cues and a default one of the first class
// that builds.
void driveClusterer(const ebs_Object& objectA, Findings&) {
  const auto& clusterer = static_cast<const evc_Clusterer&>(objectA);
  for (const CuePair& pair : cuePairs()) {
    if (pair.built1.isNull()) continue;
    ebs_ObjectArr cues;
    cues.pushBack(*pair.built1);
    cues.pushBack(*pair.built2);
    cues.pushBack(*pair.plain);
    ebs_IntArr ids;
    try {
      clusterer.createClusters(cues, evc_Relator(), ids, 0.5f, 2);
    } catch (const ert_Error&) {
    }
    return;
  }
}

// A Kalman filter of up to eight states started at 0 with a unit
// covariance, stepped a tenth of a second and given one measurement of its
// first state, twice: its state stays finite.
void driveKalman(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& kalman = static_cast<est_Kalman&>(*copy);
  const int32 n = kalman.stateDimE;
  if (n < 1 || n > 8) return;
  ets_FloatVec x0, c;
  x0.size(n);
  c.size(n);
  for (int32 i = 0; i < n; ++i) x0[i] = c[i] = 0.0f;
  c[0] = 1.0f;
  ets_FloatMat p0(n, n);
  p0.setIdentity(n);
  try {
    if (!kalman.init(x0, p0)) return;
    for (int32 step = 0; step < 2; ++step) {
      kalman.timeUpdate(0.1f);
      kalman.setAbsMex(0.5f, c);
      kalman.mexsUpdate();
    }
  } catch (const ert_Error&) {
    return;
  }
  for (int32 i = 0; i < kalman.stateE.size(); ++i) {
    if (!finite(kalman.stateE[i]) && !storesHuge(objectA)) {
      findingsA.add("its state after two steps is not finite");
      return;
    }
  }
}

// A background suppression tones down the picture outside a border of 4
// pixels, and outside a rectangle in it.
void driveBackgroundSuppression(const ebs_Object& objectA, Findings&) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& suppression = static_cast<eim_BackgrSuppr&>(*copy);
  eim_ByteImage image = smallPicture();
  try {
    suppression.suppress(image, 4);
    suppression.suppress(image, ets_IntRect(8, 8, 24, 24), 3);
  } catch (const ert_Error&) {
  }
}

// The picture's tools: a separable convolution convolves it (as floats), a
// histogram equalisation equalises it and a rectangle of it, a boundary
// extractor traces its boundary, a three-channel image forms its integral
// images.
void driveConvolution(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& convolution = static_cast<eim_Sep2DConvolution&>(*copy);
  const eim_FloatImage in(smallPicture());
  eim_FloatImage out;
  try {
    convolution.convolve(in, out);
  } catch (const ert_Error&) {
    return;
  }
  for (int32 i = 0; i < out.width() * out.height(); ++i) {
    if (!finite(out.data[i]) && !storesHuge(objectA)) {
      findingsA.add("convolve gives a non-finite pixel");
      return;
    }
  }
}
void driveHistEqualization(const ebs_Object& objectA, Findings&) {
  const auto& equalization = static_cast<const eim_HistEqualization&>(objectA);
  eim_ByteImage out;
  try {
    equalization.equalize(smallPicture(), out);
    equalization.equalize(smallPicture(), ets_IntRect(4, 4, 20, 28), out);
  } catch (const ert_Error&) {
  }
}
void driveBoundaryExtractor(const ebs_Object& objectA, Findings&) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& extractor = static_cast<eim_BoundaryExtractor&>(*copy);
  eim_ByteImage image(32, 32);
  for (int32 y = 0; y < 32; ++y) {
    for (int32 x = 0; x < 32; ++x) image.data[y * 32 + x] = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 64 ? 255 : 0;
  }
  ets_IntPolygon polygon;
  try {
    extractor.extract(image, polygon);
  } catch (const ert_Error&) {
  }
}
void driveImage3C(const ebs_Object& objectA, Findings&) {
  const auto& image = static_cast<const vcf_Image3C&>(objectA);
  if (image.widthE < 0 || image.heightE < 0 || static_cast<int64>(image.widthE) * image.heightE > 64 * 64) return;
  eim_IntImage sums, squares;
  try {
    image.integralImages(sums, squares);
  } catch (const ert_Error&) {
  }
}

// A bit-feature local detector refines the small graph on the 64 x 48
// picture, as the pose local detector does.
void driveBitLocalDetector(const ebs_Object& objectA, Findings& findingsA) {
  const auto& detector = static_cast<const vbf_LocalDetector&>(objectA);
  for (const eim_ByteImage& image : {picture(64, 48), picture(1, 1), picture(0, 48), picture(64, 1)}) {
    egp_SpatialGraph out;
    try {
      if (!finite(detector.process(image, smallGraph(), out))) findingsA.add("process gives a non-finite confidence");
      checkGraph(out, "process", findingsA);
    } catch (const ert_Error&) {
    }
  }
}

// A searcher is assigned three cues of the first class that builds and a
// plain relator, then searches the two nearest of a built probe.
void driveSearcher(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& searcher = static_cast<evc_Searcher&>(*copy);
  for (const CuePair& pair : cuePairs()) {
    if (pair.built1.isNull()) continue;
    ebs_ObjectArr cues;
    cues.pushBack(*pair.built1);
    cues.pushBack(*pair.built2);
    cues.pushBack(*pair.built1);
    ebs_IntArr found;
    ebs_FloatArr sims;
    try {
      searcher.assign(cues, evc_Relator());
      searcher.search(static_cast<const evc_Cue&>(*pair.built2), 2, found, sims);
    } catch (const ert_Error&) {
      return;
    }
    for (int32 i = 0; i < found.size(); ++i) {
      if (found[i] < 0 || found[i] >= cues.size()) findingsA.add("search gives an index outside its cues");
    }
    if (!allFinite(sims)) findingsA.add("search gives a non-finite similarity");
    return;
  }
}

// A renderer paints a mesh (as created) into a 32 x 32 image; a mesh or a
// model is painted by a renderer as created.
void paint(const vtp_Renderer& rendererA, const ebs_Object& meshA) {
  eim_ByteImage image(32, 32);
  try {
    rendererA.renderToImage(meshA, image, 32, 32);
  } catch (const ert_Error&) {
  }
}
void driveRenderer(const ebs_Object& objectA, Findings&) {
  paint(static_cast<const vtp_Renderer&>(objectA), vtp_Mesh());
}
void driveMesh(const ebs_Object& objectA, Findings&) { paint(vtp_Renderer(), objectA); }

// A cluster relator compares two clusters of built cues (one cue, two
// cues) and a cue with a cluster, through a plain relator.
void driveClusterRelator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& relator = static_cast<const evc_ClusterRelator&>(objectA);
  for (const CuePair& pair : cuePairs()) {
    if (pair.built1.isNull()) continue;
    ebs_ObjectArr one, two;
    one.pushBack(*pair.built1);
    two.pushBack(*pair.built1);
    two.pushBack(*pair.built2);
    try {
      if (!finite(relator.compareClusters(evc_Relator(), one, two)) ||
          !finite(relator.compareToCluster(evc_Relator(), static_cast<const evc_Cue&>(*pair.built2), two))) {
        if (!storesHuge(objectA)) findingsA.add("its comparison of two clusters is not finite");
      }
    } catch (const ert_Error&) {
    }
    return;
  }
}

// An integrator integrates a few similarities, one, and none.
void driveIntegrator(const ebs_Object& objectA, Findings& findingsA) {
  const auto& integrator = static_cast<const evc_Integrator&>(objectA);
  for (int32 n : {5, 1, 0}) {
    ebs_FloatArr sims;
    sims.size(n);
    for (int32 i = 0; i < n; ++i) sims[i] = 0.125f * static_cast<float>(i + 1);
    try {
      if (!finite(integrator.integrate(sims)) && !storesHuge(objectA)) {
        findingsA.add("integrate of " + std::to_string(n) + " similarities is not finite");
      }
    } catch (const ert_Error&) {
    }
  }
}

// A switch picks the class of the picture at the graph: one of its classes.
void driveSwitch(const ebs_Object& objectA, Findings& findingsA) {
  const auto& sw = static_cast<const vcl_Switch&>(objectA);
  try {
    const int32 picked = sw.process(smallPicture(), graphInPicture());
    const int32 classes = sw.numberOfClasses();
    if (classes > 0 && (picked < -1 || picked >= classes)) findingsA.add("process picks a class it does not have");
  } catch (const ert_Error&) {
  }
}

// A quantizer maps a small vector into a quantized cue.
void driveQuantizer(const ebs_Object& objectA, Findings&) {
  const auto& quantizer = static_cast<const vqc_Quantizer&>(objectA);
  ets_FloatVec in;
  in.size(8);
  for (int32 i = 0; i < 8; ++i) in[i] = 0.25f * static_cast<float>(i - 3);
  vqc_Cue cue;
  try {
    quantizer.map(in, cue);
  } catch (const ert_Error&) {
  }
}

// An image projector projects the picture at the graph.
void driveImageProjector(const ebs_Object& objectA, Findings& findingsA) {
  const auto& projector = static_cast<const vfs_ImageProjector&>(objectA);
  ets_FloatVec vec;
  try {
    projector.project(smallPicture(), graphInPicture(), vec);
  } catch (const ert_Error&) {
    return;
  }
  if (!allFinite(vec) && !storesHuge(objectA)) findingsA.add("project gives a non-finite vector");
}

// A gender feature rates the picture at the graph.
template <class Feature>
void driveGenderFeature(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& feature = static_cast<Feature&>(*copy);
  try {
    if (!finite(feature.process(smallPicture(), graphInPicture())) && !storesHuge(objectA)) {
      findingsA.add("process gives a non-finite rating");
    }
  } catch (const ert_Error&) {
  }
}

// A colour feature scores a colour patch of its size (up to 32 x 32), and
// evaluates it.
void driveColorFeature(const ebs_Object& objectA, Findings& findingsA) {
  const auto& feature = static_cast<const vcf_Feature&>(objectA);
  const int32 w = feature.patchWidth(), h = feature.patchHeight();
  if (w <= 0 || h <= 0 || w > 32 || h > 32) return;
  eim_RGBByteImage image(w, h);
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const int32 i = y * w + x;
      image.row(y)[x] = ebs_RGB(static_cast<uint8>(i * 37), static_cast<uint8>(i * 11 + 5), static_cast<uint8>(i ^ 0x5a));
    }
  }
  vcf_PatchBuf buf;
  vcf_Patch patch;
  try {
    patch.create(image, vcf_YRGB, buf);
    if (!finite(feature.activity(patch)) && !storesHuge(objectA)) findingsA.add("activity is not finite");
    feature.evaluate(patch);
  } catch (const ert_Error&) {
  }
}

// A bitmap (a copy) is drawn on, inside 32 x 32 pixels, and painted into a
// 32 x 32 bitmap of its pixel type, stretched and smoothly stretched.
void driveBitmap(const ebs_Object& objectA, Findings&) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& bitmap = static_cast<egr_BitmapObj&>(*copy);
  try {
    bitmap.drawLine(0, 0, 31, 17, 0xffffffu);
    bitmap.fillRect(2, 3, 12, 9, 0x808080u);
    bitmap.drawOval(4, 4, 20, 14, 0x123456u);
    bitmap.fillOval(1, 6, 9, 30, 0x654321u);
  } catch (const ert_Error&) {
  }
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  egr_BitmapObj into;
  try {
    into.create(bitmap.pixelType, 32, 32, 0);
    into.stretchCopy(0, 0, 32, 32, bitmap, 0, 0, bitmap.width, bitmap.height);
    into.smoothStretchCopy(0, 0, 32, 32, bitmap, 0, 0, bitmap.width, bitmap.height);
  } catch (const ert_Error&) {
  }
}

// A reference distance measures the small graph; an angle map maps a few
// angles (degrees and radians alike).
void driveRefDistance(const ebs_Object& objectA, Findings& findingsA) {
  const auto& distance = static_cast<const vde_RefDistance&>(objectA);
  try {
    if ((!finite(distance.distance(smallGraph())) || !finite(distance.distanceXY(smallGraph()))) &&
        !storesHuge(objectA)) {
      findingsA.add("distance is not finite");
    }
  } catch (const ert_Error&) {
  }
}
template <class AngleMap>
void driveAngleMap(const ebs_Object& objectA, Findings& findingsA) {
  const auto& map = static_cast<const AngleMap&>(objectA);
  for (float angle : {0.0f, 0.5f, -1.5f, 45.0f, 180.0f}) {
    try {
      if (!finite(map.map(angle)) && !storesHuge(objectA)) {
        findingsA.add("map of a finite angle is not finite");
        return;
      }
    } catch (const ert_Error&) {
    }
  }
}

// ---------------------------------------------------------------------------
// Drives of the value classes that compute in one call from their stored
// fields: a camera's sides, centre and angle and its maps both ways, a
// triangle's box, its map onto another and its inside test, and a
// cluster's radius, scatter, box, hull and fit onto itself moved.

bool finite2(const ets_Float2DVec& vA) { return finite(vA.x) && finite(vA.y); }

void driveCamera(const ebs_Object& objectA, Findings& findingsA) {
  ebs_ObjectPtr copy = objectA.clone();
  auto& camera = static_cast<eim_Camera&>(*copy);
  try {
    const double width = camera.imageWidth(), height = camera.imageHeight();
    const double angle = camera.horizontalVisualAngle();
    const ets_Double2DVec center = camera.imageCenter();
    const ets_Double2DVec image = camera.imageCoord(ets_Double3DVec(0.25, -0.5, -2.0));
    const ets_Double3DVec back = camera.cameraCoord(ets_Double2DVec(10, 20), 2.0);
    const bool allFiniteValues = std::isfinite(width) && std::isfinite(height) && std::isfinite(angle) &&
                                 std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(image.x) &&
                                 std::isfinite(image.y) && std::isfinite(back.x) && std::isfinite(back.y) &&
                                 std::isfinite(back.z);
    if (!allFiniteValues && !storesHuge(objectA)) findingsA.add("its sides, angle or maps are not finite");
    camera.computeProjectionMatrix(width, height, angle);
  } catch (const ert_Error&) {
  }
}

void driveTriangle(const ebs_Object& objectA, Findings& findingsA) {
  const auto& triangle = static_cast<const ets_Triangle3D&>(objectA);
  ets_Triangle3D other;
  other.p1E = ets_Float3DVec(1, 2, 0);
  other.p2E = ets_Float3DVec(9, 3, 0);
  other.p3E = ets_Float3DVec(4, 8, 0);
  try {
    triangle.boundingBox();
    const ets_Float2DAlt alt = triangle.alt(other);
    ets_Float2DVec out;
    alt.map(ets_Float2DVec(1, 1), out);
    if (!finite2(out) && !storesHuge(objectA)) findingsA.add("its map onto another triangle is not finite");
    const int32 corner = triangle.rightAngleCorner();
    if (corner < 0 || corner > 2) findingsA.add("its right-angle corner is not one of its three");
    for (const ets_Float2DVec& p : {ets_Float2DVec(0, 0), ets_Float2DVec(3, 3), ets_Float2DVec(-1e3f, 5)}) {
      triangle.inside(p);
    }
    // Its box and map from a mesh's point array, as the renderer sets it.
    ets_Triangle3D set;
    ert_TmplArr<ets_Float3DVec> points;
    points.size(3);
    points[0] = triangle.p1E;
    points[1] = triangle.p2E;
    points[2] = triangle.p3E;
    set.set(ets_Int3DVec(2, 1, 0), points);
    other.alt(set);
  } catch (const ert_Error&) {
  }
}

// A cluster is fitted onto itself moved by a point, by each kind of map.
template <class Cluster>
void driveCluster(const ebs_Object& objectA, Findings& findingsA) {
  const auto& cluster = static_cast<const Cluster&>(objectA);
  try {
    const float radius = cluster.rmsRadius();
    cluster.scatterMat();
    cluster.boundingBox();
    if (!finite(radius) && !storesHuge(objectA)) findingsA.add("its radius is not finite");
    Cluster moved(cluster);
    moved.translateX(1.0f);
    for (ets_AltType type : {ets_TRANS, ets_TRANS_SCALE, ets_RIGID, ets_LINEAR}) {
      try {
        cluster.alt(moved, type);
      } catch (const ert_Error&) {
      }
    }
    if constexpr (std::is_same_v<Cluster, ege_Cluster2D>) {
      cluster.convexHull();
      cluster.insideIndexArr(ets_FloatRect(0, 0, 16, 16));
    } else {
      cluster.aboveZ(0.0f);
    }
  } catch (const ert_Error&) {
  }
}

using Drive = void (*)(const ebs_Object&, Findings&);

// The drive table: a base interface's class and what is done with every
// object of a class derived from it (the nearest base with an entry wins).
const std::vector<std::pair<const ebs_ClassId*, Drive>>& driveTable() {
  static const std::vector<std::pair<const ebs_ClassId*, Drive>> table = {
      {&vde_classIdOf(vde_CID_Detector), driveDetector},
      {&vde_classIdOf(vde_CID_LocalDetector), driveLocalDetector},
      {&vbf_classIdOf(vbf_CID_Feature), driveBitFeature},
      {&vpf_classIdOf(vpf_CID_Feature), drivePoseFeature},
      {&vpf_classIdOf(vpf_CID_PyramidSatFeature), drivePyramidFeature},
      {&vpf_classIdOf(vpf_CID_CompactRectFeature), driveCompactRectFeature},
      {&vlf_classIdOf(vlf_CID_Feature), driveLearnedFeature},
      {&erf_classIdOf(erf_CID_Feature), driveRectFeature},
      {&evc_classIdOf(evc_CID_Cue), driveCue},
      {&ets_classIdOf(ets_CID_VectorMap), driveVectorMap},
      {&ets_classIdOf(ets_CID_ScalarMap), driveScalar<ets_ScalarMap>},
      {&ets_classIdOf(ets_CID_ScalarOperator), driveScalar<ets_ScalarOperator>},
      {&eim_classIdOf(eim_CID_Image), driveImage},
      {&epi_classIdOf(epi_CID_Module), driveModule},
      {&vbf_classIdOf(vbf_CID_Scanner), driveScanner<vbf_Scanner, vbf_BitParam>},
      {&vpf_classIdOf(vpf_CID_Scanner), driveScanner<vpf_Scanner, vbf_BitParam>},
      {&vpf_classIdOf(vpf_CID_SatScanner), driveScanner<vpf_SatScanner, ets_IntRect>},
      {&evc_classIdOf(evc_CID_Relator), driveRelator},
      {&evc_classIdOf(evc_CID_ArrRelator), driveArrRelator},
      {&vfs_classIdOf(vfs_CID_SimNormer), driveNormer},
      {&vtr_classIdOf(vtr_CID_ScalarFilter), driveScalarFilter},
      {&vtr_classIdOf(vtr_CID_Filter), driveGraphFilter},
      {&ets_classIdOf(ets_CID_VectorMap2D), drivePointMap2D},
      {&ets_classIdOf(ets_CID_VectorMap3D), drivePointMap3D},
      {&egp_classIdOf(egp_CID_SpatialMap), driveSpatialMap},
      {&ets_classIdOf(ets_CID_ScalarRelation), driveScalarRelation},
      {&egp_classIdOf(egp_CID_GraphMetric), driveGraphMetric},
      {&egp_classIdOf(egp_CID_RigidFit), driveRigidFit},
      {&egp_classIdOf(egp_CID_GraphMerger), driveGraphMerger},
      {&vde_classIdOf(vde_CID_PoseEstimator), drivePoseEstimator},
      {&vcv_classIdOf(vcv_CID_FeatureVectorCreator), driveVectorCreator},
      {&vcv_classIdOf(vcv_CID_CueCreator), driveCueCreator},
      {&evc_classIdOf(evc_CID_PreCueCreator), drivePreCueCreator},
      {&eim_classIdOf(eim_CID_PreImageCreator), drivePreImageCreator},
      {&eim_classIdOf(eim_CID_ImageVecMap), driveImageVecMap},
      {&vcl_classIdOf(vcl_CID_BinClassifier), driveBinClassifier},
      {&vcl_classIdOf(vcl_CID_MultiClassifier), driveMultiClassifier},
      {&vde_classIdOf(vde_CID_ImageTrafo), driveImageTrafo},
      {&vde_classIdOf(vde_CID_LightEstimator), driveLightEstimator},
      {&evc_classIdOf(evc_CID_Trafo), driveCueTrafo},
      {&vtr_classIdOf(vtr_CID_Flow), driveFlow},
      {&enn_classIdOf(enn_CID_Net), driveNet},
      {&evc_classIdOf(evc_CID_Clusterer), driveClusterer},
      {&est_classIdOf(est_CID_Kalman), driveKalman},
      {&eim_classIdOf(eim_CID_BackgrSuppr), driveBackgroundSuppression},
      {&eim_classIdOf(eim_CID_Sep2DConvolution), driveConvolution},
      {&eim_classIdOf(eim_CID_HistEqualization), driveHistEqualization},
      {&eim_classIdOf(eim_CID_BoundaryExtractor), driveBoundaryExtractor},
      {&vcf_classIdOf(vcf_CID_Image3C), driveImage3C},
      {&vbf_classIdOf(vbf_CID_LocalDetector), driveBitLocalDetector},
      {&evc_classIdOf(evc_CID_Searcher), driveSearcher},
      {&vtp_classIdOf(vtp_CID_Renderer), driveRenderer},
      {&vtp_classIdOf(vtp_CID_Mesh), driveMesh},
      {&evc_classIdOf(evc_CID_ClusterRelator), driveClusterRelator},
      {&evc_classIdOf(evc_CID_Integrator), driveIntegrator},
      {&vcl_classIdOf(vcl_CID_Switch), driveSwitch},
      {&vqc_classIdOf(vqc_CID_Quantizer), driveQuantizer},
      {&vfs_classIdOf(vfs_CID_ImageProjector), driveImageProjector},
      {&vgc_classIdOf(vgc_CID_RectGenderFeature), driveGenderFeature<const vgc_RectGenderFeature>},
      {&vgc_classIdOf(vgc_CID_GaborGenderFeature), driveGenderFeature<vgc_GaborGenderFeature>},
      {&vgc_classIdOf(vgc_CID_LogLossGaborFeature), driveGenderFeature<vgc_LogLossGaborFeature>},
      {&vcf_classIdOf(vcf_CID_Feature), driveColorFeature},
      {&egr_classIdOf(egr_CID_BitmapObj), driveBitmap},
      {&vde_classIdOf(vde_CID_RefDistance), driveRefDistance},
      {&vlf_classIdOf(vlf_CID_AngleMap), driveAngleMap<vlf_AngleMap>},
      {&vcf_classIdOf(vcf_CID_AngleMap), driveAngleMap<vcf_AngleMap>},
      {&eim_classIdOf(eim_CID_Camera), driveCamera},
      {&ets_classIdOf(ets_CID_Triangle3D), driveTriangle},
      {&ege_classIdOf(ege_CID_Cluster2D), driveCluster<ege_Cluster2D>},
      {&ege_classIdOf(ege_CID_Cluster3D), driveCluster<ege_Cluster3D>},
  };
  return table;
}

Drive driveOf(const ebs_ClassId& classIdA) {
  for (const ebs_ClassId* c = &classIdA; c != nullptr; c = c->base) {
    for (const auto& entry : driveTable()) {
      if (entry.first->number == c->number) return entry.second;
    }
    if (c->base == c) break;
  }
  return nullptr;
}

// Cases read from binary whose text writer refuses the object, its binary
// form carrying it back.
size_t g_binaryOnly = 0;

// An object's two written forms; false (with the finding) where a writer
// refuses it. With binaryRefusedA, a binary writer that refuses the object
// is its answer: binaryWrittenA is false then, and the text is written.
// An object read from binary (readerA) may hold what no text holds (an
// object set's id twice, which its text reader refuses): its text writer's
// refusal is the answer where its binary form reads back as the very bytes
// (nothing is lost), and textA is left empty then; read from text, an object
// always writes its text.
bool writeForms(const ebs_Object& objectA, Findings& findingsA, bool binaryRefusedA, esm_IOType readerA,
                std::string& binaryA, bool& binaryWrittenA, std::string& textA) {
  binaryWrittenA = true;
  try {
    binaryA = stored_forms::Written(objectA);
  } catch (const ert_Error& e) {
    if (!binaryRefusedA) {
      findingsA.add(std::string("reads but does not write: ") + e.message);
      return false;
    }
    binaryWrittenA = false;
  }
  try {
    textA = textOf(objectA);
  } catch (const ert_Error& e) {
    bool carried = false;
    try {
      ebs_ObjectPtr back;
      carried = readerA != esm_IO_ASCII && binaryWrittenA && readObject(binaryA, esm_IO_BINARY, back) &&
                stored_forms::Written(*back) == binaryA;
    } catch (const ert_Error&) {
    }
    if (!carried) {
      findingsA.add(std::string("reads but does not write: ") + e.message);
      return false;
    }
    ++g_binaryOnly;
    textA.clear();
  }
  return true;
}

// The objects a sweep of one form has checked, by their written forms and
// the reader that read them. A case whose object writes both forms exactly
// as one already checked, read by the same reader, would repeat every check
// to the bit (what an object does follows from what it holds, and the same
// reader derives the same from it): an extreme equal to a field's own value
// gives back the form as stored, and several extremes read as one integer.
// Its form is read all the same; only the checks after the read are not
// repeated.
class CheckedObjects {
 public:
  void clear() { seenE.clear(); }
  // False when the object was checked before.
  bool add(esm_IOType readerA, const std::string& binaryA, bool binaryWrittenA, const std::string& textA) {
    const std::hash<std::string> hash;
    return seenE
        .insert({static_cast<int>(readerA), binaryWrittenA ? binaryA.size() : SIZE_MAX, hash(binaryA), textA.size(),
                 hash(textA)})
        .second;
  }

 private:
  std::set<std::tuple<int, size_t, size_t, size_t, size_t>> seenE;
};

CheckedObjects g_checked;
// Cases whose object repeats one already checked.
size_t g_repeats = 0;

// For every class: both forms (written by writeForms) read back, an
// assignment and a copy; then its drive.
void checkForms(const ebs_Object& objectA, const std::string& binary, bool binaryWritten, const std::string& text,
                Findings& findingsA) {
  ebs_ObjectPtr back;
  if (binaryWritten && !readObject(binary, esm_IO_BINARY, back)) findingsA.add("its binary form does not read back");
  if (!text.empty() && !readObject(text, esm_IO_ASCII, back)) findingsA.add("its text form does not read back");
  try {
    ebs_ObjectPtr assigned = objectA.clone();
    ebs_ObjectPtr copied;
    copied.create(objectA.classId());
    copied->copy(objectA);
  } catch (const esm_Error&) {
    // A deep copy loads what file references name.
  } catch (const ert_Error& e) {
    findingsA.add(std::string("does not copy: ") + e.message);
  }
  if (Drive drive = driveOf(objectA.classId())) {
    try {
      drive(objectA, findingsA);
    } catch (const ert_Error&) {
      // Refusing to run is the class's answer.
    }
  }
}

// ---------------------------------------------------------------------------
// The state a read leaves. A case's form is read into an object of its
// class that is already in use: created, then run by its drive (what an
// init, a prepare or a first run sets up stays in it), and run again
// (a flow first follows on from its set-up, as a tracker does after the
// read, before its drive sets it up anew). A form the object refuses leaves
// it as it was (it writes the same text) and still running. For three
// extremes of each field (not a number, -1 and the largest int32), in text,
// so that it costs little.
void driveAfterUse(const std::string& bytesA, esm_IOType typeA, Findings& findingsA) {
  static const std::set<std::string> kValues = {"nan (text)", "-1 (text)", "2147483647 (text)"};
  if (typeA != esm_IO_ASCII || kValues.count(findingsA.value) == 0) return;
  static const uint8 kNothing = 0;
  const auto streamOf = [&] {
    return esm_InMemStream(bytesA.empty() ? static_cast<const void*>(&kNothing) : bytesA.data(),
                           static_cast<int64>(bytesA.size()) + 1, typeA);
  };
  ebs_ObjectPtr inUse;
  Drive drive = nullptr;
  try {
    esm_InMemStream in = streamOf();
    const ebs_ClassId cid = ebs_ClassId::peek(in);
    if (cid.name == nullptr) return;
    const ebs_ClassId& known = ebs_classId(cid.name);
    drive = driveOf(known);
    if (drive == nullptr) return;
    inUse.create(known);
  } catch (const ert_Error&) {
    return;
  }
  if (inUse.isNull()) return;
  try {
    drive(*inUse, findingsA);
  } catch (const ert_Error&) {
  }
  std::string before;
  try {
    before = textOf(*inUse);
  } catch (const ert_Error&) {
    return;
  }
  bool refused = false;
  try {
    esm_InMemStream in = streamOf();
    inUse->read(in);
  } catch (const ert_Error&) {
    refused = true;
  }
  if (refused) {
    std::string after;
    try {
      after = textOf(*inUse);
    } catch (const ert_Error& e) {
      findingsA.add(std::string("in use as a ") + inUse->classId().name + ", a refused read leaves it not writing: " +
                    e.message);
      return;
    }
    if (after != before) {
      findingsA.add(std::string("in use as a ") + inUse->classId().name + ", a refused read changes it");
    }
  } else if (inUse->isA(vtr_classIdOf(vtr_CID_Flow))) {
    egp_SpatialGraph out = graphInPicture();
    try {
      if (!finite(static_cast<const vtr_Flow&>(*inUse).process(smallPicture(), out))) {
        findingsA.add("in use, read, then process gives a non-finite confidence");
      }
      checkGraph(out, "in use, read, then process", findingsA);
    } catch (const ert_Error&) {
    }
  }
  try {
    drive(*inUse, findingsA);
  } catch (const ert_Error&) {
  }
}

// ---------------------------------------------------------------------------
// The sweep.

// How many fields of one form are swept: every field of a form of up to
// kEveryField numbers. Of a larger one, a number of fields spread evenly
// (first and last included) and the first field of each key not among them,
// up to a cap: kEveryField and kEveryField for a text of up to kLargeText
// bytes; 8 and 32 up to kHugeText (the landmarkers' layer detectors: every
// kind of threshold and weight once, each case a scan); 4 and none beyond
// (the benchmark finder, whose every case reads and writes megabytes of
// text, half a second under the sanitizers). Every extreme of a swept field
// is always tried.
const size_t kEveryField = 48;
const size_t kLargeText = 1 << 16;
const size_t kHugeText = 1 << 20;

std::vector<Field> sweptFields(const std::vector<Field>& allA, size_t textSizeA) {
  if (allA.size() <= kEveryField) return allA;
  const size_t spread = textSizeA <= kLargeText ? kEveryField : textSizeA <= kHugeText ? 8 : 4;
  const size_t firsts = textSizeA <= kLargeText ? kEveryField : textSizeA <= kHugeText ? 32 : 0;
  std::vector<Field> fields;
  std::set<std::string> keys;
  for (size_t k = 0; k < spread; ++k) {
    const Field& f = allA[k * (allA.size() - 1) / (spread - 1)];
    fields.push_back(f);
    keys.insert(f.key.substr(0, f.key.find('[')));
  }
  size_t added = 0;
  for (const Field& f : allA) {
    if (added == firsts) break;
    if (keys.insert(f.key.substr(0, f.key.find('['))).second) {
      fields.push_back(f);
      ++added;
    }
  }
  return fields;
}

// Cases of a class's fields (by name prefix and key prefix) and the values
// where a part of the check is left out, by design or open. Each row names
// why, and leaves out only what its reason names.
enum class LeftOut {
  kNothing,
  kBinaryWrite,  // the binary writer's refusal is its answer; read, text, copy and drive are done
  kCase,         // the case is not tried
};
struct Known {
  const char* classPrefix;
  const char* keyPrefix;
  const char* values;  // blank-separated extremes
  LeftOut what;
};
const Known kKnown[] = {
    // By design: a byte image in the patch code keeps its sizes in 16 bits
    // in binary, and its binary writer refuses a side above 32767, while its
    // text form holds any size (the histogram map's tests store such a
    // table in text and read it back): a text image that wide reads, and
    // writes in text only. So for the byte image and the classes holding one.
    {"eim_ByteImage", "width", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    {"eim_ByteImage", "height", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    {"vfs_Hist2DScalarMap", "width", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    {"vfs_Hist2DScalarMap", "height", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    {"vpt_SclPreCue", "width", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    {"vpt_SclPreCue", "height", "65535 2147483647 2147483646 16777217", LeftOut::kBinaryWrite},
    // By design, not a fault: a channel detector's stored smallest scale is
    // taken as it stands, and its scan leaves out the scales whose work
    // image would pass 2^25 pixels and counts at most 1000 scales; 1e-30
    // costs what the smallest scale the bound admits costs (work images of
    // up to 2^25 pixels), minutes under the sanitizers for this case alone.
    {"vlf_ChannelDetector", "min default scale", "1e-30", LeftOut::kCase},
};

LeftOut known(const std::string& classA, const Field& fieldA, const char* valueA) {
  for (const Known& k : kKnown) {
    if (classA.rfind(k.classPrefix, 0) != 0 || fieldA.key.rfind(k.keyPrefix, 0) != 0) continue;
    const std::string values = std::string(" ") + k.values + " ";
    if (values.find(std::string(" ") + valueA + " ") != std::string::npos) return k.what;
  }
  return LeftOut::kNothing;
}

// Cases tried, and of them those whose form read (and so were checked).
size_t g_cases = 0;
size_t g_casesRead = 0;
// Fields swept in text, and of them those with a binary case.
size_t g_fields = 0;
size_t g_fieldsPlaced = 0;

// The object of the form being swept, read from the form as stored, and
// what it writes in text and in binary. Every case a new object refuses is
// read into it too, of every class (values, arrays, images and records
// included, drive or none): a refused read leaves the object as it was, so
// it writes both forms after as before. One that changed is set anew.
struct SetFromForm {
  std::string form;  // the binary form as stored
  ebs_ObjectPtr object;
  std::string written;
  // Its class's read keeps what it read before a failure, as the class
  // states (storedinuse_open.inc): what a refused read leaves must still be
  // an object whose forms read back.
  bool keepsWhatItRead = false;
};
SetFromForm g_set;
// Refused cases read into the object set from its form, in all.
size_t g_refusedInUse = 0;

std::string writtenBoth(const ebs_Object& objectA) {
  try {
    return textOf(objectA) + stored_forms::Written(objectA);
  } catch (const ert_Error& e) {
    return std::string("(does not write: ") + e.message + ")";
  }
}

// Of a form whose text is larger than kLargeText (a model's detector,
// each check writing it whole twice), no object is set: its classes are
// those of the default and built objects.
void setFromForm(const std::string& formA, size_t textSizeA) {
  g_set.form = formA;
  g_set.object = ebs_ObjectPtr();
  g_set.written.clear();
  if (textSizeA > kLargeText) return;
  static const std::set<std::string> kOpen = {
#include "Kernel/common/models/storedinuse_open.inc"
  };
  if (!readObject(formA, esm_IO_BINARY, g_set.object)) return;
  g_set.keepsWhatItRead = kOpen.count(g_set.object->classId().name) > 0;
  g_set.written = writtenBoth(*g_set.object);
}

void refusedLeavesTheObjectSet(const std::string& bytesA, esm_IOType typeA, Findings& findingsA) {
  if (g_set.object.isNull()) return;
  ++g_refusedInUse;
  static const uint8 kNothing = 0;
  try {
    esm_InMemStream in(bytesA.empty() ? static_cast<const void*>(&kNothing) : bytesA.data(),
                       static_cast<int64>(bytesA.size()) + (typeA == esm_IO_ASCII ? 1 : 0), typeA);
    g_set.object->read(in);
    // Read though a new object refuses it (a check after the read): the
    // object is another one now.
    setFromForm(g_set.form, 0);
    return;
  } catch (const ert_Error&) {
  } catch (const std::bad_alloc&) {
    // Past the case's budget: the finding is the budget's.
    setFromForm(g_set.form, 0);
    throw;
  }
  if (writtenBoth(*g_set.object) == g_set.written) return;
  if (!g_set.keepsWhatItRead) {
    findingsA.add(std::string("set from its form as stored, a refused read changes the ") +
                  g_set.object->classId().name);
  } else {
    const std::string notBack = stored_forms::WhatDoesNotReadBack(*g_set.object);
    if (!notBack.empty()) {
      findingsA.add(std::string("set from its form as stored, a refused read leaves the ") +
                    g_set.object->classId().name + " partly read, and " + notBack);
    }
  }
  setFromForm(g_set.form, 0);
}

// True when the form read.
bool tryForm(const std::string& bytesA, esm_IOType typeA, Findings& findingsA, LeftOut leftOutA) {
  ++g_cases;
  driveAfterUse(bytesA, typeA, findingsA);
  ebs_ObjectPtr object;
  if (!readObject(bytesA, typeA, object)) {
    refusedLeavesTheObjectSet(bytesA, typeA, findingsA);
    return false;
  }
  ++g_casesRead;
  try {
    std::string binary, text;
    bool binaryWritten = false;
    if (!writeForms(*object, findingsA, leftOutA == LeftOut::kBinaryWrite, typeA, binary, binaryWritten, text)) {
      return true;
    }
    if (!g_checked.add(typeA, binary, binaryWritten, text)) {
      ++g_repeats;
      return true;
    }
    checkForms(*object, binary, binaryWritten, text, findingsA);
  } catch (const ert_Error& e) {
    findingsA.add(std::string("raises past its checks: ") + e.message);
  }
  return true;
}

// ---------------------------------------------------------------------------
// What a case may cost. One stored value may not make a read or a run take
// more than the input it serves calls for, beyond a fixed budget: every case
// (a read and what follows it, a read into an object in use, a probe of the
// bound search below) runs armed with caps on the allocations it makes
// (testing/case_budget.h, this binary's operator new): the bytes it holds at
// once, its requests and the bytes it asks in all, each at most twice what
// the form as stored costs on the same fixtures plus a fixed budget. The
// held bytes are the memory cap; the requests and the bytes asked are the
// work cap, since every walk the stored sizes set (a scale, a level, a
// stage, a work image) allocates as it goes. A request past a cap is
// refused with std::bad_alloc, so the case ends there, and it is a finding
// naming the class, the field and the value.
//
// A walk that allocates nothing passes no such cap, so every case also runs
// under a cap of CPU time, kBudgetCpuSeconds: past it the process ends,
// naming the class, the field and the value (case_budget.h). It is CPU time,
// not the clock's, so a busy machine does not spend it, and it is far above
// what the longest case takes under the sanitizers (each shard prints its
// longest case): it catches a loop that does not end, or one a stored value
// makes hundreds of times longer, not a slow case.

const size_t kBudgetHeldBytes = size_t{64} << 20;
const size_t kBudgetAllocations = size_t{1} << 20;
const size_t kBudgetAskedBytes = size_t{512} << 20;
const double kBudgetCpuSeconds = 60;

// The cost of the form being swept, as stored, and the key of the field
// being swept.
case_budget::Cost g_baseline;
std::string g_fieldKey;

// Fields whose cases past the budget are open, each with why: the case
// runs all the same (and is refused where the cap is passed); only its
// budget finding is not counted. None is open: the image of no rows, the
// Kalman prediction order, the log-loss Gabor work size are bounded where
// they size their work.
struct OverBudget {
  const char* classPrefix;
  const char* keyPrefix;
  const char* why;
};
const std::vector<OverBudget> kOverBudget = {};

// Cases and probes past the budget (the open ones too).
size_t g_pastBudget = 0;

bool overBudgetIsOpen(const std::string& classA) {
  for (const OverBudget& o : kOverBudget) {
    if (classA.rfind(o.classPrefix, 0) == 0 && g_fieldKey.rfind(o.keyPrefix, 0) == 0) return true;
  }
  return false;
}
const bool g_costTrace = getenv("STORED_EXTREMES_COST") != nullptr;

case_budget::Caps capsOver(const case_budget::Cost& baseA) {
  case_budget::Caps caps;
  caps.heldBytes = 2 * baseA.heldBytes + kBudgetHeldBytes;
  caps.allocations = 2 * baseA.allocations + kBudgetAllocations;
  caps.askedBytes = 2 * baseA.askedBytes + kBudgetAskedBytes;
  caps.cpuSeconds = kBudgetCpuSeconds;
  return caps;
}

void traceCost(const char* whatA, const case_budget::Cost& costA) {
  if (!g_costTrace) return;
  fprintf(stderr, "cost %s | %s | held %zu requests %zu asked %zu | as stored held %zu requests %zu asked %zu\n",
          whatA, g_case.c_str(), costA.heldBytes, costA.allocations, costA.askedBytes, g_baseline.heldBytes,
          g_baseline.allocations, g_baseline.askedBytes);
}

// The process's CPU time, and the longest case of the shard.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
double g_longestCase = 0;
std::string g_longestCaseName;

// Runs whatA armed with the caps; a case past them is a finding of classA.
// True when whatA says so (and the case was within the caps).
bool withinBudget(const std::string& classA, Findings& findingsA, const std::function<bool()>& whatA) {
  bool result = false;
  bool past = false;
  std::string why;
  case_budget::Cost cost;
  {
    const double start = cpuSeconds();
    case_budget::Case budget(capsOver(g_baseline),
                             "a " + classA + ", " + findingsA.where + " = " + findingsA.value);
    try {
      result = whatA();
    } catch (const std::bad_alloc&) {
    }
    past = budget.past();
    cost = budget.cost();
    if (past) why = budget.what();
    const double took = cpuSeconds() - start;
    if (took > g_longestCase) {
      g_longestCase = took;
      g_longestCaseName = g_case;
    }
  }
  traceCost(past ? "past" : "case", cost);
  if (past) {
    ++g_pastBudget;
    if (!overBudgetIsOpen(classA)) {
      // The first request past a cap goes with the value, so that the
      // values of one field and cap share a line.
      const std::string value = findingsA.value;
      const size_t cap = why.find(" past its ");
      findingsA.value += ": " + why.substr(0, cap);
      findingsA.add("a " + classA + " costs more than its budget (" +
                    (cap == std::string::npos ? why : why.substr(cap + 10, why.find(" (") - cap - 10)) + ")");
      findingsA.value = value;
    }
    return false;
  }
  return result;
}

// The cost of the form as stored: its text read, written in both forms and
// checked as a case is (its findings are the as-stored case's).
case_budget::Cost baselineOf(const std::string& textA, Findings& findingsA) {
  case_budget::Cost cost;
  {
    case_budget::Case budget{case_budget::Caps()};
    ebs_ObjectPtr object;
    if (readObject(textA, esm_IO_ASCII, object)) {
      try {
        std::string binary, text;
        bool binaryWritten = false;
        if (writeForms(*object, findingsA, false, esm_IO_ASCII, binary, binaryWritten, text)) {
          checkForms(*object, binary, binaryWritten, text, findingsA);
        }
      } catch (const ert_Error& e) {
        findingsA.add(std::string("raises past its checks: ") + e.message);
      }
    }
    cost = budget.cost();
  }
  return cost;
}

// ---------------------------------------------------------------------------
// The bounds of a field: the largest and the smallest value its reader
// accepts, in text and in binary, found by bisection between the extremes
// (the largest extreme that reads and the smallest above it that does not,
// and the same downwards), and each run as a case of its own. A bound
// between the extremes is where a stored size costs most (a work width of
// 23169, whose square still fits an int32, a border fraction a little past
// 100): the extremes above it are refused, and those below it cost little.

// The order bisection walks: integers as they are, floats and doubles by
// their bits (a key that grows with the value).
enum class Domain { kInteger, kFloat, kDouble };

int64_t keyOf(double vA, Domain dA) {
  if (dA == Domain::kInteger) return static_cast<int64_t>(vA);
  if (dA == Domain::kFloat) {
    const float f = static_cast<float>(vA);
    int32_t bits;
    memcpy(&bits, &f, 4);
    return bits >= 0 ? bits : -static_cast<int64_t>(bits & 0x7fffffff);
  }
  int64_t bits;
  memcpy(&bits, &vA, 8);
  return bits >= 0 ? bits : -(bits & INT64_MAX);
}

double valueOfKey(int64_t kA, Domain dA) {
  if (dA == Domain::kInteger) return static_cast<double>(kA);
  if (dA == Domain::kFloat) {
    const int32_t bits = kA >= 0 ? static_cast<int32_t>(kA) : static_cast<int32_t>((-kA) | INT32_MIN);
    float f;
    memcpy(&f, &bits, 4);
    return f;
  }
  const int64_t bits = kA >= 0 ? kA : ((-kA) | INT64_MIN);
  double d;
  memcpy(&d, &bits, 8);
  return d;
}

// Whether a value has a key: finite in the domain's range (an integer field
// takes no fraction, and its keys stop at the largest int64).
bool keyed(double vA, Domain dA) {
  if (std::isnan(vA)) return false;
  if (dA == Domain::kInteger) return std::isfinite(vA) && vA == std::floor(vA) && std::fabs(vA) < 9.2e18;
  return true;
}

// The integer key of a field's bytes: the bytes read as a signed integer of
// their width (an unsigned field's largest values come below 0: the walk
// finds a bound in that order all the same).
int64_t signedOf(const std::string& bytesA) {
  int64_t v = 0;
  memcpy(&v, bytesA.data(), bytesA.size());
  const int shift = 64 - 8 * static_cast<int>(bytesA.size());
  return shift == 0 ? v : static_cast<int64_t>(static_cast<uint64_t>(v) << shift) >> shift;
}

std::string bytesOfKey(int64_t kA, Width wA) {
  std::string bytes(bytesOf(wA), '\0');
  if (wA == Width::kFloat) {
    const float f = static_cast<float>(valueOfKey(kA, Domain::kFloat));
    memcpy(&bytes[0], &f, 4);
  } else if (wA == Width::kDouble) {
    const double d = valueOfKey(kA, Domain::kDouble);
    memcpy(&bytes[0], &d, 8);
  } else {
    memcpy(&bytes[0], &kA, bytes.size());
  }
  return bytes;
}

std::string textOfKey(int64_t kA, Domain dA) {
  char text[40];
  if (dA == Domain::kInteger) {
    snprintf(text, sizeof text, "%lld", static_cast<long long>(kA));
  } else {
    snprintf(text, sizeof text, dA == Domain::kFloat ? "%.9g" : "%.17g", valueOfKey(kA, dA));
  }
  return text;
}

// What the extremes of one field did in one form: the key of each that
// read, and of each that did not.
struct Outcomes {
  std::set<int64_t> read, refused;
};

// Probes of the bound search, and the bounds found between the extremes.
size_t g_probes = 0;
size_t g_bounds = 0;

// From the extremes' outcomes, the bisection of one direction (up: the
// largest value that reads): the bound, or false where it is an extreme
// already tried (or no extreme beyond it was refused). readsA probes a key.
bool bisect(const Outcomes& outcomesA, bool upA, const std::function<bool(int64_t)>& readsA, int64_t& boundA) {
  if (outcomesA.read.empty()) return false;
  int64_t in = upA ? *outcomesA.read.rbegin() : *outcomesA.read.begin();
  int64_t out = 0;
  if (upA) {
    const auto above = outcomesA.refused.upper_bound(in);
    if (above == outcomesA.refused.end()) return false;
    out = *above;
  } else {
    const auto below = outcomesA.refused.lower_bound(in);
    if (below == outcomesA.refused.begin()) return false;
    out = *std::prev(below);
  }
  const int64_t start = in;
  // The value next to the last that read first: most bounds are a value
  // stored as it must be (a size its elements match), whose neighbour is
  // refused.
  bool first = true;
  while ((upA ? out - in : in - out) > 1) {
    const int64_t mid = first ? (upA ? in + 1 : in - 1) : in + (out - in) / 2;
    first = false;
    ++g_probes;
    (readsA(mid) ? in : out) = mid;
  }
  boundA = in;
  return in != start;
}

// The search of one field in one form, and the case at each bound found.
// caseA runs the case of a key (its value's words given), probeA reads it.
void searchBounds(const Outcomes& outcomesA, const std::function<bool(int64_t)>& probeA,
                  const std::function<void(int64_t, const char*)>& caseA) {
  for (bool up : {true, false}) {
    int64_t bound = 0;
    if (!bisect(outcomesA, up, probeA, bound)) continue;
    ++g_bounds;
    caseA(bound, up ? "the largest that reads" : "the smallest that reads");
  }
}

// The domain of a field in text: its binary width's where it has one, or
// else a fraction where a fraction or a value that is not finite reads.
Domain textDomain(const Place& placeA, const std::string& tokenA, const std::set<std::string>& readA) {
  if (placeA.width == Width::kFloat) return Domain::kFloat;
  if (placeA.width == Width::kDouble) return Domain::kDouble;
  if (placeA.width != Width::kNone) return Domain::kInteger;
  if (tokenA.find_first_of(".eEnNiI") != std::string::npos) return Domain::kFloat;
  for (const char* fraction : {"nan", "inf", "-inf", "1e-30", "-1e-30", "1.0000001", "0.9999999"}) {
    if (readA.count(fraction) > 0) return Domain::kFloat;
  }
  return Domain::kInteger;
}

// The bound search of one field of a form, in text and (where it has its
// place) in binary, after its extremes: their outcomes are the search's
// start.
void searchFieldBounds(const std::string& formA, const std::string& classA, const std::string& textA,
                       const std::string& binaryA, const Field& fieldA, const Place& placeA,
                       const std::vector<std::pair<double, bool>>& textTriedA, const std::set<std::string>& textReadA,
                       Outcomes binaryOutcomesA, Findings& findingsA) {
  const std::string token = textA.substr(fieldA.at, fieldA.length);
  const double original = strtod(token.c_str(), nullptr);
  const std::string where = formA + " " + fieldA.key;
  const auto probe = [&](const std::string& bytesA, esm_IOType typeA, const std::string& valueA) {
    findingsA.where = where;
    findingsA.value = valueA + " (probe)";
    enterCase(where + " = " + findingsA.value);
    return withinBudget(classA, findingsA, [&] {
      ebs_ObjectPtr object;
      return readObject(bytesA, typeA, object);
    });
  };
  const auto run = [&](const std::string& bytesA, esm_IOType typeA, const std::string& valueA, const char* wordsA) {
    findingsA.where = where;
    findingsA.value = valueA + (typeA == esm_IO_ASCII ? " (text, " : " (binary, ") + wordsA + ")";
    enterCase(where + " = " + findingsA.value);
    const LeftOut leftOut = known(classA, fieldA, valueA.c_str());
    if (leftOut == LeftOut::kCase) return;
    withinBudget(classA, findingsA, [&] { return tryForm(bytesA, typeA, findingsA, leftOut); });
  };

  const Domain domain = textDomain(placeA, token, textReadA);
  Outcomes textOutcomes;
  if (keyed(original, domain)) textOutcomes.read.insert(keyOf(original, domain));
  for (const auto& [value, read] : textTriedA) {
    if (keyed(value, domain)) (read ? textOutcomes.read : textOutcomes.refused).insert(keyOf(value, domain));
  }
  searchBounds(
      textOutcomes,
      [&](int64_t keyA) {
        const std::string value = textOfKey(keyA, domain);
        return probe(withField(textA, fieldA, value.c_str()), esm_IO_ASCII, value);
      },
      [&](int64_t keyA, const char* wordsA) {
        const std::string value = textOfKey(keyA, domain);
        run(withField(textA, fieldA, value.c_str()), esm_IO_ASCII, value, wordsA);
      });

  if (placeA.width == Width::kNone) return;
  const Domain binaryDomain = placeA.width == Width::kFloat    ? Domain::kFloat
                              : placeA.width == Width::kDouble ? Domain::kDouble
                                                               : Domain::kInteger;
  binaryOutcomesA.read.insert(binaryDomain == Domain::kInteger
                                  ? signedOf(binaryA.substr(placeA.at, bytesOf(placeA.width)))
                                  : keyOf(original, binaryDomain));
  const auto changed = [&](int64_t keyA) {
    std::string bytes = binaryA;
    bytes.replace(placeA.at, bytesOf(placeA.width), bytesOfKey(keyA, placeA.width));
    return bytes;
  };
  searchBounds(
      binaryOutcomesA,
      [&](int64_t keyA) { return probe(changed(keyA), esm_IO_BINARY, textOfKey(keyA, binaryDomain)); },
      [&](int64_t keyA, const char* wordsA) {
        run(changed(keyA), esm_IO_BINARY, textOfKey(keyA, binaryDomain), wordsA);
      });
}

// A stored text read: the object it gave reads back from each of its
// written forms as the same object (or the case was refused whole).
void readsBackAsWritten(const std::string& bytesA, esm_IOType typeA, Findings& findingsA) {
  ebs_ObjectPtr object;
  if (!readObject(bytesA, typeA, object)) return;
  const std::string written = writtenBoth(*object);
  if (written.rfind("(does not write: ", 0) == 0) return;  // the case's own finding
  const std::string forms[] = {textOf(*object), stored_forms::Written(*object)};
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ebs_ObjectPtr back;
    if (readObject(forms[type == esm_IO_ASCII ? 0 : 1], type, back) && writtenBoth(*back) != written) {
      findingsA.add(std::string("reads back from its ") + (type == esm_IO_ASCII ? "text" : "binary") +
                    " form as another object");
    }
  }
}

// Stored text fields swept, and their cases.
size_t g_stringFields = 0;
size_t g_stringCases = 0;

// Every string field of the form (those of index partA modulo partsA) set
// to each stored text, in text and in binary (where the field's bytes are
// found: the form written with the field set to a mark), read, run, written
// and read back as a number's case is, and read back as written.
void sweepStrings(const std::string& formA, const std::string& classA, const std::string& textA, size_t partA,
                  size_t partsA, Findings& findingsA) {
  static const std::string kMark = "stored text mark 5f3a";
  // A key's first text only (a graph's tags repeat in every node, each case
  // of a model a scan).
  std::vector<Field> fields;
  std::set<std::string> keys;
  for (const Field& f : stringFields(textA)) {
    if (keys.insert(f.key.substr(0, f.key.find('['))).second) fields.push_back(f);
  }
  for (size_t k = partA; k < fields.size(); k += partsA) {
    const Field& field = fields[k];
    g_fieldKey = field.key;
    ++g_stringFields;
    const auto textWith = [&](const std::string& valueA) {
      std::string text = textA;
      text.replace(field.at, field.length, valueA);
      return text;
    };
    // The binary form with the mark in the field, and where the mark is.
    std::string marked;
    size_t at = std::string::npos;
    ebs_ObjectPtr object;
    if (readObject(textWith(kMark), esm_IO_ASCII, object)) {
      try {
        marked = stored_forms::Written(*object);
        at = marked.find(kMark + '\0');
        if (at != std::string::npos && marked.find(kMark, at + 1) != std::string::npos) at = std::string::npos;
      } catch (const ert_Error&) {
      }
    }
    for (const auto& [name, value] : storedTexts()) {
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
        std::string bytes;
        if (type == esm_IO_ASCII) {
          bytes = textWith(value);
        } else {
          if (at == std::string::npos) continue;
          bytes = marked;
          bytes.replace(at, kMark.size(), value);
        }
        ++g_stringCases;
        findingsA.where = formA + " " + field.key;
        findingsA.value = std::string(name) + (type == esm_IO_ASCII ? " (text)" : " (binary)");
        enterCase(findingsA.where + " = " + findingsA.value);
        // A quote read from binary: the text writers refuse it (their
        // reader would end the text there), and the binary form is the
        // object's; it writes and reads back in binary.
        if (type == esm_IO_BINARY && value == "\"") {
          withinBudget(classA, findingsA, [&] {
            ebs_ObjectPtr read, back;
            if (!readObject(bytes, type, read)) return false;
            try {
              const std::string written = stored_forms::Written(*read);
              if (!readObject(written, type, back) || stored_forms::Written(*back) != written) {
                findingsA.add("reads back from its binary form as another object");
              }
            } catch (const ert_Error& e) {
              findingsA.add(std::string("reads but does not write: ") + e.message);
            }
            return true;
          });
          continue;
        }
        withinBudget(classA, findingsA, [&] {
          if (!tryForm(bytes, type, findingsA, LeftOut::kNothing)) return false;
          readsBackAsWritten(bytes, type, findingsA);
          return true;
        });
      }
    }
  }
}

// Sweeps one form (of its swept fields those whose index is partA modulo
// partsA; the form as stored in part 0); false when it is not read as an
// object, or does not read.
bool sweep(const Form& formA, Findings& findingsA, size_t partA = 0, size_t partsA = 1) {
  ebs_ObjectPtr object;
  if (formA.reader != Reader::kObject || !readObject(formA.bytes, esm_IO_BINARY, object)) return false;
  const std::string cls = object->classId().name;
  std::string text, binary;
  try {
    text = textOf(*object);
    binary = stored_forms::Written(*object);
  } catch (const ert_Error&) {
    findingsA.where = formA.name;
    findingsA.value = "as stored";
    findingsA.add("reads but does not write");
    return true;
  }
  // The object as it was read runs first (in part 0; the other parts take
  // it as checked).
  findingsA.where = formA.name;
  findingsA.value = "as stored";
  enterCase(formA.name);
  g_checked.clear();
  g_checked.add(esm_IO_BINARY, binary, true, text);
  {
    // The as-stored case is checked (in part 0) and sets the budget of
    // every case of the form.
    Findings others;
    g_baseline = baselineOf(text, partA == 0 ? findingsA : others);
    g_checked.clear();
    g_checked.add(esm_IO_BINARY, binary, true, text);
  }
  setFromForm(binary, text.size());
  const std::vector<Field> fields = sweptFields(numberFields(text), text.size());
  for (size_t k = partA; k < fields.size(); k += partsA) {
    const Field& field = fields[k];
    g_fieldKey = field.key;
    const Place place = placeOfField(text, binary, field);
    ++g_fields;
    if (place.width != Width::kNone) ++g_fieldsPlaced;
    std::set<std::string> patterns;
    // What each extreme did, for the bound search.
    std::vector<std::pair<double, bool>> textTried;
    std::set<std::string> textRead;
    Outcomes binaryOutcomes;
    for (const char* value : kExtremes) {
      const LeftOut leftOut = known(cls, field, value);
      if (leftOut == LeftOut::kCase) continue;
      findingsA.where = formA.name + " " + field.key;
      findingsA.value = std::string(value) + " (text)";
      enterCase(findingsA.where + " = " + findingsA.value);
      const bool read = withinBudget(
          cls, findingsA, [&] { return tryForm(withField(text, field, value), esm_IO_ASCII, findingsA, leftOut); });
      textTried.emplace_back(strtod(value, nullptr), read);
      if (read) textRead.insert(value);
      if (place.width == Width::kNone) continue;
      const std::string bytes = encoded(value, place.width);
      if (bytes.empty() || !patterns.insert(bytes).second) continue;
      std::string changed = place.base.empty() ? binary : place.base;
      changed.replace(place.at, bytes.size(), bytes);
      findingsA.value = std::string(value) + " (binary)";
      enterCase(findingsA.where + " = " + findingsA.value);
      const bool binaryRead =
          withinBudget(cls, findingsA, [&] { return tryForm(changed, esm_IO_BINARY, findingsA, leftOut); });
      const int64_t key = place.width == Width::kFloat    ? keyOf(strtod(value, nullptr), Domain::kFloat)
                          : place.width == Width::kDouble ? keyOf(strtod(value, nullptr), Domain::kDouble)
                                                          : signedOf(bytes);
      if (!std::isnan(strtod(value, nullptr))) (binaryRead ? binaryOutcomes.read : binaryOutcomes.refused).insert(key);
    }
    searchFieldBounds(formA.name, cls, text, place.base.empty() ? binary : place.base, field, place, textTried,
                      textRead, binaryOutcomes, findingsA);
  }
  sweepStrings(formA.name, cls, text, partA, partsA, findingsA);
  enterCase("");
  return true;
}

// ---------------------------------------------------------------------------
// Shards: the default objects one library each, the finder fixtures and the
// learned-feature seeds a form each, the models' objects in kModelShards
// parts (as many as the models the build makes hold, and room for the
// translated ones).
//
// Which shard guards what. A class is swept (its extremes, bounds and
// budget, and the read into an object in use) by the shards whose forms
// hold it, and only by those:
// - DefaultObjects_<library>: every class of the library whose default
//   object's form reads back. A class whose default form does not read (a
//   kernel of size 0, an empty filter, a detector without features, a
//   relator without its data: stored_forms::BuiltObjects) sweeps nothing
//   there, since no case of it reads.
// - BuiltObjects_<class>: those classes, each from its built object, and so
//   the only guard of their readers: a quantized relator (vqc_Relator) that
//   read in place again would fail BuiltObjects_vqc_Relator, while
//   DefaultObjects_vqc passes with it.
// - PoseDetectorSeeds_*, QuantizedTemplateSeeds_*, ObjectsWithContent_*,
//   FinderFixtures_*, LearnedFeatureSeeds_*, ModelObjects_*: the classes those
//   objects hold (stages, weights, trained models), at fields the defaults
//   leave empty.

const int32 kModelShards = 8;

struct Shard {
  std::string name;
  std::function<std::vector<Form>()> forms;
  size_t fieldPart = 0;  // of the fields of each form, those of index fieldPart modulo fieldParts
  size_t fieldParts = 1;
};

void PrintTo(const Shard& shardA, std::ostream* osA) { *osA << shardA.name; }

std::string libraryOf(const std::string& classNameA) { return classNameA.substr(0, classNameA.find('_')); }

std::vector<Shard> shards() {
  fuzz_seed::initObjectLibraries();
  std::vector<Shard> all;
  std::set<std::string> libraries;
  for (const ebs_ClassId* cid : fuzz_seed::registeredClasses()) libraries.insert(libraryOf(cid->name));
  for (const std::string& lib : libraries) {
    all.push_back({"DefaultObjects_" + lib, [lib] {
                     std::vector<Form> forms;
                     for (Form& f : stored_forms::DefaultObjects(Reader::kObject)) {
                       if (libraryOf(f.name) == lib) forms.push_back(f);
                     }
                     return forms;
                   }});
  }
  // The other sources a form a shard (their detectors scan at every case).
  const auto part = [&all](const std::string& nameA, std::vector<Form> (*sourceA)(), int32 partsA) {
    for (int32 k = 0; k < partsA; ++k) {
      all.push_back({nameA + "_" + std::to_string(k), [sourceA, k, partsA] {
                       std::vector<Form> forms;
                       const std::vector<Form> source = sourceA();
                       for (size_t i = static_cast<size_t>(k); i < source.size(); i += static_cast<size_t>(partsA)) {
                         forms.push_back(source[i]);
                       }
                       return forms;
                     }});
    }
  };
  // The built objects a form a shard; the summed-area-table detector, which
  // scans every scale of the picture at each case (a quarter second under
  // the sanitizers), its fields in kSatParts parts.
  const size_t kSatParts = 4;
  const std::vector<Form> built = stored_forms::BuiltObjects();
  for (size_t i = 0; i < built.size(); ++i) {
    const size_t parts = built[i].name == "vpf_SatDetector" ? kSatParts : 1;
    for (size_t k = 0; k < parts; ++k) {
      all.push_back({"BuiltObjects_" + built[i].name + (parts > 1 ? "_" + std::to_string(k) : ""),
                     [i] { return std::vector<Form>{stored_forms::BuiltObjects()[i]}; }, k, parts});
    }
  }
  part("PoseDetectorSeeds", stored_forms::PoseDetectorSeeds, 3);
  part("QuantizedTemplateSeeds", stored_forms::QuantizedTemplateSeeds, 2);
  part("ObjectsWithContent", stored_forms::ObjectsWithContent, 1);
  part("FinderFixtures", stored_forms::FinderFixtures, 2);
  part("LearnedFeatureSeeds", stored_forms::LearnedFeatureSeeds, 6);
  part("ModelObjects", stored_forms::ModelObjects, kModelShards);
  return all;
}

class StoredExtremesTest : public testing::TestWithParam<Shard> {
 protected:
  static void SetUpTestSuite() {
    fuzz_seed::initObjectLibraries();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback([] { fprintf(stderr, "stored extremes case: %s\n", g_case.c_str()); });
    // With STORED_EXTREMES_COST set, where a case passes its budget.
    if (g_costTrace) case_budget::internal::g_onPast = [] { __sanitizer_print_stack_trace(); };
#endif
  }
  void SetUp() override { previousE = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previousE); }

 private:
  ert_HookFPtr previousE = nullptr;
};

TEST_P(StoredExtremesTest, EveryExtremeReadsAndRuns) {
  const std::vector<Form> forms = GetParam().forms();
  g_cases = g_casesRead = g_fields = g_fieldsPlaced = g_repeats = g_probes = g_bounds = g_pastBudget = 0;
  g_refusedInUse = g_stringFields = g_stringCases = g_binaryOnly = 0;
  g_longestCase = 0;
  g_longestCaseName.clear();
  Findings findings;
  size_t swept = 0;
  for (const Form& form : forms) swept += sweep(form, findings, GetParam().fieldPart, GetParam().fieldParts) ? 1 : 0;
  printf("%zu forms, %zu of them read and swept; %zu fields, %zu of them with a binary case; %zu cases, %zu of them "
         "read, %zu of those repeating an object already checked; %zu probes of the bound search, %zu bounds between "
         "the extremes; %zu cases and probes past the budget; %zu refused cases read into the object set from its "
         "form; %zu string fields, %zu cases of stored text; %zu binary cases no text holds; the longest case "
         "%.2f s of CPU time (%s)\n",
         forms.size(), swept, g_fields, g_fieldsPlaced, g_cases, g_casesRead, g_repeats, g_probes, g_bounds,
         g_pastBudget, g_refusedInUse, g_stringFields, g_stringCases, g_binaryOnly, g_longestCase,
         g_longestCaseName.c_str());
  g_set = SetFromForm();
  EXPECT_TRUE(findings.byWhat.empty()) << "findings:\n" << findings.report();
}

INSTANTIATE_TEST_SUITE_P(Forms, StoredExtremesTest, testing::ValuesIn(shards()),
                         [](const testing::TestParamInfo<Shard>& infoA) { return infoA.param.name; });

// The registered classes (with a default object) whose base interfaces
// have no entry in the drive table: they are read, written back in both
// forms, copied and assigned, and nothing more. A class that joins them, or
// leaves them, changes this list.
const char* const kUndriven[] = {
#include "Kernel/common/models/storedextremes_undriven.inc"
};

// The fields of the default objects, the built objects, the seeds and the
// objects with content whose binary bytes the sweep does not find, with
// why, a field of an array once (storedextremes_unplaced.inc). A field that
// joins them, or leaves them, changes this list.
const char* const kUnplaced[] = {
#include "Kernel/common/models/storedextremes_unplaced.inc"
};

TEST(StoredExtremes, FieldsWithoutABinaryCaseAreListed) {
  fuzz_seed::initObjectLibraries();
  const ert_HookFPtr previous = ert_setWarningHook([](const char*) {});
  std::vector<Form> forms = stored_forms::DefaultObjects(Reader::kObject);
  for (auto source : {stored_forms::BuiltObjects(), stored_forms::PoseDetectorSeeds(),
                      stored_forms::QuantizedTemplateSeeds(), stored_forms::ObjectsWithContent()}) {
    forms.insert(forms.end(), source.begin(), source.end());
  }
  std::set<std::string> unplaced;
  size_t fields = 0, placed = 0;
  for (const Form& form : forms) {
    ebs_ObjectPtr object;
    if (!readObject(form.bytes, esm_IO_BINARY, object)) continue;
    std::string text, binary;
    try {
      text = textOf(*object);
      binary = stored_forms::Written(*object);
    } catch (const ert_Error&) {
      continue;
    }
    for (const Field& field : sweptFields(numberFields(text), text.size())) {
      ++fields;
      if (placeOfField(text, binary, field).width != Width::kNone) {
        ++placed;
        continue;
      }
      unplaced.insert(form.name + " | " + field.key.substr(0, field.key.find('[')) + " | " +
                      noPlaceReason(text, binary, field));
    }
  }
  ert_setWarningHook(previous);
  const std::set<std::string> listed(std::begin(kUnplaced), std::end(kUnplaced));
  std::string added, gone;
  for (const std::string& entry : unplaced) {
    if (listed.count(entry) == 0) added += "    \"" + entry + "\",\n";
  }
  for (const std::string& entry : listed) {
    if (unplaced.count(entry) == 0) gone += "\n    " + entry;
  }
  if (!added.empty()) ADD_FAILURE() << "fields without a binary case, not listed:\n" << added;
  if (!gone.empty()) ADD_FAILURE() << "listed fields that have a binary case now (or are gone):" << gone;
  printf("%zu fields, %zu with a binary case, %zu keys listed without one\n", fields, placed, unplaced.size());
}

TEST(StoredExtremes, ClassesWithoutADriveAreListed) {
  fuzz_seed::initObjectLibraries();
  std::set<std::string> undriven;
  size_t driven = 0;
  for (const ebs_ObjectPtr& object : fuzz_seed::defaultObjects()) {
    if (driveOf(object->classId()) == nullptr) {
      undriven.insert(object->classId().name);
    } else {
      ++driven;
    }
  }
  const std::set<std::string> listed(std::begin(kUndriven), std::end(kUndriven));
  std::string added, gone;
  for (const std::string& name : undriven) {
    if (listed.count(name) == 0) added += "    \"" + name + "\",\n";
  }
  for (const std::string& name : listed) {
    if (undriven.count(name) == 0) gone += " " + name;
  }
  if (!added.empty()) ADD_FAILURE() << "classes without a drive, not listed:\n" << added;
  if (!gone.empty()) ADD_FAILURE() << "listed classes that have a drive now (or are gone):" << gone;
  printf("%zu classes driven by the table, %zu listed without an entry\n", driven, undriven.size());
}

}  // namespace
