// Runs mutated face models the way the face detector runs ours: any bytes
// read by vtk_GeneralModule::read( data, size ) that load are driven on a
// rendered 64 x 48 face ("set range", "set roll", putImage, the module run,
// out, approval, confidence, the 13 landmark ids, pose); a finder's output
// then goes through our landmarker, and a landmarker gets our finder's
// output. Only vtk_Error may leave an SDK call; ASan and UBSan watch the
// rest. Given FUZZ_SEED_DIR, writes our embedded models (finder, landmarker)
// in binary and text form, and every stored model the build made (the
// synthetic tracking and benchmark finders and landmarkers, the translated
// finder and landmarker when the cascades were fetched) as it stands.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/models/testing/model_seeds.h"

namespace {

const int32 kReportedIds[13] = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};

std::string Bytes(const FaceModelBytes& mA) { return std::string(reinterpret_cast<const char*>(mA.data), mA.size); }

void WriteSeed(const char* dirA, const std::string& nameA, const std::string& bytesA) {
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    (void)fwrite(bytesA.data(), 1, bytesA.size(), f);
    fclose(f);
  }
}

std::string TextOf(const std::string& binaryA) {
  vtk_GeneralModule m;
  std::string b = binaryA;
  m.read(b.data(), static_cast<uint32>(b.size()));
  esm_OutMemStream out(esm_IO_ASCII);
  m.module().write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

template <class F>
void Guarded(F&& fA) {
  try {
    fA();
  } catch (const vtk_Error&) {
  }
}

struct Fixture {
  std::vector<uint8_t> frame;
  vtk_GeneralModule finder;
  vtk_GeneralModule landmarker;
};

Fixture* fixture = nullptr;

// One module run on a carrier: in, out; the output replaces the carrier.
void Run(vtk_GeneralModule& mA, vtk_DCR& dcrA) {
  Guarded([&] {
    dcrA >> mA;
    dcrA = mA.out();
  });
}

void Query(vtk_DCR& dcrA) {
  float x = 0, y = 0, z = 0;
  Guarded([&] { dcrA.approved(); });
  Guarded([&] { dcrA.confidence(); });
  for (int32 id : kReportedIds) Guarded([&] { dcrA.getNodePosition(id, &x, &y, nullptr); });
  Guarded([&] { dcrA.getPoseAngles(&x, &y, &z); });
  Guarded([&] { dcrA.getBoundingBox(&x, &y, &z, &x); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vtk_init();
  fixture = new Fixture;
  FaceRenderParams p;
  p.width = 64;
  p.height = 48;
  p.eyeMidX = 31.5;
  p.eyeMidY = 20.0;
  p.eyeDistance = 18.0;
  p.noiseSigma = 2.0;
  fixture->frame = RenderFace(p).gray;
  const std::string finder = Bytes(FaceFinderModel()), landmarker = Bytes(LandmarkerModel());
  std::string f = finder, l = landmarker;
  fixture->finder.read(f.data(), static_cast<uint32>(f.size()));
  fixture->landmarker.read(l.data(), static_cast<uint32>(l.size()));
  if (const char* dir = getenv("FUZZ_SEED_DIR")) {
    WriteSeed(dir, "finder.bin", finder);
    WriteSeed(dir, "finder.txt", TextOf(finder));
    WriteSeed(dir, "landmarker.bin", landmarker);
    WriteSeed(dir, "landmarker.txt", TextOf(landmarker));
    fuzz_seed::writeModelFiles(dir);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  vtk_GeneralModule module;
  Guarded([&] { module.read(bytes.data(), static_cast<uint32>(bytes.size())); });
  if (!module.loaded()) return 0;
  const std::string cls = module.module().classId().name;
  const float range[2] = {10.0f, 40.0f};
  const float roll = 45.0f;
  Guarded([&] {
    if (module.canExecute("set range")) module.execute("set range", range);
    if (module.canExecute("set roll")) module.execute("set roll", &roll);
  });
  vtk_DCR dcr;
  Guarded([&] {
    dcr.putImage(fixture->frame.data(), 64, 48, vtk_GRAY_BYTE);
    dcr.imageID(1);
  });
  if (cls == "vde_LandmarkerModule") {
    Guarded([&] { fixture->finder.execute("set range", range); });
    Run(fixture->finder, dcr);
    Run(module, dcr);
  } else {
    Run(module, dcr);
    bool approved = false;
    Guarded([&] { approved = dcr.approved(); });
    if (approved) Run(fixture->landmarker, dcr);
  }
  Query(dcr);
  return 0;
}
