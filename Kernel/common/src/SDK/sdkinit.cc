/*
 * Runs the init functions of eleven libraries one after another, at most once per process, behind
 * a flag local to this file.
 */
#include "Kernel/common/src/SDK/sdkinit.h"

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/QuantizedCue/quantizedcuelib.h"
#include "Kernel/common/src/Searcher/searcherlib.h"
#include "Kernel/common/src/Tracker/trackerlib.h"

namespace {

bool g_initDone = false;

}  // namespace

void vtk_init() {
  if (g_initDone) return;
  g_initDone = true;
  // sdkinit_test compares the resulting registrations with a fixed sequence, so a new or moved
  // call here needs its table changed as well.
  vbs_init();
  vfr_init();
  vfh_init();
  vpf_init();
  vqc_init();
  vgc_init();
  vlf_init();
  vcs_init();
  vcf_init();
  vfv_init();
  vtr_init();
}
