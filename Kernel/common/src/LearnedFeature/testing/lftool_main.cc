// Test driver for the learned-feature cross-checks (served,
// testing/toolserver.h). All numbers little-endian.
//   tables W H STRIDE  stdin: H rows of STRIDE bytes (the last may be cut to
//                      W); writes the int32 sum table, then the squared one,
//                      each (W + 1) x (H + 1), from the kernel; with STRIDE
//                      equal to W also checks that the image form agrees
//   echo               stdin: uint32 length + a stored object of any class;
//                      writes it back in binary form
//   text               the same, written in text form
//   evaluate           stdin: uint32 length + a stored staged feature, int32
//                      W, H, float inverse deviation, float start activity,
//                      int32 count, then count W x H gray windows; writes
//                      the feature back in binary form (uint32 length +
//                      bytes), then per window: the opinion of evaluate
//                      (activity, stage, stages, status, confidence), the
//                      same with the inverse deviation, and activity()
//   build q|r|w        stdin: one atom's builder arguments (see build()); writes
//                      the record's binary form, then the forms after
//                      mirrorX, mirrorY, rotateLeft and rotateRight of it
//                      (each from the built record), the quad's 25 corner
//                      weights last
//   builds q|r|w       stdin: atoms back to back, each a uint32 length + its
//                      arguments; writes per atom int32 status, uint32
//                      length and what build writes for it (a forked case
//                      costs more than building an atom)
//   work W H SCALE BW BH SIGMA [whole]   stdin: H rows of W bytes; the
//                      detectors' image engine brings the image to the level
//                      of SCALE and builds its work image with a softened
//                      border (sums masked as the advanced detector's, or
//                      kept whole as the channel detector's); writes int32
//                      level, width, height, the work pixels
//   anglemap           stdin: maps back to back, each a uint32 length + a
//                      stored vlf_AngleMap (either form), int32 count and
//                      count float angles; writes the mapped angles
//   faces              stdin: problems back to back, each int32 pw, ph,
//                      float overlap thr, int32 min hits, float outlier
//                      roll, log scale and centre devs, int32 corner x, y,
//                      int32 n, then n candidates (float x, y, scale, tilt,
//                      pan, roll, activity, int32 channel, hits); writes per
//                      problem int32 cluster count, the n-entry index array,
//                      the cluster sizes, int32 face count and the faces the
//                      detectors report (as the candidates)
// An error answers "error <message>" and status 1.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/LearnedFeature/detectorscan.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/scanengine.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

// Where put writes when not to standard output (builds).
std::string* gSink = nullptr;

void put(const void* dataA, size_t sizeA) {
  if (sizeA == 0) return;
  if (gSink != nullptr) {
    gSink->append(static_cast<const char*>(dataA), sizeA);
  } else {
    fwrite(dataA, 1, sizeA, stdout);
  }
}

int tables(int32 wA, int32 hA, int32 strideA, const std::string& inA) {
  const size_t cells = static_cast<size_t>(wA + 1) * static_cast<size_t>(hA + 1);
  std::vector<int32> sum(cells, -1), sqr(cells, -1);
  vlf_fillIntImages(reinterpret_cast<const uint8*>(inA.data()), strideA, wA, hA, sum.data(), sqr.data());
  if (strideA == wA) {
    eim_ByteImage image(wA, hA);
    if (wA * hA > 0) std::memcpy(image.data, inA.data(), static_cast<size_t>(wA * hA));
    eim_IntImage s, q;
    vlf_createIntImages(image, s, q);
    if (std::memcmp(s.data, sum.data(), cells * 4) != 0 || std::memcmp(q.data, sqr.data(), cells * 4) != 0) {
      printf("error the image form differs from the kernel");
      return 1;
    }
  }
  put(sum.data(), cells * 4);
  put(sqr.data(), cells * 4);
  return 0;
}

// The object stored at atA in inA after its uint32 length (either form);
// atA moves past it.
ebs_ObjectPtr storedObject(const std::string& inA, size_t& atA) {
  uint32 length = 0;
  if (inA.size() < atA || inA.size() - atA < 4) throw ert_Error("short input");
  std::memcpy(&length, inA.data() + atA, 4);
  atA += 4;
  if (length > inA.size() - atA) throw ert_Error("short object");
  esm_InMemStream in(inA.data() + atA, length, esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  atA += length;
  return object;
}

int echo(const std::string& inA, esm_IOType typeA) {
  size_t at = 0;
  const ebs_ObjectPtr object = storedObject(inA, at);
  esm_OutMemStream out(typeA);
  object->write(out);
  put(out.data(), static_cast<size_t>(out.size()));
  return 0;
}

// The opinion's fields as they are stored in memory: float, uint32,
// uint32, int32, float.
void putOpinion(const vlf_Opinion& oA) {
  put(&oA.activityE, 4);
  put(&oA.stageE, 4);
  put(&oA.stagesE, 4);
  put(&oA.statusE, 4);
  put(&oA.confidenceE, 4);
}

int evaluate(const std::string& inA) {
  size_t at = 0;
  auto take = [&](void* dataA, size_t sizeA) {
    if (inA.size() - at < sizeA) throw ert_Error("short input");
    std::memcpy(dataA, inA.data() + at, sizeA);
    at += sizeA;
  };
  uint32 length = 0;
  take(&length, 4);
  if (length > inA.size() - at) throw ert_Error("short object");
  esm_InMemStream in(inA.data() + at, length, esm_IO_BINARY);
  at += length;
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  const vlf_Feature* feature = dynamic_cast<const vlf_Feature*>(object.get());
  if (feature == nullptr) throw ert_Error("not a staged feature");
  esm_OutMemStream out(esm_IO_BINARY);
  feature->write(out);
  const uint32 written = static_cast<uint32>(out.size());
  put(&written, 4);
  put(out.data(), written);
  int32 w = 0, h = 0, count = 0;
  float invDev = 0.0f, start = 0.0f;
  take(&w, 4);
  take(&h, 4);
  take(&invDev, 4);
  take(&start, 4);
  take(&count, 4);
  if (w < 1 || h < 1 || count < 0) throw ert_Error("bad window size or count");
  for (int32 i = 0; i < count; ++i) {
    eim_ByteImage image(w, h);
    take(image.data, static_cast<size_t>(w) * h);
    ebs_IntArr sum, sqr;
    vlf_Patch patch;
    patch.integralImages(image, sum, sqr);
    vlf_Opinion o;
    o.reset();
    o.activityE = start;
    feature->evaluate(patch, o);
    putOpinion(o);
    o.reset();
    o.activityE = start;
    feature->evaluate(patch, o, invDev);
    putOpinion(o);
    const float a = feature->activity(patch);
    put(&a, 4);
  }
  return 0;
}

// Reads little-endian values from the front of a block; short input raises.
class Reader {
 public:
  explicit Reader(const std::string& inA, size_t atA = 0) : in_(inA), at_(atA) {}
  template <class Type>
  Type next() {
    Type v;
    if (in_.size() - at_ < sizeof(Type)) throw ert_Error("short input");
    std::memcpy(&v, in_.data() + at_, sizeof(Type));
    at_ += sizeof(Type);
    return v;
  }
  ebs_FloatArr floats(int32 countA) {
    ebs_FloatArr arr;
    for (int32 i = 0; i < countA; ++i) arr.pushBack(next<float>());
    return arr;
  }
  std::string bytes(size_t sizeA) {
    if (in_.size() - at_ < sizeA) throw ert_Error("short input");
    at_ += sizeA;
    return in_.substr(at_ - sizeA, sizeA);
  }
  bool done() const { return at_ >= in_.size(); }
  size_t at() const { return at_; }

 private:
  const std::string& in_;
  size_t at_ = 0;
};

template <class Record>
void putRecord(const Record& rA) {
  esm_OutMemStream out(esm_IO_BINARY);
  rA.write(out);
  put(out.data(), static_cast<size_t>(out.size()));
}

// The record and its four transforms, each of a copy; extraA (the wave's
// cols) goes to the transforms.
template <class Record, class... Extra>
void putTransforms(const Record& rA, int32 wA, int32 hA, Extra... extraA) {
  putRecord(rA);
  Record t = rA;
  t.mirrorX(wA, extraA...);
  putRecord(t);
  t = rA;
  t.mirrorY(hA, extraA...);
  putRecord(t);
  t = rA;
  t.rotateLeft(wA, extraA...);
  putRecord(t);
  t = rA;
  t.rotateRight(hA, extraA...);
  putRecord(t);
}

// Thresholds: uint8 form (0: three arguments, 1: the array alone), float
// min, float max, 15 floats; then 16 activities.
template <class Record>
void fitTables(Record& rA, Reader& inA) {
  const uint8 form = inA.next<uint8>();
  const float lo = inA.next<float>(), hi = inA.next<float>();
  const ebs_FloatArr thr = inA.floats(15);
  if (form == 0) rA.thrArr(lo, hi, thr);
  if (form == 1) rA.thrArr(thr);
  rA.actArr(inA.floats(16));
}

// q: int32 W, H, uint8 x, y, w, h, uint16 sig, tables. r: int32 W, H, uint8
// x, y, w, h, type, float wgt, offs, 16 activities. w: int32 W, H, x, y, w,
// h, cols, float k, angle, sigma, tables.
int build(const std::string& kindA, const std::string& inA) {
  Reader in(inA);
  const int32 w = in.next<int32>(), h = in.next<int32>();
  if (kindA == "q") {
    vlf_CompactQuadData q;
    const uint8 x = in.next<uint8>(), y = in.next<uint8>(), cw = in.next<uint8>(), ch = in.next<uint8>();
    q.create(w, h, x, y, cw, ch, in.next<uint16>());
    fitTables(q, in);
    putTransforms(q, w, h);
    put(q.cornerWeightArrE, 25);
  } else if (kindA == "r") {
    vlf_CompactRectData r;
    const uint8 x = in.next<uint8>(), y = in.next<uint8>(), cw = in.next<uint8>(), ch = in.next<uint8>();
    r.create(w, h, x, y, cw, ch, in.next<uint8>());  // set up even when outside the patch
    const float wgt = in.next<float>(), offs = in.next<float>();
    r.setWgtOffs(wgt, offs);
    r.actArr(in.floats(16));
    putTransforms(r, w, h);
  } else if (kindA == "w") {
    vlf_CompactWaveData a;
    const int32 x = in.next<int32>(), y = in.next<int32>(), cw = in.next<int32>(), ch = in.next<int32>();
    const int32 cols = in.next<int32>();
    const float k = in.next<float>(), angle = in.next<float>(), sigma = in.next<float>();
    a.create(w, h, x, y, cw, ch, cols, k, angle, sigma);
    fitTables(a, in);
    putTransforms(a, w, h, cols);
  } else {
    throw ert_Error("unknown record kind");
  }
  return 0;
}

int builds(const std::string& kindA, const std::string& inA) {
  Reader in(inA);
  while (!in.done()) {
    const uint32 size = in.next<uint32>();
    const std::string atom = in.bytes(size);
    std::string out;
    int32 status = 0;
    gSink = &out;
    try {
      status = build(kindA, atom);
    } catch (const ert_Error& errorA) {
      out += std::string("error ") + errorA.message;
      status = 1;
    }
    gSink = nullptr;
    const uint32 length = static_cast<uint32>(out.size());
    put(&status, 4);
    put(&length, 4);
    put(out.data(), out.size());
  }
  return 0;
}

int work(char** argv, const std::string& inA) {
  const int32 w = atoi(argv[2]), h = atoi(argv[3]);
  if (w <= 0 || h <= 0 || inA.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
    throw ert_Error("expected %i x %i pixels", w, h);
  }
  eim_ByteImage image(w, h);
  std::memcpy(image.data, inA.data(), inA.size());
  const float scale = static_cast<float>(atof(argv[4]));
  vlf_internal::ScanEngine::Settings settings;
  settings.borderWidth = atoi(argv[5]);
  settings.borderHeight = atoi(argv[6]);
  settings.borderSoftening = static_cast<float>(atof(argv[7]));
  settings.maskSoftening = argv[8] == nullptr || std::strcmp(argv[8], "whole") != 0;
  vlf_internal::ScanEngine engine;
  engine.setSection(image, ets_IntRect(0, 0, w, h), "work");
  engine.prepareLevel(scale, "work");
  engine.createWorkImage(scale, settings);
  const int32 head[3] = {engine.level(), engine.workWidth(), engine.workHeight()};
  put(head, sizeof head);
  put(engine.workImage().data(), engine.workImage().size());
  return 0;
}

int angleMaps(const std::string& inA) {
  size_t at = 0;
  while (at < inA.size()) {
    const ebs_ObjectPtr object = storedObject(inA, at);
    const vlf_AngleMap* map = dynamic_cast<const vlf_AngleMap*>(object.get());
    if (map == nullptr) throw ert_Error("not an angle map");
    Reader in(inA, at);
    const int32 count = in.next<int32>();
    for (int32 k = 0; k < count; ++k) {
      const float mapped = map->map(in.next<float>());
      put(&mapped, 4);
    }
    at = in.at();
  }
  return 0;
}

void putDetection(const vde_DetInfo& dA) {
  const float f[7] = {dA.uls.x, dA.uls.y, dA.uls.z, dA.tilt, dA.pan, dA.roll, dA.act};
  const int32 i[2] = {dA.gdx, dA.hit};
  put(f, sizeof f);
  put(i, sizeof i);
}

void faces(Reader& in) {
  vlf_internal::MergeSettings merge;
  merge.patchWidth = in.next<int32>();
  merge.patchHeight = in.next<int32>();
  const float overlapThr = in.next<float>();
  const int32 minHits = in.next<int32>();
  merge.outlierRollDev = in.next<float>();
  merge.outlierLogScaleDev = in.next<float>();
  merge.outlierCenterDev = in.next<float>();
  merge.sig = "faces";
  ets_Int2DVec corner;
  corner.x = in.next<int32>();
  corner.y = in.next<int32>();
  const int32 n = in.next<int32>();
  if (n < 0 || n > 100000) throw ert_Error("bad candidate count");
  vde_DetInfoArr candidates;
  for (int32 k = 0; k < n; ++k) {
    float f[7];
    for (float& v : f) v = in.next<float>();
    const int32 gdx = in.next<int32>();
    const int32 hit = in.next<int32>();
    candidates.pushBack(vde_DetInfo(ets_Float3DVec(f[0], f[1], f[2]), f[6], f[3], f[4], f[5], gdx, hit));
  }
  ebs_IntArr index, count;
  const int32 clusters = candidates.clusterOverlaps(merge.patchWidth, merge.patchHeight, index, count, overlapThr);
  put(&clusters, 4);
  for (int32 k = 0; k < index.size(); ++k) put(&index[k], 4);
  for (int32 c = 0; c < clusters; ++c) put(&count[c], 4);
  vde_DetInfoArr found;
  vlf_internal::reportFaces(candidates, overlapThr, minHits, merge, corner, nullptr, ebs_ObjectRef(),
                            ebs_ObjectRef(), found);
  const int32 size = found.size();
  put(&size, 4);
  for (int32 k = 0; k < size; ++k) putDetection(found[k]);
}

int faces(const std::string& inA) {
  Reader in(inA);
  while (!in.done()) faces(in);
  return 0;
}

int run(int argc, char** argv) {
  std::string input = me_testing::readStandardInput();
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "tables" && argc == 5) return tables(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), input);
    if (command == "echo") return echo(input, esm_IO_BINARY);
    if (command == "text") return echo(input, esm_IO_ASCII);
    if (command == "evaluate") return evaluate(input);
    if (command == "build" && argc == 3) return build(argv[2], input);
    if (command == "builds" && argc == 3) return builds(argv[2], input);
    if (command == "work" && (argc == 8 || argc == 9)) return work(argv, input);
    if (command == "anglemap") return angleMaps(input);
    if (command == "faces") return faces(input);
    printf("error unknown command");
    return 1;
  } catch (const ert_Error& errorA) {
    printf("error %s", errorA.message);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, run, vlf_init); }
