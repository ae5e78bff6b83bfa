/*
 * Finds the detector inside a loaded finder module, through a tracker module's standard tracker or
 * directly in a detector module, and turns on its turned scans if it is an advanced detector.
 */
#include "Kernel/common/src/SDK/finderscans.h"

#include "Kernel/common/src/DetectionFramework/detectormodule.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/Tracker/stdtracker.h"

int32 AskTurnedScans(vtk_GeneralModule& finderA) {
  if (!finderA.loaded()) return 0;
  epi_Module& module = finderA.module();
  ebs_Object* detector = nullptr;
  if (auto* tracking = dynamic_cast<vde_TrackerModule*>(&module)) {
    if (auto* tracker = dynamic_cast<vtr_StdTracker*>(tracking->trackerRef.get())) detector = tracker->detectorE.get();
  } else if (auto* detecting = dynamic_cast<vde_DetectorModule*>(&module)) {
    detector = detecting->detectorRef.get();
  }
  // A dynamic_cast of null gives null, so a finder that led to no detector also answers 0.
  auto* advanced = dynamic_cast<vlf_AdvancedDetector*>(detector);
  if (advanced == nullptr) return 0;
  advanced->turnedScans(true);
  return 1;
}
