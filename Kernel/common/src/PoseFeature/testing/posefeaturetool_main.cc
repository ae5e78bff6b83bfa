// Test driver for the pose-feature cross-checks (served, testing/toolserver.h):
//   scan W H MINSCALE MAXSCALE STEP PW PH BW BH X1 Y1 X2 Y2 SCALES
//     reads W x H image bytes (row by row) from stdin, assigns them to a
//     vpf_SatScanner with those parameters and region, then walks the
//     scales: SCALES "-" by nextScale until it stops, else a comma list of
//     scales reached by goToScale. For each scale it writes, little-endian:
//     float32 scale, int32 octave, int32 work width, int32 work height, the
//     work image's bytes, then both summed-area tables as int32 cells.
//   fourier W H
//     reads W x H patch bytes from stdin and evaluates a vpf_FourierFeature
//     of that size on them; writes the masked, normalised patch (W x H
//     float32) and the upper half of the amplitude spectrum (W x H / 2
//     float32), little-endian.
//   rect SEED
//     reads a binary pose feature from stdin, writes it back in binary (hex,
//     one line), then its table activity (invDev 0.05, "%.9g") at every
//     window of a 30 x 30 image from a 32-bit LCG (state = state * 1664525
//     + 1013904223 from SEED, a byte the top 8 bits) where its patch fits,
//     row by row (one line).
//   eigen N M SUBDIM
//     reads little-endian float32 from stdin: the reference x-y positions
//     (2N), the mean (2N), M eigen rows (2N each) and the input x-y
//     positions (2N), nodes with ids 0 ... N-1 in one group; writes the
//     x-y positions of vpf_EigenShapeMap::map (2N float32).
//   satdet SEED
//     reads a binary object from stdin that must be a vpf_SatDetector,
//     writes it back in binary (hex, one line), then its fields (one line:
//     patch width and height, min and max def scale, scale step, overlap
//     thr, borders, ref ids, hit limit, compact flag, min contrast, channel
//     count) and the detections of process on a 40 x 36 LCG image (as in
//     rect) with the whole image as region: one line per detection, x y z
//     act gdx hit ("%.9g").
//     An error answers "error <message>" and status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/fourierfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "testing/standard_input.h"
#include "testing/toolserver.h"

namespace {

void put(const void* dataA, size_t sizeA) {
  if (sizeA > 0) fwrite(dataA, 1, sizeA, stdout);
}

void putScale(const vpf_SatScanner& scannerA) {
  const float scale = scannerA.scale();
  const int32 head[3] = {scannerA.octave(), scannerA.workWidth(), scannerA.workHeight()};
  put(&scale, 4);
  put(head, sizeof(head));
  put(scannerA.workImage().data, static_cast<size_t>(scannerA.workImage().size()));
  put(scannerA.sat().data, 4 * static_cast<size_t>(scannerA.sat().size()));
  put(scannerA.sqrSat().data, 4 * static_cast<size_t>(scannerA.sqrSat().size()));
}

int scan(int argc, char** argv) {
  if (argc != 16) {
    fprintf(stderr, "usage: scan W H MINSCALE MAXSCALE STEP PW PH BW BH X1 Y1 X2 Y2 SCALES\n");
    return 2;
  }
  const int32 w = atoi(argv[2]);
  const int32 h = atoi(argv[3]);
  vpf_SatScanner scanner;
  scanner.minScaleE = strtof(argv[4], nullptr);
  scanner.maxScaleE = strtof(argv[5], nullptr);
  scanner.scaleStepE = strtof(argv[6], nullptr);
  scanner.patchWidthE = atoi(argv[7]);
  scanner.patchHeightE = atoi(argv[8]);
  scanner.borderWidthE = atoi(argv[9]);
  scanner.borderHeightE = atoi(argv[10]);
  const ets_IntRect region(atoi(argv[11]), atoi(argv[12]), atoi(argv[13]), atoi(argv[14]));
  std::string pixels = me_testing::readStandardInput();
  if (static_cast<int64>(pixels.size()) != static_cast<int64>(w) * h) {
    fprintf(stderr, "expected %d bytes, got %zu\n", w * h, pixels.size());
    return 2;
  }
  eim_ByteImage image(w, h);
  if (!pixels.empty()) memcpy(image.data, pixels.data(), pixels.size());
  scanner.assign(image, region);
  putScale(scanner);
  if (strcmp(argv[15], "-") == 0) {
    while (scanner.nextScale()) putScale(scanner);
    return 0;
  }
  for (char* s = argv[15]; *s != '\0';) {
    char* end = nullptr;
    const float target = strtof(s, &end);
    if (scanner.goToScale(target)) putScale(scanner);
    s = *end == ',' ? end + 1 : end;
  }
  return 0;
}

int eigen(int argc, char** argv) {
  if (argc != 5) return 2;
  const int32 n = atoi(argv[2]);
  const int32 m = atoi(argv[3]);
  std::string bytes = me_testing::readStandardInput();
  if (n < 0 || m < 0 || static_cast<int64>(bytes.size()) != 4 * 2 * static_cast<int64>(n) * (m + 3)) return 2;
  const float* values = reinterpret_cast<const float*>(bytes.data());
  auto graphOf = [&](const float* xyA) {
    egp_SpatialGraph g;
    g.numberOfNodes(n);
    for (int32 i = 0; i < n; ++i) {
      g.node(i).id = i;
      g.node(i).position = ets_Float3DVec(xyA[2 * i], xyA[2 * i + 1], 0.0f);
    }
    return g;
  };
  vpf_EigenShapeMap map;
  map.refGraphE = graphOf(values);
  map.avgE.size(2 * n);
  for (int32 j = 0; j < 2 * n; ++j) map.avgE[j] = values[2 * n + j];
  map.eigenMatE.size(2 * n, m);
  for (int32 k = 0; k < m; ++k) {
    for (int32 j = 0; j < 2 * n; ++j) map.eigenMatE.data[k][j] = values[(4 + 2 * k) * n + j];
  }
  map.subDimE = atoi(argv[4]);
  egp_SpatialGraph out;
  map.map(graphOf(values + 2 * n * (m + 2)), out);
  for (int32 i = 0; i < n; ++i) {
    const float xy[2] = {out.node(i).position.x, out.node(i).position.y};
    put(xy, sizeof(xy));
  }
  return 0;
}

int satdet(int argc, char** argv) {
  if (argc != 3) return 2;
  uint32 seed = static_cast<uint32>(strtoul(argv[2], nullptr, 10));
  std::string bytes = me_testing::readStandardInput();
  esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  if (object.isNull() || !object->isA(vpf_classIdOf(vpf_CID_SatDetector))) {
    printf("error not a vpf_SatDetector\n");
    return 1;
  }
  const vpf_SatDetector& d = static_cast<const vpf_SatDetector&>(*object);
  ert_TmplArr<uint8> back;
  d.writeToByteArr(back, esm_IO_BINARY);
  for (int32 i = 0; i < back.size(); ++i) printf("%02x", back.data[i]);
  printf("\n%d %d %.9g %.9g %.9g %.9g %d %d %d %d %d %d %.9g %d\n", d.patchWidthE, d.patchHeightE,
         double(d.minDefScaleE), double(d.maxDefScaleE), double(d.scaleStepE), double(d.overlapThrE), d.borderWidthE,
         d.borderHeightE, d.refId1E, d.refId2E, d.hitLimitE, d.compactFeaturesE ? 1 : 0, double(d.minContrastE),
         d.featureArrE.size());
  eim_ByteImage image(40, 36);
  for (int32 i = 0; i < image.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seed >> 24);
  }
  vde_DetInfoArr found;
  d.process(image, ets_IntRect(), found);
  for (int32 i = 0; i < found.size(); ++i) {
    printf("%.9g %.9g %.9g %.9g %d %d\n", double(found[i].uls.x), double(found[i].uls.y), double(found[i].uls.z),
           double(found[i].act), found[i].gdx, found[i].hit);
  }
  return 0;
}

int fourier(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: fourier W H\n");
    return 2;
  }
  vpf_FourierFeature f;
  f.setSize(atoi(argv[2]), atoi(argv[3]), 1);
  std::string pixels = me_testing::readStandardInput();
  if (static_cast<int64>(pixels.size()) != static_cast<int64>(f.patchWidthE) * f.patchHeightE) return 2;
  f.activity(reinterpret_cast<const uint8*>(pixels.data()), f.patchWidthE, 0.0f, 0.0f);
  put(f.patchImage().data, 4 * static_cast<size_t>(f.patchImage().size()));
  put(f.spectrumImage().data, 4 * static_cast<size_t>(f.spectrumImage().size()));
  return 0;
}

int rect(int argc, char** argv) {
  if (argc != 3) return 2;
  uint32 seed = static_cast<uint32>(strtoul(argv[2], nullptr, 10));
  std::string bytes = me_testing::readStandardInput();
  esm_InMemStream in(reinterpret_cast<const uint8*>(bytes.data()), static_cast<int64>(bytes.size()), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  if (object.isNull() || !object->isA(vpf_classIdOf(vpf_CID_Feature))) return 2;
  ert_TmplArr<uint8> again;
  object->writeToByteArr(again, esm_IO_BINARY);
  for (int32 i = 0; i < again.size(); ++i) printf("%02x", again.data[i]);
  printf("\n");
  const int32 side = 30;
  uint8 pixels[side * side];
  for (uint8& p : pixels) {
    seed = seed * 1664525u + 1013904223u;
    p = static_cast<uint8>(seed >> 24);
  }
  uint32 table[(side + 1) * (side + 1)];
  vpf_integralPatch(pixels, side, side, side, table);
  const vpf_Feature& f = static_cast<const vpf_Feature&>(*object);
  for (int32 y = 0; y + f.patchHeight() <= side; ++y) {
    for (int32 x = 0; x + f.patchWidth() <= side; ++x) {
      printf("%.9g ", static_cast<double>(f.activity(table + y * (side + 1) + x, side + 1, 0.05f)));
    }
  }
  printf("\n");
  return 0;
}

int toolMain(int argc, char** argv) {
  try {
    if (argc >= 2 && strcmp(argv[1], "rect") == 0) return rect(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "fourier") == 0) return fourier(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "eigen") == 0) return eigen(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "satdet") == 0) return satdet(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "scan") == 0) return scan(argc, argv);
  } catch (const ert_Error& errorA) {
    printf("error %s\n", errorA.message);
    return 1;
  }
  fprintf(stderr, "usage: fa_posefeature_tool scan|fourier|rect|eigen|satdet ...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { vpf_init(); }); }
