// Feeds arbitrary bytes to the SDK interface twice: as a model blob read by
// vtk_GeneralModule::read( data, size ), which, when it loads, is driven with
// the face detector's calls on a 64 x 48 gray frame (commands, putImage,
// imageID, the module run, out, approval, the 13 landmark ids, pose); and as
// a carrier memory block read by vtk_DCR::read, after which every query
// runs. Only vtk_Error may leave an SDK call; ASan and UBSan watch the rest.
// Given FUZZ_SEED_DIR, writes the test blobs (modules in text and binary, a
// carrier block) and the stored models the build made as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/API/statuscnv.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"
#include "Kernel/common/models/testing/model_seeds.h"

namespace {

// Used both on a carrier after a module run and in queryAll, so the two paths ask for the same
// ids.
const int32 kReportedIds[13] = {0, 1, 2, 3, 4, 5, 12, 13, 45, 11, 10, 6, 9};

// Writes the bytes with nothing put before them, since the fuzz entry hands its whole input to
// both readers. A file that cannot be opened is skipped silently.
void writeSeed(const char* dirA, const std::string& nameA, const std::string& bytesA) {
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    (void)fwrite(bytesA.data(), 1, bytesA.size(), f);
    fclose(f);
  }
}

void writeSeeds(const char* dirA) {
  epi_StatusCnv flip;
  flip.statusXorE = ebs_BitField(0x80000000u);
  vde_TrackerModule tracker;
  vde_LandmarkerModule landmarker;
  for (bool text : {true, false}) {
    const char* form = text ? ".txt" : ".bin";
    writeSeed(dirA, std::string("statuscnv") + form, vst_blob(flip, text));
    writeSeed(dirA, std::string("tracker") + form, vst_blob(tracker, text));
    writeSeed(dirA, std::string("landmarker") + form, vst_blob(landmarker, text));
  }
  ebs_ObjectPtr pass = vst_module(vst_CID_PassModule);
  writeSeed(dirA, "pass.bin", vst_blob(*pass, false));
  vtk_DCR dcr;
  // 4 x 3 gray pixels at one byte each take exactly these 12 bytes.
  uint8 frame[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  dcr.putImage(frame, 4, 3, vtk_GRAY_BYTE);
  dcr.imageID(1);
  dcr.setFaceCoordinates(1, 1, 3, 1, 2, 2);
  std::string block(dcr.writeMemSize(), '\0');
  dcr.write(&block[0], static_cast<int32>(block.size()));
  writeSeed(dirA, "carrier.blk", block);
}

// A vtk_Error ends only the callable it was thrown in, so calls that must all be tried each need
// their own guard. Any other exception passes through and ends the run as a finding.
template <class F>
void guarded(F&& fA) {
  try {
    fA();
  } catch (const vtk_Error&) {
  }
}

void queryAll(vtk_DCR& dcrA) {
  float f[9];
  int w = 0, h = 0;
  // Holds a 64 x 48 RGB image, 9216 bytes. A carrier read from arbitrary bytes may claim a larger
  // one, so each call that fills the buffer is also given its capacity.
  std::vector<uint8> buf(64 * 48 * 3);
  char tag[16];
  guarded([&] { dcrA.approved(); });
  guarded([&] { dcrA.confidence(); });
  guarded([&] { dcrA.classConfidence(1); });
  guarded([&] {
    int32 n = dcrA.numberOfNodes();
    // Starts one below the first index and ends one past the last: with n = 3 it asks for -1, 0,
    // 1, 2 and 3. The bound of 80 keeps a huge claimed count from stalling the run. The outer
    // guard is for numberOfNodes itself.
    for (int32 i = -1; i <= n && i < 80; ++i) {
      guarded([&] { dcrA.nodeID(i); });
      guarded([&] { dcrA.nodeXPosition(i); });
      guarded([&] { dcrA.nodeZPosition(i); });
    }
  });
  for (int32 id : kReportedIds) guarded([&] { dcrA.getNodePosition(id, &f[0], &f[1], &f[2]); });
  guarded([&] { dcrA.getPoseAngles(&f[0], &f[1], &f[2]); });
  guarded([&] { dcrA.getPoseMatrix(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8]); });
  guarded([&] { dcrA.getBoundingBox(&f[0], &f[1], &f[2], &f[3]); });
  guarded([&] { dcrA.getLightInfo(&f[0], &f[1], &f[2], &f[3]); });
  guarded([&] { dcrA.age(); });
  guarded([&] { dcrA.imageWidth(); });
  guarded([&] { dcrA.getGrayByteImage(buf.data(), static_cast<uint32>(buf.size())); });
  for (vtk_ImageType type : {vtk_GRAY_BYTE, vtk_RGB_BYTE}) {
    guarded([&] { dcrA.imageSize(type, &w, &h); });
    guarded([&] { dcrA.getImage(type, &w, &h, buf.data(), static_cast<int>(buf.size())); });
  }
  guarded([&] { dcrA.getImageTag(tag, sizeof(tag)); });
  guarded([&] { dcrA.imageID(); });
  guarded([&] { dcrA.trackID(); });
  guarded([&] { dcrA.acquisitionTime(); });
  guarded([&] { dcrA.userDataSize(); });
  guarded([&] { dcrA.preTemplateSize(); });
  guarded([&] { dcrA.getPreTemplate(buf.data(), static_cast<uint32>(buf.size())); });
  guarded([&] { dcrA.templateSize(); });
  // Starts one byte into the buffer, so the template goes to an odd address; the capacity shrinks
  // by one to keep the same end.
  guarded([&] { dcrA.getTemplate(buf.data() + 1, static_cast<uint32>(buf.size() - 1)); });
  guarded([&] {
    // Sized to exactly what writeMemSize reports, so ASan sees a write that goes past it.
    std::vector<uint8> block(dcrA.writeMemSize());
    dcrA.write(block.data(), static_cast<int32>(block.size()));
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  vst_init();
  if (const char* dir = getenv("FUZZ_SEED_DIR")) {
    writeSeeds(dir);
    fuzz_seed::writeModelFiles(dir);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8> bytes(data, data + size);
  vtk_GeneralModule module;
  guarded([&] { module.read(bytes.data(), static_cast<uint32>(bytes.size())); });
  // Asks the module's own state, not whether read threw, before driving it.
  if (module.loaded()) {
    float range[2] = {30, 100};
    float roll = 45;
    guarded([&] {
      if (module.canExecute("set range")) module.execute("set range", range);
      if (module.canExecute("set roll")) module.execute("set roll", &roll);
    });
    std::vector<uint8> frame(64 * 48);
    // The sum wraps to 8 bits: with the single input byte 10, pixel 7 is 259 + 10 = 269, stored as
    // 13. The size test avoids a modulo by zero on empty input.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8>(i * 37 + (size > 0 ? data[i % size] : 0));
    vtk_DCR dcr;
    // These steps depend on each other, so they share one guard: if one throws, the rest are
    // skipped. The queries below still run, on whatever state dcr was left in.
    guarded([&] {
      dcr.putImage(frame.data(), 64, 48, vtk_GRAY_BYTE);
      dcr.imageID(1);
      dcr >> module;
      dcr = module.out();
    });
    guarded([&] {
      if (dcr.approved()) dcr.confidence();
    });
    float x, y;
    // Passes null for z, where queryAll passes a real pointer.
    for (int32 id : kReportedIds) guarded([&] { dcr.getNodePosition(id, &x, &y, nullptr); });
    guarded([&] { dcr.getPoseAngles(&x, &y, &x); });
  }
  vtk_DCR carrier;
  bool read = false;
  guarded([&] {
    carrier.read(bytes.data(), static_cast<int32>(bytes.size()));
    // Reached only if read returned normally, so a carrier whose read threw is never queried.
    read = true;
  });
  if (read) queryAll(carrier);
  return 0;
}
