// Gray images (0 black, 255 white, grid backgrounds 128) that show a
// feature set: a vector as pixels, a histogram as bars, a grid of the
// component histograms, scatter plots of component pairs (single, in grids
// of consecutive pairs, one per group of groupSize components) and the
// bounding rectangles those plots take. A plot rectangle (x1, y1, x2, y2)
// puts x1 and y1 at pixel column and row 0, rows growing downwards.
//
// Nothing is written outside an image: bars are clipped to its rows, a
// histogram with D = (bins x highest count) / width of 0 draws no bars,
// plots whose rectangle has zero width or height draw no points, and
// pasted plots are clipped to the grid. Images of zero or negative size
// are empty; sides above 32,768 raise. A vector width, column count or
// group size below 1, component indexes outside a vector, an empty vector
// array where its dimension is needed, too few ranges or rectangles, and
// rectangle arrays holding other classes raise.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_DIAGIMAGES_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_DIAGIMAGES_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/rect.h"

eim_ByteImage vfs_vecImage(const ebs_FloatArr& valueArrA, int32 widthA);
eim_ByteImage vfs_histImage(const ebs_IntArr& histA, int32 widthA, int32 heightA);
eim_ByteImage vfs_histGridImage(const ets_FloatVecArr& vecArrA, const ebs_FloatArr& rangeArrA, int32 columnsA,
                                int32 cellWidthA, int32 cellHeightA);
eim_ByteImage vfs_scatterImage(const ets_FloatVecArr& vecArrA, const ets_FloatRect& rectA, int32 xIndexA,
                               int32 yIndexA, int32 widthA, int32 heightA, int32 stepA);
eim_ByteImage vfs_scatterGridImage(const ets_FloatVecArr& vecArrA, const ebs_ObjectArr& rectArrA, int32 firstA,
                                   int32 countA, int32 widthA, int32 heightA, int32 stepA);
eim_ByteImage vfs_scatterGroupGridsImage(const ets_FloatVecArr& vecArrA, int32 groupSizeA,
                                         const ebs_ObjectArr& rectArrArrA, int32 firstA, int32 countA, int32 widthA,
                                         int32 heightA, int32 stepA);
eim_ByteImage vfs_scatterGroupsImage(const ets_FloatVecArr& vecArrA, int32 groupSizeA, const ebs_ObjectArr& rectArrA,
                                     int32 xOffsetA, int32 yOffsetA, int32 widthA, int32 heightA, int32 stepA);
ets_FloatRect vfs_boundingRect(const ets_FloatVecArr& vecArrA, int32 xIndexA, int32 yIndexA);
ebs_ObjectArr vfs_groupRects(const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 xOffsetA, int32 yOffsetA);
ebs_ObjectArr vfs_groupPairRects(const ets_FloatVecArr& vecArrA, int32 groupSizeA, int32 firstA, int32 countA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_DIAGIMAGES_H_
