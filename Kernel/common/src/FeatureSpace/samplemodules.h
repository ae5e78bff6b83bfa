// Processing modules over a sample set: for every sample, in collection
// order, its image (the file named under vfs_FILE_NAME, found along
// ORN_PATH) and, where used, its graph (vfs_GRAPH) go into one carrier that
// the runs share (entries a run leaves stay for the next sample), the
// module runs (in, then out) and its results go back into the sample.
// vfs_computeCues stores a copy of the cue the carrier's main id cue holds
// under vfs_FEATURE; vfs_computeAbsVecs prints the stored file name and
// stores the cue's unit-length vfs_absVec; both drop the graph.
// vfs_processSamples and vfs_detectSamples assign the carrier's main graph
// to the sample's graph (a sample without one gets a copy) and store the
// carrier's confidence under vfs_CONFIDENCE; the detector gets "set range"
// (minSizeA, 1000) first and sees the image alone. vfs_projectJets turns a
// jet array under vfs_FEATURE into the unit-length magnitudes of its complex
// values mapped by the matrix of altA (the offset is not used).
//
// A sample without a file name or, where one is put, a graph raises before
// its module runs; a run that leaves no id cue with a cue, or no graph,
// raises; a model file that holds no module raises. Errors stop the loop:
// samples processed before keep their new entries.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SAMPLEMODULES_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SAMPLEMODULES_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Tensor/floatalt.h"

void vfs_computeCues(ebs_ObjectCollection& sampleSetA, epi_Module& moduleA);
void vfs_computeCues(ebs_ObjectCollection& sampleSetA, const char* moduleFileA);
void vfs_computeAbsVecs(ebs_ObjectCollection& sampleSetA, epi_Module& moduleA);
void vfs_computeAbsVecs(ebs_ObjectCollection& sampleSetA, const char* moduleFileA);
void vfs_processSamples(ebs_ObjectCollection& sampleSetA, const char* moduleFileA);
void vfs_detectSamples(ebs_ObjectCollection& sampleSetA, const char* moduleFileA, float minSizeA);
void vfs_projectJets(ebs_ObjectCollection& sampleSetA, const ets_FloatAlt& altA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SAMPLEMODULES_H_
