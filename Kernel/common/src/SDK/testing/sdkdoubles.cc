/*
 * Supplies small modules with fixed behaviour and the means to register, create and store them.
 * One class template serves every module: its class id parameter picks the row of the class table
 * and the branches that act. vst_init hands that table and the factory vst_create to the registry,
 * so it must run before a stored double is read back by class id. vst_blob turns an object into
 * bytes that such a read can take.
 */
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/SDK/sdkinit.h"

namespace {

// Rows are indexed by the low 12 bits of the class id, so their order must follow the ids:
// 0x40f005 & 0xfff is 5, the vst_PoseModule row.
constinit ebs_ClassId g_classes[7] = {
    {0x40f000, "vst_NoClass", "vst_NoClass"},
    {vst_CID_PassModule, "vst_PassModule", "epi_Module"},
    {vst_CID_RejectModule, "vst_RejectModule", "epi_Module"},
    {vst_CID_ColorModule, "vst_ColorModule", "epi_Module"},
    {vst_CID_FailModule, "vst_FailModule", "epi_Module"},
    {vst_CID_PoseModule, "vst_PoseModule", "epi_Module"},
    {vst_CID_RangeModule, "vst_RangeModule", "epi_Module"},
};

template <uint32 kId>
class Double : public epi_Module {
 public:
  const ebs_ClassId& classId() const override { return g_classes[kId & 0xfff]; }
  void inProcess() const override {
    if (kId == vst_CID_RejectModule) dcrE.setApproved(false);
    if (kId == vst_CID_PoseModule) {
      // Tilt, pan and roll, as a landmarker leaves them.
      ebs_FloatArr& pose = static_cast<ebs_FloatArr&>(dcrE.set(epi_POSE_INFO, ebs_basicClassId(ebs_CID_FloatArr)));
      // Sized before the writes below, which index elements 0 to 2.
      pose.ert_TmplArr<float>::size(3);
      pose[0] = 1.0f;
      pose[1] = -2.0f;
      pose[2] = 3.0f;
    }
    if (kId == vst_CID_ColorModule) {
      throw ert_Error("void vst_ColorModule::inProcess() const:\nColor image required.\nInput image must be colour");
    }
    if (kId == vst_CID_FailModule) throw ert_Error("void vst_FailModule::inProcess() const: fails");
  }
  void outProcess() const override {
    if (kId == vst_CID_FailModule) throw ert_Error("void vst_FailModule::outProcess() const: fails");
  }
  void* execute(const ebs_String& commandA, void* argPtrA) override {
    if (kId == vst_CID_FailModule && commandA == ebs_String("set value")) return argPtrA;
    if (kId == vst_CID_RangeModule && commandA == ebs_String("set range") && argPtrA != nullptr) {
      // The caller must pass two floats, lower bound first. Only the upper one is checked, and
      // exactly 100 is accepted.
      const float* range = static_cast<const float*>(argPtrA);
      if (range[1] > 100.0f) {
        throw ert_Error("void* vst_RangeModule::execute( const ebs_String& commandA, void* argPtrA ):\n"
                        "range %g to %g refused",
                        static_cast<double>(range[0]), static_cast<double>(range[1]));
      }
      return nullptr;
    }
    // A "set range" with a null argument also ends up here.
    return epi_Module::execute(commandA, argPtrA);
  }
  bool canExecute(const ebs_String& commandA) const override {
    return (kId == vst_CID_FailModule && commandA == ebs_String("set value")) ||
           (kId == vst_CID_RangeModule && commandA == ebs_String("set range"));
  }
};

}  // namespace

ebs_Object* vst_create(uint32 classIdA) {
  switch (classIdA) {
    case vst_CID_PassModule:
      return new Double<vst_CID_PassModule>();
    case vst_CID_RejectModule:
      return new Double<vst_CID_RejectModule>();
    case vst_CID_ColorModule:
      return new Double<vst_CID_ColorModule>();
    case vst_CID_FailModule:
      return new Double<vst_CID_FailModule>();
    case vst_CID_PoseModule:
      return new Double<vst_CID_PoseModule>();
    case vst_CID_RangeModule:
      return new Double<vst_CID_RangeModule>();
    default:
      // The table's row 0, 0x40f000, is refused here too.
      throw ert_Error("vst_create: class %u is not creatable", classIdA);
  }
}

ebs_ObjectPtr vst_module(uint32 classIdA) {
  ebs_ObjectPtr held;
  held.adopt(vst_create(classIdA));
  return held;
}

void vst_init() {
  static bool done = false;
  if (done) return;
  // Set before the work, so a first call that throws is not repeated by a later one.
  done = true;
  vtk_init();
  vbs_registerLib(0x40f, g_classes, 7, vst_create);
}

std::string vst_blob(const ebs_Object& objectA, bool textA) {
  esm_OutMemStream out(textA ? esm_IO_ASCII : esm_IO_OLD_BINARY1);
  objectA.write(out);
  out.sync();
  const char* data = static_cast<const char*>(out.data());
  // The explicit length keeps zero bytes in binary data, and the copy outlives the local stream.
  return std::string(data, static_cast<size_t>(out.size()));
}
