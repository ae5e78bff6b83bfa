// What our face finder asks of its detector beyond its stored form: turned
// scans (vlf_AdvancedDetector::turnedScans). The real-face finder's frontal
// channel covers rolls -15 .. 15 of the -45 .. 45 it searches; the rest is
// found by scanning the frame again turned. A detector as read from any
// stored form scans upright only, so the face detector and the models'
// tests, which run our finders as the face detector does, switch them on
// here after reading the finder module. It lives in the SDK layer, which
// both stand on, so that neither reaches up into the other.
#ifndef KERNEL_COMMON_SRC_SDK_FINDERSCANS_H_
#define KERNEL_COMMON_SRC_SDK_FINDERSCANS_H_

#include "Kernel/common/src/Basic/types.h"

class vtk_GeneralModule;

// Turns on the turned scans of the advanced detector of a tracker module
// (its standard tracker's detector, which the scan revisor borrows) or of a
// detector module; other modules are left alone. Answers the number of
// detectors switched on (0 or 1).
int32 AskTurnedScans(vtk_GeneralModule& finderA);

#endif  // KERNEL_COMMON_SRC_SDK_FINDERSCANS_H_
