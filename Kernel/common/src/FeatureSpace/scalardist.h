// Single scalar quantities (one component of a vector set, a list of
// similarities) as distributions over [min, max]: histograms whose bin b is
// centred on min + b (max - min) / bins (values rounded half to even onto
// the bins, clamped to the first and last), equalisation tables and their
// lookup, standardisation, and Gaussian fits exp(-((x - c) / w)^2) by a
// pattern search that starts from the median bin and the erf(1) window.
//
// Defined results where a formula has none: a range with max = min puts
// every value into bin 0; an equalisation table of no values is the
// identity table; a lookup over an empty range returns the value; a
// component whose fitted width is 0 (or whose scale is not finite) maps
// with scale 1 and offset 0. Negative bin counts or table sizes, weights or
// vectors that do not match, an empty histogram or vector array, and a
// component index outside a sample's vector raise.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SCALARDIST_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SCALARDIST_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/sparsealt.h"

ebs_FloatArr vfs_hist(const ebs_FloatArr& valueArrA, int32 binsA, float minA, float maxA);
ebs_FloatArr vfs_hist(const ebs_FloatArr& valueArrA, const ebs_FloatArr& weightArrA, int32 binsA, float minA,
                      float maxA);
ebs_FloatArr vfs_equalizationTable(const ebs_FloatArr& valueArrA, int32 tableSizeA, int32 binsA, float minA,
                                   float maxA);
float vfs_tableMap(const ebs_FloatArr& tableA, float valueA, float minA, float maxA);
ebs_FloatArr vfs_tableMap(const ebs_FloatArr& valueArrA, const ebs_FloatArr& tableA, float minA, float maxA);
void vfs_tableMapSamples(ebs_ObjectCollection& sampleSetA, const ebs_FloatArr& tableA, int32 indexA, float minA,
                         float maxA);
float vfs_standardize(float valueA, float meanA, float widthA);
void vfs_standardizeSamples(ebs_ObjectCollection& sampleSetA, int32 indexA, float meanA, float widthA);
// The integral of exp(-t^2) from 0 to xA, interpolated in a 64-entry table
// on cells of 3/64 (constant beyond 2.953125; NaN gives NaN).
float vfs_gaussIntegral(float xA);
void vfs_estimateGauss(const ebs_FloatArr& histA, float* centerPtrA, float* widthPtrA, float minA, float maxA);
float vfs_gaussFitError(const ebs_FloatArr& histA, float minA, float maxA, float centerA, float widthA);
void vfs_fitGauss(const ebs_FloatArr& histA, float* centerPtrA, float* widthPtrA, float minA, float maxA);
ets_SparseAlt vfs_gaussNormAlt(const ets_FloatVecArr& vecArrA, const ebs_FloatArr* weightArrPtrA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SCALARDIST_H_
