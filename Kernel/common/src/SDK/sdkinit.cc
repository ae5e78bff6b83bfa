#include "Kernel/common/src/SDK/sdkinit.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace {

bool g_initDone = false;

// PLACEHOLDERS until their libraries land. Each runs the initialisations of
// the libraries that its library builds on, in that library's order, so the
// libraries present register in the order the full chain gives them; the
// library's own registration is missing. When the library lands, its call
// in vtk_init replaces the placeholder's (a one-line edit) and the
// placeholder goes.

// PLACEHOLDER for vqc_init (quantised cues): the vqc_ registration is missing.
void vqcInitPlaceholder() {
  vbs_init();
  vfr_init();
  vpt_init();
  vop_init();
}

}  // namespace

void vtk_init() {
  if (g_initDone) return;
  g_initDone = true;
  vbs_init();
  vfr_init();
  vfh_init();
  vpf_init();
  vqcInitPlaceholder();  // PLACEHOLDER: vqc_init();
  vgc_init();
  vlf_init();
  vcs_init();
  vcf_init();
  vfv_init();
  vtr_init();
}
