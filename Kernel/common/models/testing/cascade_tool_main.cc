// Test driver for the translated cascade's cross-check (served: one process
// answers every request, testing/toolserver.h).
//   windows XML            stdin: windows of the cascade's size, gray bytes
//                          -> one line a window: "accepted stagesPassed"
//   windows-cumulative XML the same with cumulative stage thresholds
//   detect XML W H [MIN MAX [TURNED]]  stdin: W x H gray images, one after another
//                          -> one line a face: "x y size eyeLx eyeLy eyeRx eyeRy act hits pan"
//                             (box in image pixels; no line without a face),
//                             "next" between images; MIN MAX: eye distances
//                             the detector's range is set to; TURNED: the
//                             profile cascade as the finder's turned channels
//   road XML W H [LANDMARKER.emd]  stdin: W x H gray images: the stored
//                          finder (and the embedded landmarker, or the given
//                          one) on the face detector's road, one line an
//                          image: "approved confidence x0 y0 x1 y1" (the
//                          finder's box) then "id x y" of the 13 nodes the
//                          effects read when the landmarker ran ("-" else),
//                          then "finder x0 y0 x1 y1": the finder's own eye
//                          centres (its graph's nodes 0 and 1; -1 when absent)
//   default W H clip|frames  stdin: W x H gray images: the embedded default
//                          pair (DefaultFaceModels(), what the host and the
//                          plug-in run without flags) on the face detector's
//                          road, one line an image as "road" gives, then
//                          "roll R F" (the face detector's roll, the
//                          landmarker's fit, and the finder's; 0 when they
//                          did not run) and
//                          "real 1|0" (the real-face pair, or the synthetic
//                          one in a build without the fetched cascades).
//                          clip: one road for all images in turn, as the
//                          host tracks a stream; frames: a fresh road for
//                          each image, so each is a first detection
//   landmarks XML W H      stdin: W x H gray images, each followed by the
//                          start eye centres (four little-endian float32:
//                          x0 y0 x1 y1, the library's pixel positions): the
//                          landmarker translated from the eye cascade XML,
//                          its local detector from the master graph's start
//                          nodes on those eyes; one line an image: "score
//                          confidence roll x0 y0 x1 y1" (the raw score, the
//                          confidence the module's calibrated map makes of
//                          it, the fitted graph's roll in degrees, the found
//                          eye centres)
//   forms XML              -> "class textBytes binaryBytes same same same tag"
//                             and the first six binary bytes in hex
//   translate XML          -> "stages atoms inverted", the cumulative
//                             thresholds, "licence" and the licence text;
//                             or the refusal on stderr (exit 3)
// The finder is the stored form: the composed text read by the library,
// written in binary and read again.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/models/cascadetranslate.h"
#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/landmarkermodel.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/models/realfacemodels.h"
#include "Kernel/common/models/testing/faceroad.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/SDK/finderscans.h"
#include "Kernel/common/src/SDK/sdkerror.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tracker/stdtracker.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

void PrintFaces(const vlf_AdvancedDetector& detector, const eim_ByteImage& image, int32 windowA);
void PrintRoad(const facemodels_test::RoadAnswer& a);

std::string Stdin() { return me_testing::readStandardInput(); }

int Windows(const facemodels::TranslatedCascade& cA, facemodels::StageForm formA) {
  const std::string text = facemodels::TranslatedFeatureText(cA, 0, static_cast<int32>(cA.stages.size()), formA);
  esm_InMemStream in(text.data(), static_cast<int32>(text.size()), esm_IO_ASCII);
  vlf_CompactRectFeature feature;
  feature.read(in);
  const std::string data = Stdin();
  const size_t area = static_cast<size_t>(cA.width * cA.height);
  for (size_t at = 0; at + area <= data.size(); at += area) {
    eim_ByteImage image(cA.width, cA.height);
    std::memcpy(image.data, data.data() + at, area);
    ebs_IntArr sum, sqr;
    vlf_Patch patch;
    patch.integralImages(image, sum, sqr);
    vlf_Opinion opinion;
    const int32 status = feature.evaluate(patch, opinion);
    std::printf("%d %u\n", status == 0 ? 1 : 0, opinion.stageE);
  }
  return 0;
}

int Detect(const facemodels::TranslatedCascade& cA, int32 widthA, int32 heightA, float minDistA, float maxDistA,
           const facemodels::TranslatedCascade* turnedA) {
  const facemodels::ModelForms forms = facemodels::ModuleForms(
      facemodels::TranslatedFinderText(cA, facemodels::StageForm::kExact, false, turnedA));
  vtk_GeneralModule module;
  std::string binary = forms.binary;
  module.read(binary.data(), static_cast<uint32>(binary.size()));
  AskTurnedScans(module);  // the finder as the face detector runs it
  const auto& tm = dynamic_cast<const vde_TrackerModule&>(module.module());
  const auto& tracker = dynamic_cast<const vtr_StdTracker&>(*tm.trackerRef.get());
  vlf_AdvancedDetector detector(dynamic_cast<const vlf_AdvancedDetector&>(*tracker.detectorE.get()));
  if (minDistA > 0.0f) detector.setRange(minDistA, maxDistA);
  const std::string data = Stdin();
  const size_t area = static_cast<size_t>(widthA) * static_cast<size_t>(heightA);
  if (widthA <= 0 || heightA <= 0 || data.size() % area != 0) {
    std::fprintf(stderr, "%zu bytes are not images of %d x %d\n", data.size(), widthA, heightA);
    return 2;
  }
  for (size_t at = 0; at < data.size(); at += area) {
    if (at > 0) std::printf("next\n");
    eim_ByteImage image(widthA, heightA);
    std::memcpy(image.data, data.data() + at, area);
    PrintFaces(detector, image, cA.width);
  }
  return 0;
}

void PrintFaces(const vlf_AdvancedDetector& detector, const eim_ByteImage& image, int32 windowA) {
  vde_DetInfoArr faces;
  detector.process(image, ets_IntRect(), faces);
  for (int32 i = 0; i < faces.size(); ++i) {
    const vde_DetInfo& f = faces[i];
    if (f.act <= -1.0f) continue;
    egp_SpatialGraph g;
    detector.createGraph(f, g);
    float ex[2] = {0, 0}, ey[2] = {0, 0};
    for (int32 k = 0; k < g.numberOfNodes(); ++k) {
      if (g.node(k).id == 0 || g.node(k).id == 1) {
        ex[g.node(k).id] = g.node(k).position.x;
        ey[g.node(k).id] = g.node(k).position.y;
      }
    }
    std::printf("%.4f %.4f %.4f %.4f %.4f %.4f %.4f %.6f %d %.2f\n", f.uls.x, f.uls.y, f.uls.z * windowA, ex[0], ey[0],
                ex[1], ey[1], f.act, f.hit, f.pan);
  }
}

int Road(const facemodels::TranslatedCascade& cA, int32 widthA, int32 heightA, const char* landmarkerA) {
  std::string landmarker;
  if (landmarkerA != nullptr) {
    std::ifstream in(landmarkerA, std::ios::binary);
    landmarker.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    const FaceModelBytes m = LandmarkerModel();
    landmarker.assign(reinterpret_cast<const char*>(m.data), m.size);
  }
  facemodels_test::FaceRoad road(facemodels::ModuleForms(facemodels::TranslatedFinderText(cA)).binary, landmarker);
  road.frameSize(widthA, heightA);
  const std::string data = Stdin();
  const size_t area = static_cast<size_t>(widthA) * static_cast<size_t>(heightA);
  if (widthA <= 0 || heightA <= 0 || landmarker.empty() || data.size() % area != 0) {
    std::fprintf(stderr, "%zu bytes are not images of %d x %d (or no landmarker)\n", data.size(), widthA, heightA);
    return 2;
  }
  for (size_t at = 0; at < data.size(); at += area) {
    const std::vector<uint8_t> gray(data.begin() + static_cast<std::ptrdiff_t>(at),
                                    data.begin() + static_cast<std::ptrdiff_t>(at + area));
    PrintRoad(road.run(gray, widthA, heightA));
    std::printf("\n");
  }
  return 0;
}

void PrintRoad(const facemodels_test::RoadAnswer& a) {
  std::printf("%d %.6f %.2f %.2f %.2f %.2f", a.finderApproved ? 1 : 0, static_cast<double>(a.confidence),
              static_cast<double>(a.box[0]), static_cast<double>(a.box[1]), static_cast<double>(a.box[2]),
              static_cast<double>(a.box[3]));
  if (!a.landmarkerRan) std::printf(" -");
  for (const facemodels_test::NodeAnswer& n : a.nodes) {
    std::printf(" %d %.2f %.2f", n.id, static_cast<double>(n.found ? n.x : -1.0f), static_cast<double>(n.found ? n.y : -1.0f));
  }
  std::printf(" finder");
  for (const int32_t id : {0, 1}) {
    float x = -1.0f, y = -1.0f;
    for (const facemodels_test::NodeAnswer& n : a.finderNodes) {
      if (n.id == id && n.found) x = n.x, y = n.y;
    }
    std::printf(" %.2f %.2f", static_cast<double>(x), static_cast<double>(y));
  }
}

int DefaultRoad(int32 widthA, int32 heightA, const char* modeA) {
  const FaceModelPair models = DefaultFaceModels();
  const std::string finder(reinterpret_cast<const char*>(models.finder.data), models.finder.size);
  const std::string landmarker(reinterpret_cast<const char*>(models.landmarker.data), models.landmarker.size);
  const bool fresh = std::strcmp(modeA, "frames") == 0;
  const std::string data = Stdin();
  const size_t area = static_cast<size_t>(widthA) * static_cast<size_t>(heightA);
  if ((!fresh && std::strcmp(modeA, "clip") != 0) || widthA <= 0 || heightA <= 0 || data.size() % area != 0) {
    std::fprintf(stderr, "%zu bytes are not images of %d x %d (or the mode %s is neither clip nor frames)\n",
                 data.size(), widthA, heightA, modeA);
    return 2;
  }
  std::unique_ptr<facemodels_test::FaceRoad> road;
  for (size_t at = 0; at < data.size(); at += area) {
    if (road == nullptr || fresh) {
      road = std::make_unique<facemodels_test::FaceRoad>(finder, landmarker);
      road->frameSize(widthA, heightA);
    }
    const std::vector<uint8_t> gray(data.begin() + static_cast<std::ptrdiff_t>(at),
                                    data.begin() + static_cast<std::ptrdiff_t>(at + area));
    // A module's error is the frame's answer (no face), as the face
    // detector logs it and goes on.
    facemodels_test::RoadAnswer a;
    const char* error = "";
    try {
      a = road->run(gray, widthA, heightA);
    } catch (const vtk_Error& e) {
      a = facemodels_test::RoadAnswer();
      error = " error";
      std::fprintf(stderr, "image %zu: %s\n", at / area, e.message);
    }
    PrintRoad(a);
    std::printf(" roll %.3f %.3f real %d%s\n", static_cast<double>(a.landmarkerRan ? a.lmRoll : 0.0f),
                static_cast<double>(a.poseFound ? a.roll : 0.0f), models.real ? 1 : 0, error);
  }
  return 0;
}

int Landmarks(const facemodels::TranslatedCascade& cA, int32 widthA, int32 heightA) {
  const facemodels::ModelForms forms = facemodels::ModuleForms(facemodels::TranslatedLandmarkerText(cA));
  vtk_GeneralModule module;
  std::string binary = forms.binary;
  module.read(binary.data(), static_cast<uint32>(binary.size()));
  const auto& lm = dynamic_cast<const vde_LandmarkerModule&>(module.module());
  const auto& detector = dynamic_cast<const vlf_LocalTopologyLayerDetector&>(*lm.localDetector.get());
  const std::string data = Stdin();
  const size_t area = static_cast<size_t>(widthA) * static_cast<size_t>(heightA);
  const size_t record = area + 4 * sizeof(float);
  if (widthA <= 0 || heightA <= 0 || data.size() % record != 0) {
    std::fprintf(stderr, "%zu bytes are not images of %d x %d with four floats\n", data.size(), widthA, heightA);
    return 2;
  }
  for (size_t at = 0; at < data.size(); at += record) {
    eim_ByteImage image(widthA, heightA);
    std::memcpy(image.data, data.data() + at, area);
    float eyes[4];
    std::memcpy(eyes, data.data() + at + area, sizeof(eyes));
    egp_SpatialGraph g = LandmarkerStartGraphAt(eyes[0], eyes[1], eyes[2], eyes[3]);
    const float score = detector.process(image, g, g);
    const ets_Float3DVec pose = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_1);
    float ex[2] = {-1, -1}, ey[2] = {-1, -1};
    for (int32 k = 0; k < g.numberOfNodes(); ++k) {
      if (g.node(k).id == 0 || g.node(k).id == 1) {
        ex[g.node(k).id] = g.node(k).position.x;
        ey[g.node(k).id] = g.node(k).position.y;
      }
    }
    ets_FloatVec in;
    in.size(1);
    in[0] = score;
    const float conf = dynamic_cast<const ets_ScalarMap&>(*lm.confMap.get()).map(in);
    std::printf("%.6f %.6f %.3f %.3f %.3f %.3f %.3f\n", static_cast<double>(score), static_cast<double>(conf),
                static_cast<double>(pose.z),
                static_cast<double>(ex[0]), static_cast<double>(ey[0]), static_cast<double>(ex[1]),
                static_cast<double>(ey[1]));
  }
  return 0;
}

// The stored forms: the library's text and binary writes of the composed
// module; each read back writes the same bytes, and the binary read back
// writes the same text.
int Forms(const facemodels::TranslatedCascade& cA) {
  const facemodels::ModelForms forms = facemodels::ModuleForms(facemodels::TranslatedFinderText(cA));
  const facemodels::ModelForms fromText = facemodels::ModuleForms(forms.text);
  vtk_GeneralModule module;
  std::string binary = forms.binary;
  module.read(binary.data(), static_cast<uint32>(binary.size()));
  esm_OutMemStream text(esm_IO_ASCII), again(esm_IO_OLD_BINARY1);
  module.module().write(text);
  module.module().write(again);
  text.sync();
  again.sync();
  const std::string textOfBinary(static_cast<const char*>(text.data()), static_cast<size_t>(text.size()));
  const std::string binaryOfBinary(static_cast<const char*>(again.data()), static_cast<size_t>(again.size()));
  std::printf("%s %zu %zu %d %d %d %s\n", module.module().classId().name, forms.text.size(), forms.binary.size(),
              fromText.text == forms.text && fromText.binary == forms.binary, textOfBinary == forms.text,
              binaryOfBinary == forms.binary, forms.binary.size() >= 6 ? "tag" : "short");
  for (size_t i = 0; i < 6 && i < forms.binary.size(); ++i) {
    std::printf("%02x", static_cast<unsigned>(static_cast<unsigned char>(forms.binary[i])));
  }
  std::printf("\n");
  return 0;
}

int ToolMain(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fa_cascade_tool windows|detect W H|translate XML\n");
    return 2;
  }
  try {
    if (std::strcmp(argv[1], "default") == 0) {
      if (argc != 5) {
        std::fprintf(stderr, "usage: fa_cascade_tool default W H clip|frames\n");
        return 2;
      }
      return DefaultRoad(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    }
    const facemodels::TranslatedCascade c = facemodels::TranslateCascadeFile(argv[2]);
    if (std::strcmp(argv[1], "windows") == 0) return Windows(c, facemodels::StageForm::kExact);
    if (std::strcmp(argv[1], "windows-cumulative") == 0) return Windows(c, facemodels::StageForm::kCumulative);
    if (std::strcmp(argv[1], "detect") == 0 && (argc == 5 || argc == 7 || argc == 8)) {
      const facemodels::TranslatedCascade turned =
          argc == 8 ? facemodels::TranslateCascadeFile(argv[7]) : facemodels::TranslatedCascade();
      return Detect(c, std::atoi(argv[3]), std::atoi(argv[4]), argc >= 7 ? std::strtof(argv[5], nullptr) : 0.0f,
                    argc >= 7 ? std::strtof(argv[6], nullptr) : 0.0f, argc == 8 ? &turned : nullptr);
    }
    if (std::strcmp(argv[1], "forms") == 0) return Forms(c);
    if (std::strcmp(argv[1], "landmarks") == 0 && argc == 5) return Landmarks(c, std::atoi(argv[3]), std::atoi(argv[4]));
    if (std::strcmp(argv[1], "road") == 0 && (argc == 5 || argc == 6)) {
      return Road(c, std::atoi(argv[3]), std::atoi(argv[4]), argc == 6 ? argv[5] : nullptr);
    }
    if (std::strcmp(argv[1], "translate") == 0) {
      std::printf("%zu %zu %d\n", c.stages.size(), c.atoms.size(), c.invertedAtoms);
      for (float t : c.cumulativeThresholds) std::printf("%.9g\n", static_cast<double>(t));
      std::printf("licence\n%s\n", c.licence.c_str());
      return 0;
    }
  } catch (const ert_Error& e) {
    std::fprintf(stderr, "%s\n", e.message);
    return 3;
  } catch (const vtk_Error& e) {
    std::fprintf(stderr, "%s\n", e.message);
    return 3;
  }
  std::fprintf(stderr, "unknown request\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, ToolMain, [] { vtk_init(); }); }
