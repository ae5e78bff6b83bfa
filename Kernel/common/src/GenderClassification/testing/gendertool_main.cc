// Driver for the gender features' cross-checks, served (testing/toolserver.h).
// Numbers are passed as text ("%.9g" round-trips a float) and printed as the
// hex of their float bits.
//   squash A...            the two-branch squash of each activity.
//   gabor W H ACT GRAPHS   stdin: W x H image bytes. A Gabor gender feature
//                          (defaults) whose pose feature answers ACT rates
//                          the face; GRAPHS is "n id x y ..." for the ref
//                          graph, then the same for the face. Prints the
//                          value, the jet amplitudes (jet by jet) and the
//                          patch the pose feature was shown.
//   logloss W H LOCS TERMS ADJUST GRAPHS
//                          stdin: the image. LOCS "n x y ...", TERMS
//                          "n x y w ...". Prints the score and the amplitude
//                          vector.
//   window PW PH GRAPHS    the rectangle gender feature's window (corner x,
//                          corner y, scale) as "%.9g", or "none".
//   windows                stdin: lines of "PW PH GRAPHS"; answers each line
//                          as window does, or "error <message>" (a forked
//                          case costs more than a window)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

// Answers a fixed activity and keeps the patch it was shown.
class ShownPatchFeature : public vpf_Feature {
 public:
  ShownPatchFeature(float activityA, int32 sideA) : value(activityA), side(sideA) {}
  int32 patchWidth() const override { return side; }
  int32 patchHeight() const override { return side; }
  using vpf_Feature::activity;
  float activity(const uint8* patchA, int32 imageWidthA, float, float) const override {
    seen.assign(patchA, patchA + static_cast<size_t>(imageWidthA) * static_cast<size_t>(side));
    return value;
  }
  float value;
  int32 side;
  mutable std::vector<uint8> seen;
};

void printBits(float valueA) {
  uint32 bits;
  memcpy(&bits, &valueA, 4);
  printf("%08x", bits);
}

// Reads the words of the command line in turn.
class Args {
 public:
  Args(int argc, char** argv, int firstA) : argc_(argc), argv_(argv), next_(firstA) {}
  bool more() const { return next_ < argc_; }
  const char* word() {
    if (next_ >= argc_) throw ert_Error("tool: argument missing");
    return argv_[next_++];
  }
  int32 integer() { return atoi(word()); }
  float real() { return strtof(word(), nullptr); }
  egp_SpatialGraph graph() {
    egp_SpatialGraph g;
    g.numberOfNodes(integer());
    for (int32 i = 0; i < g.numberOfNodes(); ++i) {
      g.node(i).id = integer();
      const float x = real();
      const float y = real();
      g.node(i).position = ets_Float3DVec(x, y, 0);
    }
    return g;
  }

 private:
  int argc_;
  char** argv_;
  int next_;
};

eim_ByteImage image(Args& argsA, const std::string& inputA) {
  const int32 width = argsA.integer();
  const int32 height = argsA.integer();
  eim_ByteImage out(width, height);
  if (inputA.size() != static_cast<size_t>(out.size())) throw ert_Error("tool: image bytes missing");
  memcpy(out.data, inputA.data(), inputA.size());
  return out;
}

void window(Args& argsA) {
  vgc_RectGenderFeature f;
  f.patchWidthE = argsA.integer();
  f.patchHeightE = argsA.integer();
  f.refGraphE = argsA.graph();
  ets_Float3DVec u;
  if (f.windowPosition(argsA.graph(), u)) {
    printf("%.9g %.9g %.9g\n", static_cast<double>(u.x), static_cast<double>(u.y), static_cast<double>(u.z));
  } else {
    printf("none\n");
  }
}

void windows(const std::string& inputA) {
  std::istringstream lines(inputA);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    Args args(static_cast<int>(argv.size()), argv.data(), 0);
    try {
      window(args);
    } catch (const ert_Error& errorA) {
      printf("error %s\n", errorA.message);
    }
  }
}

void printJets(const egc_APhHomCueArr& jetsA) {
  for (int32 i = 0; i < jetsA.size(); ++i) {
    for (int32 k = 0; k < jetsA.kernelCount(); ++k) {
      printBits(jetsA.jet(i)[k].abs);
      printf(k + 1 < jetsA.kernelCount() ? " " : "\n");
    }
  }
}

int toolMain(int argc, char** argv) {
  std::string input = me_testing::readStandardInput();
  const std::string command = argc > 1 ? argv[1] : "";
  Args args(argc, argv, 2);
  try {
    if (command == "squash") {
      while (args.more()) {
        printBits(vgc_GaborGenderFeature::squash(args.real()));
        printf("\n");
      }
      return 0;
    }
    if (command == "gabor") {
      const eim_ByteImage face = image(args, input);
      const float activity = args.real();
      vgc_GaborGenderFeature f;
      ShownPatchFeature* shown = new ShownPatchFeature(activity, f.patchWidthE);
      ebs_ObjectPtr ptr;
      ptr.adopt(shown);
      f.featureArrE.grow() = ptr;
      f.refGraphE = args.graph();
      const float value = f.process(face, args.graph());
      printBits(value);
      printf("\n");
      printJets(f.cueArrE);
      for (uint8 b : shown->seen) printf("%02x", b);
      printf("\n");
      return 0;
    }
    if (command == "logloss") {
      const eim_ByteImage face = image(args, input);
      vgc_LogLossGaborFeature f;
      f.gaborLocationsE.size(args.integer());
      for (int32 i = 0; i < f.gaborLocationsE.size(); ++i) {
        const float x = args.real();
        f.gaborLocationsE[i] = ets_Float2DVec(x, args.real());
      }
      const int32 terms = args.integer();
      f.featureIndicesE.size(terms);
      f.featureWeightsE.size(terms);
      for (int32 i = 0; i < terms; ++i) {
        const int32 x = args.integer();
        f.featureIndicesE[i] = ets_Int2DVec(x, args.integer());
        f.featureWeightsE[i] = args.real();
      }
      f.scoreAdjustFactorE = args.real();
      f.featureDimensionE = f.levelsE * f.orientationsE * f.gaborLocationsE.size();
      f.refGraphE = args.graph();
      const float score = f.process(face, args.graph());
      printBits(score);
      printf("\n");
      printJets(f.cueArrE);
      return 0;
    }
    if (command == "window") {
      window(args);
      return 0;
    }
    if (command == "windows") {
      windows(input);
      return 0;
    }
  } catch (const ert_Error& errorA) {
    fprintf(stderr, "%s\n", errorA.message);
    return 3;
  }
  fprintf(stderr, "usage: squash A... | gabor ... | logloss ... | window ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vgc_init(); }); }
