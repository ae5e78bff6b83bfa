// The converter (vcv_) library's class table, its create function and its
// init: library 46 of the application branch, class ids 0x42e000 plus the
// position. The cue creator and the feature-vector creator are abstract and
// the model manager has no behaviour, so none of them is created by id.
// vcv_init initialises the processing and base libraries first (the module
// derives from epi_Module, the scored cue from evc_Cue). Plain once-flags:
// initialise on one thread before any object of the library is used.
#ifndef KERNEL_COMMON_SRC_CONVERTER_CONVERTERLIB_H_
#define KERNEL_COMMON_SRC_CONVERTER_CONVERTERLIB_H_

#include "Kernel/common/src/Basic/classid.h"

enum vcv_ConverterClassNumber : uint32 {
  vcv_CID_NoClass = 0x42e000,
  vcv_CID_CueCreator = 0x42e001,
  vcv_CID_ConverterModule = 0x42e002,
  vcv_CID_FeatureVectorCreator = 0x42e003,
  vcv_CID_FvcCatArr = 0x42e004,
  vcv_CID_ModelManager = 0x42e005,
  vcv_CID_ScoredCue = 0x42e006,
};

int32 vcv_classCount();  // 7

// The table record of a converter class, by its full class id (only the
// position bits are used; callers pass a vcv_CID_ constant).
const ebs_ClassId& vcv_classIdOf(uint32 classIdA);

ebs_Object* vcv_create(uint32 classIdA);
void vcv_registerClasses();
// epi_init and vbs_init, then the table above; every later call returns at
// once.
void vcv_init();

#endif  // KERNEL_COMMON_SRC_CONVERTER_CONVERTERLIB_H_
